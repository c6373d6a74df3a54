/*
 * Builds a Qt dialog from a template, row by row, and lets the dialog's rules read and change it
 * by control id. The constructor creates the widgets, lays them out and attaches the window to the
 * rules; initDialog() then runs the rules' own start. Escape, the close box and the OK and Cancel
 * buttons meet in done(), which asks the rules before it ends a running wait and closes. Other
 * threads reach the window through a shared call queue, which the destructor closes first.
 */
#include "app/qt/TemplateDialog.h"

#include "app/core/Controls.h"
#include "app/qt/ApplicationIcon.h"
#include "app/qt/DialogLayout.h"
#include "app/qt/DigitsLineEdit.h"
#include "app/qt/QueuedCalls.h"
#include "app/qt/TextMessageBox.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

// The dialog's thread for other threads: queued calls on the window (see QueuedCalls).
class QtDialogThread final : public DialogThread, public QueuedCalls {
public:
    using QueuedCalls::QueuedCalls;
    // The qualified name picks the base's template; a plain post() would call this override again
    // without end.
    void post(DialogCall call) override { QueuedCalls::post(std::move(call)); }
};

namespace {

// The length comes from the view, so the text needs no terminating zero.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The keypad flag is masked out so that the keypad's Enter counts as plain; with Shift, Ctrl, Alt
// or Meta held a key does not.
bool isPlainKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier;
}

// Controls whose text must show whole; edit boxes and pictures keep their template size.
bool showsText(ControlKind kind) {
    return kind == ControlKind::staticLabel || kind == ControlKind::autoCheckBox ||
           kind == ControlKind::pushButton || kind == ControlKind::defaultPushButton;
}

} // namespace

TemplateDialog::TemplateDialog(CDialog& dialog, const DialogTemplate& dialogTemplate,
                               QWidget* owner)
    : QDialog(owner), dialog_(dialog), template_(dialogTemplate), page_(new QWidget(this)),
      thread_(std::make_shared<QtDialogThread>(this)) {
    setObjectName(toQString(dialogTemplate.name));
    setWindowRole(objectName());
    // Set before the units are taken and the controls are made: the units are computed from this
    // font, and the children inherit it, so their size hints in layOut() are measured in it too.
    setFont(dialogFont(dialogTemplate));
    units_ = DialogBaseUnits::of(font());

    for (const ControlTemplate& row : dialogTemplate.controls) {
        QWidget* widget = createControl(row);
        widgets_.emplace_back(&row, widget);
        // control() cannot reach an IDC_STATIC row; widgets_ still holds it for the layout.
        if (row.id != IDC_STATIC)
            controls_[row.id] = widget;
        if (qobject_cast<QLineEdit*>(widget) != nullptr)
            widget->installEventFilter(this); // its context menu gets the dialog's commands
    }
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        // The menu opens at the left edge, half way down the focused widget, or down the window
        // when nothing has the focus: a target 24 pixels high gives the local point (0, 12).
        QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
        openContextMenu(target, target->mapToGlobal(QPoint(0, target->height() / 2)));
    });
    layOut();
    setWindowTitle(toQString(dialogTemplate.caption));
    // Comes last, so that the rules get a window whose controls exist and are placed.
    dialog_.attachWindow(this);
}

// When OnInitDialog() returns false the focus stays where the rules left it. Otherwise the rows
// are walked in template order, and a tab stop that the rules have just disabled is passed over.
void TemplateDialog::initDialog() {
    if (dialog_.OnInitDialog()) {
        for (const auto& [row, widget] : widgets_) {
            if ((row->flags & tabStop) != 0 && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

TemplateDialog::~TemplateDialog() {
    // First of all: from here on no other thread can post to this window.
    thread_->close();
    // Undoes the constructor's attachWindow(this), as the dialog object can outlive its window.
    dialog_.attachWindow(nullptr);
}

// Makes the widget for one row as a child of page_, so that waitWithProgress() can shut out all
// controls by disabling that one parent.
QWidget* TemplateDialog::createControl(const ControlTemplate& row) {
    const QString text = toQString(row.text);
    QWidget* widget = nullptr;
    switch (row.kind) {
    case ControlKind::staticLabel: {
        auto* label = new QLabel(text, page_);
        // Without this QLabel would guess the format, and a text that looks like markup would be
        // shown as rich text.
        label->setTextFormat(Qt::PlainText);
        const bool right = (row.flags & alignRight) != 0;
        label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        widget = label;
        break;
    }
    case ControlKind::staticPicture: {
        // An icon picture shows the icon at its own size, whatever the template's box says.
        auto* picture = new QLabel(page_);
        const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
        picture->setPixmap(iconOf(loadIcon(row.picture)).pixmap(size, size));
        widget = picture;
        break;
    }
    case ControlKind::editBox:
        widget = (row.flags & digitsOnly) != 0 ? new DigitsLineEdit(page_) : new QLineEdit(page_);
        break;
    case ControlKind::autoCheckBox:
        widget = new QCheckBox(text, page_);
        break;
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton: {
        auto* button = new QPushButton(text, page_);
        // Enter is the dialog's to handle (see keyPressEvent); Qt's automatic default buttons
        // would otherwise take it away from the dialog.
        button->setAutoDefault(false);
        if (row.kind == ControlKind::defaultPushButton) {
            // With several default rows the last one becomes the button that keyPressEvent()
            // clicks.
            button->setDefault(true);
            defaultButton_ = button;
        }
        // The standard commands end the dialog; any other button is the rules' to connect.
        if (row.id == IDOK || row.id == IDCANCEL)
            connect(button, &QPushButton::clicked, this, [this, id = row.id] { done(id); });
        widget = button;
        break;
    }
    }
    widget->setObjectName(toQString(row.name));
    // The policy also decides the tab order, as layOut() leaves NoFocus widgets out of the chain.
    // A control without tabStop can still be focused by a click.
    if (row.kind == ControlKind::staticLabel || row.kind == ControlKind::staticPicture)
        widget->setFocusPolicy(Qt::NoFocus);
    else
        widget->setFocusPolicy((row.flags & tabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    return widget;
}

// Goes over widgets_ twice: first to collect each control's pixel box and the width its text
// needs, then to apply the resulting rectangles. Both passes keep the same order, so geometry[i]
// belongs to widgets_[i].
void TemplateDialog::layOut() {
    std::vector<LayoutControl> controls;
    for (const auto& [row, widget] : widgets_) {
        LayoutControl control{units_.toPixels(row->x, row->y, row->cx, row->cy)};
        if (row->kind == ControlKind::staticPicture)
            control.box.setSize(widget->sizeHint());
        if (showsText(row->kind))
            control.textWidth = widget->sizeHint().width();
        control.alignRight = (row->flags & alignRight) != 0;
        controls.push_back(control);
    }
    const DialogLayout layout = layOutDialog(controls, units_.toPixels(template_.cx, template_.cy));

    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        QWidget* widget = widgets_[i].second;
        widget->setGeometry(layout.geometry[i]);
        // Each focusable widget is chained to the focusable one before it: with the rows label,
        // edit box, label, button, Tab leads from the edit box straight to the button.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            setTabOrder(previous, widget);
        previous = widget;
    }
    page_->setGeometry(QRect(QPoint(0, 0), layout.size));
    setFixedSize(layout.size);
    // No minimise or maximise box; an application window gets a taskbar entry of its own.
    setWindowFlags((template_.appWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

QWidget* TemplateDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// The cast that succeeds tells the kind of widget. A qobject_cast of nullptr gives nullptr, so an
// unknown id falls through to the empty string, as a control of another kind does.
std::string TemplateDialog::controlText(int id) const {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    return {};
}

// An unknown id is ignored. The layout is not computed again, so a new text has to do with the
// width its control got at construction.
void TemplateDialog::setControlText(int id, std::string_view text) {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(toQString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(toQString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(toQString(text));
}

// An id that is unknown or not a check box reads as unchecked.
int TemplateDialog::checkState(int id) const {
    const auto* box = qobject_cast<const QCheckBox*>(control(id));
    return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Any state but BST_UNCHECKED checks the box. setChecked() does not emit clicked(), so a handler
// connected to that signal does not run for a change made here.
void TemplateDialog::setCheckState(int id, int state) {
    if (auto* box = qobject_cast<QCheckBox*>(control(id)))
        box->setChecked(state != BST_UNCHECKED);
}

void TemplateDialog::enableControl(int id, bool enable) {
    if (QWidget* widget = control(id))
        widget->setEnabled(enable);
}

int TemplateDialog::messageBox(std::string_view text, std::optional<std::string_view> caption,
                               MessageBoxButtons buttons) {
    // Only a missing caption becomes applicationTitle; one that is given is kept, even if empty.
    TextMessageBox box(toQString(text), toQString(caption.value_or(applicationTitle)), buttons,
                       this);
    const int answer = box.exec();
    // The owner takes the keyboard back; without a window manager nobody else would.
    if (isVisible())
        activateWindow();
    return answer;
}

int TemplateDialog::reportBox(const ReportBox& report) {
    TextMessageBox box(report, toQString(report.caption.value_or(applicationTitle)), this);
    const int answer = box.exec();
    if (isVisible())
        activateWindow();
    return answer;
}

void TemplateDialog::appendMenuSeparator() {
    contextMenu_.appendSeparator();
}

void TemplateDialog::appendMenuItem(std::uint32_t command, std::string_view text) {
    // The handler is looked up at the click, not now, so onSystemCommand() may come before or
    // after the entries are made; without a handler a click does nothing.
    contextMenu_.append(toQString(text), [this, command] {
        if (systemCommand_)
            systemCommand_(command);
    });
}

void TemplateDialog::onSystemCommand(std::function<void(std::uint32_t)> handler) {
    systemCommand_ = std::move(handler);
}

// Returns when the opened dialog has ended and passes on no result. The box is a plain
// TemplateDialog with no further signals to connect, so initDialog() can run right after
// construction.
void TemplateDialog::runModal(CDialog& dialog) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialog.templateId());
    if (dialogTemplate == nullptr)
        return;
    TemplateDialog box(dialog, *dialogTemplate, this);
    box.initDialog();
    box.exec();
    if (isVisible())
        activateWindow(); // the keyboard goes back to the owner, as for message boxes
}

// Blocks its caller inside a nested event loop, in which the calls posted by other threads still
// run. One of them can therefore call endProgress(), which makes the result true; a Cancel or
// done() makes it false.
bool TemplateDialog::waitWithProgress(const ProgressWait& wait) {
    // The dialog keeps painting and can be closed, but its controls take no input meanwhile;
    // each keeps its own enabled state for when the page comes back.
    page_->setEnabled(false);
    const bool finished = progress_.run(this, wait);
    page_->setEnabled(true);
    return finished;
}

void TemplateDialog::endProgress() {
    progress_.end(true);
}

std::shared_ptr<DialogThread> TemplateDialog::dialogThread() {
    return thread_;
}

void TemplateDialog::accept() {
    done(IDOK);
}

// Without this override the close box would end the dialog with QDialog::Rejected, which is 0,
// instead of IDCANCEL.
void TemplateDialog::reject() {
    done(IDCANCEL);
}

void TemplateDialog::done(int result) {
    // The rules are asked before anything changes: when they refuse, both the dialog and a wait in
    // progress go on.
    if (!dialog_.QueryEnd(result))
        return;
    // Closing the dialog ends a wait in progress first, as its Cancel would.
    progress_.end(false);
    QDialog::done(result);
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    // A disabled focused button passes Enter on to the default button. During a wait the disabled
    // page_ makes isEnabled() false for the buttons on it, so Enter clicks none of them, while
    // Escape does not depend on that state.
    if (isPlainKey(*event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && focused->isEnabled())
            focused->click();
        else if (defaultButton_ != nullptr && defaultButton_->isEnabled())
            defaultButton_->click();
        else if (defaultButton_ == nullptr)
            done(IDOK);
        // Consumed even when no button was clicked, so that QDialog's own handling of Enter does
        // not run as well.
        return;
    }
    if (isPlainKey(*event) && event->key() == Qt::Key_Escape) {
        done(IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateDialog::contextMenuEvent(QContextMenuEvent* event) {
    openContextMenu(this, event->globalPos());
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && qobject_cast<QLineEdit*>(watched) != nullptr) {
        // The line edit would otherwise open its own editing menu; returning true keeps the event
        // from it. That holds during a wait too, when no menu opens at all.
        openContextMenu(static_cast<QWidget*>(watched),
                        static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The shortcut, contextMenuEvent() and the edit boxes' filter all come through here, so this one
// check covers them.
void TemplateDialog::openContextMenu(QWidget* target, const QPoint& globalPosition) {
    if (progress_.running())
        return; // no About box over a wait
    contextMenu_.open(this, target, globalPosition);
}
