#include "report/Format.h"

#include <cmath>
#include <cstdio>

std::string fixedText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string millisecondsText(double microseconds) {
    return fixedText(microseconds / 1000, 3);
}

std::string rateText(long double value) {
    if (!std::isfinite(value))
        return "inf";
    char text[64];
    if (value < 1e15L)
        std::snprintf(text, sizeof text, "%.0Lf", value);
    else
        std::snprintf(text, sizeof text, "%.4Le", value);
    return text;
}

std::string percentText(double fraction, int decimals) {
    return fixedText(fraction * 100, decimals) + "%";
}

std::string durationText(std::uint64_t microseconds) {
    const std::uint64_t seconds = microseconds / 1'000'000;
    char text[64];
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

std::string bytesText(std::uint64_t bytes) {
    if (bytes == 0)
        return "unknown";
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return fixedText(value, unit == 0 ? 0 : 1) + " " + units[unit];
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
