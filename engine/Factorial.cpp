#include "engine/Factorial.h"

#include <utility>

using bignum::BigInteger;

void factorial(BigInteger& result, std::uint32_t n) {
    result = BigInteger(1u);
    if (n <= 1)
        return;
    // result := result x i written as one aliased multiply would copy the whole number into a
    // temporary at every step. Instead the product moves back and forth between the caller's
    // result and one local number, each multiply writing into the one it does not read.
    BigInteger spare;
    BigInteger* product = &result;
    BigInteger* target = &spare;
    for (std::uint32_t i = 2; i <= n; ++i) {
        target->multiply(*product, BigInteger(i));
        std::swap(product, target);
    }
    if (product != &result)
        result = *product;
}
