/*
 * Turns a finished job's record into its outputs: details text, summary line, JSON, CSV and
 * Markdown. The figures come from the statistics already in the record, so the functions here
 * format and arrange but do not measure; resultJson also reads the raw timings for each worker's
 * start and duration. Runs and workers are indexed from 0 in the data and numbered from 1 in the
 * output. Times stay in microseconds in the JSON and CSV and become milliseconds in the texts and
 * Markdown.
 */
#include "report/ResultReport.h"

#include "engine/WalkForm.h"
#include "inputs/FindMessages.h"
#include "report/Format.h"
#include "report/MarkdownTable.h"
#include "report/TextTable.h"

#include <algorithm>
#include <cmath>

using nlohmann::ordered_json;

namespace {

// Rates can pass a double's range only for jobs that never finish, but JSON has no infinity.
ordered_json number(long double value) {
    // With IEEE doubles, a long double past the range narrows to infinity, so the finite test has
    // to look at the narrowed value and not at the original.
    const auto narrowed = static_cast<double>(value);
    return std::isfinite(narrowed) ? ordered_json(narrowed) : ordered_json(nullptr);
}

// A rate as the Markdown shows it: the JSON's number (narrowed to a double), "inf" where that is
// null, so that a result's Markdown is the same made from the job or from its saved JSON.
std::string markdownRate(long double value) {
    const auto narrowed = static_cast<double>(value);
    return rateText(std::isfinite(narrowed) ? static_cast<long double>(narrowed) : HUGE_VALL);
}

// Units pass through unchanged: microseconds for a summary of times, a plain ratio for one of
// imbalance.
ordered_json summaryJson(const TimeSummary& summary) {
    return {{"count", summary.count}, {"min", summary.min},
            {"p10", summary.p10},     {"median", summary.median},
            {"mean", summary.mean},   {"p90", summary.p90},
            {"max", summary.max},     {"standardDeviation", summary.standardDeviation}};
}

// outlierRuns holds indices from 0, so run is the loop index and not the printed run number.
bool isOutlier(const RunStatistics& stats, std::size_t run) {
    return std::find(stats.outlierRuns.begin(), stats.outlierRuns.end(), run) !=
           stats.outlierRuns.end();
}

std::string runsSection(const RunStatistics& stats) {
    // The last column has no heading: its cells are blank except for the runs marked "outlier".
    TextTable table({"run", "time (ms)", "permutations/s", "imbalance", ""});
    for (std::size_t r = 0; r < stats.runFigures.size(); ++r) {
        const RunFigures& run = stats.runFigures[r];
        table.addRow({std::to_string(r + 1), millisecondsText(static_cast<double>(run.timeUs)),
                      rateText(run.permutationsPerSecond), fixedText(run.imbalance, 3),
                      isOutlier(stats, r) ? "outlier" : ""});
    }
    return "Runs (" + std::to_string(stats.runs) + " measured, after " +
           std::to_string(stats.warmups) + (stats.warmups == 1 ? " warm-up" : " warm-ups") +
           " that are not timed):\n" + table.text();
}

std::string statisticsSection(const RunStatistics& stats) {
    // These values are microseconds, which millisecondsText divides by 1000; spread and imbalance
    // further down are ratios and must not go through it.
    const TimeSummary& t = stats.runTimeUs;
    TextTable table({"run time", "ms"});
    table.addRow({"min", millisecondsText(t.min)});
    table.addRow({"p10", millisecondsText(t.p10)});
    table.addRow({"median", millisecondsText(t.median)});
    table.addRow({"mean", millisecondsText(t.mean)});
    table.addRow({"p90", millisecondsText(t.p90)});
    table.addRow({"max", millisecondsText(t.max)});
    table.addRow({"standard deviation (sample)", millisecondsText(t.standardDeviation)});
    std::string text = "Statistics over the runs:\n" + table.text();
    // spread is a fraction: times from 101.112 to 109.001 ms around a median of 104.225 give
    // 0.0757, shown as "7.57%".
    text += "  spread (max - min) / median: " + percentText(stats.spread, 2) + "\n";
    text += "  permutations measured: " + stats.permutationsMeasured + "\n";
    text += "  permutations per second: " + rateText(stats.permutationsPerSecond) + " (" +
            rateText(stats.permutationsPerSecondPerThread) + " per thread)\n";
    text += "  imbalance, slowest / fastest worker of a run: min " +
            fixedText(stats.imbalance.min, 3) + ", median " + fixedText(stats.imbalance.median, 3) +
            ", max " + fixedText(stats.imbalance.max, 3) + "\n";
    return text;
}

std::string fairnessSection(const RunStatistics& stats) {
    TextTable table({"thread", "permutations", "mean (ms)", "min (ms)", "max (ms)", "sd (ms)",
                     "permutations/s"});
    // One row per worker over all runs, unlike runsSection, which has one per run. The
    // permutations are already decimal text.
    for (std::size_t w = 0; w < stats.workers.size(); ++w) {
        const WorkerFigures& worker = stats.workers[w];
        table.addRow({std::to_string(w + 1), worker.permutations,
                      millisecondsText(worker.timeUs.mean), millisecondsText(worker.timeUs.min),
                      millisecondsText(worker.timeUs.max),
                      millisecondsText(worker.timeUs.standardDeviation),
                      rateText(worker.permutationsPerSecond)});
    }
    return "Per-thread fairness (each worker's own time over the runs):\n" + table.text();
}

} // namespace

// Not a recursion: the inner call picks the overload that takes the Results fields and the count.
// The count is passed separately as text, which keeps every digit.
std::string resultsText(const ResultRecord& record) {
    return resultsText(resultsFieldsOf(record.job, record.processors), record.permutations);
}

std::string machineText(const platform::MachineInfo& machine) {
    // The walk is taken from the running program's default and not from machine, so it describes
    // the build that prints the text. machineJson does the same, and the two should stay in step.
    return "  CPU model: " + machine.cpuModel + "\n" +
           "  Logical processors: " + std::to_string(machine.logicalProcessors) +
           " (usable by this process: " + std::to_string(machine.usableProcessors) + ")\n" +
           "  Memory: " + bytesText(machine.memoryBytes) + "\n" + "  Kernel: " + machine.kernel +
           "\n" + "  Compiler: " + machine.compiler + " (" + machine.buildType + " build)\n" +
           "  Walk: " + walkFormName(defaultWalkForm) + "\n" +
           "  Program version: " + machine.programVersion + "\n" +
           "  Start time (UTC): " + machine.startTime + "\n";
}

std::string summaryText(const RunStatistics& stats) {
    const TimeSummary& times = stats.runTimeUs;
    std::string text = "Summary: median " + millisecondsText(times.median) + " ms";
    // With a single run the minimum and maximum equal the median, so a range would say nothing.
    if (stats.runs > 1)
        text +=
            ", range " + millisecondsText(times.min) + " to " + millisecondsText(times.max) + " ms";
    // The number of runs closes the timing part with a semicolon in both forms, "1 run; " or "9
    // runs; ", and the rate follows it.
    text += stats.runs == 1 ? ", 1 run; " : ", " + std::to_string(stats.runs) + " runs; ";
    text += readableRateText(stats.permutationsPerSecond, "permutations/s");
    text += '\n';
    return text;
}

std::string detailsText(const ResultRecord& record) {
    const RunStatistics& stats = record.statistics;
    std::string text = runsSection(stats) + "\n" + statisticsSection(stats) + "\n" +
                       fairnessSection(stats) + "\nMachine:\n" + machineText(record.machine);
    // The warning is optional and is dereferenced only after this test; without one the text ends
    // with the machine's lines.
    if (stats.warning)
        text += "\n" + *stats.warning + "\n";
    return text;
}

ordered_json machineJson(const platform::MachineInfo& machine) {
    // Each element is a pair that starts with a string, which is how the JSON library knows to
    // build an object and not an array. An element of another shape would turn the whole list into
    // an array.
    return {{"cpuModel", machine.cpuModel},
            {"logicalProcessors", machine.logicalProcessors},
            {"usableProcessors", machine.usableProcessors},
            {"memoryBytes", machine.memoryBytes},
            {"kernel", machine.kernel},
            {"compiler", machine.compiler},
            {"buildType", machine.buildType},
            {"walk", walkFormName(defaultWalkForm)},
            {"programVersion", machine.programVersion},
            {"startTime", machine.startTime}};
}

ordered_json resultJson(const ResultRecord& record) {
    const BenchmarkJob& job = record.job;
    const RunStatistics& stats = record.statistics;
    // ordered_json keeps insertion order, so the place of a key in this list is its place in the
    // output; new keys belong after the existing ones. The permutations are a string because 21!
    // no longer fits in 64 bits.
    ordered_json json = {{"n", job.n},
                         {"threads", job.threads},
                         {"times", job.times},
                         {"processors", record.processors},
                         {"durationMs", job.durationMs},
                         {"permutations", stats.permutationsPerRun},
                         {"schema", resultSchemaVersion},
                         {"warmups", job.warmups}};

    ordered_json runs = ordered_json::array();
    // workers runs parallel to runs: workers[r] lists the workers of runs[r].
    ordered_json workers = ordered_json::array();
    for (std::size_t r = 0; r < job.runTimings.size(); ++r) {
        const RunTiming& timing = job.runTimings[r];
        // Indexed without a check: the statistics must have been computed from this same job, so
        // that there are figures for each timing.
        const RunFigures& figures = stats.runFigures[r];
        runs.push_back({{"run", r + 1},
                        {"timeUs", figures.timeUs},
                        {"permutationsPerSecond", number(figures.permutationsPerSecond)},
                        {"imbalance", figures.imbalance},
                        {"outlier", isOutlier(stats, r)}});
        ordered_json runWorkers = ordered_json::array();
        for (std::size_t w = 0; w < timing.workers.size(); ++w) {
            const WorkerTiming& worker = timing.workers[w];
            // Start times become offsets from the start of the run: a run begun at 1000000 with a
            // worker from 1000250 to 1104250 gives startOffsetUs 250 and timeUs 104000. A worker
            // without figures gets the string "0", so the member keeps its type.
            runWorkers.push_back(
                {{"worker", w + 1},
                 {"permutations", w < stats.workers.size() ? stats.workers[w].permutations : "0"},
                 {"startOffsetUs", worker.startUs - timing.startUs},
                 {"timeUs", worker.endUs - worker.startUs}});
        }
        // Pushed even when the run has no workers, since skipping it would shift the later entries
        // away from their runs.
        workers.push_back(std::move(runWorkers));
    }
    // Assigned after the first keys are in place, so runs, workers, stats and machine follow
    // warmups in this order.
    json["runs"] = std::move(runs);
    json["workers"] = std::move(workers);

    // One entry per worker, summed up over the runs, where workers above has one entry per worker
    // and run.
    ordered_json threads = ordered_json::array();
    for (std::size_t w = 0; w < stats.workers.size(); ++w) {
        const WorkerFigures& worker = stats.workers[w];
        threads.push_back({{"worker", w + 1},
                           {"permutations", worker.permutations},
                           {"timeUs", summaryJson(worker.timeUs)},
                           {"permutationsPerSecond", number(worker.permutationsPerSecond)}});
    }
    ordered_json outliers = ordered_json::array();
    // Converted to the numbers used by "run" above: index 2 is written as 3.
    for (const std::uint32_t run : stats.outlierRuns)
        outliers.push_back(run + 1);
    // The keys are the same for every job: without a warning the member is null and not left out,
    // and without outliers the list is empty.
    json["stats"] = {
        {"runTimeUs", summaryJson(stats.runTimeUs)},
        {"permutationsMeasured", stats.permutationsMeasured},
        {"permutationsPerSecond", number(stats.permutationsPerSecond)},
        {"permutationsPerSecondPerThread", number(stats.permutationsPerSecondPerThread)},
        {"imbalance", summaryJson(stats.imbalance)},
        {"spread", stats.spread},
        {"outlierRuns", std::move(outliers)},
        {"warning", stats.warning ? ordered_json(*stats.warning) : ordered_json(nullptr)},
        {"threads", std::move(threads)}};
    json["machine"] = machineJson(record.machine);
    return json;
}

std::string runsCsv(const ResultRecord& record) {
    const RunStatistics& stats = record.statistics;
    const platform::MachineInfo& machine = record.machine;
    // These names must stay in the order in which the loop below writes its fields. The job's and
    // machine's columns repeat on each line, so lines from several jobs can be put together and
    // still be told apart.
    std::string text = "run,time_us,permutations,permutations_per_second,imbalance,"
                       "slowest_worker_us,fastest_worker_us,outlier,n,threads,warmups,"
                       "start_time,cpu_model\n";
    for (std::size_t r = 0; r < stats.runFigures.size(); ++r) {
        const RunFigures& run = stats.runFigures[r];
        // For an empty range minmax_element returns the end twice, which must not be dereferenced.
        // hasWorkers guards both reads, and the two fields are then left empty while their commas
        // stay, so the later columns keep their places.
        const auto [fastest, slowest] =
            std::minmax_element(run.workerTimesUs.begin(), run.workerTimesUs.end());
        const bool hasWorkers = fastest != run.workerTimesUs.end();
        // Numbers cannot hold a comma or a quote in these formats; the start time and CPU model
        // are free text and go through csvField, so that a comma in a model name does not start a
        // new column.
        text += std::to_string(r + 1) + "," + std::to_string(run.timeUs) + "," +
                stats.permutationsPerRun + "," + rateText(run.permutationsPerSecond) + "," +
                fixedText(run.imbalance, 6) + "," + (hasWorkers ? std::to_string(*slowest) : "") +
                "," + (hasWorkers ? std::to_string(*fastest) : "") + "," +
                (isOutlier(stats, r) ? "yes" : "no") + "," + std::to_string(stats.n) + "," +
                std::to_string(stats.threads) + "," + std::to_string(stats.warmups) + "," +
                csvField(machine.startTime) + "," + csvField(machine.cpuModel) + "\n";
    }
    return text;
}

std::string resultMarkdown(const ResultRecord& record) {
    const RunStatistics& stats = record.statistics;
    const TimeSummary& times = stats.runTimeUs;
    MarkdownTable summary({"N", "Threads", "Runs", "Warm-ups", "Median [ms]", "Mean [ms]",
                           "Std. dev. [ms]", "Min [ms]", "Max [ms]", "Permutations/s"});
    // The cells match the header above one for one, since addRow does not compare the counts. The
    // rate goes through markdownRate and not rateText, as in the table of runs below, to agree
    // with the JSON's narrowed number.
    summary.addRow({std::to_string(record.job.n), std::to_string(record.job.threads),
                    std::to_string(record.job.runTimings.size()),
                    std::to_string(record.job.warmups), millisecondsText(times.median),
                    millisecondsText(times.mean), millisecondsText(times.standardDeviation),
                    millisecondsText(times.min), millisecondsText(times.max),
                    markdownRate(stats.permutationsPerSecond)});
    MarkdownTable runs({"Run", "Time [ms]", "Permutations/s", "Imbalance", "Outlier"});
    for (std::size_t r = 0; r < stats.runFigures.size(); ++r) {
        const RunFigures& run = stats.runFigures[r];
        runs.addRow({std::to_string(r + 1), millisecondsText(static_cast<double>(run.timeUs)),
                     markdownRate(run.permutationsPerSecond), fixedText(run.imbalance, 3),
                     isOutlier(stats, r) ? "yes" : "no"});
    }
    const platform::MachineInfo& machine = record.machine;
    std::string text = summary.text();
    // The empty line ends the first table; without it Markdown would read the second header as
    // another row.
    text += '\n';
    text += runs.text();
    text += '\n';
    // Text outside a table needs escaping too: "x86_64" in a kernel name is written "x86\_64", so
    // that the underscore is not taken as markup.
    text += markdownText("Machine: " + machine.cpuModel + ", " +
                         std::to_string(machine.usableProcessors) + " usable processors, " +
                         machine.kernel + "; program version " + machine.programVersion +
                         ", started " + machine.startTime + ".");
    text += '\n';
    // The empty line before the warning makes it a paragraph of its own; otherwise Markdown would
    // join it to the machine's sentence.
    if (stats.warning) {
        text += '\n';
        text += markdownText(*stats.warning);
        text += '\n';
    }
    return text;
}
