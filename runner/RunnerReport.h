#pragma once

#include "engine/BenchmarkJob.h"
#include "runner/RunnerOptions.h"

#include <cstdint>
#include <string>
#include <string_view>

// The one place that turns a measured job into what the runner prints on standard output: the
// dialog's Results text, or with --json one object with the same figures. permutations is N! in
// decimal, every digit. Ends with a line feed.
std::string runnerReport(const BenchmarkJob& job, const RunnerOptions& options,
                         std::int32_t processors, std::string_view permutations);
