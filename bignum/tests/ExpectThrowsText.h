#pragma once

#include <gtest/gtest.h>

// Runs the call and expects it to throw exactly this message text (as a const char*).
template <class Call> void expectThrowsText(Call call, const char* text) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    } catch (const char* message) {
        EXPECT_STREQ(message, text);
    }
}
