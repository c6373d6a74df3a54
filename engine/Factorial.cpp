#include "engine/Factorial.h"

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

// n! = 2^(n - popcount n) * oddFactorial(n), and oddFactorial(m) = oddFactorial(m/2)^2 * the odd
// part of the swing m! / ((m/2)!)^2, a product of prime powers no larger than m. Every level thus
// costs one squaring and one product of about m bits, instead of the long product of all factors
// (large levels go in pairs, with one product by both swings); the power of two is applied once
// at the end, its whole blocks as zeros below the odd part.

namespace {

__extension__ typedef unsigned __int128 Wide;

// Unwinds the computation from between two partial products once the caller's flag is set.
struct Cancelled {};

// Up to this n the odd part of n! fits one 64-bit word: 20! < 2^64.
constexpr std::uint32_t largestWordFactorial = 20;

// Products of at most this many packed words are formed in a local limb array: below it the
// quadratic word-by-word loop is cheaper than allocating numbers for a tree.
constexpr std::size_t leafWords = 16;

std::uint64_t oddPartOfSmallFactorial(std::uint32_t n) {
    std::uint64_t product = 1;
    for (std::uint32_t i = 3; i <= n; ++i)
        product *= i >> std::countr_zero(i);
    return product;
}

// About the shorter operand's length at which a multiplication stops cutting an unbalanced
// product into pieces itself (2,000 blocks) and transforms the whole product at once, padded to
// a length 2^k or 3 2^k, with working space several times the product.
constexpr BigUnsigned::Index wholeTransformBlocks = 2048;

// From here on one product by swing(n/2)^2 * swing(n), about 2n bits, is cheaper than the two
// by each swing (at n = 60,000: 7.1 against 8.7 ms; at 1,000,000 the products' share drops by a
// tenth); below, the two ways cost about the same.
constexpr std::uint32_t mergedLevelsFrom = 32768;

// Outermost squares from this many blocks on are formed from their halves.
constexpr BigUnsigned::Index halvedSquareBlocks = 32768;

// The transform's length for a product of this many blocks: its coefficients hold about 84 bits
// each, and it rounds their count up to 2^k or 3 2^k.
std::uint64_t transformLength(std::uint64_t blocks) {
    const std::uint64_t coefficients = (32 * blocks + 83) / 84;
    const std::uint64_t power = std::bit_ceil(coefficients);
    return power % 4 == 0 && 3 * (power / 4) >= coefficients ? 3 * (power / 4) : power;
}

// The count of equal pieces of the longer operand whose transform lengths add up least, the
// most pieces among equals; 1 for multiplying whole. `leastSpace` asks for four pieces at least
// where the operands allow it, so that no piece's working space comes near the whole product's.
// At N = 1,000,000 (546,000 by 32,000 blocks, an earlier transform) six pieces took 77 ms and
// peaked at 3.2 times the product, the whole product 120 ms and 13.9 times.
unsigned pieceCount(BigUnsigned::Index longer, BigUnsigned::Index shorter, bool leastSpace) {
    if (shorter < wholeTransformBlocks || longer < 2 * shorter)
        return 1;
    unsigned best = 1;
    std::uint64_t bestLength = leastSpace ? std::numeric_limits<std::uint64_t>::max()
                                          : transformLength(std::uint64_t{longer} + shorter);
    const unsigned fewest = leastSpace ? std::min(4u, longer / shorter) : 2;
    for (unsigned pieces = fewest; pieces <= 16 && longer / pieces >= shorter; ++pieces) {
        const std::uint64_t piece = (longer + pieces - 1) / pieces;
        const std::uint64_t length = pieces * transformLength(piece + shorter);
        if (length <= bestLength) { // a tie goes to the smaller working space
            best = pieces;
            bestLength = length;
        }
    }
    return best;
}

// sum += x * 2^(32 * offset); sum has room for the carry.
void addAt(std::vector<Block>& sum, const BigUnsigned& x, std::size_t offset) {
    std::uint64_t carry = 0;
    std::size_t i = offset;
    for (BigUnsigned::Index j = 0; j < x.length(); ++j, ++i) {
        carry += std::uint64_t{sum[i]} + x.blocks()[j];
        sum[i] = static_cast<Block>(carry);
        carry >>= 32;
    }
    for (; carry != 0; ++i) {
        carry += sum[i];
        sum[i] = static_cast<Block>(carry);
        carry >>= 32;
    }
}

// One computation of the odd part of n!: the odd primes up to n, sieved once, serve every level.
class OddFactorial {
public:
    OddFactorial(std::uint32_t n, const std::atomic<bool>& cancel) : n_(n), cancel_(cancel) {
        if (n > largestWordFactorial)
            sieveOddPrimes(n);
    }

    // The odd part of n! times 2^lowTwos, where lowTwos < 32 and, for n <= 20, n! has the factor
    // 2^lowTwos: it joins the prime powers as one more word.
    BigUnsigned compute(std::uint32_t n, unsigned lowTwos) {
        if (n <= largestWordFactorial)
            return BigUnsigned(oddPartOfSmallFactorial(n) << lowTwos);
        checkCancel();
        const bool outermost = n == n_;
        // From mergedLevelsFrom on, two levels at once: oddFactorial(n) =
        // oddFactorial(n/4)^4 * (swing(n/2)^2 * swing(n)), one long product instead of two.
        const bool twoLevels = n >= mergedLevelsFrom;
        const BigUnsigned square = twoLevels
                                       ? squareOf(squareOf(compute(n / 4, 0), false), outermost)
                                       : squareOf(compute(n / 2, 0), outermost);
        BigUnsigned halfSwing;
        if (twoLevels)
            halfSwing = squared(swingOf(n / 2, 0));
        BigUnsigned swing = swingOf(n, lowTwos);
        if (outermost) // the primes are needed no more
            std::vector<std::uint32_t>().swap(oddPrimes_);
        if (twoLevels) {
            BigUnsigned both;
            both.multiply(halfSwing, swing);
            swing = both;
        }
        checkCancel();
        // The outermost product is the largest: there, the least working space comes first.
        return unbalancedProduct(square, swing, outermost);
    }

private:
    // The outermost square is the peak of the heap: transformed whole, its working space is
    // several times n!. Large ones are formed from the halves x = h B^m + l as
    // l^2 + 2 l h B^m + h^2 B^2m, three products of half the size, each with half the space;
    // that costs about three quarters more time for this one square (at N = 1,000,000: the peak
    // from 7.5 to 5.7 times n!, the product's time up by about a tenth).
    BigUnsigned squaredInHalves(BigUnsigned x) const {
        if (x.length() < halvedSquareBlocks)
            return squared(x);
        const BigUnsigned::Index m = x.length() / 2;
        std::vector<Block> sum(2 * std::size_t{x.length()} + 1, 0);
        const BigUnsigned low = BigUnsigned::fromBlocks(x.blocks(), m);
        const BigUnsigned high = BigUnsigned::fromBlocks(x.blocks() + m, x.length() - m);
        { const BigUnsigned released(std::move(x)); } // assignment would keep the array
        checkCancel();
        {
            BigUnsigned cross;
            cross.multiply(low, high);
            addAt(sum, cross, m);
            addAt(sum, cross, m);
        }
        checkCancel();
        addAt(sum, squared(low), 0);
        checkCancel();
        addAt(sum, squared(high), 2 * std::size_t{m});
        return BigUnsigned::fromBlocks(sum.data(), static_cast<BigUnsigned::Index>(sum.size()));
    }

    // The odd part of the swing m! / ((m/2)!)^2, times 2^lowTwos.
    BigUnsigned swingOf(std::uint32_t m, unsigned lowTwos) const {
        std::vector<std::uint64_t> words = swingWords(m);
        if (lowTwos != 0)
            words.push_back(std::uint64_t{1} << lowTwos);
        return productOfWords(words.data(), words.size());
    }

    // x^2, with x's array released before the caller goes on (a parameter may live to the end of
    // the caller's full expression; this local does not).
    BigUnsigned squareOf(BigUnsigned x, bool outermost) const {
        if (outermost)
            return squaredInHalves(std::move(x));
        const BigUnsigned base(std::move(x));
        return squared(base);
    }

    static BigUnsigned squared(const BigUnsigned& x) {
        BigUnsigned square;
        square.multiply(x, x);
        return square;
    }

    void checkCancel() const {
        if (cancel_.load(std::memory_order_relaxed))
            throw Cancelled{};
    }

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
    // each multiplication then follows the piece, not the whole product.
    BigUnsigned unbalancedProduct(const BigUnsigned& longer, const BigUnsigned& shorter,
                                  bool leastSpace) const {
        const unsigned pieces = pieceCount(longer.length(), shorter.length(), leastSpace);
        BigUnsigned product;
        if (pieces == 1) {
            product.multiply(longer, shorter);
            return product;
        }
        std::vector<Block> sum(std::size_t{longer.length()} + shorter.length() + 1, 0);
        const BigUnsigned::Index piece = (longer.length() + pieces - 1) / pieces;
        for (BigUnsigned::Index low = 0; low < longer.length(); low += piece) {
            checkCancel();
            const BigUnsigned part = BigUnsigned::fromBlocks(
                longer.blocks() + low, std::min(piece, longer.length() - low));
            product.multiply(part, shorter);
            addAt(sum, product, low);
        }
        return BigUnsigned::fromBlocks(sum.data(), static_cast<BigUnsigned::Index>(sum.size()));
    }

    // A balanced product tree over the words, so that every multiplication meets operands of
    // about equal size.
    BigUnsigned productOfWords(const std::uint64_t* words, std::size_t count) const {
        if (count <= leafWords)
            return productOfFewWords(words, count);
        const std::size_t half = count / 2;
        const BigUnsigned low = productOfWords(words, half);
        const BigUnsigned high = productOfWords(words + half, count - half);
        checkCancel();
        BigUnsigned product;
        product.multiply(low, high);
        return product;
    }

    static BigUnsigned productOfFewWords(const std::uint64_t* words, std::size_t count) {
        std::uint64_t limbs[leafWords + 1];
        std::size_t length = 1;
        limbs[0] = words[0];
        for (std::size_t w = 1; w < count; ++w) {
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < length; ++i) {
                const Wide t = Wide{limbs[i]} * words[w] + carry;
                limbs[i] = static_cast<std::uint64_t>(t);
                carry = static_cast<std::uint64_t>(t >> 64);
            }
            if (carry != 0)
                limbs[length++] = carry;
        }
        Block blocks[2 * (leafWords + 1)];
        for (std::size_t i = 0; i < length; ++i) {
            blocks[2 * i] = static_cast<Block>(limbs[i]);
            blocks[2 * i + 1] = static_cast<Block>(limbs[i] >> 32);
        }
        return BigUnsigned::fromBlocks(blocks, static_cast<BigUnsigned::Index>(2 * length));
    }

    const std::uint32_t n_;
    const std::atomic<bool>& cancel_;
    std::vector<std::uint32_t> oddPrimes_;
};

// n! = 2^twos * the odd part, with twos = n - popcount(n): the odd part is computed with the
// low bits of the power, and its blocks are then copied above twos / 32 zero blocks. Each copy
// is let go before the next is made, so no more than two arrays of n!'s size live at once.
BigInteger withTwos(std::uint32_t n, const std::atomic<bool>& cancel) {
    const std::uint64_t twos = n - static_cast<std::uint64_t>(std::popcount(n));
    std::vector<Block> blocks(static_cast<std::size_t>(twos / 32), 0);
    {
        const BigUnsigned odd = OddFactorial(n, cancel).compute(n, twos % 32);
        blocks.insert(blocks.end(), odd.blocks(), odd.blocks() + odd.length());
    }
    const BigUnsigned magnitude =
        BigUnsigned::fromBlocks(blocks.data(), static_cast<BigUnsigned::Index>(blocks.size()));
    std::vector<Block>().swap(blocks);
    return BigInteger(magnitude, BigInteger::positive);
}

} // namespace

void factorial(BigInteger& result, std::uint32_t n) {
    const std::atomic<bool> never{false};
    factorial(result, n, never);
}

bool factorial(BigInteger& result, std::uint32_t n, const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed))
        return false;
    try {
        // Assigned rather than built in place: result keeps its array when that is large enough,
        // and otherwise receives one of exactly n!'s length.
        result = withTwos(n, cancel);
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}
