/*
 * Supplies the default dialog rules: initialising binds controls through the virtual
 * DoDataExchange, and ending is allowed.
 */
#include "app/core/Dialog.h"

#include "app/core/Controls.h"

bool CDialog::OnInitDialog() {
    if (window_ != nullptr) {
        CDataExchange exchange(*window_);
        DoDataExchange(exchange);
    }
    return true;
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::QueryEnd(int) {
    return true;
}
