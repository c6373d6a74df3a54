#include "runner/RunnerReport.h"

#include "app/core/FindMessages.h"

#include <nlohmann/json.hpp>

std::string runnerReport(const BenchmarkJob& job, const RunnerOptions& options,
                         std::int32_t processors, std::string_view permutations) {
    const ResultsFields fields = resultsFieldsOf(job, processors);
    if (!options.json)
        return resultsText(fields, permutations) + "\n";
    // In the order of the Results text; N! as a string, since it outgrows every JSON number.
    nlohmann::ordered_json report;
    report["n"] = fields.n;
    report["threads"] = fields.threads;
    report["times"] = fields.times;
    report["processors"] = fields.processors;
    report["durationMs"] = fields.durationMs;
    report["permutations"] = permutations;
    return report.dump() + "\n";
}
