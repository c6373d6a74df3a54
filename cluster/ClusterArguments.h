#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The cluster's own options, taken out before the rest goes to quorvex-run's parser.
struct ClusterArguments {
    std::uint32_t barrierTimeoutS = 600; // generous: a run of 17! on a few nodes takes minutes
    std::vector<std::string_view> runnerArguments; // everything else, in order
};

inline constexpr std::uint32_t maxBarrierTimeoutS = 1000000;

// "--barrier-timeout S" or "--barrier-timeout=S", S a whole number of seconds from 1 to
// maxBarrierTimeoutS; the last one given wins. Returns the usage error's text otherwise.
std::variant<ClusterArguments, std::string>
splitClusterArguments(std::span<const std::string_view> arguments);

// The help text: the cluster's usage and options, then quorvex-run's options.
std::string clusterHelpText();
