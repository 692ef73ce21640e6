// Text into the engine and back: ASCII short enough for the stack buffer, at its limit and past it,
// and text that needs UTF-16 (multi-byte, surrogate pairs, NUL, malformed input).

#include "jsruntime/EngineString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTrip {
    const char* what;
    std::string in;
    std::string out;
};

TEST(EngineString, TextComesBackAsItWentInOrWithReplacementCharacters) {
    const std::string a256(256, 'a');
    const std::string a257(257, 'b');
    const RoundTrip cases[] = {
        {"empty", "", ""},
        {"ascii", "tarnwick://item/1?ref=bench", "tarnwick://item/1?ref=bench"},
        {"ascii at the stack limit", a256, a256},
        {"ascii past the stack limit", a257, a257},
        {"nul inside", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two-byte", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"long non-ascii", a257 + "\xc3\xa9", a257 + "\xc3\xa9"},
        {"surrogate pair", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"malformed", "x\xff" "y", "x\xef\xbf\xbdy"},
    };
    for (const auto& c : cases) {
        jsruntime::EngineString string(c.in);
        EXPECT_EQ(string.utf8(), c.out) << c.what;
    }
}

}  // namespace
