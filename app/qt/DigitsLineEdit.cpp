#include "app/qt/DigitsLineEdit.h"

#include <QApplication>
#include <QKeyEvent>

bool DigitsLineEdit::typesNonDigit(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false; // a shortcut, not typing
    const QString text = event.text();
    for (const QChar c : text) {
        if (c.isPrint() && !(c >= u'0' && c <= u'9'))
            return true;
    }
    return false;
}

void DigitsLineEdit::keyPressEvent(QKeyEvent* event) {
    if (typesNonDigit(*event)) {
        event->accept(); // consumed: neither typed nor passed on to the dialog
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
