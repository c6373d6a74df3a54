/*
 * Shows a message or a report in a dialog whose text area is fitted to the screen and whose
 * buttons give the answer. The first constructor splits off a short last line so that it stays in
 * view below the scrolling part, sets up the answer buttons and lets fitInto() choose font and
 * size. The report constructor builds on it and adds buttons that act without ending the box. The
 * focus stays on the buttons, so keyPressEvent() does the scrolling and copying for the text.
 */
#include "app/qt/TextMessageBox.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Shared by TextMeasure and the view: a height measured with other wrapping would not match the
// text as shown.
constexpr QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

// The text laid out in font: its height at width, or its widest line when width is -1.
class TextMeasure {
public:
    // The zero margin is the view's too; with the document's default margin the measured sizes
    // would come out larger than the text needs.
    TextMeasure(const QString& text, const QFont& font) {
        document_.setDocumentMargin(0);
        document_.setDefaultFont(font);
        QTextOption option;
        option.setWrapMode(wrapMode);
        document_.setDefaultTextOption(option);
        document_.setPlainText(text);
    }
    // Without a set width nothing wraps, so the ideal width is that of the longest line: 200.3 is
    // rounded up to 201 and returned as 202.
    int naturalWidth() {
        document_.setTextWidth(-1);
        return qCeil(document_.idealWidth()) + 1; // +1: no wrap from rounding at this width
    }
    int heightAt(int width) {
        document_.setTextWidth(width);
        return qCeil(document_.size().height());
    }

private:
    QTextDocument document_;
};

// A font set in pixels reports a point size of -1, so its pixel size is scaled instead: 13 pixels
// at 0.75 give 9.75, rounded to 10. The floor of 1 keeps the size valid.
QFont scaled(const QFont& font, double factor) {
    QFont smaller = font;
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * factor);
    else
        smaller.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return smaller;
}

} // namespace

TextMessageBox::TextMessageBox(const QString& text, const QString& caption,
                               MessageBoxButtons buttons, QWidget* owner)
    : QDialog(owner), text_(text), scrolled_(text), view_(new QTextEdit(this)),
      okButton_(new QPushButton(QStringLiteral("OK"), this)),
      buttonBox_(new QDialogButtonBox(this)) {
    setObjectName(QStringLiteral("QuorvexMessageBox"));
    setWindowRole(objectName());
    view_->setObjectName(QStringLiteral("messageText"));
    okButton_->setObjectName(QStringLiteral("okButton"));

    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    // Counts the characters after the last break: in a text of 14 characters with the break at
    // index 4, 14 - 4 - 1 = 9 follow. A longer last line, or a text without a break, stays whole
    // in the view; a text that ends with a break gives an empty label.
    if (lastBreak >= 0 && text.size() - lastBreak - 1 <= longestFixedLine) {
        scrolled_ = text.left(lastBreak);
        lastLine_ = new QLabel(text.mid(lastBreak + 1), this);
        lastLine_->setObjectName(QStringLiteral("lastLine"));
        lastLine_->setTextFormat(Qt::PlainText);
        lastLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the buttons; see keyPressEvent
    view_->setFrameShape(QFrame::NoFrame);
    // Lets the dialog's background show through, so that the text looks like a label rather than
    // an input field.
    view_->viewport()->setAutoFillBackground(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setWordWrapMode(wrapMode);
    view_->document()->setDocumentMargin(0);
    view_->setPlainText(scrolled_);

    QDialogButtonBox* buttonBox = buttonBox_;
    buttonBox->setCenterButtons(true);
    buttonBox->addButton(okButton_, QDialogButtonBox::AcceptRole);
    okButton_->setDefault(true);
    // A Yes/No box answers with the same two buttons under other names.
    const bool yesNo = buttons == MessageBoxButtons::yesNo;
    if (yesNo) {
        okButton_->setText(QStringLiteral("&Yes"));
        okButton_->setObjectName(QStringLiteral("yesButton"));
    }
    if (buttons != MessageBoxButtons::ok) {
        cancelButton_ =
            new QPushButton(yesNo ? QStringLiteral("&No") : QStringLiteral("Cancel"), this);
        cancelButton_->setObjectName(yesNo ? QStringLiteral("noButton")
                                           : QStringLiteral("cancelButton"));
        buttonBox->addButton(cancelButton_, QDialogButtonBox::RejectRole);
    }
    const int accepted = yesNo ? IDYES : IDOK;
    // A member, unlike accepted, because reject() needs it as well when Escape or the close box
    // refuses.
    refused_ = yesNo ? IDNO : IDCANCEL;
    connect(okButton_, &QPushButton::clicked, this, [this, accepted] { done(accepted); });
    if (cancelButton_ != nullptr)
        connect(cancelButton_, &QPushButton::clicked, this, [this] { done(refused_); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    if (lastLine_ != nullptr)
        layout->addWidget(lastLine_);
    layout->addWidget(buttonBox);
    // Ties the window to the layout's size hint: the user cannot resize it, and it grows and
    // shrinks by itself when the report's details are shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowTitle(caption);
    setModal(true);
    okButton_->setFocus();

    // The box is fitted to the screen its owner is on, which may differ in size from the primary
    // one. Without any screen the fitting is skipped.
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        fitInto(screen->availableGeometry());
}

// The texts, the save choices and the history callback are copied into members, widgets or
// captures, so the click handlers do not depend on report still being there.
TextMessageBox::TextMessageBox(const ReportBox& report, const QString& caption, QWidget* owner)
    : TextMessageBox(QString::fromStdString(report.text), caption, report.buttons, owner) {
    copyText_ = QString::fromStdString(report.copyText);
    saves_ = report.saves;
    fileName_ = QString::fromStdString(report.fileName);
    // None of the buttons made here calls done(), so the box stays open after each and can still
    // be answered.
    const auto addButton = [this](const QString& text, const char* name) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false); // Enter still answers the box
        buttonBox_->addButton(button, QDialogButtonBox::ActionRole);
        return button;
    };
    if (!report.details.empty()) {
        auto* details = new QPlainTextEdit(QString::fromStdString(report.details), this);
        details->setObjectName(QStringLiteral("detailsText"));
        details->setReadOnly(true);
        details->setLineWrapMode(QPlainTextEdit::NoWrap);
        details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const QFontMetrics metrics(details->font());
        // Room for 14 lines, and at least 72 digits across: a line spacing of 16 pixels gives a
        // height of 224. Longer details scroll inside the box.
        details->setFixedHeight(metrics.lineSpacing() * 14);
        details->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * 72);
        details->hide();
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        // Taking the index of the button row pushes that row down and puts the details directly
        // above it.
        layout->insertWidget(layout->indexOf(buttonBox_), details);
        QPushButton* toggle = addButton(QStringLiteral("&Details"), "detailsButton");
        toggle->setCheckable(true);
        connect(toggle, &QPushButton::toggled, details, &QWidget::setVisible);
    }
    if (!copyText_.isEmpty()) {
        connect(addButton(QStringLiteral("&Copy"), "copyButton"), &QPushButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(copyText_); });
    }
    if (!saves_.empty()) {
        connect(addButton(QStringLiteral("&Save\u2026"), "saveButton"), &QPushButton::clicked, this,
                [this] {
                    QStringList filters;
                    for (const SaveChoice& choice : saves_)
                        filters.append(QString::fromStdString(choice.filter));
                    // Passed in as the preselected filter and overwritten with the one the user
                    // picks. front() is valid because this button exists only when saves_ has
                    // entries.
                    QString filter = filters.front();
                    const QString path =
                        QFileDialog::getSaveFileName(this, QStringLiteral("Save"), fileName_,
                                                     filters.join(QStringLiteral(";;")), &filter);
                    if (path.isEmpty())
                        return;
                    // The filters were listed in the order of saves_, so a filter's position is
                    // its choice's index: the third filter gives 2. A filter that is not found
                    // gives -1, which becomes the first choice; two equal filters both lead to the
                    // earlier one.
                    const auto index = static_cast<std::size_t>(qMax(0, filters.indexOf(filter)));
                    if (const std::optional<QString> error = saveTo(path, index))
                        QMessageBox::warning(this, QStringLiteral("Save"), *error);
                });
    }
    if (report.saveToHistory) {
        QPushButton* button = addButton(QStringLiteral("Save to &history\u2026"), "historyButton");
        connect(button, &QPushButton::clicked, this, [this, button, save = report.saveToHistory] {
            // Tells a cancelled prompt from a label left empty: both give an empty string, but
            // only the second goes on to save.
            bool accepted = false;
            const QString label =
                QInputDialog::getText(this, historyCaption(), QStringLiteral("Label (optional):"),
                                      QLineEdit::Normal, QString(), &accepted);
            if (!accepted)
                return;
            const HistorySaveAnswer answer = save(label.toStdString());
            // Once kept, the result is not offered again: a second click would only
            // keep a copy.
            button->setEnabled(!answer.saved);
            const QString text = QString::fromStdString(answer.text);
            if (answer.saved)
                QMessageBox::information(this, historyCaption(), text);
            else
                QMessageBox::warning(this, historyCaption(), text);
        });
    }
    okButton_->setFocus();
}

QString TextMessageBox::historyCaption() {
    return QStringLiteral("Save to history");
}

// Returns nothing on success, else a message for the user; it shows no box itself.
std::optional<QString> TextMessageBox::saveTo(const QString& path, std::size_t index) const {
    if (index >= saves_.size())
        return QStringLiteral("Nothing to save.");
    const std::string& content = saves_[index].content;
    // QSaveFile writes to a temporary file and puts it in place only in commit(), so a failed or
    // short write leaves an earlier file at path as it was. Without the Text flag the bytes go out
    // unchanged, line ends included.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !file.commit())
        return QStringLiteral("Could not save \"%1\": %2").arg(path, file.errorString());
    return std::nullopt;
}

// Chooses the font and the size of the view. The last line and the button row have to stay
// visible, so their heights are taken off first and the text gets what remains.
void TextMessageBox::fitInto(const QRect& available) {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    int fixedHeight = okButton_->sizeHint().height() + spacing;
    if (lastLine_ != nullptr)
        fixedHeight += lastLine_->sizeHint().height() + spacing;
    // The floors of 100 and 40 keep the sizes positive when the screen is smaller than the
    // allowances.
    const int maxWidth =
        qMax(100, available.width() - frameAllowanceWidth - margins.left() - margins.right());
    const int maxHeight = qMax(40, available.height() - frameAllowanceHeight - margins.top() -
                                       margins.bottom() - fixedHeight);
    // Lines that run across a wide screen are hard to read: of 1920 pixels a text first gets at
    // most 1200.
    const int comfortableWidth = qMin(maxWidth, available.width() * 5 / 8);

    const QFont normal = font();
    QFont chosen = normal;
    QSize textSize;
    bool fits = false;
    // Full size first; smaller steps only for texts that would not fit otherwise.
    for (const double factor : {1.0, 0.9, 0.8, 0.75}) {
        // Scaled from the normal font each time, so the factors do not multiply: 10 points become
        // 9, 8 and 7.5.
        chosen = scaled(normal, factor);
        TextMeasure measure(scrolled_, chosen);
        int width = qMin(measure.naturalWidth(), comfortableWidth);
        int height = measure.heightAt(width);
        // Too tall at the comfortable width, so the full width is tried before the next smaller
        // font.
        if (height > maxHeight) {
            width = maxWidth;
            height = measure.heightAt(width);
        }
        textSize = QSize(width, height);
        if (height <= maxHeight) {
            fits = true;
            break;
        }
    }
    if (!fits) {
        // The last resort: the smallest step, scrolled.
        const int scrollBar = view_->verticalScrollBar()->sizeHint().width();
        // The scroll bar takes its width from the text, so the height is measured at what is left:
        // with a maxWidth of 800 and a bar of 16 the text wraps at 784.
        TextMeasure measure(scrolled_, chosen);
        textSize = QSize(maxWidth, qMin(maxHeight, measure.heightAt(maxWidth - scrollBar)));
    }
    view_->setFont(chosen);
    view_->document()->setDocumentMargin(0);
    // A bar that appeared beside a fitting text would narrow it and wrap it anew, so it is ruled
    // out there.
    view_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    view_->setFixedSize(textSize);
    if (lastLine_ != nullptr)
        lastLine_->setMaximumWidth(maxWidth);
    adjustSize();
}

void TextMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // A selection goes first. Without one the report's copyText_ is taken, or else the full
        // message, including the last line that was split off from the view.
        const QString selected = view_->textCursor().selectedText();
        const QString& whole = copyText_.isEmpty() ? text_ : copyText_;
        QGuiApplication::clipboard()->setText(selected.isEmpty() ? whole : selected);
        event->accept();
        return;
    }
    // The keys that scroll a read-only text, taken here so that the focus can stay on the
    // buttons (Enter answers, Escape cancels) while the text scrolls.
    QScrollBar* bar = view_->verticalScrollBar();
    const std::pair<int, QAbstractSlider::SliderAction> scrolls[] = {
        {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_End, QAbstractSlider::SliderToMaximum},
        {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
    };
    for (const auto& [key, action] : scrolls) {
        // The keypad flag is masked out so that the keypad's keys scroll too, while combinations
        // with Shift or Ctrl go on to QDialog. If the text fits, the bar has no range: nothing
        // moves, but the key is still consumed.
        if (event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            bar->triggerAction(action);
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Escape and the close box end here. A box with a second button answers as if that were clicked,
// IDNO or IDCANCEL; one with only OK has nothing to refuse and answers IDOK.
void TextMessageBox::reject() {
    done(cancelButton_ != nullptr ? refused_ : IDOK);
}
