#include "inputs/CountText.h"

#include "bignum/BigInteger.h"
#include "bignum/DecimalText.h"

using bignum::BigInteger;

std::string countTextOf(const BigInteger& total) {
    return bignum::toDecimalString(total);
}

std::string decimalText(const BigInteger& value) {
    return bignum::toDecimalString(value);
}

std::string shownCount(std::string_view digits) {
    if (digits.size() <= wholeCountLimit)
        return std::string(digits);
    std::string shown(digits.substr(0, countEdgeDigits));
    shown += shownCountGap;
    shown += digits.substr(digits.size() - countEdgeDigits);
    return shown;
}

std::string digitCountText(std::size_t digits) {
    std::string grouped = std::to_string(digits);
    for (std::size_t at = grouped.size(); at > 3; at -= 3)
        grouped.insert(at - 3, 1, ',');
    return "N! has " + grouped + (digits == 1 ? " digit" : " digits");
}
