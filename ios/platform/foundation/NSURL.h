#pragma once

// An immutable absolute URL. URLWithString accepts only a valid absolute URL (a scheme, a colon, and
// no white space or control characters); file URLs are made from a path.

#include "objc/NSObject.h"

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

using objc::Ref;

class NSURL : public objc::NSObject {
    OBJC_CLASS(NSURL)

    NSURL() = default;

    // Null when the text is not a valid absolute URL.
    static Ref<NSURL> URLWithString(std::string_view text);
    static Ref<NSURL> fileURLWithPath(std::string_view absolutePath);

    const std::string& absoluteString() const { return absolute_; }
    const std::string& scheme() const { return scheme_; }
    // The authority's host, or empty.
    const std::string& host() const { return host_; }
    // The authority's user info as written (before '@'), or nothing when the authority has none; an
    // empty one ("scheme://@host") is there and empty.
    const std::optional<std::string>& percentEncodedUserInfo() const { return userInfo_; }
    // The authority's port as written (after the host's ':'), or nothing when it names none.
    const std::optional<std::string>& port() const { return port_; }
    // The path, percent-decoded.
    std::string path() const;
    // The path as written in the URL.
    const std::string& percentEncodedPath() const { return rawPath_; }
    // The query without '?', or empty.
    const std::string& query() const { return query_; }
    bool isFileURL() const { return scheme_ == "file"; }

    std::string description() const override { return absolute_; }
    bool isEqual(const NSObject& other) const override;

private:
    std::string absolute_;
    std::string scheme_;
    std::string host_;
    std::optional<std::string> userInfo_;
    std::optional<std::string> port_;
    std::string rawPath_;
    std::string query_;
};

}  // namespace foundation
