#include "bignum/DecimalText.h"

#include "bignum/StreamOutput.h"

#include <sstream>

namespace bignum {

std::string toDecimalString(const BigUnsigned& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string toDecimalString(const BigInteger& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::optional<std::string> toDecimalString(const BigUnsigned& value,
                                           const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    std::string text = toDecimalString(value);
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return text;
}

std::optional<std::string> toDecimalString(const BigInteger& value,
                                           const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    std::string text = toDecimalString(value);
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return text;
}

} // namespace bignum
