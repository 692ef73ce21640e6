/*
 * Converts between UTF-8 and the engine's UTF-16 strings by hand, without relying on the engine's
 * own UTF-8 handling. decodeUTF8 is the single validator: utf16FromUTF8 builds on it, and each bad
 * byte becomes U+FFFD on its own. EngineString makes engine strings from UTF-8, and takes a
 * shortcut for ASCII; toUTF8 reads the UTF-16 units back, joining surrogate pairs.
 */
#include "EngineString.h"

#include <vector>

namespace jsruntime {

namespace {

// The reserve is an upper bound, because no UTF-8 sequence yields more UTF-16 units than it has
// bytes. A code point above U+FFFF is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
// which gives D83D and DE00.
std::vector<JSChar> utf16FromUTF8(std::string_view text) {
    std::vector<JSChar> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto [code, length] = decodeUTF8(text, i);
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<JSChar>(0xD800 + (code >> 10)));
            out.push_back(static_cast<JSChar>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<JSChar>(code));
        }
        i += length;
    }
    return out;
}

// Only code points up to U+10FFFF that are not surrogates reach this function, because decodeUTF8
// and toUTF8 filter out the rest. For example U+00E9 becomes C3 A9.
void appendUTF8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::pair<char32_t, std::size_t> decodeUTF8(std::string_view text, std::size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    char32_t code;
    std::size_t length;
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        code = lead & 0x1F;
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        code = lead & 0x0F;
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        code = lead & 0x07;
        length = 4;
    } else {
        return {kReplacementCharacter, 1};
    }
    // A sequence cut short by the end of the text gives U+FFFD for its lead byte; each byte after
    // it is then decoded on its own.
    if (at + length > text.size()) return {kReplacementCharacter, 1};
    for (std::size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {kReplacementCharacter, 1};
        code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, this rejects overlong forms: C0 80 decodes to 0, which is below
    // 0x80.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {kReplacementCharacter, 1};
    return {code, length};
}

EngineString::EngineString(std::string_view utf8) {
    // Plain ASCII (URLs, names, most text) widens byte for byte, on the stack when it is short.
    constexpr std::size_t kStackUnits = 256;
    bool ascii = true;
    for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii && utf8.size() <= kStackUnits) {
        JSChar units[kStackUnits];
        for (std::size_t i = 0; i < utf8.size(); ++i) units[i] = static_cast<unsigned char>(utf8[i]);
        string_ = JSStringCreateWithCharacters(units, utf8.size());
        return;
    }
    std::vector<JSChar> units = utf16FromUTF8(utf8);
    string_ = JSStringCreateWithCharacters(units.data(), units.size());
}

EngineString EngineString::fromText(const std::string& utf8) {
    bool plain = true;
    // The unsigned subtraction wraps a NUL byte to the largest value. NUL therefore takes the
    // UTF-16 path, since the C-string call would stop at it.
    for (char c : utf8) plain &= static_cast<unsigned char>(c) - 1u < 0x7Fu;  // 1 to 0x7F
    if (plain) return adopt(JSStringCreateWithUTF8CString(utf8.c_str()));
    return EngineString(std::string_view(utf8));
}

EngineString::~EngineString() {
    if (string_) JSStringRelease(string_);
}

std::string EngineString::toUTF8(JSStringRef string) {
    if (!string) return {};
    const JSChar* units = JSStringGetCharactersPtr(string);
    std::size_t count = JSStringGetLength(string);
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUTF8(out, kReplacementCharacter);
        } else {
            appendUTF8(out, unit);
        }
    }
    return out;
}

}  // namespace jsruntime
