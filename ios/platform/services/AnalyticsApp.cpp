#include "AnalyticsApp.h"

#include "AnalyticsDelegateProxy.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSString.h"
#include "foundation/PropertyList.h"
#include "objc/NSException.h"
#include "uikit/UIApplication.h"

#include <glog/logging.h>

#include <cstdint>

namespace services {

OBJC_IMPLEMENT_CLASS(AnalyticsApp, objc::NSObject) {}

using foundation::NSBundle;
using foundation::NSURL;
using foundation::NSUserActivity;
using foundation::PropertyList;
using foundation::PropertyListFailure;

namespace {

// The process's default app. The generation changes on a test reset, which cancels a proxy
// installation that is still waiting on the main queue.
struct DefaultAppState {
    std::mutex mutex;
    Ref<AnalyticsApp> app;
    std::uint64_t generation = 0;
};

DefaultAppState& state() {
    static auto* instance = new DefaultAppState;
    return *instance;
}

// Enough to see what the client saw lately; the list must not grow with every link of a long session.
constexpr std::size_t kMaxRecognizedLinks = 32;

[[noreturn]] void fail(const std::string& reason) { objc::NSException::raise(AnalyticsConfigurationException, reason); }

void scheduleProxyInstallation(const NSBundle& bundle, const Ref<AnalyticsApp>& client, std::uint64_t generation) {
    if (auto off = AnalyticsDelegateProxy::switchedOffBy(bundle, *client->options())) {
        LOG(INFO) << "The application-delegate proxy is off: " << *off << ".";
        return;
    }
    // After the launch handler has returned: the delegate object is then complete.
    foundation::DispatchQueue::main().async([client, generation] {
        {
            DefaultAppState& s = state();
            std::lock_guard lock(s.mutex);
            if (s.generation != generation) return;
        }
        auto application = uikit::UIApplication::sharedApplication();
        AnalyticsDelegateProxy::install(application ? application->delegate() : nullptr, client);
    });
}

}  // namespace

void AnalyticsApp::configure() { configureWithBundle(NSBundle::mainBundle()); }

void AnalyticsApp::configureWithBundle(const Ref<NSBundle>& bundle) {
    DefaultAppState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.app) fail("Default app has already been configured.");

    const std::string resource = kConfigurationResource;
    const std::string type = kConfigurationType;
    const std::string fileName = resource + "." + type;
    auto missing = [&] {
        LOG(ERROR) << "Could not locate configuration file: '" << fileName << "'.";
        fail("The default app cannot be configured: the application package has no resource '" + resource +
             "' of type '" + type + "'.");
    };

    Ref<NSURL> url = bundle ? bundle->URLForResource(resource, type) : nullptr;
    if (!url) missing();
    auto read = PropertyList::readDictionary(url->path());
    if (read.isError()) {
        if (read.error().failure == PropertyListFailure::Missing) missing();
        LOG(ERROR) << "The configuration file is not a dictionary: '" << fileName << "'.";
        // The reader's message names the path and the fault, never the file's contents.
        fail("The default app cannot be configured: '" + fileName + "' is not a dictionary (" + read.error().message + ").");
    }
    // Keys are no credentials; the refused values themselves are never shown.
    for (const std::string& key : read.value().refused) LOG(WARNING) << PropertyList::refusedValueMessage(fileName, key);
    auto options = AnalyticsOptions::fromDictionary(*read.value().dictionary);
    // The file's dictionary holds the credentials in the clear: let it go at once.
    read.value().dictionary.reset();
    if (options.isError()) {
        LOG(ERROR) << "The configuration file gives an application identifier that is not valid: '" << fileName
                   << "': " << options.error().message << ".";
        fail("The default app cannot be configured: " + options.error().message + " in '" + fileName + "'.");
    }

    s.app = objc::make<AnalyticsApp>(options.release());
    LOG(INFO) << "Configured the default app.";
    scheduleProxyInstallation(*bundle, s.app, s.generation);
}

Ref<AnalyticsApp> AnalyticsApp::defaultApp() {
    DefaultAppState& s = state();
    std::lock_guard lock(s.mutex);
    return s.app;
}

void AnalyticsApp::resetForTesting() {
    DefaultAppState& s = state();
    std::lock_guard lock(s.mutex);
    s.app.reset();
    ++s.generation;
}

bool AnalyticsApp::openURL(const Ref<NSURL>& url) {
    const std::string bundleID = options_->bundleID();
    if (url && !bundleID.empty() && foundation::equalsIgnoringASCIICase(url->scheme(), bundleID)) recognize(*url);
    return false;
}

bool AnalyticsApp::continueUserActivity(const Ref<NSUserActivity>& activity) {
    if (activity && activity->activityType() == foundation::NSUserActivityTypeBrowsingWeb) {
        const Ref<NSURL>& page = activity->webpageURL();
        if (page && foundation::equalsIgnoringASCIICase(page->scheme(), "https")) recognize(*page);
    }
    return false;
}

void AnalyticsApp::recognize(const NSURL& link) {
    std::lock_guard lock(mutex_);
    links_.push_back(link.absoluteString());
    if (links_.size() > kMaxRecognizedLinks) links_.pop_front();
}

std::vector<std::string> AnalyticsApp::recognizedLinks() const {
    std::lock_guard lock(mutex_);
    return {links_.begin(), links_.end()};
}

bool AnalyticsApp::handleEventsForBackgroundURLSession(const std::string& identifier,
                                                       const CompletionHandler& completionHandler) {
    if (!identifier.starts_with(kBackgroundSessionPrefix)) return false;
    // As the system would: after this event has been answered, on the main queue.
    if (completionHandler) foundation::DispatchQueue::main().async([completionHandler] { (*completionHandler)(); });
    return true;
}

}  // namespace services
