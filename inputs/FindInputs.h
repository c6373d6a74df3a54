#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the Find command's inputs come from: the dialog's boxes, or the runner's arguments.
// They are read in the order of the checks, and the thread-count text only when the
// processor-count check box is not checked.
class FindInputSource {
public:
    virtual ~FindInputSource() = default;
    virtual std::string elementsText() const = 0;
    virtual std::string timesText() const = 0;
    virtual bool threadsFromProcessors() const = 0;
    virtual std::string threadsText() const = 0;
};

// The numbers that the checks write, each as soon as it has been read.
struct FindInputs {
    std::int32_t elements = 1;
    std::int32_t times = 1;
    std::int32_t threads = 1;
};

// A rejected input: the message and its caption (nullopt: no caption of its own).
struct InputRefusal {
    std::string_view message;
    std::optional<std::string_view> caption;

    friend bool operator==(const InputRefusal&, const InputRefusal&) = default;
};

// Reads and checks the inputs in the dialog's order and stops at the first failure:
//   1. the N text is empty;                         2. elements := its number;
//   3. the run-count text is empty;                 4. times := its number, refused when <= 0;
//   5. threads := processors when the check box is checked, else the thread-count number,
//      refused (caption "Error") when <= 0;
//   6. N below 0 is refused before anyone computes N!.
// The fields of inputs are written as the checks pass; a failure leaves those written before
// it in place. nullopt means that every input was accepted.
std::optional<InputRefusal> checkFindInputs(const FindInputSource& source, std::int32_t processors,
                                            FindInputs& inputs);
