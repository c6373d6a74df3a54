/*
 * Builds the wide-character texts of the message boxes by plain concatenation, and converts
 * between narrow and wide strings one character at a time.
 */
#include "app/core/FindMessages.h"

namespace {

// %d of the dialog's format: the value as a signed 32-bit number.
std::wstring signedDecimal(std::uint32_t value) {
    // The cast reinterprets the upper half of the range as negative: 4294967295 prints as -1.
    return std::to_wstring(static_cast<std::int32_t>(value));
}

} // namespace

std::wstring confirmationText(std::wstring_view countText) {
    std::wstring text = L"Total number of permutations to be generated is ";
    text += countText;
    text += L"\n Do you want to continue?";
    return text;
}

std::wstring resultsText(const ResultsFields& fields, std::wstring_view countText) {
    std::wstring text = L"N: " + signedDecimal(fields.n);
    text += L",\nNumber of Threads: " + signedDecimal(fields.threads);
    text += L",\nNumber of Times: " + signedDecimal(fields.times);
    text += L",\nNumber of processor detected: " + std::to_wstring(fields.processors);
    text += L",\nTotal Duration Taken: " + signedDecimal(fields.durationMs);
    text += L"msec,\nTotal Permutations: ";
    text += countText;
    return text;
}

std::wstring jobFailureText(const char* failure) {
    // A null failure becomes an empty reason, because a string_view must not be built from a null
    // pointer.
    return L"The benchmark did not complete: " + widenAscii(failure != nullptr ? failure : "");
}

std::wstring widenAscii(std::string_view text) {
    // Each byte passes through unsigned char, so one above 127 is not sign-extended where char is
    // signed.
    std::wstring wide(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return wide;
}

// Meant for ASCII only: the cast to char cannot keep a larger code.
std::string narrowAscii(std::wstring_view text) {
    std::string narrow(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        narrow[i] = static_cast<char>(text[i]);
    return narrow;
}
