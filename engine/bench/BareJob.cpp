// A whole one-thread job as a user would write it: every permutation of 0..n-1 by the bare
// loop at -O2 (or at -O3 with a second argument "O3"), as a process to time against
// quorvex-run -n N -t 1.

#include "engine/bench/BareLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (n < 0 || n > 20) {
        std::fprintf(stderr, "usage: engine_BareJob N [O2|O3], N from 0 to 20\n");
        return 2;
    }
    const BareLoop& loop = argc > 2 && std::strcmp(argv[2], "O3") == 0 ? bareLoopO3 : bareLoopO2;
    std::uint64_t permutations = 1;
    for (long i = 2; i <= n; ++i)
        permutations *= static_cast<std::uint64_t>(i);
    const std::uint32_t seen = loop.walk(static_cast<std::uint32_t>(n), 0, permutations);
    std::printf("%s: %llu permutations of %ld elements (%u)\n", loop.name,
                static_cast<unsigned long long>(permutations), n, seen);
    return 0;
}
