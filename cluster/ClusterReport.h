#pragma once

#include "bignum/BigInteger.h"
#include "cluster/ClockOffsets.h"
#include "cluster/RankRecord.h"
#include "engine/BenchmarkJob.h"
#include "engine/RunStatistics.h"
#include "platform/MachineInfo.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The cluster job as rank 0 reports it, from every rank's record. Nothing here calls MPI.

// The JSON envelope's version.
inline constexpr int clusterSchemaVersion = 1;

// Everything rank 0 has gathered once the job is over.
struct ClusterJobRecords {
    std::uint32_t n = 0;
    std::uint32_t threadsPerRank = 1;
    std::uint32_t times = 1;
    std::uint32_t warmups = 0;
    std::vector<RankRecord> ranks;         // in rank order
    std::vector<ClockSample> clocksBefore; // one per rank, before the first run
    std::vector<ClockSample> clocksAfter;  // and after the last
    std::string mpiLibrary;                // "Open MPI v4.1.4, ..."
    std::string mpiStandard;               // "3.1"
    std::uint32_t barrierTimeoutS = 0;
};

struct ClusterRunFigures {
    std::uint64_t wallUs = 0; // the slowest rank's own time
    std::uint32_t slowestRank = 0;
    std::uint32_t fastestRank = 0;
    double rankImbalance = 1;              // slowest over fastest rank, among those with work
    double skewUs = 0;                     // latest minus earliest departure from the run's barrier
    long double permutationsPerSecond = 0; // n! over the wall time
};

struct RankFigures {
    std::string permutations;              // its share of one run, exact
    long double permutationsPerSecond = 0; // its share times runs over the sum of its times
    double imbalance = 1; // median over the runs of its slowest over fastest worker
};

struct ClusterFigures {
    // The one-process job of ranks x threads workers that the cluster ran: workers in range
    // order, each run from 0 to the slowest rank's time, each rank's workers at their offsets
    // from their own rank's start.
    BenchmarkJob job;
    std::int32_t processors = 0; // over the hosts, each counted once (its first rank's count)
    bool rangesExact = false;
    std::vector<std::string> hosts; // distinct, in order of their first rank
    std::vector<ClusterRunFigures> runs;
    std::vector<RankFigures> ranks;
    double clockUncertaintyUs = 0; // how far apart two ranks' clocks may still be
    long double bestPermutationsPerSecond = 0;
    long double medianPermutationsPerSecond = 0;
};

// The figures; total is n! and totalText its decimal text.
ClusterFigures clusterFigures(const ClusterJobRecords& records, const bignum::BigInteger& total,
                              const std::string& totalText);

// The text table: the configuration, the ranges, each run, each rank, the best and median rate.
std::string clusterText(const ClusterJobRecords& records, const ClusterFigures& figures);

// The "cluster" member of the JSON envelope.
nlohmann::ordered_json clusterJson(const ClusterJobRecords& records, const ClusterFigures& figures);

// {"schema": 1, "result": result, "cluster": cluster}.
nlohmann::ordered_json clusterEnvelope(nlohmann::ordered_json result,
                                       nlohmann::ordered_json cluster);
