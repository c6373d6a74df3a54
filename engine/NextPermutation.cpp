#include "engine/NextPermutation.h"

#include <utility>

bool nextPermutationByScan(std::uint32_t* begin, std::uint32_t* end) noexcept {
    if (end - begin <= 1)
        return false;
    // The rightmost ascent a[i] < a[i+1]; everything to its right never increases.
    std::uint32_t* ascent = end - 2;
    while (!(*ascent < *(ascent + 1))) {
        if (ascent == begin) {
            for (std::uint32_t *left = begin, *right = end - 1; left < right; ++left, --right)
                std::swap(*left, *right);
            return false;
        }
        --ascent;
    }
    // The rightmost value above a[i] exists (a[i+1] is one) and is its successor in the tail.
    std::uint32_t* successor = end - 1;
    while (!(*ascent < *successor))
        --successor;
    std::swap(*ascent, *successor);
    // The tail still never increases; reversing it makes it the smallest arrangement.
    for (std::uint32_t *left = ascent + 1, *right = end - 1; left < right; ++left, --right)
        std::swap(*left, *right);
    return true;
}
