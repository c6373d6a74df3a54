/*
 * Rewrites text byte by byte or character by character so that it can be shown in a message.
 * escapedArgument handles ASCII itself and asks sequenceLength to decode anything from 0x80 up.
 * The decoded code point then decides between copying the character, escaping it as a code point
 * and escaping its bytes.
 */
#include "runner/EscapedText.h"

#include <cstddef>
#include <cstdint>

namespace {

// Writes two digits in each case, so 0x1B becomes \x1b and 0x07 becomes \x07.
void appendByteEscape(std::string& out, unsigned char byte) {
    constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// The length of the valid UTF-8 sequence that starts text[at], or 0 when there is none there.
std::size_t sequenceLength(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads from 0xF5 up would pass
    // 0x10FFFF, so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // The caller keeps at below text.size(), so the subtraction cannot wrap. A sequence cut off by
    // the end of the text counts as broken.
    if (text.size() - at < length)
        return 0;
    // Each continuation byte adds six bits: E2 80 AE starts as 0x2, becomes 0x80 and ends as
    // 0x202E.
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 gives
    // 0xD800, a surrogate, which UTF-8 does not allow.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

// Characters that change how the text around them is shown without showing themselves: the
// format characters (general category Cf, Unicode 15.1: bidirectional overrides and isolates,
// zero-width joiners, the byte order mark, tags) and the line and paragraph separators.
bool isFormatCharacter(std::uint32_t codePoint) {
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
    };
    static constexpr Range ranges[] = {
        {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},   {0x6DD, 0x6DD},
        {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064}, {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& range : ranges)
        if (codePoint >= range.first && codePoint <= range.last)
            return true;
    return false;
}

void appendCodePointEscape(std::string& out, std::uint32_t codePoint) {
    constexpr char hex[] = "0123456789abcdef";
    std::string digits;
    // The lowest digit comes first, so each one goes in at the front; the do loop makes zero give
    // one digit instead of none.
    do {
        digits.insert(digits.begin(), hex[codePoint & 0xF]);
        codePoint >>= 4;
    } while (codePoint != 0);
    out += "\\u{";
    out += digits;
    out += '}';
}

} // namespace

std::string escapedArgument(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            std::uint32_t codePoint = 0;
            const std::size_t length = sequenceLength(text, at, codePoint);
            // A failed decode can leave a partial value in codePoint, so this flag and the format
            // test count only together with a length other than 0.
            const bool c1Control = codePoint >= 0x80 && codePoint <= 0x9F;
            if (length != 0 && isFormatCharacter(codePoint)) {
                appendCodePointEscape(out, codePoint);
                at += length;
            } else if (length != 0 && !c1Control) {
                out.append(text.substr(at, length));
                at += length;
            } else {
                // Each byte of a C1 control or of a broken sequence on its own.
                const std::size_t bytes = length != 0 ? length : 1;
                for (std::size_t i = 0; i < bytes; ++i)
                    appendByteEscape(out, static_cast<unsigned char>(text[at + i]));
                at += bytes;
            }
            continue;
        }
        switch (byte) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                appendByteEscape(out, byte);
            else
                out += static_cast<char>(byte);
        }
        ++at;
    }
    return out;
}

std::string quotedArgument(std::string_view text) {
    // Appended, not "\"" + ...: GCC 12 warns of a false overlap in that form's insert.
    std::string quoted(1, '"');
    quoted += escapedArgument(text);
    quoted += '"';
    return quoted;
}
