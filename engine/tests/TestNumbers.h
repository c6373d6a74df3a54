/*
 * Converts between 64-bit integers, GMP integers and bignum::BigInteger by way of 32-bit blocks,
 * lowest block first, and wraps a GMP integer so that its storage is freed with its scope.
 */
#pragma once

// Conversions between bignum::BigInteger and machine or GMP numbers, for building fixtures and for
// checking against GMP as an independent reference.

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"

#include <gmp.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

// Splits the value into its low and high halves: 2^32 + 5 becomes the blocks 5 and 1.
inline bignum::BigInteger bigFrom(std::uint64_t value) {
    if (value == 0)
        return bignum::BigInteger(0u);
    return bignum::BigInteger(
        bignum::BigUnsigned::fromBlocks({static_cast<bignum::Block>(value), static_cast<bignum::Block>(value >> 32)}),
        bignum::BigInteger::positive);
}

// The value of a non-negative bignum::BigInteger below 2^64.
inline std::uint64_t u64From(const bignum::BigInteger& value) {
    const bignum::BigUnsigned& magnitude = value.magnitude();
    if (value.sign() == bignum::BigInteger::negative || magnitude.length() > 2)
        throw std::out_of_range("u64From: not a 64-bit unsigned value");
    // The high block is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return magnitude.block(0) | std::uint64_t{magnitude.block(1)} << 32;
}

inline bignum::BigInteger bigFromMpz(const mpz_t value) {
    if (mpz_sgn(value) == 0)
        return bignum::BigInteger(0u);
    // Bits rounded up to whole blocks, so 33 bits get two. mpz_export does not check the size of
    // its target, so the room must be enough.
    std::vector<bignum::Block> blocks((mpz_sizeinbase(value, 2) + 31) / 32);
    std::size_t count = 0;
    // Exports the magnitude alone, least significant block first; the sign is added back below.
    mpz_export(blocks.data(), &count, -1, sizeof(bignum::Block), 0, 0, value);
    return bignum::BigInteger(
        bignum::BigUnsigned::fromBlocks(blocks.data(), static_cast<bignum::BigUnsigned::Index>(count)),
        mpz_sgn(value) < 0 ? bignum::BigInteger::negative : bignum::BigInteger::positive);
}

// RAII for one GMP integer.
class Mpz {
public:
    Mpz() { mpz_init(value_); }
    ~Mpz() { mpz_clear(value_); }
    // A copied mpz_t would share its storage and be cleared twice.
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }

private:
    mpz_t value_;
};
