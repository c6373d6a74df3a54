#pragma once

#include "app/core/Dialog.h"
#include "app/core/DialogWindow.h"
#include "app/qt/DialogUnits.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <map>
#include <vector>

class QMenu;
class QPaintEvent;
class QPushButton;

// The Qt skin of one dialog: the widgets of its template, placed in dialog units of the dialog
// font, and the dialog's rules behind them. Clicks go to the dialog's message map as WM_COMMAND,
// the window menu's commands as WM_SYSCOMMAND, painting as WM_PAINT; messages that other
// threads post arrive through the Qt event queue.
//
// The window system's parts behave as the dialog manager of the original platform does: Enter
// presses the focused push button, else the default push button, else sends IDOK; Escape and
// the close box send IDCANCEL; both end the dialog unless the dialog takes them.
//
// On Linux the window manager owns the window menu, so the commands that the dialog appends to
// its system menu (the About command) are offered in a context menu instead: right click, or
// the Menu key, anywhere on the dialog, the edit boxes included.
class TemplateDialog final : public QDialog, public DialogWindow {
    Q_OBJECT

public:
    // Builds the window, attaches it to dialog and runs dialog.OnInitDialog().
    TemplateDialog(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* owner);
    ~TemplateDialog() override;

    // The widget of a control, or nullptr.
    QWidget* control(int id) const;
    const DialogBaseUnits& baseUnits() const noexcept { return units_; }

    // Controls.
    std::string controlText(int id) const override;
    void setControlText(int id, std::string_view text) override;
    int checkState(int id) const override;
    void setCheckState(int id, int state) override;
    void enableControl(int id, bool enable) override;
    int messageBox(std::string_view text, std::optional<std::string_view> caption,
                   MessageBoxButtons buttons) override;

    // Window menu.
    bool hasSystemMenu() const override;
    void appendSystemMenuSeparator() override;
    void appendSystemMenuItem(std::uint32_t command, std::string_view text) override;
    void defaultSystemCommand(std::uint32_t command, std::intptr_t lParam) override;

    void setIcon(IconSize size, IconHandle icon) override;

    // Painting. Linux window managers draw minimised windows themselves and do not ask the
    // application to paint them, so the normal painting is the one that shows.
    bool isMinimised() const override;
    ClientRect clientRect() const override;
    IconMetrics iconMetrics() const override;
    void eraseIconBackground() override;
    void drawIcon(int x, int y, IconHandle icon) override;
    void paintDefault() override;

    void endDialog(int result) override;
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The icon of an icon group, at all its sizes.
    static QIcon iconOf(IconHandle icon);

public slots:
    // QDialog's own ways to end (the close box among them) become the standard commands.
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createControl(const ControlTemplate& row);
    void connectControl(const ControlTemplate& row, QWidget* widget);
    void layOut();

    int idOf(const QObject* widget) const;
    void sendCommand(int id, std::uint16_t notification);
    void sendSystemCommand(std::uint32_t command);
    // Appends the dialog's window-menu commands; false when there are none.
    bool appendSystemMenu(QMenu& menu) const;
    void runContextMenu(QMenu& menu, const QPoint& globalPosition);

    struct MenuItem {
        std::uint32_t command; // 0: a separator
        QString text;
    };

    CDialog& dialog_;
    const DialogTemplate& template_;
    DialogBaseUnits units_;
    std::vector<std::pair<const ControlTemplate*, QWidget*>> widgets_; // template order
    std::map<int, QWidget*> controls_;                                 // by id, not IDC_STATIC
    QPushButton* defaultButton_ = nullptr;
    std::vector<MenuItem> systemMenu_;
    QPaintEvent* paintEvent_ = nullptr; // while the dialog paints
};
