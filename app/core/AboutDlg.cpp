/*
 * Gives the About box no control bindings and no message handlers.
 */
#include "app/core/AboutDlg.h"

void CAboutDlg::DoDataExchange(CDataExchange&) {}

std::span<const MessageMapEntry> CAboutDlg::GetMessageMap() const {
    return {};
}
