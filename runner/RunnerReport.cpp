/*
 * Assembles the runner's output strings from the shared text, JSON and CSV builders, for a single
 * job or for a sweep. Both entry points work alike: --json selects one object on one line and
 * leaves the text branch, with its --details, unused. The CSV is decided separately, so --json
 * together with --export-csv fills both strings. Nothing is written here; the caller gets the
 * strings back.
 */
#include "runner/RunnerReport.h"

#include "report/ClusterTable.h"
#include "report/Format.h"
#include "report/ResultReport.h"
#include "report/SweepReport.h"

#include <nlohmann/json.hpp>

RunnerOutput runnerReport(const ResultRecord& record, const RunnerOptions& options,
                          const nlohmann::json* cluster) {
    const RunStatistics& statistics = record.statistics;
    RunnerOutput output;
    if (options.json) {
        output.out = resultJson(record).dump() + "\n";
    } else {
        output.out = resultsText(record) + "\n";
        output.out += summaryText(statistics);
        if (cluster != nullptr)
            output.out += clusterTableText(*cluster);
        if (options.details) {
            // Appended piece by piece: g++ 12 misreads "\n" + temporary as an overlapping copy.
            output.out += '\n';
            output.out += detailsText(record); // ends with the warning, when there is one
        } else if (statistics.warning) {
            // Parts the warning from the cluster table with an empty line; without a table it
            // directly follows the summary.
            if (cluster != nullptr)
                output.out += '\n';
            output.out += *statistics.warning;
            output.out += '\n';
        }
    }
    if (options.exportCsv)
        output.csv = runsCsv(record);
    return output;
}

namespace {

// Text that --details appends to the sweep table; the leading line feed sets it apart. The elapsed
// time goes through millisecondsText, while the jobs' sum is already in whole milliseconds.
std::string sweepDetails(const SweepResult& sweep, const platform::MachineInfo& machine) {
    // With nothing but thread starts between the jobs, the two are close; the warm-ups are in
    // the elapsed time only.
    std::string text = "\nSweep time: " + millisecondsText(static_cast<double>(sweep.elapsedUs)) +
                       " ms elapsed; the jobs' own durations add up to " +
                       std::to_string(sweep.jobsDurationMs) + " ms\n";
    for (const SweepRow& row : sweep.rows) {
        if (!row.statistics.warning)
            continue;
        // A warned row at 4 threads becomes a paragraph starting "4 threads: "; rows without a
        // warning leave no trace.
        text += '\n';
        text += std::to_string(row.threads);
        text += row.threads == 1 ? " thread: " : " threads: ";
        text += *row.statistics.warning;
        text += '\n';
    }
    text += "\nMachine:\n";
    text += machineText(machine);
    return text;
}

} // namespace

RunnerOutput runnerSweepReport(const SweepResult& sweep, const RunnerOptions& options,
                               const platform::MachineInfo& machine) {
    RunnerOutput output;
    if (options.json) {
        output.out = sweepJson(sweep, machine).dump() + "\n";
    } else {
        // With 1 run and 2 warm-ups the heading reads "1 run after 2 warm-ups at each thread
        // count:".
        output.out = "Scaling sweep of N = " + std::to_string(sweep.n) + " (" + sweep.permutations +
                     " permutations a run), " + std::to_string(sweep.runs) +
                     (sweep.runs == 1 ? " run" : " runs") + " after " +
                     std::to_string(sweep.warmups) +
                     (sweep.warmups == 1 ? " warm-up" : " warm-ups") + " at each thread count:\n" +
                     sweepTableText(sweep);
        if (options.details)
            output.out += sweepDetails(sweep, machine);
    }
    if (options.exportCsv)
        output.csv = sweepCsv(sweep);
    return output;
}
