#pragma once

// The range walk as it was before the counter's lowest block moved beside the array's end
// (PairedStoreBlocks.h): its own worker data, the array's end on a 32-byte boundary and the
// counter's blocks apart. Kept as a reference for the walk bench.

#include "engine/RangeWorker.h"

// Walks the task's range without a visitor, in the given form; returns a value of the last
// permutation held, so that the walk cannot be left out.
std::uint32_t pairedStoreWalk(WalkForm form, const RangeTask& task);
