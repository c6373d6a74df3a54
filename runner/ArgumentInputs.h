#pragma once

#include "inputs/FindInputs.h"
#include "runner/RunnerOptions.h"

#include <string>

// The command line's arguments in the roles of the dialog's boxes: no --runs reads as one run,
// no --threads as the processor count. options must outlive it.
class ArgumentInputs final : public FindInputSource {
public:
    explicit ArgumentInputs(const RunnerOptions& options) noexcept : options_(options) {}
    std::string elementsText() const override { return options_.elements.value_or(""); }
    std::string timesText() const override { return options_.runs.value_or("1"); }
    bool threadsFromProcessors() const override { return !options_.threads.has_value(); }
    std::string threadsText() const override { return options_.threads.value_or(""); }

private:
    const RunnerOptions& options_;
};
