#include "app/core/Resources.h"

#include <array>

namespace {

using namespace style;

constexpr std::uint32_t childVisible = child | visible;
constexpr std::uint32_t numberEdit =
    childVisible | border | tabStop | editNumber | editAutoHorizontalScroll;

// clang-format off
constexpr std::array mainDialogControls{
    //               id                     name                     kind                       text                                         x    y   cx   cy  style                                    ex style       picture
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticLabel,  "Find all the permutations of",             7,   9,  91,  12, childVisible | staticLeft | group,       0,             0},
    ControlTemplate{IDC_ELEMENTS_EDIT,     "IDC_ELEMENTS_EDIT",     ControlKind::editBox,      "",                                         100, 7,  40,  14, numberEdit,                              0,             0},
    ControlTemplate{IDC_CPU_THREADS_CHECK, "IDC_CPU_THREADS_CHECK", ControlKind::autoCheckBox, "Set number of threads according to CPUs",  7,   25, 147, 10, childVisible | autoCheckBox | tabStop,   0,             0},
    ControlTemplate{IDC_THREADS_LABEL,     "IDC_THREADS_LABEL",     ControlKind::staticLabel,  "Set my number of threads: ",               21,  40, 91,  9,  childVisible | staticLeft | group,       0,             0},
    ControlTemplate{IDC_TIMES_LABEL,       "IDC_TIMES_LABEL",       ControlKind::staticLabel,  "Run number of times: ",                    33,  56, 75,  11, childVisible | staticLeft | group,       extendedRight, 0},
    ControlTemplate{IDC_THREADS_EDIT,      "IDC_THREADS_EDIT",      ControlKind::editBox,      "",                                         110, 36, 40,  14, numberEdit,                              0,             0},
    ControlTemplate{IDC_TIMES_EDIT,        "IDC_TIMES_EDIT",        ControlKind::editBox,      "",                                         110, 53, 40,  14, numberEdit,                              0,             0},
    ControlTemplate{IDC_FIND,              "IDC_FIND",              ControlKind::pushButton,   "&Find",                                    56,  73, 50,  14, childVisible | pushButton | tabStop,     0,             0},
};

constexpr std::array aboutBoxControls{
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticPicture,     "",                                    11,  17, 20,  20, childVisible | staticIcon,                       0, IDR_MAINFRAME},
    ControlTemplate{IDC_STATIC,            "",                      ControlKind::staticLabel,       "Quorvex Version 1.0",                 40,  10, 119, 8,  childVisible | staticNoPrefix | group,          0, 0},
    ControlTemplate{IDOK,                  "IDOK",                  ControlKind::defaultPushButton, "OK",                                  178, 7,  50,  16, childVisible | defaultPushButton | tabStop | group, 0, 0},
};
// clang-format on

constexpr std::uint32_t dialogFrame =
    popup | caption | systemMenu | modalFrame | setFont | fixedSystemFont;

constexpr std::array dialogTemplates{
    DialogTemplate{IDD_QUORVEX_DIALOG, "IDD_QUORVEX_DIALOG", 161, 94, "Quorvex", "MS Shell Dlg", 8,
                   dialogFrame | visible, extendedAppWindow, mainDialogControls},
    DialogTemplate{IDD_ABOUTBOX, "IDD_ABOUTBOX", 235, 55, "About Quorvex", "MS Shell Dlg", 8,
                   dialogFrame, 0, aboutBoxControls},
};

struct StringEntry {
    int id;
    std::string_view text;
};
constexpr std::array stringTable{
    StringEntry{IDS_ABOUTBOX, "&About Quorvex..."},
};

} // namespace

const DialogTemplate* findDialogTemplate(int id) noexcept {
    for (const DialogTemplate& dialog : dialogTemplates) {
        if (dialog.id == id)
            return &dialog;
    }
    return nullptr;
}

std::string_view loadString(int id) noexcept {
    for (const StringEntry& entry : stringTable) {
        if (entry.id == id)
            return entry.text;
    }
    return {};
}

IconHandle loadIcon(int id) noexcept {
    return id == IDR_MAINFRAME ? IconHandle{IDR_MAINFRAME} : IconHandle::none;
}

// The frames as the templates give them in hexadecimal.
static_assert((dialogFrame | style::visible) == 0x90C800C8);
static_assert(dialogFrame == 0x80C800C8);
static_assert((style::editNumber | style::editAutoHorizontalScroll) == 0x2080);
