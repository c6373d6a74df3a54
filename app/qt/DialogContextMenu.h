#pragma once

#include <QString>

#include <functional>
#include <vector>

class QPoint;
class QWidget;

// The entries of a dialog's context menu, in the order they were added, and the menu itself: a
// plain one, or an edit box's own menu with the entries below it. Every entry, a window-menu
// command of the rules or one of the window's own, is added the same way.
class DialogContextMenu {
public:
    void appendSeparator();
    void append(const QString& text, std::function<void()> action);

    // Shows the menu at globalPosition, for target (an edit box adds its own entries), owned by
    // owner, and runs the chosen entry once the menu has closed, as a window-menu command runs.
    void open(QWidget* owner, QWidget* target, const QPoint& globalPosition) const;

private:
    struct Entry {
        QString text; // empty: a separator
        std::function<void()> action;
    };
    std::vector<Entry> entries_;
};
