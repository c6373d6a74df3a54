/*
 * Shows a text in a modal box that fits itself to the screen and scrolls what is still too tall.
 * The two public constructors delegate to the private one, which splits the text into a scrolled
 * part and kept last lines and builds the widgets. Sizing through fitInto comes last in both,
 * because it measures the button row and kept lines as they then stand; the report constructor
 * adds its action buttons before that. Clicks on the answer buttons and reject() all end in done()
 * with a command id, which exec() returns.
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
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The measuring document and the view share this mode, so a height measured in fitInto is the
// height the view needs.
constexpr QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

// The text laid out in font: its height at width, or its widest line when width is -1.
class TextMeasure {
public:
    TextMeasure(const QString& text, const QFont& font) {
        // The view's document has no margin either; a margin here would make every measured size
        // too large for it.
        document_.setDocumentMargin(0);
        document_.setDefaultFont(font);
        QTextOption option;
        option.setWrapMode(wrapMode);
        document_.setDefaultTextOption(option);
        document_.setPlainText(text);
    }
    int naturalWidth() {
        // A width of -1 turns wrapping off, so idealWidth() is that of the widest line.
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

QFont scaled(const QFont& font, double factor) {
    QFont smaller = font;
    // A font set in pixels reports a point size of -1, so its pixel size is scaled instead: 13 px
    // at 0.75 gives 9.75, rounded to 10. The floor of 1 is there because Qt refuses a pixel size
    // of 0.
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * factor);
    else
        smaller.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return smaller;
}

} // namespace

TextMessageBox::TextMessageBox(const QString& text, const QString& caption,
                               MessageBoxButtons buttons, QWidget* owner)
    : TextMessageBox(text, caption, buttons, owner, std::nullopt, false) {
    fitIntoOwnersScreen(owner);
}

TextMessageBox::TextMessageBox(const QString& text, const QString& caption,
                               MessageBoxButtons buttons, QWidget* owner,
                               std::optional<std::size_t> linesBelow, bool keepFont)
    : QDialog(owner), text_(text), scrolled_(text), view_(new QTextEdit(this)),
      okButton_(new QPushButton(QStringLiteral("OK"), this)),
      buttonBox_(new QDialogButtonBox(this)) {
    keepFont_ = keepFont;
    setObjectName(QStringLiteral("QuorvexMessageBox"));
    setWindowRole(objectName());
    view_->setObjectName(QStringLiteral("messageText"));
    okButton_->setObjectName(QStringLiteral("okButton"));

    // The lines kept in view below the text: the ones asked for, or one short last line.
    QStringList below;
    if (linesBelow) {
        // split() gives at least one line even for an empty text, so size() - 1 cannot go below
        // zero and at least one line stays in the view. With three lines and linesBelow 5, two are
        // kept below and the first scrolls.
        QStringList lines = text.split(u'\n');
        const auto kept = static_cast<qsizetype>(qMin<std::size_t>(*linesBelow, lines.size() - 1));
        below = lines.mid(lines.size() - kept);
        scrolled_ = lines.mid(0, lines.size() - kept).join(u'\n');
    } else if (const qsizetype lastBreak = text.lastIndexOf(u'\n');
               lastBreak >= 0 && text.size() - lastBreak - 1 <= longestFixedLine) {
        // The break itself goes into neither part. "Sum\nGo on?" has its break at 3 and a size of
        // 10, so the last line has 10 - 3 - 1 = 6 characters: "Sum" goes to the view and "Go on?"
        // to a label. text_ still holds the whole for Ctrl+C.
        scrolled_ = text.left(lastBreak);
        below.append(text.mid(lastBreak + 1));
    }
    for (qsizetype line = 0; line < below.size(); ++line) {
        auto* label = new QLabel(below[line], this);
        label->setObjectName(line + 1 == below.size() ? QStringLiteral("lastLine")
                                                      : QStringLiteral("keptLine"));
        // Without this QLabel guesses the format, and a line that looks like HTML would be
        // rendered as such.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        keptLines_.push_back(label);
    }

    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the buttons; see keyPressEvent
    view_->setFrameShape(QFrame::NoFrame);
    view_->viewport()->setAutoFillBackground(false);
    // Wrapping may break anywhere, so no line needs to run past the view's width.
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
    // reject() answers with this too, but only when there is a second button; a box with OK alone
    // never uses it.
    refused_ = yesNo ? IDNO : IDCANCEL;
    // The button box's accepted and rejected signals stay unconnected. Each button hands its own
    // id to done(), which is how the same two buttons can answer IDYES and IDNO.
    connect(okButton_, &QPushButton::clicked, this, [this, accepted] { done(accepted); });
    if (cancelButton_ != nullptr)
        connect(cancelButton_, &QPushButton::clicked, this, [this] { done(refused_); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    for (QLabel* label : keptLines_)
        layout->addWidget(label);
    layout->addWidget(buttonBox);
    // The dialog follows its layout's size hint and cannot be resized by hand. Showing or hiding
    // Details or an action button therefore resizes the box without further code.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowTitle(caption);
    setModal(true);
    okButton_->setFocus();
}

// Without an owner the primary screen counts; with no screen at all the box keeps the size its
// layout gives it.
void TextMessageBox::fitIntoOwnersScreen(QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        fitInto(screen->availableGeometry());
}

// The action role gives the button no part in answering the box, so a click leaves it open; the
// caller connects what the click does. The name becomes the object name.
QPushButton* TextMessageBox::addActionButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false); // Enter still answers the box
    buttonBox_->addButton(button, QDialogButtonBox::ActionRole);
    return button;
}

// A long number sets both the count of kept lines and keepFont, so its digits scroll at full size.
// Strings and save choices are copied into members because the buttons read them at click time,
// when report may be gone.
TextMessageBox::TextMessageBox(const ReportBox& report, const QString& caption, QWidget* owner)
    : TextMessageBox(QString::fromStdString(report.text), caption, report.buttons, owner,
                     report.longNumber ? std::optional(report.longNumber->linesBelow)
                                       : std::nullopt,
                     report.longNumber.has_value()) {
    copyText_ = QString::fromStdString(report.copyText);
    saves_ = report.saves;
    fileName_ = QString::fromStdString(report.fileName);
    if (!report.details.empty()) {
        auto* details = new QPlainTextEdit(QString::fromStdString(report.details), this);
        details->setObjectName(QStringLiteral("detailsText"));
        details->setReadOnly(true);
        details->setLineWrapMode(QPlainTextEdit::NoWrap);
        details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const QFontMetrics metrics(details->font());
        details->setFixedHeight(metrics.lineSpacing() * 14);
        details->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * 72);
        details->hide();
        // The cast holds because the private constructor installed a QVBoxLayout. Inserting at the
        // button box's index puts the details directly above the buttons.
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        layout->insertWidget(layout->indexOf(buttonBox_), details);
        QPushButton* toggle = addActionButton(QStringLiteral("&Details"), "detailsButton");
        toggle->setCheckable(true);
        connect(toggle, &QPushButton::toggled, details, &QWidget::setVisible);
    }
    // A long number without a Copy of its own gets one that shows while the number scrolls.
    const bool numberOnly = copyText_.isEmpty() && saves_.empty() && report.longNumber &&
                            !report.longNumber->copyText.empty();
    // numberOnly implies that saves_ is empty, so the number's choices replace nothing, and one
    // Save button serves either source.
    if (numberOnly) {
        numberCopy_ = QString::fromStdString(report.longNumber->copyText);
        saves_ = report.longNumber->saves;
    }
    // numberOnly is a local and is captured by value; the text itself is read from the member when
    // the button is clicked.
    if (!(numberOnly ? numberCopy_ : copyText_).isEmpty()) {
        QPushButton* copy = addActionButton(QStringLiteral("&Copy"), "copyButton");
        connect(copy, &QPushButton::clicked, this, [this, numberOnly] {
            QGuiApplication::clipboard()->setText(numberOnly ? numberCopy_ : copyText_);
        });
        if (numberOnly)
            whenScrolled_.push_back(copy);
    }
    if (!saves_.empty()) {
        QPushButton* save = addSaveButton("saveButton");
        if (numberOnly)
            whenScrolled_.push_back(save);
    }
    if (report.saveToHistory) {
        QPushButton* button =
            addActionButton(QStringLiteral("Save to &history\u2026"), "historyButton");
        // The callback is copied into the lambda, since report is only a reference that need not
        // outlive this constructor.
        connect(button, &QPushButton::clicked, this, [this, button, save = report.saveToHistory] {
            QInputDialog ask(this);
            ask.setObjectName(QStringLiteral("labelBox"));
            ask.setWindowTitle(historyCaption());
            ask.setLabelText(QStringLiteral("Label (optional):"));
            ask.setInputMode(QInputDialog::TextInput);
            // Wide enough for its title, which the window manager cuts in a narrow box.
            ask.setMinimumWidth(ask.fontMetrics().horizontalAdvance(historyCaption()) * 2 + 120);
            if (ask.exec() != QDialog::Accepted)
                return;
            // An empty label is passed on like any other; only cancelling the question skips the
            // save. After a failed save the button stays enabled, so the user can try again.
            const HistorySaveAnswer answer = save(ask.textValue().toStdString());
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
    // Runs after the last button is added: fitInto reads the button row's height and shows or
    // hides the buttons in whenScrolled_.
    fitIntoOwnersScreen(owner);
}

// saves_ must not be empty when the button is clicked, as the first filter is taken
// unconditionally; the constructor checks this before calling.
QPushButton* TextMessageBox::addSaveButton(const char* name) {
    QPushButton* button = addActionButton(QStringLiteral("&Save\u2026"), name);
    connect(button, &QPushButton::clicked, this, [this] {
        QStringList filters;
        for (const SaveChoice& choice : saves_)
            filters.append(QString::fromStdString(choice.filter));
        // Passed by pointer to the file dialog: it goes in as the preselected filter and comes
        // back as the one the user picked.
        QString filter = filters.front();
        const QString typed = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save"), fileName_, filters.join(QStringLiteral(";;")), &filter);
        if (typed.isEmpty())
            return;
        // indexOf() gives -1 for a filter that is not in the list; qMax turns that into the first
        // format.
        const auto selected = static_cast<std::size_t>(qMax(0, filters.indexOf(filter)));
        const SaveTarget target = saveTarget(typed, filters, selected);
        if (const std::optional<QString> error = saveTo(target.path, target.choice))
            QMessageBox::warning(this, QStringLiteral("Save"), *error);
    });
    return button;
}

// With the filters "JSON (*.json)" and "Text (*.txt)" and the first selected, "/tmp/a.TXT" keeps
// its path and gives choice 1, while "/tmp/a" becomes "/tmp/a.json" with choice 0.
TextMessageBox::SaveTarget
TextMessageBox::saveTarget(const QString& typed, const QStringList& filters, std::size_t selected) {
    // "JSON (*.json)" -> "json"
    const auto extensionOf = [](const QString& filter) {
        // Captures the first extension only, up to a space, a semicolon or the closing bracket:
        // "Text (*.txt *.log)" gives "txt". A filter without such a pattern gives an empty string.
        static const QRegularExpression pattern(QStringLiteral("\\*\\.([^ );]+)"));
        return pattern.match(filter).captured(1);
    };
    // Only the part after the last slash is searched, so the dot in "/a.b/c" does not pass for an
    // extension.
    const QString name = typed.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 marks a hidden file, not an extension: ".notes" becomes ".notes.json"
    // under a JSON filter.
    if (dot > 0) {
        const QString typedExtension = name.mid(dot + 1);
        for (qsizetype index = 0; index < filters.size(); ++index) {
            if (extensionOf(filters[index]).compare(typedExtension, Qt::CaseInsensitive) == 0)
                return {typed, static_cast<std::size_t>(index)};
        }
        return {typed, selected}; // an extension of the user's own: the selected format
    }
    // A selected index out of range gives no extension, and the typed name is then returned
    // unchanged.
    const QString extension = selected < static_cast<std::size_t>(filters.size())
                                  ? extensionOf(filters[static_cast<qsizetype>(selected)])
                                  : QString();
    return {extension.isEmpty() ? typed : typed + u'.' + extension, selected};
}

QString TextMessageBox::historyCaption() {
    return QStringLiteral("Save to history");
}

std::optional<QString> TextMessageBox::saveTo(const QString& path, std::size_t index) const {
    if (index >= saves_.size())
        return QStringLiteral("Nothing to save.");
    const std::string& content = saves_[index].content;
    // QSaveFile writes to a temporary file and puts it in place on commit(). Returning early
    // destroys it uncommitted, so an existing file at path survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !file.commit())
        return QStringLiteral("Could not save \"%1\": %2").arg(path, file.errorString());
    return std::nullopt;
}

void TextMessageBox::fitInto(const QRect& available) {
    // The Copy and Save… of a long number take room in the button row only while it scrolls;
    // they are measured in, so that showing them never widens a fitted box past the screen.
    for (QPushButton* button : whenScrolled_)
        button->setVisible(true);
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // Everything below the view: the button row and each kept line, each with the one gap above
    // it.
    int fixedHeight = buttonBox_->sizeHint().height() + spacing;
    for (const QLabel* label : keptLines_)
        fixedHeight += label->sizeHint().height() + spacing;
    // The lower bounds of 100 here and 40 for the height keep the view's size positive on a very
    // small area.
    const int maxWidth =
        qMax(100, available.width() - frameAllowanceWidth - margins.left() - margins.right());
    // For an area 800 high the share rules: min(640, 752) is 640. Below 240 the frame's allowance
    // does: 200 high gives min(160, 152), so 152.
    const int maxBoxHeight = qMin(qFloor(available.height() * maxHeightShare),
                                  available.height() - frameAllowanceHeight);
    const int maxHeight = qMax(40, maxBoxHeight - margins.top() - margins.bottom() - fixedHeight);
    const int comfortableWidth = qMin(maxWidth, available.width() * 5 / 8);

    // Starts from the dialog's font, not the view's, which an earlier fit may have shrunk;
    // repeated fits therefore do not shrink it further.
    const QFont normal = font();
    QFont chosen = normal;
    QSize textSize;
    bool fits = false;
    // Full size first; smaller steps only for texts that would not fit otherwise, and never for
    // a long number, whose digits would only turn into a screenful of tiny ones.
    const std::vector<double> factors =
        keepFont_ ? std::vector<double>{1.0} : std::vector<double>{1.0, 0.9, 0.8, 0.75};
    for (const double factor : factors) {
        // chosen outlives the loop: if no step fits, it is left at the last and smallest one,
        // which the scrolling case below then uses.
        chosen = scaled(normal, factor);
        TextMeasure measure(scrolled_, chosen);
        int width = qMin(measure.naturalWidth(), comfortableWidth);
        int height = measure.heightAt(width);
        // Width is spent before font size. With 586 available, a text 700 high at a width of 625
        // needs only about 453 at 966, and so fits at the current step.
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
        // The last resort: the smallest step, scrolled; a long number at a comfortable width,
        // since it scrolls anyway.
        const int width = keepFont_ ? comfortableWidth : maxWidth;
        const int scrollBar = view_->verticalScrollBar()->sizeHint().width();
        // The scroll bar takes its width from the text, which then wraps earlier, so the height is
        // measured without that strip.
        TextMeasure measure(scrolled_, chosen);
        textSize = QSize(width, qMin(maxHeight, measure.heightAt(width - scrollBar)));
    }
    showsWhole_ = fits;
    for (QPushButton* button : whenScrolled_)
        button->setVisible(!fits);
    view_->setFont(chosen);
    view_->document()->setDocumentMargin(0);
    // With the bar off for a text that fits, a rounding difference cannot bring it up and narrow
    // the lines.
    view_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    view_->setFixedSize(textSize);
    // These labels do not wrap, so a long kept line could otherwise widen the box past the screen.
    for (QLabel* label : keptLines_)
        label->setMaximumWidth(maxWidth);
    adjustSize();
}

void TextMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // For a long number without a copy text of its own, copyText_ is empty and this copies the
        // whole text, kept lines included, unlike the Copy button, which gives the number alone.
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
        // The keypad modifier is masked out so that the keypad's arrows and paging keys scroll
        // too. With Ctrl, Shift or Alt held the key goes on to QDialog.
        if (event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            bar->triggerAction(action);
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// QDialog's own reject() ends with QDialog::Rejected, which is not the answer this box promises. A
// Yes/No box gives IDNO here, and one with OK alone gives IDOK.
void TextMessageBox::reject() {
    done(cancelButton_ != nullptr ? refused_ : IDOK);
}
