/*
 * Turns raw numbers into the short texts that reports show. fixedText does the rounding for the
 * millisecond, percent, byte and long-duration texts, while rates have formatters of their own
 * because they are long double and can be infinite. The functions keep no state and can be called
 * in any order.
 */
#include "report/Format.h"

#include <cmath>
#include <cstdio>
#include <iterator>

// snprintf cuts the text at 63 characters, so a huge value loses its end but does not overrun the
// buffer.
std::string fixedText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string millisecondsText(double microseconds) {
    return fixedText(microseconds / 1000, 3);
}

std::string rateText(long double value) {
    // NaN is not finite either, so it also comes out as "inf".
    if (!std::isfinite(value))
        return "inf";
    char text[64];
    if (value < 1e15L)
        std::snprintf(text, sizeof text, "%.0Lf", value);
    else
        std::snprintf(text, sizeof text, "%.4Le", value);
    return text;
}

std::string readableRateText(long double value, std::string_view unit) {
    std::string text;
    if (!std::isfinite(value)) {
        text = "inf ";
    } else {
        static constexpr const char* prefixes[] = {"", "k", "M", "G", "T", "P", "E"};
        std::size_t prefix = 0;
        // Example: 10565590259 is divided three times to 10.5656 with prefix G, gets one decimal
        // below and prints as "10.6 G ".
        long double scaled = value;
        // Three significant digits: a scaled value that rounds up to 1000 takes the next prefix.
        while (prefix + 1 < std::size(prefixes) && std::fabs(scaled) >= 999.5L) {
            scaled /= 1000;
            ++prefix;
        }
        const long double size = std::fabs(scaled);
        // The limits lie where rounding would add a digit: 9.996 with two decimals would read
        // "10.00", so it gets one and reads "10.0".
        const int decimals = prefix == 0 ? 0 : size < 9.995L ? 2 : size < 99.95L ? 1 : 0;
        char number[64];
        // Still this large only when the prefixes have run out; the unscaled value is printed
        // then, 1e21 as "1.00e+21".
        if (size >= 999.5L)
            std::snprintf(number, sizeof number, "%.2Le ", value);
        else
            std::snprintf(number, sizeof number, "%.*Lf %s%s", decimals, scaled, prefixes[prefix],
                          prefix == 0 ? "" : " ");
        text = number;
    }
    text += unit;
    return text;
}

std::string percentText(double fraction, int decimals) {
    return fixedText(fraction * 100, decimals) + "%";
}

std::string durationText(std::uint64_t microseconds) {
    const std::uint64_t seconds = microseconds / 1'000'000;
    char text[64];
    // Whole tenths are cut, not rounded: 9999999 gives 99 tenths and "9.9 s", so this branch
    // cannot show "10.0 s".
    if (seconds < 10)
        std::snprintf(text, sizeof text, "%.1f s",
                      static_cast<double>(microseconds / 100'000) / 10);
    else if (seconds < 60)
        std::snprintf(text, sizeof text, "%llu s", static_cast<unsigned long long>(seconds));
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%llu min %02llu s",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu h %02llu min",
                      static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60));
    return text;
}

std::string longDurationText(std::uint64_t microseconds) {
    // 3.6e9 microseconds make an hour; 259200000000 is 72 hours and prints as "3.0 days".
    const double hours = static_cast<double>(microseconds) / 3.6e9;
    if (hours < 48)
        return fixedText(hours, 1) + " hours";
    if (hours < 365.25 * 24)
        return fixedText(hours / 24, 1) + " days";
    return fixedText(hours / (365.25 * 24), 1) + " years";
}

std::string longJobText(std::uint64_t totalUs) {
    return "This job would take about " + longDurationText(totalUs) + " on this machine.";
}

std::string bytesText(std::uint64_t bytes) {
    if (bytes == 0)
        return "unknown";
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes stay in PiB. 1536 is divided once and gives "1.5
    // KiB".
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return fixedText(value, unit == 0 ? 0 : 1) + " " + units[unit];
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // Each inner quote is written twice, then the whole is enclosed: a "b" becomes "a ""b""".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
