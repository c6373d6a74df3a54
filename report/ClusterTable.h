#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The cluster table of a cluster job, from the "cluster" member of its JSON (cluster.schema.json,
// as quorvex-run-mpi --json prints it and the history saves it): the configuration, each run,
// each rank, the best and median rate. quorvex-run-mpi prints it after the summary line, and
// quorvex-run --show prints it again from the saved result. Starts with an empty line.
std::string clusterTableText(const nlohmann::json& cluster);

// The number of ranks of a cluster member, or 0 when the value is not one.
unsigned clusterRanksOf(const nlohmann::json& cluster);
