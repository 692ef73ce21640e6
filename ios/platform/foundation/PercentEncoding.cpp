/*
 * Converts between raw bytes and %XX escapes byte by byte, with no knowledge of UTF-8. Encoding
 * escapes each byte that is not kept, and decoding reverses it, leaving malformed escapes as
 * written.
 */
#include "PercentEncoding.h"

namespace foundation {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentEncode(std::string_view text, std::string_view keptPunctuation) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only ASCII letters and digits are always kept, so a byte from 0x80 up is always escaped:
        // the UTF-8 bytes C3 A9 become "%C3%A9".
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    keptPunctuation.find(c) != std::string_view::npos;
        if (kept) {
            out += c;
        } else {
            auto u = static_cast<unsigned char>(c);
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 0xf];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text, PlusAsSpace plus) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%2B" still decodes to '+' even when '+' stands for a space.
        if (text[i] == '+' && plus == PlusAsSpace::Yes) {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace foundation
