#pragma once

#include "app/core/DialogWindow.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTextEdit;

// The dialog's message box: a text and OK, OK and Cancel, or Yes and No; exec() returns IDOK,
// IDCANCEL, IDYES or IDNO.
// Unlike a plain QMessageBox it keeps long texts readable: a line of thousands of digits wraps
// anywhere, and the box sizes itself to the screen's available area (see fitInto). When the
// text still does not fit, it scrolls (wheel, scroll bar, Page Up/Down, Home/End, the arrow
// keys) while a short last line (a confirmation's question) and the buttons stay in view
// below it. A box is never taller than maxHeightShare of the available area. A box around a
// long number (ReportBox::longNumber) keeps its last lines in view below the number, keeps its
// font, and offers Copy and Save… of the number whenever the number scrolls. The text can be
// selected with the mouse; Ctrl+C copies the selection, or the whole text (a report's copy text)
// when nothing is selected.
class TextMessageBox final : public QDialog {
    Q_OBJECT

public:
    TextMessageBox(const QString& text, const QString& caption, MessageBoxButtons buttons,
                   QWidget* owner);
    // A box with the parts of a ReportBox that have text: Details (collapsed), Copy, Save…, and
    // "Save to history…", which asks for a label and shows the answer in a box of its own.
    TextMessageBox(const ReportBox& report, const QString& caption, QWidget* owner);
    // The caption of the label's question and of the answer.
    static QString historyCaption();

    // Writes the save choice at index to path, replacing the file only once it is whole;
    // nullopt, or the reason it failed.
    std::optional<QString> saveTo(const QString& path, std::size_t index) const;

    // The file and format of a Save…: the filter whose extension the typed name has, whatever
    // filter is selected; a name without an extension takes the selected filter's, and keeps
    // that filter. filters read as "JSON (*.json)".
    struct SaveTarget {
        QString path;
        std::size_t choice = 0;
    };
    static SaveTarget saveTarget(const QString& typed, const QStringList& filters,
                                 std::size_t selected);

    const QString& text() const noexcept { return text_; }

    // Lays the box out for a screen's available area: the text at its natural width up to
    // 5/8 of the area, then wider up to the whole area; only when it still does not fit is its
    // font made smaller, in steps down to three quarters of its size, and only after that
    // does the text scroll.
    void fitInto(const QRect& available);

    // The room that the window manager's frame may take around the box; unknown before the box
    // is shown, so it is reserved.
    static constexpr int frameAllowanceWidth = 16;
    static constexpr int frameAllowanceHeight = 48;
    // A last line at most this long stays in view below a scrolled text.
    static constexpr int longestFixedLine = 80;
    // The share of the available height that a box may take, frame included where it fits.
    static constexpr double maxHeightShare = 0.8;
    // Whether the text shows whole, without scrolling, after the last fitInto.
    bool showsWhole() const noexcept { return showsWhole_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // Escape and the close box: Cancel (or No) when the box has it, otherwise OK.
    void reject() override;

private:
    // linesBelow: the text's last lines kept in view below it; nullopt for one short last line.
    TextMessageBox(const QString& text, const QString& caption, MessageBoxButtons buttons,
                   QWidget* owner, std::optional<std::size_t> linesBelow, bool keepFont);
    void fitIntoOwnersScreen(QWidget* owner);
    QPushButton* addActionButton(const QString& text, const char* name);
    QPushButton* addSaveButton(const char* name);

    QString text_;
    QString scrolled_; // the part of the text in the view
    QTextEdit* view_;
    std::vector<QLabel*> keptLines_; // the last lines kept below the view, if any
    bool keepFont_ = false;
    bool showsWhole_ = true;
    // Copy and Save… of a long number, shown only while it scrolls.
    std::vector<QPushButton*> whenScrolled_;
    QString numberCopy_;
    QPushButton* okButton_;
    QPushButton* cancelButton_ = nullptr;
    QDialogButtonBox* buttonBox_;
    QString copyText_; // what Copy gives; the text itself when empty
    std::vector<SaveChoice> saves_;
    QString fileName_;
    int refused_ = IDCANCEL; // what the second button answers
};
