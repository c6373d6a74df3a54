#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The count text of a Find command: N! in decimal as the confirmation and the Results box show
// it. It is written into a buffer of countTextBufferSize characters and kept, like a copy into a
// buffer of the same size with its terminating zero, to at most countTextBufferSize - 1 digits:
// the most significant ones, with no mark of the cut. 3248! (9,998 digits) survives whole; from
// 3249! (10,001 digits) on it is cut.
inline constexpr std::size_t countTextBufferSize = 10000;

namespace bignum {
class BigInteger; // bignum/BigInteger.h; declared only, as Qt's moc reads this header
}

// The count text of total.
std::string countTextOf(const bignum::BigInteger& total);

// The text that buffer holds, as a truncating copy into limit + 1 characters keeps it: the
// characters up to the first zero of buffer, or all of buffer when it holds none, but at most
// limit of them. A buffer filled to the last character has no terminating zero: nothing past
// its end is read.
std::string_view truncatedText(std::span<const char> buffer, std::size_t limit) noexcept;

// N! in decimal, every digit: the runner's text.
std::string decimalText(const bignum::BigInteger& value);
