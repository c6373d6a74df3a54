#include "history/HistoryPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace history {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

std::variant<std::string, HistoryError> historyPath() {
    if (std::string explicitPath = environment("QUORVEX_HISTORY"); !explicitPath.empty())
        return explicitPath;
    // A relative XDG_DATA_HOME is not a valid base directory and is ignored.
    const std::string dataHome = environment("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.front() == '/')
        return dataHome + "/quorvex/history.sqlite";
    const std::string home = environment("HOME");
    if (!home.empty())
        return home + "/.local/share/quorvex/history.sqlite";
    return HistoryError{"no place for the history: set QUORVEX_HISTORY, XDG_DATA_HOME or HOME", "",
                        ""};
}

std::variant<std::monostate, HistoryError> createHistoryFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return std::monostate{};
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        // mkdir, not create_directories: only mkdir sets the mode as the folder comes to be,
        // with no moment in which others could open it.
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return HistoryError{"could not create the folder ", partial.string(),
                            " for the history: " + std::string(std::strerror(errno))};
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return HistoryError{"could not create the folder ", folder.string(),
                            " for the history: " + std::string(std::strerror(ENOTDIR))};
    return std::monostate{};
}

} // namespace history
