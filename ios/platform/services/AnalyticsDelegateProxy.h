#pragma once

// The analytics client's application-delegate proxy. Installing it generates a subclass of the
// delegate object's class at run time and swaps it into that object, for the rest of the process. The
// subclass handles four events itself:
//   application:openURL:options:  (only when the delegate's class chain implements it)
//   application:openURL:sourceApplication:annotation:
//   application:continueUserActivity:restorationHandler:
//   application:handleEventsForBackgroundURLSession:completionHandler:
// For the three link events it first hands the event to the client (which answers false and never
// calls a restoration handler), then calls the implementation that the delegate's original class chain
// itself has for the event, if it has one, directly: never through forwarding, so a link event that the
// chain only forwards stops at the proxy. The boolean answer is the OR of both. A super send inside the
// original chain is bound to the class that makes it, so it still goes where it went before, once.
//
// A background URL session goes to the client's networking only when the networking created it (its
// identifier starts with AnalyticsApp::kBackgroundSessionPrefix); the networking then calls the
// completion handler once, from the main queue. Every other session goes on, with the same completion
// handler, to the delegate's own handling: the original chain's method, else the target that the chain
// forwards to, so the subscribers keep it as they would without the proxy. Should neither handle it,
// the proxy calls the handler from the main queue, since only the proxy offered the event. No handler
// stays uncalled because of the proxy, and none is called twice.
//
// The proxy is off when the application's Info.plist has either switch below as a number that is
// false (absent, or not a number, counts as on), or when the client's options deactivate analytics
// collection (IS_ANALYTICS_ENABLED false in the configuration file).
//   AnalyticsAppDelegateProxyEnabled  this client's own switch;
//   AppDelegateProxyEnabled           the switch for every service package's delegate proxy.

#include "foundation/NSBundle.h"
#include "services/AnalyticsApp.h"

#include <optional>
#include <string>

namespace services {

class AnalyticsDelegateProxy {
public:
    static constexpr const char* kClientSwitchKey = "AnalyticsAppDelegateProxyEnabled";
    static constexpr const char* kSharedSwitchKey = "AppDelegateProxyEnabled";
    // Appended to the delegate's class name to name the generated subclass.
    static constexpr const char* kClassNameSuffix = "_AnalyticsProxy";

    // What turns the proxy off for this bundle and these options, as a short text for the log, or
    // nothing when it is on.
    static std::optional<std::string> switchedOffBy(const foundation::NSBundle& bundle, const AnalyticsOptions& options);

    // Generates the subclass of the delegate's current class and swaps it in. Answers the new class, or
    // null when there is no delegate.
    static const objc::Class* install(const objc::id& delegate, Ref<AnalyticsApp> client);
};

}  // namespace services
