/*
 * Compares the process count in the launcher's environment with the MPI world's size and words the
 * refusal for the first variable that disagrees.
 */
#include "cluster/LauncherCheck.h"

#include <charconv>
#include <cstring>

std::optional<std::string> wrongLauncherRefusal(int worldSize,
                                                const char* (*getVariable)(const char* name)) {
    for (const char* name : launcherSizeVariables) {
        const char* value = getVariable(name);
        if (value == nullptr)
            continue;
        const char* end = value + std::strlen(value);
        int launched = 0;
        const auto [stop, error] = std::from_chars(value, end, launched);
        // from_chars must consume the whole value: "4" in a world of 1 is refused, while "4x", an
        // empty value or one too large for int is passed over and the next variable is tried.
        if (error != std::errc() || stop != end || launched == worldSize)
            continue;
        return "the launcher started " + std::to_string(launched) + " processes (" + name + "=" +
               value + "), but this one sees an MPI world of " + std::to_string(worldSize) +
               ": it was built against another MPI than the launcher's. Start it with the "
               "mpiexec of the MPI it was built with.";
    }
    return std::nullopt;
}
