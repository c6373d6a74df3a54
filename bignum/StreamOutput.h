#pragma once

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"

#include <ostream>

namespace bignum {

// Writes x in the base that the stream's flags select, tested in this order: dec (base 10), hex
// (base 16, upper-case digits, "0x" first with showbase), oct (base 8, "0" first with showbase).
// A stream with none of them set is refused. The prefix and the digits are two insertions, so a
// field width applies to the first of them only.
std::ostream& operator<<(std::ostream& os, const BigUnsigned& x);

// A negative value gets "-" first, then its magnitude as above.
std::ostream& operator<<(std::ostream& os, const BigInteger& x);

} // namespace bignum
