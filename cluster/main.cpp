/*
 * Runs the cluster command on the arguments after the program name, asking for progress only when
 * standard error is a terminal.
 */
#include "cluster/ClusterCommand.h"
#include "platform/Memory.h"

#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char* argv[]) {
    platform::limitMallocArenas(); // before any thread starts
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    return runQuorvexRunMpi(arguments, std::cout, std::cerr, showProgress);
}
