/*
 * Lays a cluster result out as plain text, reading the JSON without assuming that its members
 * exist or have the right type. The small readers at the top turn a missing or mistyped value into
 * an empty string, 0, an empty array or "inf", so a damaged result gives a poorer table and not an
 * exception. clusterTableText adds its sections in print order, with one table for the runs and
 * one for the ranks; a run names its slowest and fastest rank by index, and rankText finds the
 * host through rankFigures.
 */
#include "report/ClusterTable.h"

#include "report/Format.h"
#include "report/TextTable.h"

#include <cmath>
#include <cstdint>

namespace {

using nlohmann::json;

// The type is asked first because get<std::string>() throws on a value of another type.
std::string textOf(const json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Accepts integers and fractions alike: 1 and 1.0 both give 1.
double numberOf(const json& value) {
    return value.is_number() ? value.get<double>() : 0;
}

// Stricter than numberOf: the value must be stored as unsigned. The parser stores 4 that way, but
// -1, 4.0 or a value built in code from a signed int gives 0.
std::uint64_t wholeOf(const json& value) {
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

// A rate saved as null lay past a double's range.
std::string rateOf(const json& value) {
    // A missing rate arrives here as null too, through member, and prints as "inf" like a saved
    // null.
    return rateText(value.is_number() ? static_cast<long double>(value.get<double>()) : HUGE_VALL);
}

// The member, or null where the value is no object or lacks it: a file may hold anything.
const json& member(const json& object, const char* name) {
    // Static, because the function returns a reference: a local value would be gone when the
    // caller reads it.
    static const json none;
    if (!object.is_object())
        return none;
    // Looked up with find, since operator[] on a const object requires the key to exist.
    const auto found = object.find(name);
    return found != object.end() ? *found : none;
}

// The result refers into cluster or to the static empty array, so it can be iterated without a
// copy for as long as cluster lives.
const json& arrayOf(const json& cluster, const char* name) {
    static const json empty = json::array();
    const json& found = member(cluster, name);
    return found.is_array() ? found : empty;
}

std::string rankText(const json& cluster, const json& rank) {
    const std::uint64_t r = wholeOf(rank);
    const json& ranks = arrayOf(cluster, "rankFigures");
    // The rank is a position in rankFigures, so that array has to be in rank order. The bound
    // check keeps a bad index harmless: 7 with four entries gives "7 ()".
    const std::string host = r < ranks.size() ? textOf(member(ranks[r], "host")) : "";
    return std::to_string(r) + " (" + host + ")";
}

} // namespace

unsigned clusterRanksOf(const nlohmann::json& cluster) {
    return static_cast<unsigned>(wholeOf(member(cluster, "ranks")));
}

std::string clusterTableText(const nlohmann::json& cluster) {
    const std::uint64_t ranks = wholeOf(member(cluster, "ranks"));
    const std::uint64_t threadsPerRank = wholeOf(member(cluster, "threadsPerRank"));
    // 4 ranks of 8 threads make 32 workers; the same number is printed below as the count of
    // ranges.
    const std::uint64_t workers = ranks * threadsPerRank;
    const json& hosts = arrayOf(cluster, "hosts");
    const json& mpi = member(cluster, "mpi");
    std::string text = "\nCluster: " + std::to_string(ranks) + (ranks == 1 ? " rank" : " ranks") +
                       " on " + std::to_string(hosts.size()) +
                       (hosts.size() == 1 ? " node" : " nodes") + ", " +
                       std::to_string(threadsPerRank) + " threads per rank (" +
                       std::to_string(workers) + " workers)\n";
    text += "Hosts: ";
    for (std::size_t h = 0; h < hosts.size(); ++h)
        text += (h == 0 ? "" : ", ") + textOf(hosts[h]);
    text += "\nMPI: " + textOf(member(mpi, "library")) + " (MPI " +
            textOf(member(mpi, "standard")) + ")\n";
    // Comparing the JSON value itself with true needs no type check: null, a missing member or the
    // string "true" all give "no".
    text += std::string("Ranges exact: ") +
            (member(cluster, "rangesExact") == true ? "yes" : "no") + " (" +
            std::to_string(workers) + " ranges of [0, N!) in rank order)\n";

    text += "\nRuns (wall time: the slowest rank's own time; skew: the spread of the ranks' "
            "starts):\n";
    TextTable runs({"run", "wall (ms)", "slowest rank", "fastest rank", "slowest/fastest",
                    "skew (ms)", "permutations/s"});
    // The cells follow the order of the header above. Times are saved in microseconds and become
    // milliseconds here, so 104225 prints as 104.225.
    for (const json& run : arrayOf(cluster, "runs"))
        runs.addRow({std::to_string(wholeOf(member(run, "run"))),
                     millisecondsText(static_cast<double>(wholeOf(member(run, "wallUs")))),
                     rankText(cluster, member(run, "slowestRank")),
                     rankText(cluster, member(run, "fastestRank")),
                     fixedText(numberOf(member(run, "imbalance")), 3),
                     millisecondsText(numberOf(member(run, "skewUs"))),
                     rateOf(member(run, "permutationsPerSecond"))});
    text += runs.text();
    text += "  (clocks of different hosts matched to within " +
            millisecondsText(numberOf(member(cluster, "clockUncertaintyUs"))) + " ms)\n";

    text += "\nPer rank (its share over its own times; imbalance: its slowest over fastest "
            "thread, median of the runs):\n";
    TextTable table({"rank", "host", "permutations", "permutations/s", "imbalance"});
    // Permutations are read as text, not as a number, because 21! already exceeds 64 bits.
    for (const json& rank : arrayOf(cluster, "rankFigures"))
        table.addRow({std::to_string(wholeOf(member(rank, "rank"))), textOf(member(rank, "host")),
                      textOf(member(rank, "permutations")),
                      rateOf(member(rank, "permutationsPerSecond")),
                      fixedText(numberOf(member(rank, "imbalance")), 3)});
    text += table.text();
    text += "\nCluster permutations per second: best " +
            rateOf(member(cluster, "bestPermutationsPerSecond")) + ", median " +
            rateOf(member(cluster, "medianPermutationsPerSecond")) + '\n';
    return text;
}
