#pragma once

#include "app/core/DialogWindow.h"
#include "quorvex/IconSizes.h"
#include "quorvex/Version.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The program's resources, kept as data: resource numbers, the two dialog templates, the string
// table, the icon group and the version block. The Qt skin builds its windows from these rows,
// so the layout, the texts and the tab order live in exactly one place.

// Resource numbers.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_QUORVEX_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// Control ids of the main dialog; -1 marks a control that nothing addresses.
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_ELEMENTS_EDIT = 1001;
inline constexpr int IDC_CPU_THREADS_CHECK = 1002;
inline constexpr int IDC_THREADS_LABEL = 1003;
inline constexpr int IDC_TIMES_LABEL = 1004;
inline constexpr int IDC_THREADS_EDIT = 1005;
inline constexpr int IDC_TIMES_EDIT = 1006;
inline constexpr int IDC_FIND = 1007;

// IDOK and IDCANCEL, the standard command ids, come with the dialog window (DialogWindow.h).

// System-menu command of the About box. The low four bits of a system command belong to the
// window system, so the command is recognised with them cleared.
inline constexpr std::uint32_t IDM_ABOUTBOX = 0x0010;

// The name that the application goes by when nothing else names it, as in a message box
// without a caption of its own.
inline constexpr std::string_view applicationTitle = "Quorvex";

struct VersionNumber {
    std::uint16_t major, minor, build, revision;
};
// The version of the build (project() in CMakeLists.txt).
inline constexpr VersionNumber fileVersion{quorvexVersionMajor, quorvexVersionMinor,
                                           quorvexVersionPatch, quorvexVersionTweak};

// "major.minor.build.revision", as the program reports its version: "1.0.0.1".
std::string versionText(const VersionNumber& version);

// What the skin reads of a control beyond its kind: the few window-system styles that change
// how it behaves here.
enum ControlFlag : std::uint32_t {
    tabStop = 1 << 0,    // reached by Tab
    digitsOnly = 1 << 1, // an edit box that takes typed digits only
    alignRight = 1 << 2, // a label whose text is right-aligned
};

enum class ControlKind {
    staticLabel,
    staticPicture,
    editBox,
    autoCheckBox,
    pushButton,
    defaultPushButton,
};

// One control of a dialog template. Positions and sizes are in dialog units.
struct ControlTemplate {
    int id;
    std::string_view name; // the resource name, empty for IDC_STATIC
    ControlKind kind;
    std::string_view text; // may carry '&' before a mnemonic letter
    int x, y, cx, cy;
    std::uint32_t flags; // ControlFlag bits
    int picture;         // icon resource of a static picture, else 0
};

struct DialogTemplate {
    int id;
    std::string_view name;
    int cx, cy; // client size in dialog units
    std::string_view caption;
    std::string_view fontName;
    int fontPointSize;
    bool appWindow; // a window of its own in the task bar, rather than a box owned by another
    std::span<const ControlTemplate> controls; // template order, which is the tab order
};

// The template with this number, or nullptr.
const DialogTemplate* findDialogTemplate(int id) noexcept;

// The text of a string-table entry, empty when there is none.
std::string_view loadString(int id) noexcept;

// The icon group: the square sizes, in pixels, of its images (iconGroupSizes, written by the
// build); a scalable picture serves the rest.

// An icon as the dialog holds it: the resource number of its group, or none.
enum class IconHandle : int { none = 0 };

// The icon group with this number, or IconHandle::none when the program has no such group.
IconHandle loadIcon(int id) noexcept;
