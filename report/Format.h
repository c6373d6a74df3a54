#pragma once

#include <cstdint>
#include <string>

// The number formats that the report texts share; all ASCII.

// Microseconds as milliseconds with three decimals: 1234567 -> "1234.567".
std::string millisecondsText(double microseconds);

// A count or rate rounded to a whole number, "1234567"; from 10^15 on in scientific notation,
// "1.2346e+28", and "inf" when it is past any range.
std::string rateText(long double value);

// fraction x 100 with the given decimals and a percent sign: 0.0123 -> "1.2%".
std::string percentText(double fraction, int decimals = 1);

// value with the given decimals: "1.02".
std::string fixedText(double value, int decimals);

// A time span for people, as a progress line's estimate shows it: "4.2 s", "37 s",
// "3 min 05 s", "2 h 07 min" (rounded down).
std::string durationText(std::uint64_t microseconds);

// Bytes in binary units with one decimal: "15.6 GiB"; "unknown" for 0.
std::string bytesText(std::uint64_t bytes);

// A CSV field: quoted, with doubled quotes, when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);
