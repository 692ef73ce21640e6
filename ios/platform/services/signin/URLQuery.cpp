/*
 * Parses URL query strings into decoded name-value pairs, finds a name's single value, and
 * percent-encodes components.
 */
#include "URLQuery.h"

#include "foundation/PercentEncoding.h"

namespace services {

namespace {
std::string decode(std::string_view text) { return foundation::percentDecode(text, foundation::PlusAsSpace::Yes); }
}  // namespace

// Splits at '&' and then at the first '=', decoding '+' as a space, and skips empty parts. For
// example, "a=1&&b&c=x%20y+z=w" gives ("a","1"), ("b","") and ("c","x y z=w").
std::vector<URLQuery::Item> URLQuery::parse(std::string_view query) {
    std::vector<Item> items;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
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

// Answers nullopt both when the name is absent and when it appears more than once.
std::optional<std::string> URLQuery::uniqueValue(const std::vector<Item>& items, std::string_view name) {
    std::optional<std::string> found;
    for (const auto& [itemName, value] : items) {
        if (itemName != name) continue;
        if (found) return std::nullopt;
        found = value;
    }
    return found;
}

std::string URLQuery::encodeComponent(std::string_view text) { return foundation::percentEncode(text, "-._~"); }

}  // namespace services
