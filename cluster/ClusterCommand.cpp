#include "cluster/ClusterCommand.h"

#include "bignum/DecimalText.h"
#include "cluster/ClockSampling.h"
#include "cluster/ClusterArguments.h"
#include "cluster/ClusterHistory.h"
#include "cluster/ClusterReport.h"
#include "cluster/ClusterWorld.h"
#include "cluster/LauncherCheck.h"
#include "cluster/RankJob.h"
#include "cluster/RankRecord.h"
#include "cluster/RunBarriers.h"
#include "engine/Coordinator.h"
#include "engine/Factorial.h"
#include "engine/FactorialSize.h"
#include "history/HtmlPages.h"
#include "inputs/FindInputs.h"
#include "inputs/FindMessages.h"
#include "platform/Clock.h"
#include "platform/MachineInfo.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
#include "quorvex/Version.h"
#include "report/ResultReport.h"
#include "report/html/HtmlText.h"
#include "runner/ArgumentInputs.h"
#include "runner/CommandMessages.h"
#include "runner/EscapedText.h"
#include "runner/HistoryCommands.h"
#include "runner/Progress.h"
#include "runner/RunnerArguments.h"
#include "runner/RunnerOptions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A rank's verdict on the command before any work: accepted, or refused with a status and text.
struct Verdict {
    int status = runnerSucceeded;
    std::string message;
    bool usage = false; // a usage error: the help hint follows the message
};

// What the checks accepted. It is filled step by step, so after a refusal the later fields still
// hold their defaults; the job reads it only once every rank has accepted.
struct CheckedJob {
    RunnerOptions options;
    std::uint32_t barrierTimeoutS = 0;
    std::uint32_t n = 0;
    std::uint32_t threads = 0;
    std::uint32_t times = 0;
    std::uint32_t warmups = 0;
    std::string permutations; // N! in decimal: rank 0 only
};

// For refusals of the input only. A failure of the job itself builds its Verdict with
// runnerJobFailed.
Verdict refused(std::string message, bool usage = false) {
    return Verdict{runnerInputRefused, std::move(message), usage};
}

// The checks of quorvex-run, in its order, on this rank; fills job as they pass.
Verdict checkCommand(std::span<const std::string_view> arguments, int ranks, CheckedJob& job) {
    const auto split = splitClusterArguments(arguments);
    if (const auto* error = std::get_if<std::string>(&split))
        return refused(*error, true);
    const ClusterArguments& cluster = std::get<ClusterArguments>(split);
    job.barrierTimeoutS = cluster.barrierTimeoutS;
    const auto parsed = parseRunnerArguments(cluster.runnerArguments);
    if (const auto* error = std::get_if<std::string>(&parsed))
        return refused(*error, true);
    job.options = std::get<RunnerOptions>(parsed);
    const RunnerOptions& options = job.options;
    if (options.sweep || options.chart)
        return refused("--sweep and --chart run on one machine: use quorvex-run for them");
    if (const auto refusal = clusterHistoryCommandRefusal(options))
        return refused(*refusal);
    if (options.history.baseline)
        return refused("--baseline compares a job of one machine: save the cluster job with "
                       "--save and compare it with quorvex-run --compare");
    if (const auto error = findMalformedNumber(options))
        return refused(*error);
    const auto processors = static_cast<std::int32_t>(platform::processorCount());
    FindInputs inputs;
    if (const auto refusal = checkFindInputs(ArgumentInputs(options), processors, inputs))
        return refused(std::string(refusal->message));
    const auto warmups = warmupCount(options);
    if (const auto* refusal = std::get_if<std::string>(&warmups))
        return refused(*refusal);
    job.n = static_cast<std::uint32_t>(inputs.elements);
    job.threads = static_cast<std::uint32_t>(inputs.threads);
    job.times = static_cast<std::uint32_t>(inputs.times);
    job.warmups = std::get<std::uint32_t>(warmups);
    if (std::uint64_t{job.threads} * static_cast<std::uint64_t>(ranks) >
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return refused(std::to_string(ranks) + " ranks of " + std::to_string(job.threads) +
                       " threads are more than 2147483647 workers");
    if (const auto refusal = factorialSizeRefusal(job.n, platform::availableMemoryBytes()))
        return refused(*refusal);
    return {};
}

// Waits, without spinning, for every rank's verdict and returns the first refusal (lowest
// rank), the same on every rank; nullopt when all accepted.
std::optional<Verdict> agreeOnVerdicts(const ClusterWorld& world, const Verdict& mine) {
    // An accepting rank offers world.size(), which is above every rank number, and a refusing one
    // offers its own. With 4 ranks of which 1 and 3 refuse, the minimum of 4, 1, 4, 3 is 1; if all
    // accept it stays 4.
    int refusing = mine.status == runnerSucceeded ? world.size() : world.rank();
    int first = world.size();
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Iallreduce(&refusing, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);
    if (first == world.size())
        return std::nullopt;

    // Status, message length and usage flag travel first, because the receivers need the length to
    // make room for the text. Every rank fills head with its own values, and the broadcast
    // replaces them with those of the first refusing rank.
    std::array<int, 3> head{mine.status, static_cast<int>(mine.message.size()), mine.usage};
    MPI_Ibcast(head.data(), 3, MPI_INT, first, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);
    std::string message = mine.message;
    // On the sending rank this changes nothing, as head[1] is its own length. Elsewhere it fits
    // the buffer to the text about to arrive.
    message.resize(static_cast<std::size_t>(head[1]));
    MPI_Ibcast(message.data(), head[1], MPI_CHAR, first, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);
    // Rank 0's own refusal reads as it would on one machine; another rank's names its host, since
    // the cause may lie there.
    if (first != 0)
        message = "rank " + std::to_string(first) + " (" +
                  world.hosts()[static_cast<std::size_t>(first)] + "): " + message;
    return Verdict{head[0], std::move(message), head[2] != 0};
}

// What a rank was asked to do and print, setting by setting, named by the option that gives it:
// every rank must have the same, or the ranks would do different jobs, or rank 0 print or keep
// something other than the others were started for. The thread count comes last, with where it
// came from, so that a thread count is named only once all else agrees.
std::vector<std::pair<std::string, std::string>> rankSettings(const CheckedJob& job) {
    const RunnerOptions& o = job.options;
    const auto given = [](const std::optional<std::string>& text) {
        return text ? "\"" + *text + "\"" : std::string("none");
    };
    const auto yesNo = [](bool on) { return std::string(on ? "given" : "not given"); };
    return {
        {"-n", std::to_string(job.n)},
        {"-r", std::to_string(job.times)},
        {"--warmup", std::to_string(job.warmups)},
        {"--json", yesNo(o.json)},
        {"--details", yesNo(o.details)},
        {"--save", yesNo(o.history.save)},
        {"--label", given(o.history.label)},
        {"--barrier-timeout", std::to_string(job.barrierTimeoutS)},
        {"--export-csv", given(o.exportCsv)},
        {"--export-markdown", given(o.history.exportMarkdown)},
        {"--export-html", given(o.history.exportHtml)},
        {"-t", std::to_string(job.threads) + (o.threads ? " (--threads)" : " (processors)")},
    };
}

std::vector<std::uint8_t>
encodeSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [option, value] : settings) {
        bytes.insert(bytes.end(), option.begin(), option.end());
        bytes.push_back(0);
        bytes.insert(bytes.end(), value.begin(), value.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>>
decodeSettings(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> parts;
    std::string part;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(static_cast<char>(byte));
        }
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        settings.emplace_back(std::move(parts[i]), std::move(parts[i + 1]));
    return settings;
}

// Rank 0's refusal when the ranks' settings differ, nullopt when they agree.
std::optional<std::string>
settingsRefusal(const ClusterWorld& world,
                const std::vector<std::vector<std::pair<std::string, std::string>>>& all) {
    const auto rankName = [&world](std::size_t r) {
        return "rank " + std::to_string(r) + " (" + world.hosts()[r] + ")";
    };
    const auto& mine = all.front();
    for (std::size_t setting = 0; setting < mine.size(); ++setting) {
        for (std::size_t r = 1; r < all.size(); ++r) {
            if (all[r].size() == mine.size() && all[r][setting] == mine[setting])
                continue;
            if (mine[setting].first != "-t") {
                const std::string theirs =
                    setting < all[r].size() ? all[r][setting].second : std::string("unknown");
                return rankName(r) + " differs from rank 0 in " + mine[setting].first + ": " +
                       theirs + " there, " + mine[setting].second +
                       " on rank 0; start every rank with the same arguments";
            }
            // Thread counts: every rank's, grouped, and where each came from.
            std::vector<std::pair<std::string, std::string>> groups; // count, ranks
            for (std::size_t q = 0; q < all.size(); ++q) {
                const std::string& count = all[q][setting].second;
                auto group = std::find_if(groups.begin(), groups.end(),
                                          [&](const auto& g) { return g.first == count; });
                if (group == groups.end())
                    groups.emplace_back(count, rankName(q));
                else
                    group->second += ", " + rankName(q);
            }
            std::string text = "the ranks' thread counts differ:";
            bool fromProcessors = false;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const std::string& count = groups[g].first;
                const bool processors = count.ends_with(" (processors)");
                fromProcessors = fromProcessors || processors;
                text += (g == 0 ? " " : "; ") + count.substr(0, count.find(' ')) +
                        (processors ? " from the processor count" : " from --threads") + " on " +
                        groups[g].second;
            }
            return text +
                   (fromProcessors ? ": give --threads" : ": give every rank the same --threads");
        }
    }
    return std::nullopt;
}

// Every rank's settings against rank 0's: the first rank that differs, and the option, in rank
// 0's refusal, which every rank then returns.
std::optional<Verdict> agreeOnSettings(const ClusterWorld& world, const CheckedJob& job) {
    const auto gathered = gatherOnRoot(encodeSettings(rankSettings(job)));
    std::string message;
    if (world.rank() == 0) {
        std::vector<std::vector<std::pair<std::string, std::string>>> all;
        for (const auto& bytes : gathered)
            all.push_back(decodeSettings(bytes));
        message = settingsRefusal(world, all).value_or("");
    }
    int length = static_cast<int>(message.size());
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Ibcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);
    if (length == 0)
        return std::nullopt;
    message.resize(static_cast<std::size_t>(length));
    MPI_Ibcast(message.data(), length, MPI_CHAR, 0, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);
    return refused(std::move(message));
}

// Rank 0: the report of every rank's record.
int writeReport(const CheckedJob& checked, ClusterJobRecords records,
                const std::chrono::system_clock::time_point startTime, std::ostream& out,
                std::ostream& err) {
    bignum::BigInteger total;
    factorial(total, checked.n);
    const ClusterFigures figures = clusterFigures(records, total, checked.permutations);
    // The whole job's record: every output but the cluster part is made from it.
    const ResultRecord record =
        makeResultRecord(figures.job, figures.processors, checked.permutations,
                         platform::collectMachineInfo(startTime));
    const RunnerOptions& options = checked.options;
    nlohmann::ordered_json result = resultJson(record);
    nlohmann::ordered_json cluster = clusterJson(records, figures);
    if (options.json) {
        out << clusterEnvelope(result, cluster).dump() << '\n';
    } else {
        out << resultsText(record) << '\n'
            << summaryText(record.statistics) << clusterText(records, figures);
        if (options.details)
            out << '\n' << detailsText(record);
        else if (record.statistics.warning)
            out << '\n' << *record.statistics.warning << '\n';
    }
    int status = finishOutput(out, err, clusterProgramName);
    if (options.exportCsv)
        status = writeResultFile(*options.exportCsv, runsCsv(record), "CSV", err, status,
                                 clusterProgramName);
    if (const auto& path = options.history.exportHtml) {
        std::string hosts;
        for (const std::string& host : figures.hosts) {
            if (!hosts.empty())
                hosts += ", ";
            hosts += host;
        }
        html::ResultPageNotes notes{.program = std::string(clusterProgramName),
                                    .label = options.history.label};
        notes.facts = {{"ranks", std::to_string(records.ranks.size())},
                       {"threads per rank", std::to_string(records.threadsPerRank)},
                       {"hosts", hosts},
                       {"MPI", records.mpiLibrary + " (MPI " + records.mpiStandard + ")"}};
        notes.extraHtml =
            "<h2>Cluster</h2>\n<pre>" + html::escaped(clusterText(records, figures)) + "</pre>\n";
        status = writeResultFile(*path, history::resultHtmlPage(record, std::move(notes)), "HTML",
                                 err, status, clusterProgramName);
    }
    if (!options.history.save && !options.history.exportMarkdown)
        return status;
    const std::string saved = savedClusterResult(std::move(result), std::move(cluster));
    if (options.history.save)
        status =
            saveInHistory(record, saved, options.history.label, err, status, clusterProgramName);
    if (const auto& path = options.history.exportMarkdown)
        status = writeResultFile(*path, resultMarkdown(record), "Markdown", err, status,
                                 clusterProgramName);
    return status;
}

// The notices of the start's barrier, apart from the runs' (RunBarriers' own tag).
constexpr int startTag = 7102;

// The time limit of the start and of MPI's start-up: --barrier-timeout's, or its default when
// the arguments are wrong (which the ranks then refuse together, once started).
std::uint32_t startTimeoutS(std::span<const std::string_view> arguments) {
    const auto split = splitClusterArguments(arguments);
    if (const auto* cluster = std::get_if<ClusterArguments>(&split))
        return cluster->barrierTimeoutS;
    return ClusterArguments{}.barrierTimeoutS;
}

bool asksForHelp(std::span<const std::string_view> arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](std::string_view argument) {
        return argument == "-h" || argument == "--help";
    });
}

// This rank's verdict on the command, with the job filled as far as its checks passed. Rank 0
// also computes N!'s text here, before the agreement, which is also the ranks' common start: no
// rank's job waits for this text.
Verdict checkOnThisRank(const ClusterWorld& world, std::span<const std::string_view> arguments,
                        std::ostream& err, bool showProgress, CheckedJob& checked) {
    if (const auto refusal = wrongLauncherRefusal(world.size(), [](const char* name) {
            return static_cast<const char*>(std::getenv(name));
        }))
        return refused(*refusal);
    Verdict verdict = checkCommand(arguments, world.size(), checked);
    if (world.rank() == 0 && verdict.status == runnerSucceeded) {
        auto text = computePermutationCount(checked.n, err, showProgress);
        if (text)
            checked.permutations = std::move(*text);
        else
            verdict = Verdict{runnerJobFailed, jobFailureText(JobFailure::outOfMemory)};
    }
    return verdict;
}

// The ranks' clocks against rank 0's, sampled right before the first run and after the last.
struct SampledClocks {
    std::vector<ClockSample> before;
    std::vector<ClockSample> after;
};

// This rank's share of the job, run in step with the others, as the record it sends rank 0.
RankRecord runThisRank(const ClusterWorld& world, const ClusterHooks& hooks,
                       const CheckedJob& checked,
                       const std::chrono::system_clock::time_point startTime,
                       SampledClocks& clocks) {
    clocks.before = sampleClocks();
    RankJob rankJob(world, hooks, std::chrono::seconds(checked.barrierTimeoutS), checked.threads,
                    checked.warmups, checked.times);
    BenchmarkJob job;
    job.n = checked.n;
    job.threads = checked.threads;
    job.times = checked.times;
    job.warmups = checked.warmups;
    // The runs show no progress line: under a launcher standard error is seldom a terminal, and
    // a line of rank 0's alone would say nothing of the other ranks.
    runBenchmarkJob(job, rankJob.services());
    if (job.failure != JobFailure::none)
        abortJob(world, jobFailureText(job.failure), runnerJobFailed);
    rankJob.finish();
    clocks.after = sampleClocks();

    RankRecord record;
    record.host = world.host();
    record.processors = platform::processorCount();
    record.cpuModel = platform::collectMachineInfo(startTime).cpuModel;
    record.durationMs = job.durationMs;
    record.bounds = rankJob.bounds();
    record.runs = std::move(job.runTimings);
    // The barriers before the measured runs, past the warm-ups' and without the final one.
    record.barrierLeftUs.assign(rankJob.barrierLeftUs().begin() + checked.warmups,
                                rankJob.barrierLeftUs().end() - 1);
    return record;
}

// Rank 0: every rank's record, with what the job was and where it ran.
ClusterJobRecords jobRecords(const CheckedJob& checked,
                             const std::vector<std::vector<std::uint8_t>>& gathered,
                             SampledClocks clocks) {
    ClusterJobRecords records;
    records.n = checked.n;
    records.threadsPerRank = checked.threads;
    records.times = checked.times;
    records.warmups = checked.warmups;
    for (const auto& bytes : gathered)
        records.ranks.push_back(decodeRankRecord(bytes));
    records.clocksBefore = std::move(clocks.before);
    records.clocksAfter = std::move(clocks.after);
    records.mpiLibrary = mpiLibraryVersion();
    records.mpiStandard = mpiStandardVersion();
    records.barrierTimeoutS = checked.barrierTimeoutS;
    return records;
}

int runOnEveryRank(const ClusterWorld& world, std::span<const std::string_view> arguments,
                   std::ostream& out, std::ostream& err, bool showProgress,
                   const ClusterHooks& hooks) {
    const bool root = world.rank() == 0;
    if (asksForHelp(arguments)) {
        if (root)
            out << clusterHelpText();
        return finishOutput(out, err, clusterProgramName);
    }
    // Answered without a job, also outside a launcher: what a packager or a user checks first.
    if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
        if (root)
            out << clusterProgramName << ' ' << quorvexVersionText << '\n';
        return finishOutput(out, err, clusterProgramName);
    }

    CheckedJob checked;
    const Verdict verdict = checkOnThisRank(world, arguments, err, showProgress, checked);
    // The start, where the ranks agree on the job, behind a barrier of the same time limit as
    // the runs': a rank that never gets there is named.
    if (hooks.beforeStart != nullptr)
        hooks.beforeStart(world.rank());
    RunBarriers start(
        world, std::chrono::seconds(startTimeoutS(arguments)),
        [](std::uint32_t) { return std::string("the start"); }, startTag);
    start.pass(0);
    start.finish();
    std::optional<Verdict> refusal = agreeOnVerdicts(world, verdict);
    if (!refusal)
        refusal = agreeOnSettings(world, checked);
    if (refusal) {
        if (root) {
            err << clusterProgramName << ": " << refusal->message << '\n';
            if (refusal->usage)
                err << "Try 'quorvex-run-mpi --help'.\n";
        }
        return refusal->status;
    }

    const auto startTime = std::chrono::system_clock::now();
    SampledClocks clocks;
    const RankRecord record = runThisRank(world, hooks, checked, startTime, clocks);
    const auto gathered = gatherOnRoot(encodeRankRecord(record));
    if (!root)
        return runnerSucceeded;
    return writeReport(checked, jobRecords(checked, gathered, std::move(clocks)), startTime, out,
                       err);
}

} // namespace

int runQuorvexRunMpi(std::span<const std::string_view> arguments, std::ostream& out,
                     std::ostream& err, bool showProgress, const ClusterHooks& hooks) {
    const ClusterWorld world{std::chrono::seconds(startTimeoutS(arguments))};
    try {
        return runOnEveryRank(world, arguments, out, err, showProgress, hooks);
    } catch (const std::bad_alloc&) {
        abortJob(world, jobFailureText(JobFailure::outOfMemory), runnerJobFailed);
    } catch (const std::exception& error) {
        abortJob(world, error.what(), runnerJobFailed);
    } catch (const char* text) {
        // The big-number layer throws its message texts themselves.
        abortJob(world, text, runnerJobFailed);
    }
}
