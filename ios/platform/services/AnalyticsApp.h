#pragma once

// The analytics service client's default app. configure() sets it up once per process from the
// application package's configuration file, the resource "GoogleService-Info" of type "plist", which
// it reads once as a dictionary; it keeps only the AnalyticsOptions made from it.
//
// Every failure raises AnalyticsConfigurationException after one log line:
//   no such resource:        "Could not locate configuration file: 'GoogleService-Info.plist'."
//   unreadable or no dictionary: "The configuration file is not a dictionary: 'GoogleService-Info.plist'."
//   application identifier rejected (see AnalyticsOptions for its form):
//                            "The configuration file gives an application identifier that is not valid:
//                             'GoogleService-Info.plist': REASON."
//   a second configure:      reason "Default app has already been configured." (nothing is read).
// No log line, exception or description ever carries a credential of the file.
//
// A successful configure also schedules, once per process, the application-delegate proxy
// (AnalyticsDelegateProxy) on the main queue, unless a switch turns it off.
//
// The client's own handling of what the proxy hands it is a small stand-in: it notes the links it
// recognizes, and its networking claims only the background sessions that it created itself.

#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserActivity.h"
#include "objc/Block.h"
#include "services/AnalyticsOptions.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace services {

inline constexpr const char* AnalyticsConfigurationException = "AnalyticsConfigurationException";

class AnalyticsApp : public objc::NSObject {
    OBJC_CLASS(AnalyticsApp)

    static constexpr const char* kConfigurationResource = "GoogleService-Info";
    static constexpr const char* kConfigurationType = "plist";

    // Configures the default app from the main bundle. Raises on every failure (see above).
    static void configure();
    // The same from any bundle; the proxy's switches are read from that bundle's Info.plist.
    static void configureWithBundle(const Ref<foundation::NSBundle>& bundle);
    // The default app, or null before configure has succeeded.
    static Ref<AnalyticsApp> defaultApp();

    // Tests only: forgets the default app and the scheduled proxy installation, as in a new process.
    // A proxy installation still waiting on the main queue is cancelled.
    static void resetForTesting();

    explicit AnalyticsApp(Ref<AnalyticsOptions> options) : options_(std::move(options)) {}

    const Ref<AnalyticsOptions>& options() const { return options_; }

    // The link handling. A URL is one of the client's links when its scheme is the configured bundle
    // identifier (compared without letter case); an activity carries one when it browses the web to an
    // https page. The answer is always false: the client never claims an event for itself.
    bool openURL(const Ref<foundation::NSURL>& url);
    bool continueUserActivity(const Ref<foundation::NSUserActivity>& activity);
    // The links recognized so far, oldest first (the most recent ones only).
    std::vector<std::string> recognizedLinks() const;

    // The networking names every background session it creates with this prefix; a session of any
    // other identifier belongs to someone else.
    static constexpr const char* kBackgroundSessionPrefix = "analytics-client.";

    // The networking's background sessions. Answers whether the session is the networking's own; only
    // then does it take the completion handler. Its sessions have no transfers here, so the handler of
    // one it takes is called once, from the main queue.
    using CompletionHandler = objc::Block<void()>;
    bool handleEventsForBackgroundURLSession(const std::string& identifier, const CompletionHandler& completionHandler);

private:
    void recognize(const foundation::NSURL& link);

    const Ref<AnalyticsOptions> options_;
    mutable std::mutex mutex_;
    std::deque<std::string> links_;
};

}  // namespace services
