#include "app/qt/TemplateDialog.h"

#include "app/core/Controls.h"
#include "app/core/DialogMessages.h"
#include "app/qt/DigitsLineEdit.h"
#include "app/qt/TextMessageBox.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <memory>

// The icons are compiled into this static library, where nothing refers to them: the linker
// would drop them unless they are registered by name. Outside any namespace, as the macro needs.
static void registerIconResources() {
    Q_INIT_RESOURCE(quorvex);
}

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message that another thread posted to the dialog, on its way to the dialog's thread.
class PostedMessageEvent final : public QEvent {
public:
    static Type eventType() {
        static const auto type = static_cast<Type>(registerEventType());
        return type;
    }
    PostedMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}

    const std::uint32_t message;
    const std::uintptr_t wParam;
    const std::intptr_t lParam;
};

bool isPlainKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier;
}

} // namespace

TemplateDialog::TemplateDialog(CDialog& dialog, const DialogTemplate& dialogTemplate,
                               QWidget* owner)
    : QDialog(owner), dialog_(dialog), template_(dialogTemplate) {
    // Registered here, on the window's thread, before any other thread can post.
    PostedMessageEvent::eventType();
    setObjectName(QString::fromUtf8(dialogTemplate.name.data(),
                                    static_cast<qsizetype>(dialogTemplate.name.size())));
    setWindowRole(objectName());
    setFont(dialogFont(dialogTemplate));
    units_ = DialogBaseUnits::of(font());

    for (const ControlTemplate& row : dialogTemplate.controls) {
        QWidget* widget = createControl(row);
        widgets_.emplace_back(&row, widget);
        if (row.id != IDC_STATIC)
            controls_[row.id] = widget;
    }
    for (const auto& [row, widget] : widgets_)
        connectControl(*row, widget);
    layOut();
    setWindowTitle(toQString(dialogTemplate.caption));

    dialog_.attachWindow(this);
    if (dialog_.OnInitDialog()) {
        for (const auto& [row, widget] : widgets_) {
            if ((row->style & style::tabStop) != 0 && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

TemplateDialog::~TemplateDialog() {
    // First of all: from here on no other thread can reach this window through the dialog.
    dialog_.attachWindow(nullptr);
}

QWidget* TemplateDialog::createControl(const ControlTemplate& row) {
    const QString text = toQString(row.text);
    QWidget* widget = nullptr;
    switch (row.kind) {
    case ControlKind::staticLabel: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        const bool right = (row.extendedStyle & style::extendedRight) != 0;
        label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        widget = label;
        break;
    }
    case ControlKind::staticPicture: {
        // An icon picture shows the icon at its own size, whatever the template's box says.
        auto* picture = new QLabel(this);
        const IconMetrics size = iconMetrics();
        picture->setPixmap(iconOf(loadIcon(row.picture)).pixmap(size.width, size.height));
        widget = picture;
        break;
    }
    case ControlKind::editBox: {
        QLineEdit* edit =
            (row.style & style::editNumber) != 0 ? new DigitsLineEdit(this) : new QLineEdit(this);
        edit->setFrame((row.style & style::border) != 0);
        widget = edit;
        break;
    }
    case ControlKind::autoCheckBox:
        widget = new QCheckBox(text, this);
        break;
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton: {
        auto* button = new QPushButton(text, this);
        // Enter is the dialog's to handle (see keyPressEvent); Qt's automatic default buttons
        // would otherwise take it away from the dialog.
        button->setAutoDefault(false);
        if (row.kind == ControlKind::defaultPushButton) {
            button->setDefault(true);
            defaultButton_ = button;
        }
        widget = button;
        break;
    }
    }
    widget->setObjectName(
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
    if (row.kind == ControlKind::staticLabel || row.kind == ControlKind::staticPicture)
        widget->setFocusPolicy(Qt::NoFocus);
    else
        widget->setFocusPolicy((row.style & style::tabStop) != 0 ? Qt::StrongFocus
                                                                 : Qt::ClickFocus);
    return widget;
}

void TemplateDialog::connectControl(const ControlTemplate& row, QWidget* widget) {
    const int id = row.id;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { sendCommand(id, BN_CLICKED); });
        if (qobject_cast<QCheckBox*>(widget) != nullptr)
            widget->installEventFilter(this); // its double clicks
    } else if (qobject_cast<QLineEdit*>(widget) != nullptr) {
        widget->installEventFilter(this); // its context menu
    }
}

void TemplateDialog::layOut() {
    QWidget* previous = nullptr;
    for (const auto& [row, widget] : widgets_) {
        QRect geometry = units_.toPixels(row->x, row->y, row->cx, row->cy);
        if (row->kind == ControlKind::staticPicture)
            geometry.setSize(widget->sizeHint());
        widget->setGeometry(geometry);
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            setTabOrder(previous, widget);
        previous = widget;
    }
    setFixedSize(units_.toPixels(template_.cx, template_.cy));
    // No minimise or maximise box; an application window gets a taskbar entry of its own.
    const bool appWindow = (template_.extendedStyle & style::extendedAppWindow) != 0;
    setWindowFlags((appWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

int TemplateDialog::idOf(const QObject* widget) const {
    for (const auto& [row, created] : widgets_) {
        if (created == widget)
            return row->id;
    }
    return IDC_STATIC;
}

QWidget* TemplateDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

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

void TemplateDialog::setControlText(int id, std::string_view text) {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(toQString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(toQString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(toQString(text));
}

int TemplateDialog::checkState(int id) const {
    const auto* box = qobject_cast<const QCheckBox*>(control(id));
    return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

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
    TextMessageBox box(toQString(text), toQString(caption.value_or(applicationTitle)), buttons,
                       this);
    const int answer = box.exec();
    // The owner takes the keyboard back, as it does on the original platform; without a
    // window manager nobody else would give it back.
    if (isVisible())
        activateWindow();
    return answer;
}

bool TemplateDialog::hasSystemMenu() const {
    return (template_.style & style::systemMenu) != 0;
}

void TemplateDialog::appendSystemMenuSeparator() {
    systemMenu_.push_back(MenuItem{0, QString()});
}

void TemplateDialog::appendSystemMenuItem(std::uint32_t command, std::string_view text) {
    systemMenu_.push_back(MenuItem{command, toQString(text)});
}

void TemplateDialog::defaultSystemCommand(std::uint32_t command, std::intptr_t) {
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        close();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    default:
        break; // the window manager carries out the rest itself
    }
}

void TemplateDialog::setIcon(IconSize, IconHandle icon) {
    // One QIcon carries every size; the window system picks the big and the small one from it.
    setWindowIcon(iconOf(icon));
}

QIcon TemplateDialog::iconOf(IconHandle icon) {
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
    QIcon result;
    if (icon != IconHandle{IDR_MAINFRAME})
        return result;
    for (const int size : iconGroupSizes)
        result.addFile(QStringLiteral(":/icons/quorvex-%1.png").arg(size), QSize(size, size));
    return result;
}

bool TemplateDialog::isMinimised() const {
    return isMinimized();
}

ClientRect TemplateDialog::clientRect() const {
    return ClientRect{0, 0, width(), height()};
}

IconMetrics TemplateDialog::iconMetrics() const {
    const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    return IconMetrics{size, size};
}

void TemplateDialog::eraseIconBackground() {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

void TemplateDialog::drawIcon(int x, int y, IconHandle icon) {
    const IconMetrics size = iconMetrics();
    QPainter painter(this);
    painter.drawPixmap(x, y, iconOf(icon).pixmap(size.width, size.height));
}

void TemplateDialog::paintDefault() {
    if (paintEvent_ != nullptr)
        QDialog::paintEvent(paintEvent_);
}

void TemplateDialog::endDialog(int result) {
    done(result);
}

void TemplateDialog::postMessage(std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    QCoreApplication::postEvent(this, new PostedMessageEvent(message, wParam, lParam));
}

void TemplateDialog::accept() {
    sendCommand(IDOK, BN_CLICKED);
}

void TemplateDialog::reject() {
    sendCommand(IDCANCEL, BN_CLICKED);
}

bool TemplateDialog::event(QEvent* event) {
    if (event->type() == PostedMessageEvent::eventType()) {
        const auto* posted = static_cast<PostedMessageEvent*>(event);
        dialog_.receivePostedMessage(posted->message, posted->wParam, posted->lParam);
        return true;
    }
    return QDialog::event(event);
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    if (isPlainKey(*event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && focused->isEnabled())
            focused->click();
        else if (defaultButton_ != nullptr && defaultButton_->isEnabled())
            defaultButton_->click();
        else if (defaultButton_ == nullptr)
            sendCommand(IDOK, BN_CLICKED);
        return;
    }
    if (isPlainKey(*event) && event->key() == Qt::Key_Escape) {
        sendCommand(IDCANCEL, BN_CLICKED);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateDialog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    if (!appendSystemMenu(menu)) {
        event->ignore();
        return;
    }
    runContextMenu(menu, event->globalPos());
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QCheckBox*>(watched)) {
        // The platform's double-click notification; the toggle itself follows on release.
        sendCommand(idOf(watched), BN_DOUBLECLICKED);
        return false;
    }
    if (event->type() == QEvent::ContextMenu) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // The edit box's own menu, with the window-menu commands below it.
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            menu->addSeparator();
            appendSystemMenu(*menu);
            runContextMenu(*menu, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TemplateDialog::appendSystemMenu(QMenu& menu) const {
    bool any = false;
    for (const MenuItem& item : systemMenu_) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setData(QVariant::fromValue(item.command));
        action->setProperty("systemCommand", true);
        any = true;
    }
    return any;
}

void TemplateDialog::runContextMenu(QMenu& menu, const QPoint& globalPosition) {
    // The command runs once the menu has closed, as a window-menu command does.
    QAction* chosen = menu.exec(globalPosition);
    if (chosen != nullptr && chosen->property("systemCommand").toBool())
        sendSystemCommand(chosen->data().toUInt());
}

void TemplateDialog::sendCommand(int id, std::uint16_t notification) {
    std::intptr_t result = 0;
    dialog_.dispatchMessage(WM_COMMAND, commandParameter(id, notification), 0, result);
}

void TemplateDialog::sendSystemCommand(std::uint32_t command) {
    std::intptr_t result = 0;
    if (!dialog_.dispatchMessage(WM_SYSCOMMAND, command, 0, result))
        defaultSystemCommand(command, 0);
}

void TemplateDialog::paintEvent(QPaintEvent* event) {
    paintEvent_ = event;
    std::intptr_t result = 0;
    if (!dialog_.dispatchMessage(WM_PAINT, 0, 0, result))
        QDialog::paintEvent(event);
    paintEvent_ = nullptr;
}
