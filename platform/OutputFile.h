#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes, all or nothing. The bytes go to a new file in the same
// folder, which is renamed over path only once every write, the flush to the disk and the close
// have succeeded; on a failure it is removed and path is left as it was (absent or untouched).
// A link is followed, and the file it names is replaced; a target that is no regular file (a
// device such as /dev/full, a pipe) cannot be renamed over and is written in place. Returns
// nullopt, or the reason in the system's words ("No space left on device").
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes);

} // namespace platform
