#pragma once

#include "bignum/BigInteger.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The count text of a Find command: N! in decimal as the confirmation and the Results box show
// it. It passes through a narrow buffer and then a wide one of countTextBufferSize characters
// each, so it keeps at most countTextBufferSize - 1 digits: the most significant ones, with no
// mark of the cut. 3248! (9,998 digits) survives whole; from 3249! (10,001 digits) on it is cut.
inline constexpr std::size_t countTextBufferSize = 10000;

// The count text of n!.
std::wstring factorialCountText(std::uint32_t n);

// The count text of total.
std::wstring countTextOf(const bignum::BigInteger& total);

// Widens the narrow text into wide, as a truncating conversion does: the characters up to the
// first zero of narrow, or all of narrow when it holds none, but at most wide.size() - 1 of
// them, followed by a terminating zero. Returns the number of characters converted. A narrow
// buffer filled to the last character has no terminating zero: nothing past its end is read.
// Each character becomes the wide character of the same code (the text is decimal digits).
std::size_t widenTruncated(std::span<const char> narrow, std::span<wchar_t> wide) noexcept;

// N! in decimal, every digit: the runner's text.
std::string decimalText(const bignum::BigInteger& value);
