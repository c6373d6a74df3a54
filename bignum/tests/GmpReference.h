/*
 * Carries numbers between the big number classes and GMP, compares them there and draws random
 * operands. Values travel as 32-bit blocks, least significant first, in native byte order, and
 * toMpz and fromMpz must agree on that layout. A test converts its operands, lets GMP compute the
 * expected value and passes it with the library's result to sameValue. The generator's operands
 * depend on the seed and on the order of draws, so an added or moved draw changes the ones after
 * it.
 */
#pragma once

// Helpers to compare the big numbers with GMP, the independent reference of the tests.

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"

#include <gmp.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace gmp_reference {

// RAII wrapper for mpz_t.
class Mpz {
public:
    Mpz() { mpz_init(value_); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    ~Mpz() { mpz_clear(value_); }
    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }

private:
    mpz_t value_;
};

inline void toMpz(const bignum::BigUnsigned& x, Mpz& out) {
    mpz_import(out.get(), x.length(), -1, sizeof(bignum::Block), 0, 0, x.blocks());
}

inline void toMpz(const bignum::BigInteger& x, Mpz& out) {
    toMpz(x.magnitude(), out);
    if (x.sign() == bignum::BigInteger::negative) {
        mpz_neg(out.get(), out.get());
    }
}

inline bignum::BigUnsigned fromMpz(const Mpz& x) {
    // Dividing by 32 and adding 1 leaves room for a partial top block: 33 bits give 2 blocks, 32
    // bits give 2 with one spare. Zero exports no blocks, so count becomes 0.
    std::vector<bignum::Block> blocks(mpz_sizeinbase(x.get(), 2) / 32 + 1);
    std::size_t count = 0;
    mpz_export(blocks.data(), &count, -1, sizeof(bignum::Block), 0, 0, x.get());
    return bignum::BigUnsigned::fromBlocks(blocks.data(), static_cast<bignum::BigUnsigned::Index>(count));
}

inline std::string text(const Mpz& x, int base) {
    // The two extra characters hold a minus sign and the terminator. mpz_sizeinbase may also be
    // one too high, so the string is cut at the terminator afterwards.
    std::string s(mpz_sizeinbase(x.get(), base) + 2, '\0');
    mpz_get_str(s.data(), base, x.get());
    s.resize(std::char_traits<char>::length(s.c_str()));
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// True when x is normalised and has the value of the reference.
inline bool sameValue(const bignum::BigUnsigned& x, const Mpz& reference) {
    // The import drops leading zero blocks, so the comparison alone would accept a result that is
    // not normalised.
    if (x.length() != 0 && x.blocks()[x.length() - 1] == 0) {
        return false;
    }
    Mpz value;
    toMpz(x, value);
    return mpz_cmp(value.get(), reference.get()) == 0;
}

inline bool sameValue(const bignum::BigInteger& x, const Mpz& reference) {
    const int sign = mpz_sgn(reference.get());
    Mpz magnitude;
    mpz_abs(magnitude.get(), reference.get());
    // mpz_sgn gives -1, 0 or 1, so a zero that carries a sign fails here even though the
    // magnitudes agree.
    return x.sign() == sign && sameValue(x.magnitude(), magnitude);
}

// Random operands rich in the blocks that provoke carries, borrows and qhat corrections.
class OperandGenerator {
public:
    explicit OperandGenerator(std::uint64_t seed) : random_(seed) {}

    bignum::BigUnsigned unsignedValue(bignum::BigUnsigned::Index maxLength) {
        const auto length = static_cast<bignum::BigUnsigned::Index>(random_() % (maxLength + 1));
        std::vector<bignum::Block> blocks(length);
        const unsigned pattern = static_cast<unsigned>(random_() % 4);
        for (bignum::Block& b : blocks) {
            b = block(pattern);
        }
        if (length != 0 && blocks.back() == 0) {
            // Keeps the drawn length exact: a zero top block becomes a value from 1 to 0xFFFFFFFE.
            blocks.back() = 1 + static_cast<bignum::Block>(random_() % 0xFFFFFFFEu);
        }
        return bignum::BigUnsigned::fromBlocks(blocks.data(), length);
    }

    bignum::BigInteger signedValue(bignum::BigUnsigned::Index maxLength) {
        bignum::BigUnsigned magnitude = unsignedValue(maxLength);
        if (magnitude.isZero()) {
            return bignum::BigInteger();
        }
        return bignum::BigInteger(magnitude, random_() % 2 ? bignum::BigInteger::negative : bignum::BigInteger::positive);
    }

    std::uint64_t next() { return random_(); }

private:
    bignum::Block block(unsigned pattern) {
        const bignum::Block any = static_cast<bignum::Block>(random_());
        if (pattern == 0) {
            return any;
        }
        switch (random_() % 6) {
        case 0:
            return 0;
        case 1:
            return 0xFFFFFFFFu;
        case 2:
            return 0x80000000u;
        case 3:
            return 1;
        default:
            return any;
        }
    }

    std::mt19937_64 random_;
};

} // namespace gmp_reference
