#pragma once

#include "cluster/ClockOffsets.h"

#include <vector>

// Collective: on rank 0 one sample per rank, rank 0's own first (offset 0); empty elsewhere.
// Blocking point-to-point calls: to be called only when no work runs.
std::vector<ClockSample> sampleClocks();
