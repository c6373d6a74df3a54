#include "engine/Factorial.h"

#include <utility>

using bignum::BigInteger;

void factorial(BigInteger& result, std::uint32_t n) {
    const std::atomic<bool> never{false};
    factorial(result, n, never);
}

bool factorial(BigInteger& result, std::uint32_t n, const std::atomic<bool>& cancel) {
    result = BigInteger(1u);
    if (n <= 1)
        return true;
    // result := result x i written as one aliased multiply would copy the whole number into a
    // temporary at every step. Instead the product moves back and forth between the caller's
    // result and one local number, each multiply writing into the one it does not read.
    BigInteger spare;
    BigInteger* product = &result;
    BigInteger* target = &spare;
    for (std::uint32_t i = 2; i <= n; ++i) {
        if ((i & 0xFFF) == 0 && cancel.load(std::memory_order_relaxed))
            return false;
        target->multiply(*product, BigInteger(i));
        std::swap(product, target);
    }
    if (product != &result)
        result = *product;
    return true;
}
