#pragma once

#include "runner/RunnerOptions.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// A cluster job in quorvex-run's history (history/), so that quorvex-run's --history, --show and
// --compare read it as any other result.
//
// The history keeps a result JSON (schema 1) and lists and compares it by its figures; every
// reader of a saved result (the runner's texts and Markdown, the dialog's window) reads the
// result's own members. A cluster job is saved as the result of the whole job (threads =
// ranks x T) with the envelope's "cluster" member added last, both as --json prints them: the
// history's columns are those of the whole job, quorvex-run --show --json gives back the cluster
// part byte for byte, and the other readers pass over a member they do not know.

// The text saved for the job: result's members, then "cluster".
std::string savedClusterResult(nlohmann::ordered_json result, nlohmann::ordered_json cluster);

// The history's commands read a history on one machine and run no job: their refusal, or nullopt.
std::optional<std::string> clusterHistoryCommandRefusal(const RunnerOptions& options);
