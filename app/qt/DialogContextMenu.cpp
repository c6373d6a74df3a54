/*
 * Keeps a list of labelled actions and builds a fresh menu from it at each opening. The chosen
 * item is traced back to its entry by an index stored on the QAction, and the entry runs after the
 * menu is destroyed.
 */
#include "app/qt/DialogContextMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <memory>

void DialogContextMenu::appendSeparator() {
    entries_.push_back(Entry{QString(), nullptr});
}

void DialogContextMenu::append(const QString& text, std::function<void()> action) {
    entries_.push_back(Entry{text, std::move(action)});
}

void DialogContextMenu::open(QWidget* owner, QWidget* target, const QPoint& globalPosition) const {
    std::unique_ptr<QMenu> menu;
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        // The caller owns the menu that Qt creates here, hence the unique_ptr.
        menu.reset(edit->createStandardContextMenu());
        menu->addSeparator();
    } else {
        menu = std::make_unique<QMenu>(owner);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entries_[i].text);
        // The index counts separators too, so it fits entries_ directly.
        action->setProperty("menuEntry", static_cast<int>(i));
    }
    const QPointer<QAction> chosen = menu->exec(globalPosition);
    if (chosen == nullptr)
        return;
    const QVariant entry = chosen->property("menuEntry");
    // An edit box's own items, such as Paste, carry no index and give -1: Qt has already run them.
    const int index = entry.isValid() ? entry.toInt() : -1;
    menu.reset();
    if (index >= 0 && entries_[static_cast<std::size_t>(index)].action)
        entries_[static_cast<std::size_t>(index)].action();
}
