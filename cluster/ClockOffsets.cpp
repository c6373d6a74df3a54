/*
 * Moves a local time onto rank 0's clock along the straight line through two offset samples: with
 * offsets 10 at 0 and 20 at 100, local 50 becomes 65.
 */
#include "cluster/ClockOffsets.h"

double onRootClock(std::uint64_t localUs, const ClockSample& before, const ClockSample& after) {
    const double local = static_cast<double>(localUs);
    double offset = static_cast<double>(before.offsetUs);
    // Equal readings would divide by zero; the first offset then holds throughout.
    if (after.localUs != before.localUs) {
        const double drift =
            static_cast<double>(after.offsetUs - before.offsetUs) /
            (static_cast<double>(after.localUs) - static_cast<double>(before.localUs));
        offset += drift * (local - static_cast<double>(before.localUs));
    }
    return local + offset;
}
