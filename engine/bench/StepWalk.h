#pragma once

// The range walk as it was before its blocks of 120: every step one nextPermutation, the
// counter stored into its lowest block's window. Kept as a reference for the walk bench.

#include "engine/RangeWorker.h"

void stepWalk(const RangeTask& task, RangeWorkerState& state);
