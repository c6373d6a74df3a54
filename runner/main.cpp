#include "runner/RunnerCommand.h"

#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char* argv[]) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Progress is for a person watching; a script or a log gets only the result.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    return runQuorvexRun(arguments, std::cout, std::cerr, showProgress);
}
