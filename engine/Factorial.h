#pragma once

#include "bignum/BigInteger.h"
#include "bignum/Cancellation.h"

#include <atomic>
#include <cstdint>

// Overwrites result, whatever it held, with n! (1 for n = 0 and n = 1). Multiplies afresh on
// every call: there is no table.
void factorial(bignum::BigInteger& result, std::uint32_t n);

// The same, abandoned soon after cancel asks it to stop (read between the partial products and
// inside the transforms of the long ones). Returns false when it was cancelled; result then
// holds no meaningful value.
bool factorial(bignum::BigInteger& result, std::uint32_t n, bignum::Cancellation cancel);
