/*
 * Keeps the open dialogs as a stack, the last one owning the next; a dialog whose template is not
 * found gives -1 and shows nothing.
 */
#include "app/qt/QtDialogHost.h"

#include "app/qt/TemplateDialog.h"

QtDialogHost::QtDialogHost() {
    setDialogHost(this);
}

QtDialogHost::~QtDialogHost() {
    setDialogHost(nullptr);
}

std::intptr_t QtDialogHost::runModal(CDialog& dialog) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialog.templateId());
    if (dialogTemplate == nullptr)
        return -1;
    TemplateDialog* owner = shown_.empty() ? nullptr : shown_.back();
    TemplateDialog window(dialog, *dialogTemplate, owner);
    // A dialog opened while exec() runs finds this window on top and takes it as owner.
    shown_.push_back(&window);
    const int result = window.exec();
    shown_.pop_back();
    if (owner != nullptr && owner->isVisible())
        owner->activateWindow(); // the keyboard goes back to the owner, as for message boxes
    return result;
}
