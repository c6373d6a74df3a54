#pragma once

// Live and peak bytes of the global operator new in this program (the bench replaces it).

#include <cstddef>

namespace allocation_counter {

std::size_t liveBytes();
std::size_t peakBytes();
// Starts a new peak measurement from the bytes live now.
void resetPeak();

} // namespace allocation_counter
