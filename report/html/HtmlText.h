#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The pieces of a report page that are text: escaping, readable numbers and the page's frame.
// A page is one file that reads in any browser with nothing fetched: its style is inline, its
// charts inline SVG, and its one script (sorting a table by a click on a header) is optional.

namespace html {

// text with & < > " ' replaced by their character references, safe in an element's text and in
// a quoted attribute value. Every text that comes from outside the program (labels, host and
// CPU names, file names) goes through it.
std::string escaped(std::string_view text);

// A whole number's decimal digits in groups of three: "40320" -> "40,320". Anything that is not
// all digits is returned as it is.
std::string groupedDigits(std::string_view digits);
std::string groupedNumber(std::uint64_t value);

// A value with an SI prefix and three significant digits: 1234567 -> "1.23 M", 0.5 -> "500 m";
// "0" for zero, "inf" past any range.
std::string siNumber(double value);

// A time for people: microseconds as "850 us", "12.3 ms", "4.56 s".
std::string timeText(double microseconds);

// A whole page: the doctype, the head with title and style, then body (HTML that the caller
// has made with escaped texts), and the sorting script at the end.
std::string document(std::string_view title, std::string_view body);

// An element with escaped text: element("h2", "Runs") -> "<h2>Runs</h2>".
std::string element(std::string_view tag, std::string_view text);

} // namespace html
