#include "engine/Factorial.h"

#include "bignum/LimbKernel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

using bignum::BigInteger;
using bignum::BigUnsigned;
using bignum::Block;
using bignum::detail::Limb;

// n! = 2^(n - popcount n) * oddFactorial(n), and oddFactorial(m) = oddFactorial(m/2)^2 * the odd
// part of the swing m! / ((m/2)!)^2, a product of prime powers no larger than m. Every level thus
// costs one squaring and one product of about m bits, instead of the long product of all factors
// (large levels go in pairs, with one product by both swings); the power of two is applied once
// at the end, its whole blocks as zeros below the odd part. The partial products are limb arrays
// of the kernel, converted to blocks once at the end.

namespace {

namespace kernel = bignum::detail;

// A normalised value: at least one limb, the top one not zero.
using Limbs = std::vector<Limb>;

// Up to this n the odd part of n! fits one 64-bit word: 20! < 2^64.
constexpr std::uint32_t largestWordFactorial = 20;

// Products of at most this many packed words are formed word by word in one array: below it the
// quadratic loop is cheaper than a tree of allocated partial products.
constexpr std::size_t leafWords = 16;

std::uint64_t oddPartOfSmallFactorial(std::uint32_t n) {
    std::uint64_t product = 1;
    for (std::uint32_t i = 3; i <= n; ++i)
        product *= i >> std::countr_zero(i);
    return product;
}

// From here on one product by swing(n/2)^2 * swing(n), about 2n bits, is cheaper than the two
// by each swing (at n = 60,000: 7.1 against 8.7 ms; at 1,000,000 the products' share drops by a
// tenth); below, the two ways cost about the same.
constexpr std::uint32_t mergedLevelsFrom = 32768;

// Outermost squares from this many limbs on are formed from their halves.
constexpr std::size_t halvedSquareLimbs = 16384;

void trim(Limbs& x) {
    x.resize(kernel::significantLimbs(x.data(), x.size()));
}

// The products read the caller's cancellation inside their transforms: a cancelled computation
// unwinds with kernel::Cancelled from there or from between two partial products.
Limbs product(const Limbs& a, const Limbs& b, const bignum::Cancellation& cancel) {
    Limbs r(a.size() + b.size());
    kernel::multiplyLimbs(r.data(), a.data(), a.size(), b.data(), b.size(), cancel);
    trim(r);
    return r;
}

Limbs squared(const Limbs& x, const bignum::Cancellation& cancel) {
    Limbs r(2 * x.size());
    kernel::squareLimbs(r.data(), x.data(), x.size(), cancel);
    trim(r);
    return r;
}

// The count of equal pieces of the longer operand whose transform lengths add up least, the
// most pieces among equals; 1 for multiplying whole. Below the transform's threshold the
// kernel cuts unbalanced products itself. `leastSpace` asks for four pieces at least where the
// operands allow it, so that no piece's working space comes near the whole product's.
unsigned pieceCount(std::size_t longer, std::size_t shorter, bool leastSpace) {
    if (shorter < kernel::transformThreshold || longer < 2 * shorter)
        return 1;
    unsigned best = 1;
    std::size_t bestLength = leastSpace ? std::numeric_limits<std::size_t>::max()
                                        : kernel::transformLength(longer, shorter);
    const unsigned fewest =
        leastSpace ? static_cast<unsigned>(std::min<std::size_t>(4, longer / shorter)) : 2;
    for (unsigned pieces = fewest; pieces <= 16 && longer / pieces >= shorter; ++pieces) {
        const std::size_t piece = (longer + pieces - 1) / pieces;
        const std::size_t length = pieces * kernel::transformLength(piece, shorter);
        if (length <= bestLength) { // a tie goes to the smaller working space
            best = pieces;
            bestLength = length;
        }
    }
    return best;
}

// One computation of the odd part of n!: the odd primes up to n, sieved once, serve every level.
class OddFactorial {
public:
    OddFactorial(std::uint32_t n, bignum::Cancellation cancel) : n_(n), cancel_(cancel) {
        if (n > largestWordFactorial)
            sieveOddPrimes(n);
    }

    // The odd part of n! times 2^lowTwos, where lowTwos < 32 and, for n <= 20, n! has the factor
    // 2^lowTwos: it joins the prime powers as one more word.
    Limbs compute(std::uint32_t n, unsigned lowTwos) {
        if (n <= largestWordFactorial)
            return Limbs{oddPartOfSmallFactorial(n) << lowTwos};
        checkCancel();
        const bool outermost = n == n_;
        // From mergedLevelsFrom on, two levels at once: oddFactorial(n) =
        // oddFactorial(n/4)^4 * (swing(n/2)^2 * swing(n)), one long product instead of two.
        const bool twoLevels = n >= mergedLevelsFrom;
        const Limbs square = twoLevels
                                 ? squareOf(squareOf(compute(n / 4, 0), false), outermost)
                                 : squareOf(compute(n / 2, 0), outermost);
        Limbs swing = swingOf(n, lowTwos);
        if (twoLevels) {
            checkCancel();
            swing = product(squared(swingOf(n / 2, 0), cancel_), swing, cancel_);
        }
        if (outermost) // the primes are needed no more
            std::vector<std::uint32_t>().swap(oddPrimes_);
        checkCancel();
        // The outermost product is the largest: there, the least working space comes first.
        return unbalancedProduct(square, swing, outermost);
    }

private:
    // The outermost square is the peak of the heap: transformed whole, its working space is
    // several times n!. Large ones are formed from the halves x = h B^m + l as
    // l^2 + 2 l h B^m + h^2 B^2m, three products of half the size, each with half the space;
    // the two squares go straight to their places in the result, only the cross product needs
    // an array of its own. Transformed whole, and the outermost product in the pieces of fewest
    // transform lengths, the product took 1.50 and 1.40 instead of 1.69 times GMP's at
    // N = 10^6, but the peak resident memory of a process that computes N! and its text rose
    // from 25.0 to 27.7 and 30.9 MB (GMP: 20.5): the allocator keeps the product's freed space,
    // and the text's working memory comes on top.
    Limbs squaredInHalves(Limbs x) const {
        if (x.size() < halvedSquareLimbs)
            return squared(x, cancel_);
        const std::size_t size = x.size();
        const std::size_t m = size / 2;
        const Limb* const low = x.data();
        const Limb* const high = x.data() + m;
        Limbs sum(2 * size);
        kernel::squareLimbs(sum.data(), low, m, cancel_);
        checkCancel();
        kernel::squareLimbs(sum.data() + 2 * m, high, size - m, cancel_);
        checkCancel();
        {
            Limbs cross(size);
            kernel::multiplyLimbs(cross.data(), low, m, high, size - m, cancel_);
            // Every partial sum is below x^2 < B^(2 size): nothing carries out of the top.
            kernel::addLimbsInPlace(sum.data() + m, 2 * size - m, cross.data(), size);
            kernel::addLimbsInPlace(sum.data() + m, 2 * size - m, cross.data(), size);
        }
        trim(sum);
        return sum;
    }

    // The odd part of the swing m! / ((m/2)!)^2, times 2^lowTwos.
    Limbs swingOf(std::uint32_t m, unsigned lowTwos) const {
        std::vector<std::uint64_t> words = swingWords(m);
        if (lowTwos != 0)
            words.push_back(std::uint64_t{1} << lowTwos);
        return productOfWords(words.data(), words.size());
    }

    // x^2, with x's array released before the caller goes on (a parameter may live to the end of
    // the caller's full expression; this local does not).
    Limbs squareOf(Limbs x, bool outermost) const {
        if (outermost)
            return squaredInHalves(std::move(x));
        const Limbs base(std::move(x));
        return squared(base, cancel_);
    }

    void checkCancel() const { kernel::stopIfCancelled(cancel_); }

    void sieveOddPrimes(std::uint32_t n) {
        if (n < 3)
            return;
        // composite[i] is about 2i + 1.
        const std::size_t count = (std::size_t{n} - 1) / 2 + 1;
        std::vector<bool> composite(count, false);
        for (std::uint64_t p = 3; p * p <= n; p += 2) {
            if (composite[p / 2])
                continue;
            for (std::uint64_t multiple = p * p; multiple <= n; multiple += 2 * p)
                composite[multiple / 2] = true;
        }
        for (std::size_t i = 1; i < count; ++i) {
            if (!composite[i])
                oddPrimes_.push_back(static_cast<std::uint32_t>(2 * i + 1));
        }
    }

    // The prime powers of the swing's odd part, several packed into each word. The exponent of p
    // is the number of odd quotients among m/p, m/p^2, ...; each power is at most m.
    std::vector<std::uint64_t> swingWords(std::uint32_t m) const {
        std::vector<std::uint64_t> words;
        std::uint64_t word = 1;
        const auto pack = [&](std::uint64_t power) {
            if (word > std::numeric_limits<std::uint64_t>::max() / power) {
                words.push_back(word);
                word = 1;
            }
            word *= power;
        };
        for (const std::uint32_t p : oddPrimes_) {
            if (p > m)
                break;
            if (std::uint64_t{p} * p > m) {
                // At most one power of p divides into m: the exponent is the parity of m/p.
                if ((m / p) & 1)
                    pack(p);
                continue;
            }
            std::uint64_t power = 1;
            for (std::uint32_t q = m / p; q != 0; q /= p) {
                if (q & 1)
                    power *= p;
            }
            if (power != 1)
                pack(power);
        }
        if (word != 1 || words.empty())
            words.push_back(word);
        return words;
    }

    // longer * shorter, in pieces of the longer one where that is cheaper: the working space of
    // each multiplication then follows the piece, not the whole product. The flag is read
    // between the pieces.
    Limbs unbalancedProduct(const Limbs& longer, const Limbs& shorter, bool leastSpace) const {
        const unsigned pieces = pieceCount(longer.size(), shorter.size(), leastSpace);
        if (pieces == 1)
            return product(longer, shorter, cancel_);
        const std::size_t piece = (longer.size() + pieces - 1) / pieces;
        Limbs r(longer.size() + shorter.size());
        Limbs temp(2 * piece);
        kernel::multiplyLimbsInPieces(r.data(), longer.data(), longer.size(), shorter.data(),
                                      shorter.size(), piece, temp.data(), cancel_);
        trim(r);
        return r;
    }

    // A balanced product tree over the words, so that every multiplication meets operands of
    // about equal size.
    Limbs productOfWords(const std::uint64_t* words, std::size_t count) const {
        if (count <= leafWords)
            return productOfFewWords(words, count);
        const std::size_t half = count / 2;
        const Limbs low = productOfWords(words, half);
        const Limbs high = productOfWords(words + half, count - half);
        checkCancel();
        return product(low, high, cancel_);
    }

    static Limbs productOfFewWords(const std::uint64_t* words, std::size_t count) {
        Limbs limbs(count);
        std::size_t length = 1;
        limbs[0] = words[0];
        for (std::size_t w = 1; w < count; ++w) {
            const Limb carry = kernel::multiplyLimbsByLimb(limbs.data(), limbs.data(), length, words[w]);
            if (carry != 0)
                limbs[length++] = carry;
        }
        limbs.resize(length);
        return limbs;
    }

    const std::uint32_t n_;
    bignum::Cancellation cancel_;
    std::vector<std::uint32_t> oddPrimes_;
};

// n! = 2^twos * the odd part, with twos = n - popcount(n): the odd part is computed with the
// low bits of the power, and its blocks are then written above twos / 32 zero blocks. Each array
// is let go before the next is made, so no more than two arrays of n!'s size live at once.
BigInteger withTwos(std::uint32_t n, bignum::Cancellation cancel) {
    const std::uint64_t twos = n - static_cast<std::uint64_t>(std::popcount(n));
    const std::size_t zeroBlocks = static_cast<std::size_t>(twos / 32);
    std::vector<Block> blocks;
    {
        const Limbs odd = OddFactorial(n, cancel).compute(n, twos % 32);
        const std::size_t oddBlocks = 2 * odd.size() - (odd.back() >> 32 == 0 ? 1 : 0);
        blocks.assign(zeroBlocks + oddBlocks, 0);
        kernel::limbsToBlocks(blocks.data() + zeroBlocks, odd.data(), oddBlocks);
    }
    const BigUnsigned magnitude =
        BigUnsigned::fromBlocks(blocks.data(), static_cast<BigUnsigned::Index>(blocks.size()));
    std::vector<Block>().swap(blocks);
    return BigInteger(magnitude, BigInteger::positive);
}

} // namespace

void factorial(BigInteger& result, std::uint32_t n) {
    factorial(result, n, bignum::Cancellation{});
}

bool factorial(BigInteger& result, std::uint32_t n, bignum::Cancellation cancel) {
    if (cancel.requested())
        return false;
    try {
        // Assigned rather than built in place: result keeps its array when that is large enough,
        // and otherwise receives one of exactly n!'s length.
        result = withTwos(n, cancel);
    } catch (const kernel::Cancelled&) {
        return false;
    }
    return true;
}
