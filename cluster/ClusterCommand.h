#pragma once

#include "cluster/RankJob.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

// quorvex-run-mpi: quorvex-run's job on every rank of an MPI job at once, as one job of
// ranks x T workers.
//
// The road of one command, on every rank: the world of ranks comes up (ClusterWorld) and is
// checked against the launcher (LauncherCheck); the arguments go through quorvex-run's own
// parsing and the dialog's checks, N!'s size is weighed against this host's memory, and every
// rank's verdict is agreed before any work, so that one rank's refusal refuses everywhere with
// its message. Each rank then runs the engine's job (runBenchmarkJob) with the services of
// RankJob: its own stretch of the global split (GlobalSplit), every run behind a barrier
// (RunBarriers). After the job the ranks' clocks are matched (ClockSampling), their records
// gathered on rank 0 (RankRecord), and rank 0 writes the report (ClusterReport). A rank whose
// job fails ends the whole job with MPI_Abort and its message.

// Runs the whole command on this rank: MPI from start to end, the results (rank 0 only) on out,
// errors on err, the progress (rank 0, when showProgress) on err. Returns the exit status.
int runQuorvexRunMpi(std::span<const std::string_view> arguments, std::ostream& out,
                     std::ostream& err, bool showProgress, const ClusterHooks& hooks = {});
