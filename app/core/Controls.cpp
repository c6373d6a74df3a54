/*
 * Passes each call to the window under the id that DDX_Control stored; a null window_ marks a
 * control not yet bound.
 */
#include "app/core/Controls.h"

void DialogControl::enable(bool enable) {
    if (window_ != nullptr)
        window_->enableControl(id_, enable);
}

std::string DialogControl::text() const {
    return window_ != nullptr ? window_->controlText(id_) : std::string();
}

void DialogControl::setText(std::string_view text) {
    if (window_ != nullptr)
        window_->setControlText(id_, text);
}

int CButton::checkState() const {
    return window_ != nullptr ? window_->checkState(id_) : BST_UNCHECKED;
}

void CButton::setCheckState(int state) {
    if (window_ != nullptr)
        window_->setCheckState(id_, state);
}

void DDX_Control(CDataExchange& exchange, int controlId, DialogControl& control) {
    // The control keeps a bare pointer, so the window must outlive its use.
    control.window_ = &exchange.window();
    control.id_ = controlId;
}
