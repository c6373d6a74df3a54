#pragma once

#include "app/core/Dialog.h"
#include "app/core/DialogWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The dialog's thread of a fake window: posted calls wait in a queue until the test (or a wait
// with progress) runs them on its own thread. After close() posts are dropped, as a window that
// has gone drops them.
class FakeDialogThread final : public DialogThread {
public:
    void post(DialogCall call) override {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return;
        queue_.push_back(std::move(call));
        posted_.notify_all();
    }
    // Runs the next posted call, waiting up to timeout for one; false when none came.
    bool runNext(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); }))
            return false;
        DialogCall call = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        call();
        return true;
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<DialogCall> queue_;
    bool closed_ = false;
};

// A window for the dialog's rules without a screen: it keeps the controls' state in maps,
// records what the rules ask of it, and answers message boxes from a script (OK by default).
class FakeDialogWindow final : public DialogWindow {
public:
    struct Box {
        std::string text;
        std::optional<std::string> caption;
        MessageBoxButtons buttons;
        std::string details = {};
        std::string copyText = {};
        std::vector<SaveChoice> saves = {};
        std::optional<ReportBox::LongNumber> longNumber = {};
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
    std::vector<MenuItem> menu;
    std::vector<int> modals;               // templates of the dialogs run modally
    std::vector<std::string> waits;        // texts of the waits with progress
    std::vector<std::string> waitButtons;  // and their buttons
    std::vector<ProgressReading> readings; // the first poll of each wait that has one
    int cancelWaits = 0;                   // the user cancels this many waits at once
    std::function<void()> duringWait;      // runs at the start of every wait
    std::function<ProgressReading()> poll; // the poll of the wait in progress, if it has one
    bool waitEnded = false;
    std::shared_ptr<FakeDialogThread> thread = std::make_shared<FakeDialogThread>();

    ~FakeDialogWindow() override { thread->close(); }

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
    int reportBox(const ReportBox& box) override {
        const int answer = messageBox(box.text, box.caption, box.buttons);
        boxes.back().details = box.details;
        boxes.back().copyText = box.copyText;
        boxes.back().saves = box.saves;
        boxes.back().longNumber = box.longNumber;
        return answer;
    }
    void appendMenuSeparator() override { menu.push_back({0, ""}); }
    void appendMenuItem(std::uint32_t command, std::string_view text) override {
        menu.push_back({command, std::string(text)});
    }
    void runModal(CDialog& dialog) override { modals.push_back(dialog.templateId()); }
    bool waitWithProgress(const ProgressWait& wait) override {
        waits.emplace_back(wait.text);
        waitButtons.emplace_back(wait.button);
        poll = wait.poll;
        if (wait.poll)
            readings.push_back(wait.poll());
        if (duringWait)
            duringWait();
        if (cancelWaits > 0) {
            --cancelWaits;
            return false;
        }
        waitEnded = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!waitEnded) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the wait was never ended";
                return false;
            }
            thread->runNext(std::chrono::milliseconds(100));
        }
        return true;
    }
    void endProgress() override { waitEnded = true; }
    std::shared_ptr<DialogThread> dialogThread() override { return thread; }
};
