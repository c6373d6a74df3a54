/*
 * Turns a job snapshot or a bare elapsed time into the text and bar share of a progress window.
 * Both functions depend only on their arguments, so each poll builds its reading afresh.
 */
#include "app/core/JobProgressText.h"

#include "report/Format.h"

#include <algorithm>
#include <cmath>
#include <string>

ProgressReading jobProgressReading(const JobMonitor::Snapshot& snapshot, std::uint64_t elapsedUs) {
    ProgressReading reading;
    reading.text = runningJobText;
    const std::uint32_t total = snapshot.warmups + snapshot.runs;
    // Returning here leaves permille at -1, the busy bar.
    if (total == 0) { // the coordinator has not announced its plan yet (N! comes first)
        reading.text += "\nElapsed: " + durationText(elapsedUs);
        return reading;
    }
    const bool warmingUp = snapshot.warmupsDone < snapshot.warmups;
    if (warmingUp) {
        reading.text += "\nWarm-up " + std::to_string(snapshot.warmupsDone + 1) + " of " +
                        std::to_string(snapshot.warmups);
    } else {
        // The run in progress is one past those done; the minimum keeps the last reading at "Run 5
        // of 5", not 6, once all five are done.
        const std::uint32_t current = std::min(snapshot.runsDone + 1, snapshot.runs);
        reading.text += "\nRun " + std::to_string(current) + " of " + std::to_string(snapshot.runs);
    }
    const double done = JobMonitor::shareDone(snapshot);
    // Rounding down keeps the bar short of full until the share reaches 1: 0.9996 gives 999.
    reading.permille = static_cast<int>(std::floor(done * 1000.0));
    reading.text += "\nElapsed: " + durationText(elapsedUs) + ", time left: ";
    // Time left is elapsed * (1 - done) / done: 60 s at a share of 0.25 leaves 180 s. A zero share
    // would divide by zero.
    if (done > 0.0) {
        // A job of a large N outlasts any count of microseconds: the figure stops at the top.
        const double leftUs =
            std::min(static_cast<double>(elapsedUs) * (1.0 - done) / done, 1.8e19);
        // The cap of 1.8e19 lies below 2^64, so this conversion stays in range.
        const auto left = static_cast<std::uint64_t>(leftUs);
        reading.text += "about " + durationText(left);
        if (left > longJobThresholdUs)
            reading.text += "\n" + longJobText(static_cast<std::uint64_t>(
                                       std::min(leftUs + static_cast<double>(elapsedUs), 1.8e19)));
    } else {
        reading.text += "estimating";
    }
    return reading;
}

ProgressReading countProgressReading(std::string_view computingText, std::uint64_t elapsedUs) {
    ProgressReading reading;
    reading.text = computingText;
    reading.text += "\nElapsed: " + durationText(elapsedUs);
    return reading;
}
