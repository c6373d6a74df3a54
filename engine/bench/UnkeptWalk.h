#pragma once

// The range walk built without its per-step compiler barrier, for the walk bench's proof that
// the stores are real: the compiler may then drop every store that the next step overwrites,
// and the time per permutation collapses.

#include "engine/RangeWorker.h"

WalkEnd walkRangeWithoutBarrier(WalkForm form, const RangeTask& task, RangeWorkerState& state);
