#include "bignum/DecimalText.h"

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/RadixConversion.h"

#include <bit>
#include <cstdint>

namespace bignum {

namespace {

// What a stream in its default state prints: "-" for a negative value, "0" for zero.
std::string decimalText(const BigUnsigned& magnitude, bool negative, Cancellation cancel) {
    detail::StringDigitSink sink;
    // The whole text in one array: at most floor(bits log10(2)) + 1 digits and the sign, so
    // that the string is never copied into a larger one while the conversion's working memory
    // is in use.
    const std::uint64_t bits =
        magnitude.isZero()
            ? 0
            : 32 * std::uint64_t{magnitude.length() - 1} +
                  static_cast<std::uint64_t>(
                      std::bit_width(magnitude.blocks()[magnitude.length() - 1]));
    sink.text.reserve(static_cast<std::size_t>(bits * 30103u / 100000u + 2));
    if (negative) {
        sink.text.push_back('-');
    }
    if (magnitude.isZero()) {
        sink.text.push_back('0');
    } else {
        detail::convertToBase(magnitude.blocks(), magnitude.length(), 10, sink, cancel);
    }
    return std::move(sink.text);
}

std::optional<std::string> cancellableText(const BigUnsigned& magnitude, bool negative,
                                           Cancellation cancel) {
    try {
        detail::stopIfCancelled(cancel);
        return decimalText(magnitude, negative, cancel);
    } catch (const detail::Cancelled&) {
        return std::nullopt;
    }
}

} // namespace

std::string toDecimalString(const BigUnsigned& value) {
    return decimalText(value, false, {});
}

std::string toDecimalString(const BigInteger& value) {
    return decimalText(value.magnitude(), value.sign() == BigInteger::negative, {});
}

std::optional<std::string> toDecimalString(const BigUnsigned& value, Cancellation cancel) {
    return cancellableText(value, false, cancel);
}

std::optional<std::string> toDecimalString(const BigInteger& value, Cancellation cancel) {
    return cancellableText(value.magnitude(), value.sign() == BigInteger::negative, cancel);
}

} // namespace bignum
