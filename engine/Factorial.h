#pragma once

#include "bignum/BigInteger.h"

#include <cstdint>

// Overwrites result, whatever it held, with n! (1 for n = 0 and n = 1). Multiplies afresh on
// every call: there is no table.
void factorial(bignum::BigInteger& result, std::uint32_t n);
