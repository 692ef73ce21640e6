#pragma once

// An engine string (JSStringRef) owned for its lifetime, made from UTF-8 and read back as UTF-8. The
// text goes through UTF-16 in both directions, so embedded NUL characters survive; malformed UTF-8 and
// lone surrogates become U+FFFD.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace jsruntime {

// What text that cannot be read as characters becomes (malformed UTF-8, a lone surrogate).
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point whose UTF-8 sequence begins at text[at] and the sequence's length; a malformed
// sequence, an overlong one or a surrogate gives U+FFFD for its first byte alone.
std::pair<char32_t, std::size_t> decodeUTF8(std::string_view text, std::size_t at);

class EngineString {
public:
    explicit EngineString(std::string_view utf8);
    // The same for a whole text such as a bundle's source: plain ASCII without NUL goes to the engine as
    // it is, which keeps it as 8-bit characters, so no UTF-16 copy of a large text is ever made.
    static EngineString fromText(const std::string& utf8);
    // Takes over a string that the engine handed out with a +1 reference (a "Copy" function's result).
    static EngineString adopt(JSStringRef string) { return EngineString(string); }

    EngineString(EngineString&& other) noexcept : string_(other.string_) { other.string_ = nullptr; }
    EngineString& operator=(EngineString&&) = delete;
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;
    ~EngineString();

    JSStringRef get() const { return string_; }
    std::string utf8() const { return toUTF8(string_); }

    static std::string toUTF8(JSStringRef string);

private:
    explicit EngineString(JSStringRef adopted) : string_(adopted) {}

    JSStringRef string_;
};

}  // namespace jsruntime
