#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class CDialog;

// The standard command ids of a dialog and the answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The buttons of a message box.
enum class MessageBoxButtons { ok, okCancel, yesNo };

// A call to be run once on the dialog's thread. Move-only, so that it can own what it carries
// (a finished job, a computed text).
class DialogCall {
public:
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, DialogCall> &&
                                       std::is_invocable_v<F&>>>
    DialogCall(F call) : call_(std::make_unique<Holder<F>>(std::move(call))) {}

    void operator()() { call_->run(); }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void run() = 0;
    };
    template <class F> struct Holder final : Callable {
        explicit Holder(F f) : call(std::move(f)) {}
        void run() override { call(); }
        F call;
    };
    std::unique_ptr<Callable> call_;
};

// A message box that carries more than its text: a Details area, collapsed at first; Copy,
// which puts copyText on the clipboard (also Ctrl+C with nothing selected); Save…, which
// writes one of saves to a file that the user chooses; and "Save to history…". Each is offered
// only when it has text (or, for the history, a function).
struct SaveChoice {
    std::string filter;  // "JSON (*.json)"
    std::string content; // the whole file
};
// What "Save to history…" answers: whether the result was kept, and the text that says under
// which id, or why not.
struct HistorySaveAnswer {
    bool saved = false;
    std::string text;
};
struct ReportBox {
    std::string text;
    std::optional<std::string_view> caption;
    MessageBoxButtons buttons = MessageBoxButtons::ok;
    std::string details;
    std::string copyText;
    std::string fileName; // what Save… proposes
    std::vector<SaveChoice> saves;
    // When set, "Save to history…" asks for a label (which may be left empty), calls this with
    // it and shows the answer.
    std::function<HistorySaveAnswer(const std::string& label)> saveToHistory = {};
    // A text built around one long number, as the confirmation shows the count.
    struct LongNumber {
        // The text's last lines that stay in view below the number while it scrolls.
        std::size_t linesBelow = 0;
        // Offered by Copy and Save… when the number does not show whole at once (it scrolls in
        // its area), unless the box has a Copy and Save… of its own.
        std::string copyText;
        std::vector<SaveChoice> saves;
    };
    // The number keeps the box's font, however long it is, and scrolls rather than shrink.
    std::optional<LongNumber> longNumber = {};
};

// What a wait with progress shows at one moment: its text and the bar.
struct ProgressReading {
    std::string text;
    int permille = -1; // the bar's share done, 0 to 1000; -1: a busy bar with no share
};

// A wait with progress: the text, the button that ends the wait ("Cancel", "Stop") and, when
// poll is set, the reading that replaces them, asked on the dialog's thread at least every
// progressPollMs.
struct ProgressWait {
    std::string_view text;
    std::string_view button = "Cancel";
    bool showAtOnce = false; // otherwise only after a short delay, so that quick work shows none
    std::function<ProgressReading()> poll = {};
};
inline constexpr int progressPollMs = 250;

// The way into the dialog's thread that other threads keep. Calls run in the order of posting,
// on the dialog's thread, while the window is shown; calls posted after the window has gone
// are dropped. Any thread may post, and a poster may hold it longer than the window lives.
class DialogThread {
public:
    virtual ~DialogThread() = default;
    virtual void post(DialogCall call) = 0;
};

// What a dialog's rules need of the window that shows them: the Qt skin implements it for the
// screen, tests with a fake. Controls are addressed by their template id. Everything runs on
// the dialog's thread.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Controls; a control that the window does not have reads as empty and unchecked.
    virtual std::string controlText(int id) const = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    virtual int checkState(int id) const = 0; // non-zero: checked
    virtual void setCheckState(int id, int state) = 0;
    virtual void enableControl(int id, bool enable) = 0;

    // A modal message box owned by this window; without a caption of its own it shows the
    // application's title. Returns IDOK or IDCANCEL, or for yesNo IDYES or IDNO.
    virtual int messageBox(std::string_view text, std::optional<std::string_view> caption,
                           MessageBoxButtons buttons) = 0;

    // The same for a box with details, Copy or Save… (ReportBox).
    virtual int reportBox(const ReportBox& box) = 0;

    // The window menu's own commands; each chosen command comes back as OnSysCommand.
    virtual void appendMenuSeparator() = 0;
    virtual void appendMenuItem(std::uint32_t command, std::string_view text) = 0;

    // Shows another dialog (the About box) modally, owned by this window.
    virtual void runModal(CDialog& dialog) = 0;

    // Runs the dialog's thread, the calls posted to it included, until endProgress(): true.
    // From about 0.3 s on (at once with showAtOnce) it shows a busy cursor and the wait in a
    // small window with its button; the dialog keeps answering meanwhile, and the button, Escape
    // in that window or closing the dialog end the wait: false.
    virtual bool waitWithProgress(const ProgressWait& wait) = 0;
    virtual void endProgress() = 0;

    virtual std::shared_ptr<DialogThread> dialogThread() = 0;
};
