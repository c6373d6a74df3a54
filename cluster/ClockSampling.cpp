/*
 * Rank 0 sends pings to one rank after another and gets a clock reading back for each, while the
 * other ranks only answer. Both sides count the same roundTrips, so all ranks must make the call
 * together, or a blocking receive waits for ever.
 */
#include "cluster/ClockSampling.h"

#include "platform/Clock.h"

#include <mpi.h>

#include <limits>

namespace {

constexpr int clockTag = 7102;
constexpr int roundTrips = 8;

} // namespace

std::vector<ClockSample> sampleClocks() {
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    std::vector<ClockSample> samples;
    if (rank != 0) {
        for (int trip = 0; trip < roundTrips; ++trip) {
            char ping = 0;
            // Rank 3 waits here until rank 0 is done with ranks 1 and 2.
            MPI_Recv(&ping, 1, MPI_CHAR, 0, clockTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            const std::uint64_t now = platform::steadyMicroseconds();
            MPI_Send(&now, 1, MPI_UINT64_T, 0, clockTag, MPI_COMM_WORLD);
        }
        return samples;
    }
    // Rank 0's own entry keeps the index of a sample equal to its rank.
    samples.push_back(ClockSample{platform::steadyMicroseconds(), 0, 0});
    for (int other = 1; other < size; ++other) {
        ClockSample best;
        // Starts at the maximum so that the first trip replaces it.
        best.roundTripUs = std::numeric_limits<std::uint64_t>::max();
        for (int trip = 0; trip < roundTrips; ++trip) {
            const char ping = 0;
            const std::uint64_t sent = platform::steadyMicroseconds();
            MPI_Send(&ping, 1, MPI_CHAR, other, clockTag, MPI_COMM_WORLD);
            std::uint64_t theirs = 0;
            MPI_Recv(&theirs, 1, MPI_UINT64_T, other, clockTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            const std::uint64_t back = platform::steadyMicroseconds();
            if (back - sent < best.roundTripUs) {
                best.roundTripUs = back - sent;
                best.localUs = theirs;
                // Sent at 1000, back at 1040, theirs 900: the offset is 1020 - 900 = 120, good to
                // 20. In double the difference may also be negative.
                const double middle = (static_cast<double>(sent) + static_cast<double>(back)) / 2;
                best.offsetUs = static_cast<std::int64_t>(middle - static_cast<double>(theirs));
            }
        }
        samples.push_back(best);
    }
    return samples;
}
