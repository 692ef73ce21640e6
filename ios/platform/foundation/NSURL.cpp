#include "NSURL.h"

#include <cctype>

namespace foundation {

OBJC_IMPLEMENT_CLASS(NSURL, objc::NSObject) {}

namespace {

bool validScheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

Ref<NSURL> NSURL::URLWithString(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !validScheme(text.substr(0, colon))) return nullptr;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return nullptr;
    }
    auto url = objc::make<NSURL>();
    url->absolute_ = std::string(text);
    url->scheme_ = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url->query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        if (std::size_t port = authority.rfind(':'); port != std::string_view::npos && authority.find(']') == std::string_view::npos) {
            authority = authority.substr(0, port);
        }
        url->host_ = std::string(authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    url->rawPath_ = std::string(rest);
    return url;
}

Ref<NSURL> NSURL::fileURLWithPath(std::string_view absolutePath) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : absolutePath) {
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("/-._~!$&'()*+,;=:@").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[u >> 4];
            encoded += digits[u & 0xf];
        }
    }
    return URLWithString("file://" + encoded);
}

std::string NSURL::path() const { return percentDecode(rawPath_); }

bool NSURL::isEqual(const NSObject& other) const {
    auto* url = dynamic_cast<const NSURL*>(&other);
    return url && url->absolute_ == absolute_;
}

}  // namespace foundation
