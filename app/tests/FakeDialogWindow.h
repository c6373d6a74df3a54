#pragma once

#include "app/core/Dialog.h"
#include "app/core/DialogWindow.h"
#include "platform/MessageQueueWindow.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A window for the dialog's rules without a screen: it keeps the controls' state in maps,
// records what the rules ask of it, and answers message boxes from a script (OK by default).
class FakeDialogWindow final : public DialogWindow {
public:
    struct Box {
        std::string text;
        std::optional<std::string> caption;
        MessageBoxButtons buttons;
    };
    struct MenuItem {
        std::uint32_t command; // 0 for a separator
        std::string text;
        friend bool operator==(const MenuItem&, const MenuItem&) = default;
    };

    std::map<int, std::string> texts;
    std::map<int, int> checks;
    std::map<int, bool> enabled;        // only controls that the rules touched
    std::vector<int> enableOrder;       // ids, in the order of the calls
    mutable std::vector<int> textReads; // ids whose text was read, in order
    std::vector<Box> boxes;
    std::deque<int> answers; // IDOK or IDCANCEL for the next boxes; then IDOK
    bool systemMenu = true;
    std::vector<MenuItem> menu;
    std::vector<std::uint32_t> defaultCommands;
    std::map<IconSize, IconHandle> icons;
    bool minimised = false;
    ClientRect client{0, 0, 322, 188};
    IconMetrics icon{32, 32};
    std::vector<std::string> painting; // "default", "erase", "icon x,y"
    std::optional<int> endedWith;
    platform::MessageQueueWindow posted; // what postMessage queued, for the test to hand on

    bool isEnabled(int id) const {
        const auto found = enabled.find(id);
        return found == enabled.end() || found->second;
    }

    std::string controlText(int id) const override {
        textReads.push_back(id);
        const auto found = texts.find(id);
        return found == texts.end() ? std::string() : found->second;
    }
    void setControlText(int id, std::string_view text) override { texts[id] = text; }
    int checkState(int id) const override {
        const auto found = checks.find(id);
        return found == checks.end() ? 0 : found->second;
    }
    void setCheckState(int id, int state) override { checks[id] = state; }
    void enableControl(int id, bool enable) override {
        enabled[id] = enable;
        enableOrder.push_back(id);
    }
    int messageBox(std::string_view text, std::optional<std::string_view> caption,
                   MessageBoxButtons buttons) override {
        boxes.push_back(Box{std::string(text),
                            caption ? std::optional<std::string>(*caption) : std::nullopt,
                            buttons});
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool hasSystemMenu() const override { return systemMenu; }
    void appendSystemMenuSeparator() override { menu.push_back({0, ""}); }
    void appendSystemMenuItem(std::uint32_t command, std::string_view text) override {
        menu.push_back({command, std::string(text)});
    }
    void defaultSystemCommand(std::uint32_t command, std::intptr_t) override {
        defaultCommands.push_back(command);
    }
    void setIcon(IconSize size, IconHandle handle) override { icons[size] = handle; }
    bool isMinimised() const override { return minimised; }
    ClientRect clientRect() const override { return client; }
    IconMetrics iconMetrics() const override { return icon; }
    void eraseIconBackground() override { painting.push_back("erase"); }
    void drawIcon(int x, int y, IconHandle) override {
        painting.push_back("icon " + std::to_string(x) + "," + std::to_string(y));
    }
    void paintDefault() override { painting.push_back("default"); }
    void endDialog(int result) override { endedWith = result; }
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        posted.postMessage(message, wParam, lParam);
    }
};

// Records the dialogs that were run modally, by template, and ends each at once.
class FakeDialogHost final : public DialogHost {
public:
    std::vector<int> shown;
    std::intptr_t (*onRun)(CDialog& dialog) = nullptr;

    std::intptr_t runModal(CDialog& dialog) override {
        shown.push_back(dialog.templateId());
        return onRun != nullptr ? onRun(dialog) : IDOK;
    }
};
