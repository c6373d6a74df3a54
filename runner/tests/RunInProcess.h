#pragma once

// The runner's command run in the test's own process, its two streams caught as text.

#include "runner/RunnerCommand.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline Outcome run(std::vector<std::string_view> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runQuorvexRun(arguments, out, err, false);
    return {status, out.str(), err.str()};
}
