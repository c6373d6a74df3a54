#pragma once

#include "app/core/Dialog.h"
#include "app/core/DialogWindow.h"
#include "app/core/Resources.h"
#include "app/qt/DialogContextMenu.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/ProgressWaitLoop.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPushButton;
class QtDialogThread;

// The Qt window of one dialog template: its widgets, placed in dialog units of the dialog font,
// and the DialogWindow that the dialog's rules use. The template's size is the least the dialog
// takes: a text that needs more room in the font at hand widens its control, moves the controls
// to its right along, and widens the dialog.
//
// Enter presses the focused push button, else the default push button (nothing while it is
// disabled), else ends the dialog with IDOK; Escape and the close box end it with IDCANCEL.
// Every end by a key or the close box first asks the rules (CDialog::QueryEnd).
//
// The window manager owns the title bar's menu on Linux, so the dialog's window-menu commands
// (the About command) are offered in a context menu: right click, the Menu key or Shift+F10,
// anywhere on the dialog, the edit boxes included.
class TemplateDialog : public QDialog, public DialogWindow {
    Q_OBJECT

public:
    // Builds the window and attaches it to dialog. The most-derived window calls initDialog()
    // once it has connected its own signals, so that the rules start on the whole window.
    TemplateDialog(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* owner);
    ~TemplateDialog() override;

    // Runs dialog.OnInitDialog() and, when it asks for it, focuses the first enabled tab stop.
    void initDialog();

    // The widget of a control, or nullptr.
    QWidget* control(int id) const;
    const DialogBaseUnits& baseUnits() const noexcept { return units_; }

    // The context menu, where the window adds its own entries after the rules' commands.
    DialogContextMenu& contextMenu() noexcept { return contextMenu_; }
    // Where the dialog's window-menu commands go (the main dialog's OnSysCommand).
    void onSystemCommand(std::function<void(std::uint32_t)> handler);

    std::string controlText(int id) const override;
    void setControlText(int id, std::string_view text) override;
    int checkState(int id) const override;
    void setCheckState(int id, int state) override;
    void enableControl(int id, bool enable) override;
    int messageBox(std::string_view text, std::optional<std::string_view> caption,
                   MessageBoxButtons buttons) override;
    int reportBox(const ReportBox& report) override;
    void appendMenuSeparator() override;
    void appendMenuItem(std::uint32_t command, std::string_view text) override;
    void runModal(CDialog& dialog) override;
    bool waitWithProgress(const ProgressWait& wait) override;
    void endProgress() override;
    std::shared_ptr<DialogThread> dialogThread() override;

public slots:
    // QDialog's own ways to end (the close box among them) give the standard command ids.
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createControl(const ControlTemplate& row);
    void layOut();
    void openContextMenu(QWidget* target, const QPoint& globalPosition);

    CDialog& dialog_;
    const DialogTemplate& template_;
    DialogBaseUnits units_;
    QWidget* page_;                                                    // the controls' parent
    std::vector<std::pair<const ControlTemplate*, QWidget*>> widgets_; // template order
    std::map<int, QWidget*> controls_;                                 // by id, not IDC_STATIC
    QPushButton* defaultButton_ = nullptr;
    DialogContextMenu contextMenu_;
    std::function<void(std::uint32_t)> systemCommand_;
    std::shared_ptr<QtDialogThread> thread_;
    ProgressWaitLoop progress_;
};
