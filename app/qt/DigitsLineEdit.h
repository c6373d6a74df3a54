#pragma once

#include <QLineEdit>

// An edit box that takes typed digits only: a typed character other than '0'..'9' is refused
// with a beep. Pasted text is not filtered, and shortcuts (Ctrl+V among them) work as usual.
class DigitsLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    // True when the key would type a printable character that is not a digit.
    static bool typesNonDigit(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
