#include "bignum/detail/LimbArithmetic.h"

namespace bignum::detail {

void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
    r[nb] = multiplyLimbsByLimb(r, b, nb, a[0]);
    for (std::size_t i = 1; i < na; ++i) {
        r[i + nb] = addMultiplyLimbsByLimb(r + i, b, nb, a[i]);
    }
}

void squareLimbs(Limb* r, const Limb* a, std::size_t n) {
    multiplyLimbs(r, a, n, a, n);
}

} // namespace bignum::detail
