#pragma once

// The link dispatcher: hands incoming URLs and web-browsing user activities to the runtime. Both
// operations post the open-URL notification synchronously on the default notification centre, with
// the shared dispatcher as sender and user information of exactly {"url": the URL's absolute string},
// and answer true. The runtime delivers that notification to the bundle as the event "url" while the
// bundle listens; otherwise it reaches nobody and nothing is kept for later.

#include "uikit/UIApplicationDelegate.h"

namespace jsruntime {

using objc::Ref;

inline constexpr const char* RuntimeOpenURLNotification = "RuntimeOpenURLNotification";

class LinkDispatcher : public objc::NSObject {
    OBJC_CLASS(LinkDispatcher)

    static const Ref<LinkDispatcher>& sharedDispatcher();

    // Posts the URL; the application and the options are not looked at. A null URL posts nothing.
    static bool openURL(uikit::ApplicationRef application, Ref<foundation::NSURL> url, Ref<foundation::NSDictionary> options);

    // Posts the page URL of an activity whose type is exactly NSUserActivityTypeBrowsingWeb; any other
    // activity, and a web-browsing one without a page URL, posts nothing. The restoration handler is
    // never called nor kept.
    static bool continueUserActivity(uikit::ApplicationRef application, Ref<foundation::NSUserActivity> userActivity,
                                     uikit::RestorationHandler restorationHandler);
};

}  // namespace jsruntime
