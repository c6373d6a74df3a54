#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The number formats that the report texts share; all ASCII.

// Microseconds as milliseconds with three decimals: 1234567 -> "1234.567".
std::string millisecondsText(double microseconds);

// A count or rate rounded to a whole number, "1234567"; from 10^15 on in scientific notation,
// "1.2346e+28", and "inf" when it is past any range.
std::string rateText(long double value);

// A rate for people: three significant digits with an SI prefix and the unit,
// readableRateText(10565590259, "permutations/s") -> "10.6 G permutations/s"; below 1000 a whole
// number ("950 permutations/s"), past the exa prefix scientific, "inf" beyond any range.
std::string readableRateText(long double value, std::string_view unit);

// fraction x 100 with the given decimals and a percent sign: 0.0123 -> "1.2%".
std::string percentText(double fraction, int decimals = 1);

// value with the given decimals: "1.02".
std::string fixedText(double value, int decimals);

// A time span for people, as a progress line's estimate shows it: "4.2 s", "37 s",
// "3 min 05 s", "2 h 07 min" (rounded down).
std::string durationText(std::uint64_t microseconds);

// A long time span, for the notice that a job will take long: "2.5 hours", "3.0 days",
// "1.3 years" (a year of 365.25 days).
std::string longDurationText(std::uint64_t microseconds);

// A job whose time left is past this is named a long one: longJobText says so, once.
inline constexpr std::uint64_t longJobThresholdUs = 3'600'000'000;

// "This job would take about 1.3 years on this machine.", for a job expected to take totalUs.
std::string longJobText(std::uint64_t totalUs);

// Bytes in binary units with one decimal: "15.6 GiB"; "unknown" for 0.
std::string bytesText(std::uint64_t bytes);

// A CSV field: quoted, with doubled quotes, when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);
