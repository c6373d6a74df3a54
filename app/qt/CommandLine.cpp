/*
 * Scans the arguments for a help or version request and answers the first one found on the given
 * stream.
 */
#include "app/qt/CommandLine.h"

#include "app/core/Resources.h"

#include <ostream>

std::optional<int> answerCommandLine(std::span<const std::string_view> arguments,
                                     std::ostream& out) {
    // The first match decides: "--version --help" prints the version alone.
    for (const std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << "Usage: quorvex [Qt options]\n"
                   "\n"
                   "Shows the Quorvex dialog, which times how long this machine takes to generate\n"
                   "every permutation of N elements, split over worker threads and repeated a\n"
                   "number of times. For the same benchmark without a window, use quorvex-run.\n"
                   "\n"
                   "  -h, --help     print this help and exit\n"
                   "  -v, --version  print the version and exit\n";
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            out << "quorvex " << versionText(fileVersion) << '\n';
            return 0;
        }
    }
    // Unrecognised arguments are neither reported nor treated as errors, so they end up here as
    // well.
    return std::nullopt;
}
