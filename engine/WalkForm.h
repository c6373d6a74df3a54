#pragma once

// Which form of the range walk this build runs (BlockWalk.h), for the walk and for the reports.

#if defined(__SSE2__) && !defined(QUORVEX_SCALAR_WALK)
#define QUORVEX_SSE2_WALK 1
#else
#define QUORVEX_SSE2_WALK 0
#endif

// How a block step writes the last three values and the counter's lowest block beside them: one
// 16-byte store, or scalar stores of the values that change with the last value and the block
// as one 64-bit store (for targets without SSE2, and chosen by QUORVEX_SCALAR_WALK).
enum class WalkForm { sse2, scalar };

inline constexpr WalkForm defaultWalkForm = QUORVEX_SSE2_WALK ? WalkForm::sse2 : WalkForm::scalar;

// "sse2" or "scalar", as the reports name the walk.
constexpr const char* walkFormName(WalkForm form) {
    return form == WalkForm::sse2 ? "sse2" : "scalar";
}
