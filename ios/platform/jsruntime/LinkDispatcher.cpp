/*
 * Turns incoming URLs and web-browsing activities into one notification. Both entry points go
 * through post, which wraps the URL's absolute string as user information and posts on the default
 * centre with the shared dispatcher as sender.
 */
#include "LinkDispatcher.h"

#include "foundation/NSNotificationCenter.h"
#include "objc/Immortal.h"

namespace jsruntime {

OBJC_IMPLEMENT_CLASS(LinkDispatcher, objc::NSObject) {}

namespace {

void post(const foundation::NSURL& url) {
    auto userInfo = foundation::NSDictionary::withEntries({{"url", foundation::NSString::with(url.absoluteString())}});
    foundation::NSNotificationCenter::defaultCenter()->postNotificationName(RuntimeOpenURLNotification,
                                                                            LinkDispatcher::sharedDispatcher(), userInfo);
}

}  // namespace

const Ref<LinkDispatcher>& LinkDispatcher::sharedDispatcher() {
    static objc::Immortal<Ref<LinkDispatcher>> dispatcher(objc::make<LinkDispatcher>());
    return *dispatcher;
}

bool LinkDispatcher::openURL(uikit::ApplicationRef, Ref<foundation::NSURL> url, Ref<foundation::NSDictionary>) {
    // Answers true even when the URL is null and nothing is posted.
    if (url) post(*url);
    return true;
}

bool LinkDispatcher::continueUserActivity(uikit::ApplicationRef, Ref<foundation::NSUserActivity> userActivity,
                                          uikit::RestorationHandler) {
    // Each test guards the next: a null activity is never asked its type, and a non-browsing one
    // is never asked its page URL.
    if (userActivity && userActivity->activityType() == foundation::NSUserActivityTypeBrowsingWeb && userActivity->webpageURL()) {
        post(*userActivity->webpageURL());
    }
    return true;
}

}  // namespace jsruntime
