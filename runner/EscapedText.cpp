#include "runner/EscapedText.h"

#include <cstddef>
#include <cstdint>

namespace {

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
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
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
            const bool c1Control = codePoint >= 0x80 && codePoint <= 0x9F;
            if (length != 0 && !c1Control) {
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
