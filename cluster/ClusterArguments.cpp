/*
 * Takes the barrier timeout out of the command line and composes the cluster's help text.
 * Arguments that are not the timeout option pass through unjudged and in order, for the runner's
 * own parser to accept or refuse. They are kept as views, so the caller's argument text must
 * outlive the result. The help reuses the runner's option list, which keeps the two programs'
 * descriptions the same.
 */
#include "cluster/ClusterArguments.h"

#include "runner/EscapedText.h"
#include "runner/RunnerArguments.h"

#include <charconv>

namespace {

constexpr std::string_view timeoutOption = "--barrier-timeout";

} // namespace

std::variant<ClusterArguments, std::string>
splitClusterArguments(std::span<const std::string_view> arguments) {
    ClusterArguments split;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view value;
        if (argument == timeoutOption) {
            if (i + 1 == arguments.size())
                return std::string(timeoutOption) + " needs a value";
            // The next argument is taken as the value whatever it looks like: "--barrier-timeout
            // --json" is refused for "--json" not being a number.
            value = arguments[++i];
        } else if (argument.starts_with(timeoutOption) &&
                   argument.substr(timeoutOption.size()).starts_with('=')) {
            // Nothing after the equals sign leaves an empty value, which the number check refuses.
            // A longer name such as "--barrier-timeouts" has no equals sign here and goes to the
            // runner.
            value = argument.substr(timeoutOption.size() + 1);
        } else {
            split.runnerArguments.push_back(argument);
            continue;
        }
        std::uint32_t seconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        // from_chars stops at the first character that is no digit, so "30s" is caught by
        // comparing end; a sign, a leading space or a number too large for 32 bits sets error. A
        // bad value is refused at once, even if a good one follows.
        if (error != std::errc() || end != value.data() + value.size() || seconds == 0 ||
            seconds > maxBarrierTimeoutS)
            return std::string(timeoutOption) + ": \"" + escapedArgument(value) +
                   "\" is not a whole number of seconds from 1 to " +
                   std::to_string(maxBarrierTimeoutS);
        split.barrierTimeoutS = seconds;
    }
    return split;
}

std::string clusterHelpText() {
    std::string text =
        "Usage: mpiexec [MPI options] quorvex-run-mpi --elements N [--threads T] [--runs R]\n"
        "                 [--warmup K] [--json] [--details] [--export-csv FILE]\n"
        "                 [--save [--label TEXT]] [--export-markdown FILE]\n"
        "                 [--export-html FILE] [--barrier-timeout S]\n"
        "\n"
        "Runs quorvex-run's job on every rank of an MPI job at once, as one job of\n"
        "ranks x T worker threads: rank r walks ranges r x T to r x T + T - 1 of the\n"
        "permutations cut into ranks x T ranges. Each run starts on every rank together,\n"
        "after a barrier; rank 0 prints the results, the runs and each rank's figures.\n"
        "--save keeps the job in quorvex-run's history (on rank 0's host), with the\n"
        "ranks' figures; quorvex-run --history, --show and --compare read it there.\n"
        "\n"
        "Cluster options:\n"
        "  --barrier-timeout S end the job when a rank has not reached a run's barrier\n"
        "                      S seconds after another did (default: 600)\n"
        "\n"
        "The job's options, as quorvex-run takes them (--sweep, --chart, --history,\n"
        "--show, --compare and --forget excepted):\n";
    const std::string runner = runnerHelpText();
    const auto options = runner.find("Options:\n");
    // The 9 characters of the heading and its line break are skipped, since the text above has its
    // own heading. Without that heading the runner's whole help is appended.
    text += options == std::string::npos ? runner : runner.substr(options + 9);
    return text;
}
