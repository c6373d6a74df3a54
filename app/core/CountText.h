#pragma once

#include "bignum/BigInteger.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The count text of a Find command: N! in decimal, every digit, as the Results and the runner
// report it, and the form in which a box shows it.

// The count text of n!.
std::string factorialCountText(std::uint32_t n);

// The count text of total.
std::string countTextOf(const bignum::BigInteger& total);

// N! in decimal, every digit: the runner's text.
std::string decimalText(const bignum::BigInteger& value);

// Up to this many digits a box shows the count whole. A box of 200,000 digits still opens and
// scrolls at once; a million takes seconds to lay out (measured on the message box, offscreen).
inline constexpr std::size_t wholeCountLimit = 200000;
// Beyond it, a box shows this many digits from each end, with shownCountGap between them.
inline constexpr std::size_t countEdgeDigits = 1000;
inline constexpr std::string_view shownCountGap = " \u2026 ";

// The count as a box shows it: digits itself up to wholeCountLimit digits, else its first and
// last countEdgeDigits digits around shownCountGap. Only the shown form leaves out digits; the
// whole text is what Copy, Save… and the reports give.
std::string shownCount(std::string_view digits);

// "N! has 12,674 digits", with the count in groups of three and "1 digit" in the singular.
std::string digitCountText(std::size_t digits);
