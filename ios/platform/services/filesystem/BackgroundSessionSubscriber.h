#pragma once

// The file system module's background-session subscriber. It takes the background URL-session event
// alone and keeps the system's completion handler under the session's identifier, until the module's
// transfer dispatcher says that the session has delivered all its events; the handler then runs on
// the main queue and is dropped.
//
// A second event for an identifier whose handler is still kept adds its handler beside the first:
// when the session's events are done every handler kept under it runs, in the order they came, so none
// runs early and none is lost. Thread-safe.

#include "modules/AppDelegateSubscriber.h"
#include "uikit/UIApplicationDelegate.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace services {

using objc::Ref;

class BackgroundSessionSubscriber : public modules::AppDelegateSubscriber {
    OBJC_CLASS(BackgroundSessionSubscriber)

    void handleEventsForBackgroundURLSession(uikit::ApplicationRef application, Ref<uikit::NSString> identifier,
                                             uikit::CompletionHandler completionHandler);

    // Schedules the handlers kept under the identifier on the main queue and forgets them. Nothing
    // kept: nothing happens.
    void runCompletionHandler(const std::string& identifier);

    std::size_t keptHandlerCount(const std::string& identifier) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<uikit::CompletionHandler>> handlers_;
};

}  // namespace services
