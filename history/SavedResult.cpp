/*
 * Turns a result into the figures the history works with, from an in-memory record or from its
 * JSON form, and rebuilds a job from that JSON so that it can be shown again. JSON is first
 * brought to one flat shape, then read member by member through a reader that notes the first
 * fault and lets the reading go on with placeholder values. The functions that return a variant
 * therefore look at the noted fault once, at the end, and return either the complete value or the
 * reason as text. Replaying runs the plain figures check first and relies on what it has
 * established about the runs.
 */
#include "history/SavedResult.h"

#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "engine/JobRanges.h"
#include "engine/WalkForm.h"
#include "report/Format.h"

#include <cmath>
#include <limits>
#include <memory>

namespace history {

namespace {

using nlohmann::json;

// The member at pointer, or the reason why the value is not a result.
class Reader {
public:
    // Keeps only a reference, so the value must outlive the reader, as must the pointers and
    // references that find and array hand out.
    explicit Reader(const json& value) : value_(value) {}

    // A missing member is noted as a fault here, so callers that get nullptr just return their
    // placeholder. The contains check comes first because at throws on an absent path.
    const json* find(const char* pointer) {
        const json::json_pointer at(pointer);
        if (!value_.contains(at)) {
            fault(pointer, "is missing");
            return nullptr;
        }
        return &value_.at(at);
    }

    template <typename Unsigned> Unsigned whole(const char* pointer) {
        const json* member = find(pointer);
        if (member == nullptr)
            return 0;
        // The value is compared at 64 bits before it is narrowed: 4294967296 is refused for a
        // 32-bit target instead of wrapping to 0. Negative and fractional numbers fail the first
        // test.
        if (!member->is_number_unsigned() ||
            member->get<std::uint64_t>() > std::numeric_limits<Unsigned>::max()) {
            fault(pointer, "is not a whole number in range");
            return 0;
        }
        return member->get<Unsigned>();
    }

    std::int32_t signedWhole(const char* pointer) {
        const json* member = find(pointer);
        if (member == nullptr)
            return 0;
        // is_number_integer holds for signed and unsigned storage alike, so negative numbers are
        // accepted here, unlike in whole.
        if (!member->is_number_integer() || member->get<std::int64_t>() < INT32_MIN ||
            member->get<std::int64_t>() > INT32_MAX) {
            fault(pointer, "is not a 32-bit number");
            return 0;
        }
        return member->get<std::int32_t>();
    }

    // An explicit null is a legitimate "no value" and leaves no fault, while an absent member
    // does. Both give nullopt, so only problem() tells them apart.
    std::optional<double> numberOrNull(const char* pointer) {
        const json* member = find(pointer);
        if (member == nullptr || member->is_null())
            return std::nullopt;
        if (!member->is_number()) {
            fault(pointer, "is not a number");
            return std::nullopt;
        }
        return member->get<double>();
    }

    std::string text(const char* pointer) {
        const json* member = find(pointer);
        if (member == nullptr)
            return "";
        if (!member->is_string()) {
            fault(pointer, "is not a string");
            return "";
        }
        return member->get<std::string>();
    }

    const json& array(const char* pointer) {
        // Static so that the reference returned on a fault stays valid after the call; callers can
        // loop over it without a check of their own.
        static const json empty = json::array();
        const json* member = find(pointer);
        if (member == nullptr)
            return empty;
        if (!member->is_array()) {
            fault(pointer, "is not an array");
            return empty;
        }
        return *member;
    }

    // Only the first fault is kept. Later ones are often mere consequences of it, such as a
    // placeholder 0 failing a test for zero.
    void fault(const std::string& pointer, const char* what) {
        if (!problem_)
            problem_ = "not a result written by --json: " + pointer + " " + what;
    }
    const std::optional<std::string>& problem() const { return problem_; }

private:
    const json& value_;
    std::optional<std::string> problem_;
};

// The run times of runs[], each a whole number of microseconds.
std::vector<std::uint64_t> runTimes(Reader& reader, const json& runs) {
    std::vector<std::uint64_t> times;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const json& run = runs[r];
        // The order matters: the const operator[] needs an object that has the key, so both are
        // established before the member is looked at.
        if (!run.is_object() || !run.contains("timeUs") || !run["timeUs"].is_number_unsigned()) {
            reader.fault("/runs/" + std::to_string(r) + "/timeUs", "is not a whole number");
            return {};
        }
        times.push_back(run["timeUs"].get<std::uint64_t>());
    }
    if (times.empty())
        reader.fault("/runs", "holds no run");
    return times;
}

} // namespace

std::string machineKeyText(const MachineKey& machine) {
    return machine.cpuModel + "; " + std::to_string(machine.usableProcessors) +
           (machine.usableProcessors == 1 ? " usable processor; " : " usable processors; ") +
           bytesText(machine.memoryBytes) + "; " + machine.kernel;
}

// The walk comes from the program's default constant and not from the record, and clusterRanks is
// left at its default.
ResultFigures resultFigures(const ResultRecord& record) {
    const RunStatistics& stats = record.statistics;
    ResultFigures figures;
    figures.n = record.job.n;
    figures.threads = record.job.threads;
    figures.warmups = record.job.warmups;
    for (const RunFigures& run : stats.runFigures)
        figures.runTimesUs.push_back(static_cast<double>(run.timeUs));
    figures.runs = static_cast<std::uint32_t>(figures.runTimesUs.size());
    figures.medianUs = stats.runTimeUs.median;
    // As the JSON holds it: a double, null beyond its range.
    if (const auto rate = static_cast<double>(stats.permutationsPerSecond); std::isfinite(rate))
        figures.permutationsPerSecond = rate;
    figures.programVersion = record.machine.programVersion;
    figures.walk = std::string(walkFormName(defaultWalkForm));
    figures.machine.cpuModel = record.machine.cpuModel;
    figures.machine.usableProcessors = record.machine.usableProcessors;
    figures.machine.memoryBytes = record.machine.memoryBytes;
    figures.machine.kernel = record.machine.kernel;
    return figures;
}

// Flattens an object of exactly schema, result and cluster by moving cluster into the result; the
// outer schema is dropped, so the inner one is what gets checked. Anything else comes back
// unchanged. A complete result has more than three members, so a second pass does nothing, which
// replayResult relies on when it passes its flattened value on.
json savedFormOf(const json& value) {
    const bool envelope = value.is_object() && value.size() == 3 && value.contains("schema") &&
                          value.contains("result") && value.contains("cluster") &&
                          value["result"].is_object();
    if (!envelope)
        return value;
    json saved = value["result"];
    saved["cluster"] = value["cluster"];
    return saved;
}

std::variant<ResultFigures, std::string> resultFigures(const json& given) {
    const json result = savedFormOf(given);
    if (!result.is_object())
        return std::string("not a result written by --json: not a JSON object");
    Reader reader(result);
    if (const json* schema = reader.find("/schema"); schema != nullptr && *schema != 1)
        reader.fault("/schema", "is not 1");
    ResultFigures figures;
    figures.n = reader.whole<std::uint32_t>("/n");
    figures.threads = reader.whole<std::uint32_t>("/threads");
    figures.warmups = reader.whole<std::uint32_t>("/warmups");
    for (const std::uint64_t time : runTimes(reader, reader.array("/runs")))
        figures.runTimesUs.push_back(static_cast<double>(time));
    figures.runs = static_cast<std::uint32_t>(figures.runTimesUs.size());
    // A null median becomes 0, whereas the rate below stays empty when it is null.
    figures.medianUs = reader.numberOrNull("/stats/runTimeUs/median").value_or(0);
    figures.permutationsPerSecond = reader.numberOrNull("/stats/permutationsPerSecond");
    figures.programVersion = reader.text("/machine/programVersion");
    // Optional: without this member walk keeps its default and no fault is noted.
    if (result.contains(json::json_pointer("/machine/walk")))
        figures.walk = reader.text("/machine/walk");
    figures.machine.cpuModel = reader.text("/machine/cpuModel");
    figures.machine.usableProcessors = reader.whole<std::uint32_t>("/machine/usableProcessors");
    figures.machine.memoryBytes = reader.whole<std::uint64_t>("/machine/memoryBytes");
    figures.machine.kernel = reader.text("/machine/kernel");
    // A result without this member is accepted as it is; once it is present, ranks must be there
    // and be at least 1.
    if (result.contains("cluster")) {
        figures.clusterRanks = reader.whole<std::uint32_t>("/cluster/ranks");
        if (figures.clusterRanks == 0)
            reader.fault("/cluster/ranks", "is 0");
    }
    if (reader.problem())
        return *reader.problem();
    return figures;
}

std::variant<ResultFigures, std::string> resultFiguresOfText(std::string_view resultText) {
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    const json result = json::parse(resultText, nullptr, false);
    if (result.is_discarded())
        return std::string("not a result written by --json: not JSON");
    return resultFigures(result);
}

std::variant<ReplayedResult, std::string> replayResult(const json& given) {
    const json result = savedFormOf(given);
    // This establishes that /runs is a non-empty array whose entries each have an unsigned timeUs,
    // so the loop below can index them directly.
    const auto figures = resultFigures(result);
    if (const auto* problem = std::get_if<std::string>(&figures))
        return *problem;
    Reader reader(result);
    ReplayedResult replayed;
    BenchmarkJob& job = replayed.job;
    job.n = reader.whole<std::uint32_t>("/n");
    job.threads = reader.whole<std::uint32_t>("/threads");
    job.times = reader.whole<std::uint32_t>("/times");
    job.durationMs = reader.whole<std::uint32_t>("/durationMs");
    job.warmups = reader.whole<std::uint32_t>("/warmups");
    replayed.processors = reader.signedWhole("/processors");
    replayed.permutations = reader.text("/permutations");

    const json& runs = reader.array("/runs");
    const json& workers = reader.array("/workers");
    // The loop indexes workers by run number, so a difference in length has to be a fault before
    // it starts; its condition then keeps it from running.
    if (workers.size() != runs.size())
        reader.fault("/workers", "does not have one entry per run");
    // The runs are laid end to end on one time axis from 0. Runs of 100 and 250 us become 0..100
    // and 100..350, and a worker of the second run with offset 5 and time 90 becomes 105..195.
    std::uint64_t base = 0;
    for (std::size_t r = 0; r < runs.size() && !reader.problem(); ++r) {
        RunTiming timing;
        timing.startUs = base;
        timing.endUs = base + runs[r]["timeUs"].get<std::uint64_t>();
        if (!workers[r].is_array()) {
            reader.fault("/workers/" + std::to_string(r), "is not an array");
            break;
        }
        for (const json& worker : workers[r]) {
            if (!worker.is_object() || !worker.contains("startOffsetUs") ||
                !worker.contains("timeUs") || !worker["startOffsetUs"].is_number_unsigned() ||
                !worker["timeUs"].is_number_unsigned()) {
                // The break leaves only the inner loop. The partly filled timing is still
                // appended, but the noted fault ends the outer loop and the whole replay is
                // discarded.
                reader.fault("/workers/" + std::to_string(r), "holds a worker without its times");
                break;
            }
            const std::uint64_t start = base + worker["startOffsetUs"].get<std::uint64_t>();
            timing.workers.push_back({start, start + worker["timeUs"].get<std::uint64_t>()});
        }
        base = timing.endUs;
        job.runTimings.push_back(std::move(timing));
    }
    // The ranges as the coordinator cut them for the saved figures: the result records each
    // worker's count, not its bounds.
    if (!reader.problem() && job.threads > 0) {
        bignum::BigInteger total;
        factorial(total, job.n);
        job.ranges =
            std::make_shared<const JobRanges>(partitionedRanges(job.n, std::move(total), job.threads));
    }

    platform::MachineInfo& machine = replayed.machine;
    machine.cpuModel = reader.text("/machine/cpuModel");
    machine.logicalProcessors = reader.whole<std::uint32_t>("/machine/logicalProcessors");
    machine.usableProcessors = reader.whole<std::uint32_t>("/machine/usableProcessors");
    machine.memoryBytes = reader.whole<std::uint64_t>("/machine/memoryBytes");
    machine.kernel = reader.text("/machine/kernel");
    machine.compiler = reader.text("/machine/compiler");
    machine.buildType = reader.text("/machine/buildType");
    machine.programVersion = reader.text("/machine/programVersion");
    machine.startTime = reader.text("/machine/startTime");
    // resultFigures accepts zero threads, so such a result can yield figures but not be replayed.
    // The partitioning above has already been skipped for it.
    if (job.threads == 0)
        reader.fault("/threads", "is 0");
    // Carried over as raw JSON; its ranks were checked by resultFigures above.
    if (result.contains("cluster"))
        replayed.cluster = result["cluster"];
    if (reader.problem())
        return *reader.problem();
    return replayed;
}

} // namespace history
