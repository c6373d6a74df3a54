#include "bignum/detail/RadixConversion.h"

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/ReciprocalDivision.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <type_traits>
#include <vector>

namespace bignum::detail {

namespace {

using Index = BigUnsigned::Index;

// Pieces of at most this many limbs are finished by short division by c.
constexpr std::size_t shortDivisionLimbs = 16;

// Powers with at least this many significant limbs divide through their reciprocal, computed
// once per conversion at the power's first use; below, the recursive division (Knuth's for short
// powers) is faster. The top power divides only one to three pieces, so its reciprocal pays
// later than that of the powers below, which divide many. Measured with the text of random
// values (the best of 7, one core), with the crossovers of the top and the lower powers at
// 400 and 100 / 1,500 and 400 / 6,000 and 1,500: 2,000 limbs 1.90 / 1.74 / 1.77 ms, 10,000
// limbs 26.2 / 23.7 / 23.7 ms, 24,000 limbs 76.5 / 76.0 / 89.7 ms. Again once the transform ran
// from 500 limbs and a third faster (KernelBench's text against mpn_get_str, two runs): the top
// power from 1,500 / 1,000 / 700, 5,000 limbs 2.10 / 2.00-2.02 / 2.02-2.02, and within 1% at
// 1,000-3,000 and 10,000 limbs; the lower powers from 250 / 400 / 600, 3,000 limbs 2.38 / 2.18
// / 2.17, 5,000 limbs 2.19 / 2.10 / 2.10, 10,000 limbs 1.85-1.88 / 1.81 / 1.83.
constexpr std::size_t reciprocalPowerLimbs = 1000;
constexpr std::size_t reciprocalReusedPowerLimbs = 400;

// Room above the working copy, in limbs per power. Every division of a piece writes one limb
// above it (the normalising shift), and the quotient, which is converted first, starts one limb
// higher than its parent ended; each nesting level therefore needs one more limb. Padded pieces
// nest once per power, and a chain of unpadded quotients uses each power at most three times
// (a piece of [2n, 4n) limbs leaves a quotient of at most 3n limbs, then 2n + 1, then n + 2).
constexpr std::size_t slackPerPower = 4;
constexpr std::size_t slackExtra = 8;

// The base and c = base^digits, the largest power of it that fits a limb: compile-time
// constants for decimal, so that the divisions of a chunk by the base become multiplications.
struct DecimalRadix {
    static constexpr Base base = 10;
    static constexpr Limb chunk = 10000000000000000000u;
    static constexpr unsigned digits = 19;
};

struct AnyRadix {
    explicit AnyRadix(Base b) : base(b) {
        Limb c = b;
        unsigned d = 1;
        while (c <= ~Limb{0} / b) {
            c *= b;
            ++d;
        }
        chunk = c;
        digits = d;
    }
    Base base;
    Limb chunk;
    unsigned digits;
};

// The power c^(2^k), kept as its significant limbs times 2^(64 * zeroLimbs). Dividing by the
// significant part alone (the zero limbs of a piece just stay in its remainder) saves about a
// third of the work in decimal, where 10^m ends in m zero bits. The significant limbs are stored
// shifted left by `shift`, normalised for the division, with the divisor for their top limb.
struct Power {
    std::unique_ptr<Limb[]> limbs;
    std::size_t significant = 0;
    std::size_t zeroLimbs = 0;
    unsigned shift = 0;
    LimbDivisor top{Limb{1} << 63};
    // The reciprocal of the normalised significant limbs, once a division has needed it, and
    // its length (see reciprocalOf).
    std::unique_ptr<Limb[]> reciprocal;
    std::size_t reciprocalLimbs = 0;
    std::size_t length() const { return zeroLimbs + significant; }
};

template <class Radix> class Converter {
public:
    Converter(Radix radix, DigitSink& sink, Cancellation cancel)
        : radix_(radix), chunkShift_(leadingZeros(radix.chunk)),
          chunkDivisor_(radix.chunk << chunkShift_), sink_(sink), cancel_(cancel) {}

    void run(const Block* x, Index length) {
        // Small values stay on the stack.
        const std::size_t limbs = limbsForBlocks(length);
        Limb small[shortDivisionLimbs];
        std::unique_ptr<Limb[]> large;
        Limb* work = small;
        if (limbs > shortDivisionLimbs) {
            buildPowers(limbs);
            large.reset(new Limb[limbs + slackPerPower * powers_.size() + slackExtra]);
            work = large.get();
            if (powers_.back().significant >= reciprocalReusedPowerLimbs) {
                // One scratch array for every reciprocal and every division by one. The products
                // are whole: pieces of a bounded size would save memory but make the top
                // divisions grow with the square of the size. Measured with FactorialTextBench
                // (N! and its text against GMP, the peak heap against N!'s array): at 10^6,
                // pieces of 24,576 limbs 2.65 times GMP's time and 5.5 times the array, whole
                // products 2.04 and 7.4, pieces of half the top power 2.25 and 6.4; at 3 10^6
                // 4.58, 1.94 and 2.23 times GMP's time.
                scratch_.reset(new Limb[scratchLimbs()]);
            }
        }
        blocksToLimbs(work, x, length);
        unpadded(work, limbs);
        flush();
    }

private:
    // P_0 = c, P_{k+1} = P_k^2, up to the largest one that a piece of `length` limbs can use.
    void buildPowers(std::size_t length) {
        Power first;
        first.limbs.reset(new Limb[1]);
        first.limbs[0] = radix_.chunk;
        first.significant = 1;
        powers_.push_back(std::move(first));
        // A square has at least 2n - 1 limbs, and unpadded() only divides by a power of at most
        // half the piece's length.
        while (2 * (2 * powers_.back().length() - 1) <= length) {
            Power& last = powers_.back();
            const std::size_t n = last.significant;
            Power next;
            next.limbs.reset(new Limb[2 * n]);
            Limb* square = next.limbs.get();
            multiplyLimbs(square, last.limbs.get(), n, last.limbs.get(), n, cancel_);
            std::size_t low = 0;
            while (square[low] == 0) {
                ++low;
            }
            const std::size_t top = significantLimbs(square, 2 * n);
            std::copy(square + low, square + top, square);
            next.significant = top - low;
            next.zeroLimbs = 2 * last.zeroLimbs + low;
            normalise(last); // its unshifted form was needed for the square only
            powers_.push_back(std::move(next));
        }
        normalise(powers_.back());
    }

    static void normalise(Power& power) {
        Limb* limbs = power.limbs.get();
        power.shift = leadingZeros(limbs[power.significant - 1]);
        shiftLimbsLeft(limbs, limbs, power.significant, power.shift);
        power.top = LimbDivisor(limbs[power.significant - 1]);
    }

    // The digits of the piece without leading zeros.
    void unpadded(Limb* piece, std::size_t length) {
        length = significantLimbs(piece, length);
        if (length <= shortDivisionLimbs) {
            finish(piece, length, 0);
            return;
        }
        // The largest power of at most half the piece: the quotient is then non-zero, so its
        // digits carry no leading zero either.
        std::size_t k = powers_.size();
        while (2 * powers_[k - 1].length() > length) {
            --k;
        }
        --k;
        const std::size_t split = powers_[k].length();
        divideAtLevel(piece, length, k);
        unpadded(piece + split, length + 1 - split);
        padded(piece, split, k);
    }

    // Exactly 2^level chunks of digits; the piece is below P_level.
    void padded(Limb* piece, std::size_t length, std::size_t level) {
        length = significantLimbs(piece, length);
        if (length <= shortDivisionLimbs) {
            finish(piece, length, std::uint64_t{1} << level);
            return;
        }
        const std::size_t below = level - 1;
        const std::size_t split = powers_[below].length();
        if (length < split) {
            // The high half is zero.
            putZeroChunks(std::uint64_t{1} << below);
            padded(piece, length, below);
            return;
        }
        divideAtLevel(piece, length, below);
        padded(piece + split, length + 1 - split, below);
        padded(piece, split, below);
    }

    // Divides the piece (length >= P_level's length) by P_level in place: afterwards the
    // remainder fills piece[0..split-1] and the quotient piece[split..length], where split is
    // P_level's length. The limb piece[length] above the piece is written.
    void divideAtLevel(Limb* piece, std::size_t length, std::size_t level) {
        stopIfCancelled(cancel_);
        const Power& power = powers_[level];
        Limb* u = piece + power.zeroLimbs;
        const std::size_t n = length - power.zeroLimbs;
        if (power.significant == 1) {
            const Limb remainder = divideLimbsByLimb(u, u, n, power.top, power.shift);
            std::copy_backward(u, u + n, u + n + 1);
            u[0] = remainder;
            return;
        }
        u[n] = shiftLimbsLeft(u, u, n, power.shift);
        const std::size_t quotientLimbs = n + 1 - power.significant;
        const std::size_t crossover =
            level + 1 == powers_.size() ? reciprocalPowerLimbs : reciprocalReusedPowerLimbs;
        if (power.significant >= crossover && quotientLimbs >= crossover) {
            const Limb* const inv = reciprocalOf(level);
            divideLimbsByReciprocal(u, n + 1, power.limbs.get(), power.significant, inv,
                                    power.reciprocalLimbs, scratch_.get(), wholeProducts,
                                    cancel_);
        } else {
            divideLimbsBelowReciprocal(u, n + 1, power);
        }
        shiftLimbsRight(u, u, power.significant, power.shift);
    }

    // Knuth's algorithm for short powers, the recursive division (which allocates) from
    // recursiveDivisionLimbs on.
    static void divideLimbsBelowReciprocal(Limb* u, std::size_t ulen, const Power& power) {
        if (power.significant >= recursiveDivisionLimbs &&
            ulen - power.significant >= recursiveDivisionLimbs) {
            divideLimbsLong(u, ulen, power.limbs.get(), power.significant);
        } else {
            divideLimbsNormalised(u, ulen, power.limbs.get(), power.significant, power.top);
        }
    }

    // A piece below P_(k+1) leaves a quotient of at most P_k's length + 1 limbs by P_k, about
    // 1.4 times its significant limbs in decimal: a reciprocal that long forms each quotient in
    // one chunk, with fewer and larger products than chunks of the significant length. The top
    // power divides one piece, whose products are the conversion's largest: there the longer
    // products would raise the peak of the heap more than they save.
    std::size_t reciprocalLength(std::size_t level) const {
        const Power& power = powers_[level];
        return level + 1 == powers_.size() ? power.significant : power.length() + 1;
    }

    std::size_t scratchLimbs() const {
        std::size_t limbs = 0;
        for (std::size_t level = 0; level < powers_.size(); ++level) {
            const std::size_t m = reciprocalLength(level);
            const std::size_t n = powers_[level].significant;
            limbs = std::max({limbs, extendedReciprocalScratchLimbs(m, n, wholeProducts),
                              reciprocalDivisionScratchLimbs(m, wholeProducts)});
        }
        return limbs;
    }

    const Limb* reciprocalOf(std::size_t level) {
        Power& power = powers_[level];
        if (!power.reciprocal) {
            const std::size_t m = reciprocalLength(level);
            power.reciprocal.reset(new Limb[m]);
            extendedReciprocalLimbs(power.reciprocal.get(), m, power.limbs.get(),
                                    power.significant, scratch_.get(), wholeProducts, cancel_);
            power.reciprocalLimbs = m;
        }
        return power.reciprocal.get();
    }

    // Short division by c for a piece of at most shortDivisionLimbs limbs. chunkCount 0 means
    // without leading zeros; otherwise exactly chunkCount chunks.
    void finish(const Limb* piece, std::size_t length, std::uint64_t chunkCount) {
        Limb work[shortDivisionLimbs];
        // A chunk holds more than 48 bits (c > 2^64 / base), so at most 4 chunks per 3 limbs.
        Limb chunks[2 * shortDivisionLimbs];
        std::copy_n(piece, length, work);
        std::size_t produced = 0;
        while (length > 0) {
            chunks[produced++] = divideLimbsByLimb(work, work, length, chunkDivisor_, chunkShift_);
            if (work[length - 1] == 0) {
                --length;
            }
        }
        if (chunkCount == 0) {
            if (produced == 0) {
                return;
            }
            putLeadingChunk(chunks[--produced]);
        } else {
            assert(produced <= chunkCount);
            putZeroChunks(chunkCount - produced);
        }
        while (produced > 0) {
            putChunk(chunks[--produced]);
        }
    }

    // The digits go straight into the buffer, least significant at the end.
    void putChunk(Limb chunk) {
        if (used_ + radix_.digits > bufferSize) {
            flush();
        }
        Digit* const digits = buffer_ + used_;
        if constexpr (std::is_same_v<Radix, DecimalRadix>) {
            // Four independent chains of 32-bit divisions instead of one of 19 on 64 bits:
            // 10^19 = 10^5 10^5 10^5 10^4.
            const Limb high = chunk / 10000000000u; // below 10^9
            const Limb low = chunk % 10000000000u;
            putDecimalDigits(digits, static_cast<std::uint32_t>(high / 100000u), 4);
            putDecimalDigits(digits + 4, static_cast<std::uint32_t>(high % 100000u), 5);
            putDecimalDigits(digits + 9, static_cast<std::uint32_t>(low / 100000u), 5);
            putDecimalDigits(digits + 14, static_cast<std::uint32_t>(low % 100000u), 5);
        } else {
            for (unsigned i = radix_.digits; i-- > 0;) {
                digits[i] = static_cast<Digit>(chunk % radix_.base);
                chunk /= radix_.base;
            }
        }
        used_ += radix_.digits;
    }

    // Exactly `count` decimal digits of v (below 10^count), most significant first.
    static void putDecimalDigits(Digit* digits, std::uint32_t v, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            digits[i] = static_cast<Digit>(v % 10);
            v /= 10;
        }
    }

    void putLeadingChunk(Limb chunk) {
        Digit digits[64];
        unsigned count = 0;
        do {
            digits[count++] = static_cast<Digit>(chunk % radix_.base);
            chunk /= radix_.base;
        } while (chunk != 0);
        while (count > 0) {
            putDigit(digits[--count]);
        }
    }

    void putZeroChunks(std::uint64_t count) {
        for (std::uint64_t i = count * radix_.digits; i > 0; --i) {
            putDigit(0);
        }
    }

    void putDigit(Digit d) {
        if (used_ == bufferSize) {
            flush();
        }
        buffer_[used_++] = d;
    }

    void flush() {
        if (used_ != 0) {
            sink_.put(buffer_, used_);
            used_ = 0;
        }
    }

    static constexpr std::size_t bufferSize = 1024;
    Radix radix_;
    unsigned chunkShift_;
    LimbDivisor chunkDivisor_;
    DigitSink& sink_;
    const Cancellation cancel_;
    std::vector<Power> powers_;
    std::unique_ptr<Limb[]> scratch_;
    Digit buffer_[bufferSize];
    std::size_t used_ = 0;
};

} // namespace

void convertToBase(const Block* x, Index length, Base base, DigitSink& sink, Cancellation cancel) {
    if (length == 0) {
        return;
    }
    if (base == DecimalRadix::base) {
        Converter<DecimalRadix>(DecimalRadix{}, sink, cancel).run(x, length);
    } else {
        Converter<AnyRadix>(AnyRadix(base), sink, cancel).run(x, length);
    }
}

} // namespace bignum::detail
