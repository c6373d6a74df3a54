#pragma once

#include "app/core/Resources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The buttons of a message box.
enum class MessageBoxButtons : std::uint32_t { ok = 0, okCancel = 1 };

// Which of the window's icons: the one for the task switcher, or the one in the title bar.
enum class IconSize { small = 0, big = 1 };

struct ClientRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct IconMetrics {
    int width = 0, height = 0;
};

// What a dialog's rules need of the window that shows them. The Qt skin implements it for the
// screen; tests implement it with a fake. Controls are addressed by their template id. Every
// operation runs on the window's own thread, except postMessage.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Controls.
    virtual std::string controlText(int id) const = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    virtual int checkState(int id) const = 0; // non-zero: checked
    virtual void setCheckState(int id, int state) = 0;
    virtual void enableControl(int id, bool enable) = 0;

    // A modal message box owned by this window; without a caption of its own it shows the
    // application's title. Returns IDOK or IDCANCEL.
    virtual int messageBox(std::string_view text, std::optional<std::string_view> caption,
                           MessageBoxButtons buttons) = 0;

    // The window menu, which carries the dialog's own commands (the About command).
    virtual bool hasSystemMenu() const = 0;
    virtual void appendSystemMenuSeparator() = 0;
    virtual void appendSystemMenuItem(std::uint32_t command, std::string_view text) = 0;
    // What the window system does with a system command that the dialog leaves alone.
    virtual void defaultSystemCommand(std::uint32_t command, std::intptr_t lParam) = 0;

    virtual void setIcon(IconSize size, IconHandle icon) = 0;

    // Painting; called only while the window handles a paint request.
    virtual bool isMinimised() const = 0;
    virtual ClientRect clientRect() const = 0;
    virtual IconMetrics iconMetrics() const = 0;
    virtual void eraseIconBackground() = 0;
    virtual void drawIcon(int x, int y, IconHandle icon) = 0;
    virtual void paintDefault() = 0; // the window's normal painting

    // Ends the modal run of the dialog with this result.
    virtual void endDialog(int result) = 0;

    // Queues the message for the window's thread, which hands it to the dialog's message map.
    // Any thread may call it.
    virtual void postMessage(std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
};
