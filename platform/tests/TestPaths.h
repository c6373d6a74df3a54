#pragma once

#include <string>

// The paths that a test program is given on its command line, as name=path after GoogleTest's
// own options: the build's programs that it runs ($<TARGET_FILE:...> in its CMakeLists) and the
// folders of files that it reads. A program that links quorvex_test_paths gets this main instead
// of GoogleTest's; a path that its command line does not give ends it with a message.
const std::string& testPath(const std::string& name);
