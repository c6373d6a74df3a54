#pragma once

#include <optional>
#include <string>

// A program built against one MPI and started by another one's launcher does not fail: every
// process comes up as a world of its own, one rank, and walks all of N! alone. The launchers say
// how many processes they started in their environment; a world that disagrees was started
// wrongly.

// The environment variables that launchers set to the number of processes they started.
inline constexpr const char* launcherSizeVariables[] = {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"};

// The refusal when a launcher's count (getVariable returns a variable's value or nullptr)
// disagrees with worldSize; nullopt when none is set or every one agrees. Values that are not
// whole numbers are ignored: they are not a launcher's count.
std::optional<std::string> wrongLauncherRefusal(int worldSize,
                                                const char* (*getVariable)(const char* name));
