/*
 * Converts big integers to full decimal text and builds display strings from digit texts.
 * shownCount cuts the text itself and takes the mark from shownCountGap, which groups its number
 * through groupedThousands.
 */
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
    // Cannot underflow: more than 20000 digits arrive here and the ends take 2000, so 20004 digits
    // report 18004.
    shown += shownCountGap(digits.size() - 2 * countEdgeDigits);
    shown += digits.substr(digits.size() - countEdgeDigits);
    return shown;
}

std::string shownCountGap(std::size_t leftOut) {
    return " \u2026 " + groupedThousands(leftOut) +
           (leftOut == 1 ? " more digit" : " more digits") + " \u2026 ";
}

std::string groupedThousands(std::size_t value) {
    std::string grouped = std::to_string(value);
    // Going from the right keeps pending positions valid: 12674 gets its comma at 2, then the loop
    // ends.
    for (std::size_t at = grouped.size(); at > 3; at -= 3)
        grouped.insert(at - 3, 1, ',');
    return grouped;
}

std::string digitCountText(std::size_t digits) {
    return "N! has " + groupedThousands(digits) + (digits == 1 ? " digit" : " digits");
}
