/*
 * Supplies the text side of the HTML pages: escaping, number and time formatting, and the frame
 * around a finished body. The functions keep no state and return new strings. The formatters
 * return plain text, and escaping is left to the point where a text enters the markup, as element
 * does for its text and document for its title. The body given to document goes in as it is, so it
 * must already be HTML.
 */
#include "report/html/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace html {

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each character is looked at once, so the ampersands written here are not escaped again. Text
    // that was already escaped would have its ampersands escaped a second time. Other bytes, those
    // of UTF-8 sequences included, pass unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string groupedDigits(std::string_view digits) {
    // A sign or a decimal point fails this test, so "1.5" comes back without commas.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::string(digits);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits left, this one included, is a
        // multiple of three: in 40320 that is at i = 2, where 5 - 2 = 3. The test on i keeps
        // 123456 from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string groupedNumber(std::uint64_t value) {
    return groupedDigits(std::to_string(value));
}

std::string siNumber(double value) {
    if (!std::isfinite(value))
        return "inf";
    // The logarithm of zero is minus infinity, which cannot be converted to an int, so zero has to
    // leave here.
    if (value == 0)
        return "0";
    static const char* const prefixes[] = {"n", "u", "m", "",  "k", "M",
                                           "G", "T", "P", "E", "Z", "Y"};
    // Counts the powers of a thousand: log10 of 1234567 is about 6.09, a third of it 2.03, and
    // floor gives 2, so the scaled value is 1.234567 with the prefix M. For 0.5 it gives -1, hence
    // 500 m.
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3));
    // Keeps exponent + 3 within the twelve prefixes: -3 is n at index 0 and 8 is Y at index 11.
    // Values beyond either end stay with the end prefix.
    exponent = std::clamp(exponent, -3, 8);
    double scaled = value / std::pow(1000.0, exponent);
    // 999.6 rounds to "1.00e3" of the next prefix.
    if (std::fabs(scaled) >= 999.5 && exponent < 8) {
        // 999.6 becomes 0.9996 here, which two decimals show as 1.00, now with the prefix k.
        ++exponent;
        scaled /= 1000;
    }
    const double magnitude = std::fabs(scaled);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, scaled);
    std::string out = text;
    const char* prefix = prefixes[exponent + 3];
    if (*prefix != '\0') {
        out += ' ';
        out += prefix;
    }
    return out;
}

// Below ten of a unit there are two decimals, above it one: 2500 gives "2.50 ms", 12300 gives
// "12.3 ms" and 4560000 gives "4.56 s".
std::string timeText(double microseconds) {
    char text[64];
    if (microseconds < 1000)
        std::snprintf(text, sizeof text, "%.0f us", microseconds);
    else if (microseconds < 1e6)
        std::snprintf(text, sizeof text, "%.*f ms", microseconds < 1e4 ? 2 : 1,
                      microseconds / 1000);
    else
        std::snprintf(text, sizeof text, "%.*f s", microseconds < 1e7 ? 2 : 1, microseconds / 1e6);
    return text;
}

namespace {

// Greys only, so that a page printed on a black-and-white printer loses nothing.
constexpr std::string_view pageStyle =
    "body{font-family:sans-serif;color:#111;background:#fff;max-width:60em;margin:1em auto;"
    "padding:0 1em;line-height:1.4}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.6em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse;margin:.5em 0}"
    "th,td{border:1px solid #bbb;padding:.15em .5em;text-align:left;vertical-align:top}"
    "td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "th{background:#eee}table.sortable th{cursor:pointer}"
    "pre{background:#f4f4f4;border:1px solid #ccc;padding:.5em;overflow-x:auto}"
    ".warning{border:2px solid #333;background:#eee;padding:.5em 1em;margin:1em 0}"
    ".summary{display:flex;flex-wrap:wrap;gap:.5em 2em;margin:.5em 0}"
    ".summary div{min-width:9em}.summary b{display:block;font-size:1.3em}"
    ".note{color:#444;font-size:.9em}"
    ".long{word-break:break-all}"
    "svg{max-width:100%;height:auto;display:block;margin:.5em 0}"
    "svg text{font-family:sans-serif;font-size:12px;fill:#111}";

// Sorts a table of class "sortable" by the column whose header is clicked: by each cell's
// data-v when it has one (the unrounded number), else its text. Without it the table reads the
// same, in the order it was written.
constexpr std::string_view sortScript =
    "document.querySelectorAll('table.sortable').forEach(function(t){"
    "t.querySelectorAll('thead th').forEach(function(h,i){h.title='Sort by this column';"
    "h.addEventListener('click',function(){var b=t.tBodies[0],d=h.dataset.d==='1'?-1:1;"
    "h.dataset.d=d>0?'1':'0';var k=function(r){var c=r.cells[i];return c?(c.dataset.v||"
    "c.textContent):''};Array.from(b.rows).sort(function(x,y){var p=k(x),q=k(y),m=parseFloat(p),"
    "n=parseFloat(q);return d*(isNaN(m)||isNaN(n)?p.localeCompare(q):m-n)}).forEach(function(r)"
    "{b.appendChild(r)})})})});";

} // namespace

std::string document(std::string_view title, std::string_view body) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + escaped(title) + "</title>\n<style>";
    page += pageStyle;
    page += "</style>\n</head>\n<body>\n";
    page += body;
    // The script looks up the tables as soon as it runs, so it has to stand after the body. It is
    // not escaped, because character references are not decoded inside a script element.
    page += "<script>";
    page += sortScript;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

// Only the text is escaped. The tag is written as given, in both the opening and the closing tag,
// so it must be a bare name without attributes.
std::string element(std::string_view tag, std::string_view text) {
    std::string out = "<";
    out += tag;
    out += '>';
    out += escaped(text);
    out += "</";
    out += tag;
    out += ">\n";
    return out;
}

} // namespace html
