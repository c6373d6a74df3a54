/*
 * Collects name=path arguments into one map before the tests run and hands them out by name;
 * asking for a name that was not given ends the program with status 2.
 */
#include "platform/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

std::map<std::string, std::string>& givenPaths() {
    static std::map<std::string, std::string> paths;
    return paths;
}

} // namespace

const std::string& testPath(const std::string& name) {
    const auto found = givenPaths().find(name);
    if (found == givenPaths().end()) {
        std::fprintf(stderr, "this test needs %s=<path> on its command line\n", name.c_str());
        std::exit(2);
    }
    return found->second;
}

// GoogleTest's main, keeping the name=path arguments that remain after its own options.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Splitting at the first equals sign lets a path contain more of them: data=/a=b gives
        // data and /a=b. A repeated name keeps its last path.
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "%s: unexpected argument %s (name=path)\n", argv[0], argv[i]);
            return 2;
        }
        givenPaths()[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    return RUN_ALL_TESTS();
}
