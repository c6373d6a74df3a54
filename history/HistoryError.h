#pragma once

#include <string>
#include <string_view>

namespace history {

// Why the history could not be used: a text around the path of the file or folder it is about,
// so that each front end quotes the path its own way (the runner escapes control characters).
struct HistoryError {
    std::string before;
    std::string path;
    std::string after;

    std::string text(std::string_view quotedPath) const {
        return before + std::string(quotedPath) + after;
    }
    // The path in plain double quotes (a text about no path has none).
    std::string text() const { return path.empty() ? before + after : text("\"" + path + "\""); }
};

} // namespace history
