#pragma once

#include <cstdint>
#include <string_view>

// The platform's text-to-number rule, as the dialog reads its boxes: leading white space (space,
// tab, line feed, vertical tab, form feed, carriage return), an optional '+' or '-', then the
// decimal digits '0'..'9' up to the first other character. No digits give 0. Values beyond the
// 32-bit signed range saturate to INT32_MAX or INT32_MIN, so that an overlong number can never
// turn into a small or a negative one. The text is UTF-8; a byte of a multi-byte character is
// never a digit or a space.
std::int32_t textToInt(std::string_view text) noexcept;

// True when the whole text is an optional '+' or '-' and at least one digit '0'..'9', and
// nothing else: the form that the command-line runner insists on.
bool isPlainInteger(std::string_view text) noexcept;
