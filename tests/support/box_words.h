// Whether a message the player is shown reads in one language: Japanese,
// with only the names of files (which stand between "[" and "]") in
// letters. A run of two or more ASCII letters elsewhere is English mixed
// into the box.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp932.h"
#include "tests/support/fake_host.h"

namespace hs::testing {

// The first run of ASCII letters outside the names in a CP932 text, or
// empty when there is none. Double-byte characters are stepped over whole
// (their second byte may be a letter).
inline std::string EnglishIn(std::string_view cp932) {
    std::string run;
    int depth = 0;
    for (size_t i = 0; i < cp932.size();) {
        const size_t n = Cp932CharLength(cp932, i);
        const char c = cp932[i];
        const bool letter = n == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        if (n == 1 && c == '[') ++depth;
        if (n == 1 && c == ']' && depth > 0) --depth;
        if (letter && depth == 0) {
            run += c;
        } else {
            if (run.size() >= 2) return run;
            run.clear();
        }
        i += n;
    }
    return run.size() >= 2 ? run : std::string();
}

// Whether the text holds Japanese at all (a double-byte character).
inline bool HoldsJapanese(std::string_view cp932) {
    for (size_t i = 0; i < cp932.size(); i += Cp932CharLength(cp932, i))
        if (Cp932CharLength(cp932, i) == 2) return true;
    return false;
}

// The message as it should read: `format` (CP932, from the program's
// resources) expanded, then the line break every message ends in.
template <class First, class... Args>
std::string ShownAs(const char* format, First first, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, first, args...);
    return std::string(text) + "\r\n";
}

// Every box recorded reads in Japanese alone.
inline void ExpectEveryBoxInJapanese(const std::vector<MessageBoxRecord>& boxes) {
    for (const MessageBoxRecord& box : boxes) {
        EXPECT_TRUE(HoldsJapanese(box.text)) << Cp932ToUtf8(box.text);
        EXPECT_EQ(EnglishIn(box.text), "") << Cp932ToUtf8(box.text);
    }
}

}  // namespace hs::testing
