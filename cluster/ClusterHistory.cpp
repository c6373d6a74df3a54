/*
 * Puts a finished job's result into the history. savedClusterResult joins the two JSON parts into
 * one text, and saveClusterResult finds the history's path, opens it and stores that text. Each of
 * these steps may yield a HistoryError instead of its value; the first one is written to err and
 * ends the saving.
 */
#include "cluster/ClusterHistory.h"

#include "cluster/ClusterWorld.h"
#include "history/History.h"
#include "history/HistoryPath.h"
#include "runner/EscapedText.h"
#include "runner/HistoryCommands.h"

#include <ostream>

namespace {

using history::History;
using history::HistoryError;

// Paths in messages as quorvex-run quotes them: the file may be named by anything.
std::string quotedText(std::string_view text) {
    // Appended, not "\"" + ...: GCC 12 warns of a false overlap in that form's insert.
    std::string quoted(1, '"');
    quoted += escapedArgument(text);
    quoted += '"';
    return quoted;
}

// An error without a path has its text used as it is; otherwise the path is put in quoted and
// escaped.
std::string errorText(const HistoryError& error) {
    return error.path.empty() ? error.text() : error.text(quotedText(error.path));
}

int fail(std::ostream& err, std::string_view message) {
    err << clusterProgramName << ": " << message << '\n';
    return runnerJobFailed;
}

} // namespace

std::string savedClusterResult(nlohmann::ordered_json result, nlohmann::ordered_json cluster) {
    // The cluster's part becomes one more key of the result, whose other keys stay in place and
    // order.
    result["cluster"] = std::move(cluster);
    return result.dump();
}

std::optional<std::string> clusterHistoryCommandRefusal(const RunnerOptions& options) {
    if (!isHistoryCommand(options))
        return std::nullopt;
    return "--history, --show, --compare and --forget run no job: use quorvex-run for them";
}

int saveClusterResult(const std::string& savedText, const RunnerOptions& options, std::ostream& err,
                      int status) {
    // An earlier failure in status must survive, so it is handed back untouched here and after a
    // successful save.
    if (!options.history.save)
        return status;
    const auto path = history::historyPath();
    if (const auto* error = std::get_if<HistoryError>(&path))
        return fail(err, errorText(*error));
    auto opened = History::open(std::get<std::string>(path), true);
    if (const auto* error = std::get_if<HistoryError>(&opened))
        return fail(err, errorText(*error));
    // Refers into opened, which therefore has to live until the last use of saved.
    History& saved = std::get<History>(opened);
    const auto id = saved.save(savedText, options.history.label);
    if (const auto* error = std::get_if<HistoryError>(&id))
        return fail(err, errorText(*error));
    // The notice goes to err so that JSON on the standard output stays parseable.
    err << clusterProgramName << ": saved as result " << std::get<std::int64_t>(id) << " in "
        << quotedText(saved.path()) << '\n';
    return status;
}
