#pragma once

// The query of a URL as name/value pairs, and the percent-encoding of one query component. Names and
// values are percent-decoded, '+' as a space; the pairs keep the order and the repeats of the query.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

class URLQuery {
public:
    using Item = std::pair<std::string, std::string>;

    static std::vector<Item> parse(std::string_view query);

    // The value of the one item with this name; none when the name is absent or repeated, so that a
    // query cannot carry two answers to one question.
    static std::optional<std::string> uniqueValue(const std::vector<Item>& items, std::string_view name);

    // Everything but unreserved characters (letters, digits, "-._~") encoded as %XX.
    static std::string encodeComponent(std::string_view text);
};

}  // namespace services
