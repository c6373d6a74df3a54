#pragma once

#include "app/core/CountText.h"
#include "bignum/BigInteger.h"
#include "engine/Factorial.h"

#include <cstdint>
#include <string>

// The count text of n!, as the confirmation and the Results box show it.
inline std::string factorialCountText(std::uint32_t n) {
    bignum::BigInteger total;
    factorial(total, n);
    return countTextOf(total);
}
