/*
 * Computes n! into a local BigInteger and has countTextOf convert it.
 */
#include "inputs/tests/FactorialCountText.h"

#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "inputs/CountText.h"

std::string factorialCountText(std::uint32_t n) {
    bignum::BigInteger total;
    factorial(total, n);
    return countTextOf(total);
}
