// multiply, divideWithRemainder and the decimal text when their scratch space cannot be
// allocated: the failure passes out unchanged and the numbers are left valid. Its own executable, because it replaces
// operator new.

#include "bignum/BigUnsigned.h"
#include "bignum/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// Requests above this many bytes fail while it is non-zero.
std::size_t failAbove = 0;
// While it is non-zero, counts requests down; the one that takes it to zero fails.
std::size_t failAtRequest = 0;
// The same for requests of at least largeRequestBytes only: arrays of limbs, not the small
// temporaries of the short products.
std::size_t failAtLargeRequest = 0;
constexpr std::size_t largeRequestBytes = 4096;
} // namespace

// These replacements pair malloc with free throughout; GCC, seeing a replaced operator new
// inlined next to free, takes them for a mismatched pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failAbove != 0 && size > failAbove) {
        throw std::bad_alloc();
    }
    if (failAtRequest != 0 && --failAtRequest == 0) {
        throw std::bad_alloc();
    }
    if (failAtLargeRequest != 0 && size >= largeRequestBytes && --failAtLargeRequest == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#pragma GCC diagnostic pop

using bignum::BigUnsigned;
using bignum::Block;

TEST(BigUnsignedMultiply, FailedScratchAllocationLeavesTheReceiverZeroWithItsArray) {
    // Karatsuba, Toom-3 and the transform sizes all need scratch beyond the receiver's array.
    for (const BigUnsigned::Index n : {200u, 1000u, 8000u}) {
        const std::vector<Block> blocks(n, 0x89abcdefu);
        const BigUnsigned a = BigUnsigned::fromBlocks(blocks.data(), n);
        BigUnsigned r;
        r.ensureCapacity(2 * n); // so that only the scratch space is requested inside
        const Block* array = r.blocks();
        failAbove = 1000;
        EXPECT_THROW(r.multiply(a, a), std::bad_alloc) << n << " blocks";
        failAbove = 0;
        EXPECT_EQ(r.length(), 0u);
        EXPECT_EQ(r.capacity(), 2 * n);
        EXPECT_EQ(r.blocks(), array);
        r.multiply(a, a);
        EXPECT_EQ(r.length(), 2 * n) << "and it works again";
    }
}

// Every request of a division by Knuth's, the recursive and the reciprocal division in turn made
// to fail: the dividend keeps its value (its capacity may have grown by the one block that the
// division gives it); a quotient with room enough keeps its value, a smaller one keeps it or,
// when its array had to be replaced, is zero; once no request fails the division is right.
TEST(BigUnsignedDivide, AFailedRequestAtAnyPointLeavesDividendAndQuotientValid) {
    for (const BigUnsigned::Index n : {60u, 400u, 13000u}) { // divisor blocks
        std::vector<Block> blocks(3 * n);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = static_cast<Block>(0x9e3779b97f4a7c15u * (i + 1) >> 29);
        blocks.back() |= 1;
        const BigUnsigned dividend = BigUnsigned::fromBlocks(blocks.data(), 3 * n);
        const BigUnsigned divisor = BigUnsigned::fromBlocks(blocks.data(), n);
        const BigUnsigned stale = BigUnsigned::fromBlocks({1, 2, 3});
        for (const bool roomy : {false, true}) {
            for (std::size_t request = 1;; ++request) {
                BigUnsigned remainder(dividend);
                BigUnsigned quotient;
                quotient.ensureCapacity(roomy ? 3 * n : 3);
                quotient = stale;
                failAtRequest = request;
                try {
                    remainder.divideWithRemainder(divisor, quotient);
                } catch (const std::bad_alloc&) {
                    failAtRequest = 0;
                    const std::string where =
                        std::to_string(n) + " blocks, request " + std::to_string(request);
                    EXPECT_EQ(remainder, dividend) << where;
                    if (roomy || !quotient.isZero()) {
                        EXPECT_EQ(quotient, stale) << where;
                    }
                    continue;
                }
                failAtRequest = 0;
                BigUnsigned product;
                product.multiply(quotient, divisor);
                product.add(product, remainder);
                EXPECT_EQ(product, dividend) << n << " blocks";
                EXPECT_LT(remainder.compare(divisor), 0) << n << " blocks";
                EXPECT_GT(request, 1u) << "the division allocates";
                break;
            }
        }
    }
}

TEST(DecimalText, AFailedRequestAtAnyPointPassesOutAndTheNextTextIsWhole) {
    // 13,000 blocks: the second largest power divides through a reciprocal longer than itself,
    // the lower ones recursively or by Knuth's algorithm. Every large request fails in turn.
    std::vector<Block> blocks(13000);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<Block>(0x9e3779b97f4a7c15u * (i + 1) >> 29);
    blocks.back() |= 1;
    const BigUnsigned value = BigUnsigned::fromBlocks(blocks.data(), blocks.size());
    const std::string expected = bignum::toDecimalString(value);
    std::size_t failures = 0;
    for (std::size_t request = 1;; ++request) {
        failAtLargeRequest = request;
        try {
            const std::string text = bignum::toDecimalString(value);
            failAtLargeRequest = 0;
            EXPECT_EQ(text, expected);
            break;
        } catch (const std::bad_alloc&) {
            failAtLargeRequest = 0;
            ++failures;
        }
    }
    EXPECT_GT(failures, 10u) << "the text allocates its powers, reciprocals and products";
    // The failures left the value, and the conversion's state, whole.
    EXPECT_EQ(bignum::toDecimalString(value), expected);
}
