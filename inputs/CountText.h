#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The count text of a Find command: N! in decimal, every digit, as the Results and the runner
// report it, and the form in which a box shows it.

namespace bignum {
class BigInteger; // bignum/BigInteger.h; declared only, as Qt's moc reads this header
}

// The count text of total.
std::string countTextOf(const bignum::BigInteger& total);

// N! in decimal, every digit: the runner's text.
std::string decimalText(const bignum::BigInteger& value);

// Up to this many digits a box shows the count whole. The message box lays a text of digits out
// in a time that grows with the square of its length: measured offscreen on a 1280x800 screen,
// 12,674 digits open in 0.09 s, 20,000 in 0.18 s (0.35 s at scale 2), 40,000 in 0.6 s (1.2 s),
// 200,000 in 13 s.
inline constexpr std::size_t wholeCountLimit = 20000;
// Beyond it, a box shows this many digits from each end, with shownCountGap between them.
inline constexpr std::size_t countEdgeDigits = 1000;
// The mark of the digits that a shown count leaves out: " … 5,563,709 more digits … ".
std::string shownCountGap(std::size_t leftOut);

// The count as a box shows it: digits itself up to wholeCountLimit digits, else its first and
// last countEdgeDigits digits around shownCountGap. Only the shown form leaves out digits; the
// whole text is what Copy, Save… and the reports give.
std::string shownCount(std::string_view digits);

// "N! has 12,674 digits", with the count in groups of three and "1 digit" in the singular.
std::string digitCountText(std::size_t digits);

// value in groups of three: "5,563,709".
std::string groupedThousands(std::size_t value);
