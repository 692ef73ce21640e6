/*
 * Reads and writes URL query text: parse splits a query into decoded name/value pairs, uniqueValue
 * takes the value of a name that occurs exactly once, and encodeComponent percent-encodes one
 * component.
 */
#include "URLQuery.h"

namespace services {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // For example "a+b%2Cc" decodes to "a b,c"; a '%' without two hex digits after it, as
            // in "50%", is kept as it stands.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<URLQuery::Item> URLQuery::parse(std::string_view query) {
    std::vector<Item> items;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty parts are skipped, so "a=1&&b=2" gives two items; only the first '=' splits, so
        // "x=a=b" has the value "a=b"; "%26" is decoded after splitting and never splits.
        if (part.empty()) continue;
        std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            items.emplace_back(decode(part), std::string());
        } else {
            items.emplace_back(decode(part.substr(0, equals)), decode(part.substr(equals + 1)));
        }
    }
    return items;
}

std::optional<std::string> URLQuery::uniqueValue(const std::vector<Item>& items, std::string_view name) {
    std::optional<std::string> found;
    for (const auto& [itemName, value] : items) {
        if (itemName != name) continue;
        // A second occurrence makes the name ambiguous, so neither value is returned.
        if (found) return std::nullopt;
        found = value;
    }
    return found;
}

std::string URLQuery::encodeComponent(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // The high then low four bits pick the digits, so '/' (0x2F) becomes "%2F" and each
            // byte of a multi-byte character is encoded on its own.
            out += digits[u >> 4];
            out += digits[u & 0xf];
        }
    }
    return out;
}

}  // namespace services
