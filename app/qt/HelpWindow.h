#pragma once

#include <QString>

class QWidget;

// The dialog's short help: what the boxes mean, what Find does, the context menu's commands and
// the keys. F1 and the context menu's "Help" open it.
QString helpText();

// Shows helpText in a window of its own beside owner, one at a time: a second call raises it.
void openHelpWindow(QWidget* owner);
