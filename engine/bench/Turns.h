#pragma once

// The order in which the sides of a side-by-side bench take their turns.

#include <cstddef>

// The side that runs k-th in pass `pass`: rotated, and reversed every other pass, so that each
// side follows each other and none always runs first or last.
inline std::size_t sideInTurn(std::size_t pass, std::size_t k, std::size_t sides) {
    const std::size_t turn = (pass + k) % sides;
    return pass % 2 == 0 ? turn : sides - 1 - turn;
}
