#pragma once

#include "engine/BenchmarkJob.h"
#include "platform/MachineInfo.h"
#include "report/ResultRecord.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What the history and the comparison read from a result JSON (schema 1, as --json writes it, or
// a cluster job's, as quorvex-run-mpi --json writes it or the history saves it):
// the figures it is listed and compared by, and the job it came from.

namespace history {

// The machine as far as it decides whether two results can be compared: the compiler, the build
// and the start time may differ between results of one machine.
struct MachineKey {
    std::string cpuModel;
    std::uint32_t usableProcessors = 0;
    std::uint64_t memoryBytes = 0;
    std::string kernel;

    bool operator==(const MachineKey&) const = default;
};

// One text for the key, as the history stores and filters it:
// "CPU model; 8 usable processors; 15.6 GiB; Linux 6.1.0 x86_64".
std::string machineKeyText(const MachineKey& machine);

struct ResultFigures {
    std::uint32_t n = 0;
    std::uint32_t threads = 0;
    std::uint32_t runs = 0; // measured runs
    std::uint32_t warmups = 0;
    double medianUs = 0;
    std::optional<double> permutationsPerSecond; // null in the JSON beyond a double's range
    std::string programVersion;
    std::optional<std::string> walk; // the walk the workers ran, when the result says
    MachineKey machine;
    std::vector<double> runTimesUs; // in run order
    std::uint32_t clusterRanks = 0; // a cluster job's ranks; 0 for a job of one machine
};

// The figures of a fresh result, taken from its record: those that resultFigures reads from the
// record's JSON (resultJson), without writing or reading it.
ResultFigures resultFigures(const ResultRecord& record);

// A file written by quorvex-run-mpi --json holds {"schema", "result", "cluster"}; the history
// keeps the same job as the result with "cluster" added (cluster/ClusterHistory.h). This gives
// that saved form of an envelope, and any other value as it is, so that every reader below takes
// both.
nlohmann::json savedFormOf(const nlohmann::json& value);

// The figures of a result, or what makes the value not one ("not a result written by --json:
// ...").
std::variant<ResultFigures, std::string> resultFigures(const nlohmann::json& result);
std::variant<ResultFigures, std::string> resultFiguresOfText(std::string_view resultText);

// A saved result as the runner had it when it printed the result: the job with its stamps
// rebuilt from the run and worker times (each run after the one before), the processor count,
// N! in decimal and the machine. computeRunStatistics of the job gives the saved figures again,
// so the texts printed from it are those printed when the job ran.
struct ReplayedResult {
    BenchmarkJob job;
    std::int32_t processors = 0;
    std::string permutations;
    platform::MachineInfo machine;
    std::optional<nlohmann::json> cluster; // the "cluster" member of a cluster job
};

std::variant<ReplayedResult, std::string> replayResult(const nlohmann::json& result);

} // namespace history
