#include "runner/EscapedText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(EscapedArgument, TextPassesAndEverythingThatCouldDriveATerminalIsEscaped) {
    struct Row {
        // Printed when a row fails, since one loop checks the whole table.
        const char* what;
        // A view rather than a C string, so that the NUL row can give its length of 3. Some
        // literals are split, as in "\x80" "a", because a hex escape would otherwise take in a
        // following hex digit.
        std::string_view argument;
        std::string_view escaped;
    };
    // clang-format off
    const Row rows[] = {
        {"plain text",                   "--elements",              "--elements"},
        {"UTF-8 letters and symbols",    "\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80"},
        {"line feed, tab, return",       "a\nb\tc\r",               "a\\nb\\tc\\r"},
        {"escape sequence",              "\x1b[2J",                 "\\x1b[2J"},
        {"bell, delete, NUL",            std::string_view("\a\x7f\0", 3), "\\x07\\x7f\\x00"},
        {"quote and backslash",          "\"\\",                    "\\\"\\\\"},
        {"C1 control in UTF-8",          "\xc2\x9b" "2J",           "\\xc2\\x9b2J"},
        {"stray continuation byte",      "\x80" "a",                "\\x80a"},
        {"invalid lead byte",            "\xff",                    "\\xff"},
        {"truncated sequence",           "\xe2\x80",                "\\xe2\\x80"},
        {"overlong form of '/'",         "\xc0\xaf",                "\\xc0\\xaf"},
        {"UTF-16 surrogate",             "\xed\xa0\x80",            "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF",              "\xf4\x90\x80\x80",        "\\xf4\\x90\\x80\\x80"},
        {"last C0 control, unit separator", "a\x1f" "b",           "a\\x1fb"},
        {"last C1 control",              "\xc2\x9f",               "\\xc2\\x9f"},
        {"first character after C1",     "\xc2\xa0",               "\xc2\xa0"},
        {"right-to-left override",       "5\xe2\x80\xae" "1",       "5\\u{202e}1"},
        {"marks and isolates",           "\xe2\x80\x8e\xe2\x80\x8f\xe2\x81\xa6\xe2\x81\xa9", "\\u{200e}\\u{200f}\\u{2066}\\u{2069}"},
        {"embedding, then what follows", "\xe2\x80\xaa\xe2\x80\xaf", "\\u{202a}\xe2\x80\xaf"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u{2028}\\u{2029}"},
        {"byte order mark, a tag",       "\xef\xbb\xbf\xf3\xa0\x80\x81", "\\u{feff}\\u{e0001}"},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(escapedArgument(row.argument), row.escaped) << row.what;
}

} // namespace
