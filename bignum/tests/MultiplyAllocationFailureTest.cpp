// multiply when its scratch space cannot be allocated: the failure passes out unchanged and the
// receiver is left a valid number. Its own executable, because it replaces operator new.

#include "bignum/BigUnsigned.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Requests above this many bytes fail while it is non-zero.
std::size_t failAbove = 0;
} // namespace

void* operator new(std::size_t size) {
    if (failAbove != 0 && size > failAbove) {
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
