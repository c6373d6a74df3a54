#pragma once

#include <cstdint>
#include <span>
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

// The standard command ids of a dialog; buttons with these ids end it.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// System-menu command of the About box. The low four bits of a system command belong to the
// window system, so the command is recognised with them cleared.
inline constexpr std::uint32_t IDM_ABOUTBOX = 0x0010;

// The name that the application goes by when nothing else names it, as in a message box
// without a caption of its own.
inline constexpr std::string_view applicationTitle = "Quorvex";

// The registry key that the application registers; nothing is read from it or written to it.
inline constexpr std::string_view registryKeyName = "Local AppWizard-Generated Applications";

struct VersionNumber {
    std::uint16_t major, minor, build, revision;
};
inline constexpr VersionNumber fileVersion{1, 0, 0, 1};
inline constexpr VersionNumber productVersion{1, 0, 0, 1};

// Window and control style bits used by the templates. The skin reads them to pick a widget's
// behaviour (digits only, right alignment, tab stop, default button).
namespace style {
inline constexpr std::uint32_t popup = 0x80000000;
inline constexpr std::uint32_t child = 0x40000000;
inline constexpr std::uint32_t visible = 0x10000000;
inline constexpr std::uint32_t caption = 0x00C00000;
inline constexpr std::uint32_t border = 0x00800000;
inline constexpr std::uint32_t systemMenu = 0x00080000;
inline constexpr std::uint32_t group = 0x00020000;
inline constexpr std::uint32_t tabStop = 0x00010000;
// Dialog styles.
inline constexpr std::uint32_t modalFrame = 0x0080;
inline constexpr std::uint32_t setFont = 0x0040;
inline constexpr std::uint32_t fixedSystemFont = 0x0008;
// Edit box styles.
inline constexpr std::uint32_t editNumber = 0x2000;
inline constexpr std::uint32_t editAutoHorizontalScroll = 0x0080;
// Static control styles.
inline constexpr std::uint32_t staticLeft = 0x0000;
inline constexpr std::uint32_t staticIcon = 0x0003;
inline constexpr std::uint32_t staticNoPrefix = 0x0080;
// Button styles.
inline constexpr std::uint32_t pushButton = 0x0000;
inline constexpr std::uint32_t defaultPushButton = 0x0001;
inline constexpr std::uint32_t autoCheckBox = 0x0003;
// Extended styles.
inline constexpr std::uint32_t extendedRight = 0x00001000;
inline constexpr std::uint32_t extendedAppWindow = 0x00040000;
} // namespace style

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
    std::uint32_t style; // including child and visible
    std::uint32_t extendedStyle;
    int picture; // icon resource of a static picture, else 0
};

struct DialogTemplate {
    int id;
    std::string_view name;
    int cx, cy; // client size in dialog units
    std::string_view caption;
    std::string_view fontName;
    int fontPointSize;
    std::uint32_t style;
    std::uint32_t extendedStyle;
    std::span<const ControlTemplate> controls; // template order, which is the tab order
};

// The template with this number, or nullptr.
const DialogTemplate* findDialogTemplate(int id) noexcept;

// The text of a string-table entry, empty when there is none.
std::string_view loadString(int id) noexcept;

// The icon group: its resource number and the square sizes, in pixels, of its images.
inline constexpr int iconGroupSizes[] = {48, 32, 16};

// An icon as the dialog holds it: the resource number of its group, or none.
enum class IconHandle : int { none = 0 };

// The icon group with this number, or IconHandle::none when the program has no such group.
IconHandle loadIcon(int id) noexcept;
