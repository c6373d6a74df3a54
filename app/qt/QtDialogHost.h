#pragma once

#include "app/core/Dialog.h"

#include <vector>

class TemplateDialog;

// Shows the application's dialogs as Qt windows: each modally, owned by the dialog shown
// before it. Installs itself as the dialog host for its lifetime.
class QtDialogHost final : public DialogHost {
public:
    QtDialogHost();
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    std::intptr_t runModal(CDialog& dialog) override;

private:
    std::vector<TemplateDialog*> shown_;
};
