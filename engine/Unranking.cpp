#include "engine/Unranking.h"

#include "engine/Factorial.h"

#include <iterator>
#include <utility>

using bignum::BigInteger;

void fillRemaining(std::list<std::uint32_t>& remaining, std::uint32_t n,
                   std::vector<std::uint32_t>& permutation) {
    remaining.clear();
    for (std::uint32_t element = 0; element < n; ++element)
        remaining.push_back(element);
    permutation.clear();
}

bool takeRemaining(std::list<std::uint32_t>& remaining, std::uint32_t position,
                   std::uint32_t& value) {
    if (position >= remaining.size())
        return false;
    const auto node = std::next(remaining.begin(), position);
    value = *node;
    remaining.erase(node);
    return true;
}

bool unrankPermutation(std::list<std::uint32_t>& remaining, std::uint32_t n,
                       std::vector<std::uint32_t>& permutation, BigInteger index) {
    return *unrankPermutationUnlessStopped(remaining, n, permutation, std::move(index), {});
}

// At a large n every position's factorial is itself a long computation, and its multiples
// are each as long as the factorial: the stop request is read inside the one and between the
// others.
std::optional<bool> unrankPermutationUnlessStopped(std::list<std::uint32_t>& remaining,
                                                   std::uint32_t n,
                                                   std::vector<std::uint32_t>& permutation,
                                                   BigInteger index, bignum::Cancellation stop) {
    fillRemaining(remaining, n, permutation);
    // From here on the 1-based rank r = index + 1: the digit search below stops at the first
    // multiple k x (m-1)! that reaches r, which is the first one above the 0-based index.
    BigInteger& rank = index;
    ++rank;
    bool produced = false;

    BigInteger positionFactorial;            // (m-1)!
    BigInteger multiple;                     // k x (m-1)!
    BigInteger previousMultiple;             // (k-1) x (m-1)!
    for (std::uint32_t m = n; m >= 1; --m) { // m elements are still to be placed
        if (!factorial(positionFactorial, m - 1, stop))
            return std::nullopt;
        previousMultiple = BigInteger(0u);
        std::uint32_t digit = 0; // k, 1-based; stays 0 when no multiple reaches the rank
        for (std::uint32_t k = 1; k <= m; ++k) {
            if (stop.requested())
                return std::nullopt;
            multiple.multiply(positionFactorial, BigInteger(k));
            if (rank.compare(multiple) <= 0) {
                digit = k;
                break;
            }
            previousMultiple = multiple;
        }
        // Only an index >= n! finds no multiple; then nothing is placed at any position.
        if (digit == 0)
            continue;
        rank.subtract(rank, previousMultiple);
        produced = true;
        std::uint32_t element = 0;
        takeRemaining(remaining, digit - 1, element); // the pool holds m elements here
        permutation.push_back(element);
    }
    return produced;
}
