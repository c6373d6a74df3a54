#pragma once

#include "engine/Launch.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// What the runner shows a person watching it on a terminal, on standard error; each display
// keeps to one line, rewritten in place.

// N! in decimal, every digit. The number and its text are computed on a thread of their own;
// meanwhile, when showProgress, the calling thread keeps the line "Computing N!… <s> s" up to
// date from 0.3 s on, and clears it at the end. The calling thread only waits with a timeout,
// so Ctrl+C (left at its default) ends the program at once. nullopt when the memory ran out.
std::optional<std::string> computePermutationCount(std::uint32_t n, std::ostream& err,
                                                   bool showProgress);

// "Runs finished: k of R", from the coordinator thread after each measured run. The launching
// thread must not write to err while the job runs.
class RunProgressLine final : public JobProgress {
public:
    explicit RunProgressLine(std::ostream& err) noexcept : err_(err) {}
    void start(std::uint32_t runs);
    void runFinished(std::uint32_t runsDone, std::uint32_t runs) override;
    void finish();

private:
    std::ostream& err_;
};
