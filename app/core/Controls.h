#pragma once

#include "app/core/DialogWindow.h"

#include <string>
#include <string_view>

// The dialog's bound controls: each names one control of the attached window. Until it is
// bound, a control does nothing and reads as empty and unchecked.
class DialogControl {
public:
    void enable(bool enable);
    std::string text() const;
    void setText(std::string_view text);

protected:
    DialogWindow* window_ = nullptr;
    int id_ = 0;

    friend void DDX_Control(class CDataExchange& exchange, int controlId, DialogControl& control);
};

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

class CButton : public DialogControl {
public:
    int checkState() const; // non-zero: checked
    void setCheckState(int state);
};

class CEdit : public DialogControl {};

class CStatic : public DialogControl {};

// The binding of a dialog's members to the controls of its window.
class CDataExchange {
public:
    explicit CDataExchange(DialogWindow& window) noexcept : window_(window) {}
    DialogWindow& window() const noexcept { return window_; }

private:
    DialogWindow& window_;
};

// Binds control to the control controlId of the exchange's window.
void DDX_Control(CDataExchange& exchange, int controlId, DialogControl& control);
