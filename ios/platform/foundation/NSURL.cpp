/*
 * Splits URL text once, when it is made, into scheme, user info, host, port, path and query; the
 * getters then only hand back the stored parts. File URLs are built by percent-encoding a path and
 * passing the result through the same parser.
 */
#include "NSURL.h"

#include "PercentEncoding.h"

#include <cctype>

namespace foundation {

OBJC_IMPLEMENT_CLASS(NSURL, objc::NSObject) {}

namespace {

// A scheme starts with a letter, then holds only letters, digits, '+', '-' and '.': "http" passes,
// while "1x" and "" fail.
bool validScheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}


}  // namespace

Ref<NSURL> NSURL::URLWithString(std::string_view text) {
    std::size_t colon = text.find(':');
    // The scheme ends at the first colon, so "a:b:c" has scheme "a" and "a:b" as the rest.
    if (colon == std::string_view::npos || !validScheme(text.substr(0, colon))) return nullptr;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Refuses space, every control byte and DEL; bytes from 0x80 up pass unchanged.
        if (u <= 0x20 || u == 0x7f) return nullptr;
    }
    auto url = objc::make<NSURL>();
    url->absolute_ = std::string(text);
    url->scheme_ = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // Cuts the fragment off before the query is looked for, so a '?' in the fragment never starts
    // a query. The fragment is kept only in the absolute string.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url->query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url->userInfo_ = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        // A port follows the last ':' that is not inside a bracketed address.
        std::size_t port = authority.rfind(':');
        // For "[::1]:8080" the port is "8080" and the host is "[::1]"; for "[::1]" alone the last
        // ':' lies before ']', so there is no port.
        std::size_t bracket = authority.rfind(']');
        if (port != std::string_view::npos && (bracket == std::string_view::npos || port > bracket)) {
            url->port_ = std::string(authority.substr(port + 1));
            authority = authority.substr(0, port);
        }
        url->host_ = std::string(authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    url->rawPath_ = std::string(rest);
    return url;
}

Ref<NSURL> NSURL::fileURLWithPath(std::string_view absolutePath) {
    // A path keeps its separators and the characters a path may hold as they are.
    std::string encoded = percentEncode(absolutePath, "/-._~!$&'()*+,;=:@");
    return URLWithString("file://" + encoded);
}

std::string NSURL::path() const { return percentDecode(rawPath_); }

bool NSURL::isEqual(const NSObject& other) const {
    auto* url = dynamic_cast<const NSURL*>(&other);
    return url && url->absolute_ == absolute_;
}

}  // namespace foundation
