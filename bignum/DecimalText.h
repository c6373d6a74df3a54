#pragma once

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"
#include "bignum/Cancellation.h"

#include <atomic>
#include <optional>
#include <string>

namespace bignum {

// The decimal text of a value, every digit, "-" first when it is negative: what a stream in
// its default (dec) state prints. The one place where a number becomes text for a report.
std::string toDecimalString(const BigUnsigned& value);
std::string toDecimalString(const BigInteger& value);

// The same, abandoned soon after cancel asks it to stop: the conversion reads it between its
// pieces, so that a caller can stop the text of a huge value within a fraction of a second.
// nullopt when it was abandoned. Throws std::bad_alloc like the plain form.
std::optional<std::string> toDecimalString(const BigUnsigned& value, Cancellation cancel);
std::optional<std::string> toDecimalString(const BigInteger& value, Cancellation cancel);

} // namespace bignum
