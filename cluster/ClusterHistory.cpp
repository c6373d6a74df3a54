/*
 * Builds the single-line JSON text kept in the history for a finished cluster job, and answers
 * options that ask for a history command.
 */
#include "cluster/ClusterHistory.h"

#include "runner/HistoryCommands.h"

std::string savedClusterResult(nlohmann::ordered_json result, nlohmann::ordered_json cluster) {
    result["cluster"] = std::move(cluster);
    return result.dump();
}

std::optional<std::string> clusterHistoryCommandRefusal(const RunnerOptions& options) {
    if (!isHistoryCommand(options))
        return std::nullopt;
    return "--history, --show, --compare and --forget run no job: use quorvex-run for them";
}
