/*
 * Parses signed decimal text and checks its form. textToInt tolerates leading space and trailing
 * characters and clamps the result, while isPlainInteger judges the form alone, so it accepts
 * numbers that textToInt saturates.
 */
#include "inputs/TextToNumber.h"

#include <limits>

namespace {

bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

} // namespace

std::int32_t textToInt(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude stops growing one past INT32_MAX + 1, the largest that either sign needs,
    // so that any number of digits fits into 64 bits.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // magnitude is at most 2147483649 before this step, so the product fits. For 4294967301 it
        // goes from 429496730 to 4294967301 and is then cut to 2147483649.
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit + 1;
    }
    // The sign is applied in 64 bits because the magnitude of INT32_MIN, 2147483648, does not fit
    // into 32 signed bits.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

bool isPlainInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Without this, empty text or a lone sign would pass, as the loop below would not run.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}
