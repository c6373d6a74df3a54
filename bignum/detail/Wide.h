#pragma once

// The double-limb type of the kernel's products and carries, and its two halves.

#include "bignum/detail/LimbArithmetic.h"

namespace bignum::detail {

__extension__ typedef unsigned __int128 Wide;

inline Limb high(Wide x) noexcept {
    return static_cast<Limb>(x >> 64);
}
inline Limb low(Wide x) noexcept {
    return static_cast<Limb>(x);
}

} // namespace bignum::detail
