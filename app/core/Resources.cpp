/*
 * Keeps the layouts of the main dialog and the About box, and the string table, as compile-time
 * arrays, and answers lookups by resource number with a linear scan over them. A dialog row refers
 * to its control array through a span, so the control arrays stand first and live as long as the
 * program. Pointers and text views handed out therefore stay valid for the whole run and belong to
 * nobody. Rows without tabStop are skipped by Tab: in the main dialog it goes from the elements
 * box to the check box, the threads box, the times box and Find.
 */
#include "app/core/Resources.h"

#include <array>

namespace {

// Both bits together, 1 | 2 = 3, for the boxes that hold a number.
constexpr std::uint32_t numberEdit = tabStop | digitsOnly;

// clang-format off
constexpr std::array mainDialogControls{
    //               id                     name                     kind                       text                                         x    y   cx   cy  flags                  picture
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticLabel,  "Find all the permutations of",             7,   9,  91,  12, 0,                     0},
    ControlTemplate{IDC_ELEMENTS_EDIT,     "IDC_ELEMENTS_EDIT",     ControlKind::editBox,      "",                                         100, 7,  40,  14, numberEdit,            0},
    ControlTemplate{IDC_CPU_THREADS_CHECK, "IDC_CPU_THREADS_CHECK", ControlKind::autoCheckBox, "Set number of threads according to CPUs",  7,   25, 147, 10, tabStop,               0},
    ControlTemplate{IDC_THREADS_LABEL,     "IDC_THREADS_LABEL",     ControlKind::staticLabel,  "Set my number of threads: ",               21,  40, 91,  9,  0,                     0},
    ControlTemplate{IDC_TIMES_LABEL,       "IDC_TIMES_LABEL",       ControlKind::staticLabel,  "Run number of times: ",                    33,  56, 75,  11, alignRight,            0},
    ControlTemplate{IDC_THREADS_EDIT,      "IDC_THREADS_EDIT",      ControlKind::editBox,      "",                                         110, 36, 40,  14, numberEdit,            0},
    ControlTemplate{IDC_TIMES_EDIT,        "IDC_TIMES_EDIT",        ControlKind::editBox,      "",                                         110, 53, 40,  14, numberEdit,            0},
    ControlTemplate{IDC_FIND,              "IDC_FIND",              ControlKind::defaultPushButton, "&Find",                               56,  73, 50,  14, tabStop,               0},
};

// The picture row is the one that names an icon group; in the other rows the field stays 0.
constexpr std::array aboutBoxControls{
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticPicture,     "",                                    11,  17, 20,  20, 0,                     IDR_MAINFRAME},
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticLabel,       "Quorvex Version 1.0",                 40,  10, 119, 8,  0,                     0},
    ControlTemplate{IDOK,                  "IDOK",                  ControlKind::defaultPushButton, "OK",                                  178, 7,  50,  16, tabStop,               0},
};
// clang-format on

constexpr std::array dialogTemplates{
    DialogTemplate{IDD_QUORVEX_DIALOG, "IDD_QUORVEX_DIALOG", 161, 94, "Quorvex", "MS Shell Dlg", 8,
                   true, mainDialogControls},
    DialogTemplate{IDD_ABOUTBOX, "IDD_ABOUTBOX", 235, 55, "About Quorvex", "MS Shell Dlg", 8, false,
                   aboutBoxControls},
};

struct StringEntry {
    int id;
    std::string_view text;
};
constexpr std::array stringTable{
    StringEntry{IDS_ABOUTBOX, "&About Quorvex..."},
};

} // namespace

// The loop variable has to be a reference: the address returned is that of the array element, and
// a copy would be gone on return.
const DialogTemplate* findDialogTemplate(int id) noexcept {
    for (const DialogTemplate& dialog : dialogTemplates) {
        if (dialog.id == id)
            return &dialog;
    }
    return nullptr;
}

// An unknown number gives a view of length 0 whose data() is null, so a caller must go by the
// length and not treat it as a C string.
std::string_view loadString(int id) noexcept {
    for (const StringEntry& entry : stringTable) {
        if (entry.id == id)
            return entry.text;
    }
    return {};
}

// The handle's value is the resource number itself, here 128. Since none is 0, no icon group can
// have the number 0.
IconHandle loadIcon(int id) noexcept {
    return id == IDR_MAINFRAME ? IconHandle{IDR_MAINFRAME} : IconHandle::none;
}

std::string versionText(const VersionNumber& version) {
    return std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
           std::to_string(version.build) + '.' + std::to_string(version.revision);
}
