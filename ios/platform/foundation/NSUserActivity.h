#pragma once

// A user activity handed to the application: its type and, for web browsing, its page URL.

#include "NSURL.h"

#include <string>

namespace foundation {

// The type of an activity that browses the web; compared by exact string equality.
inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

class NSUserActivity : public objc::NSObject {
    OBJC_CLASS(NSUserActivity)

    NSUserActivity() = default;
    NSUserActivity(std::string activityType, Ref<NSURL> webpageURL)
        : activityType_(std::move(activityType)), webpageURL_(std::move(webpageURL)) {}

    const std::string& activityType() const { return activityType_; }
    // The page URL, or null.
    const Ref<NSURL>& webpageURL() const { return webpageURL_; }

private:
    const std::string activityType_;
    const Ref<NSURL> webpageURL_;
};

}  // namespace foundation
