#pragma once

// Pieces of the shell's AppDelegate tests.
//
// AppDelegate is made as UIKit makes it, so its subscriber dispatcher reads the process's shared
// registry, which holds the application's real subscribers. To give a test subscribers of its own, the
// fixture swaps the class of the delegate's dispatcher for a subclass that passes each of the nineteen
// events, with its arguments unchanged, to a second dispatcher over a registry that the test owns, and
// notes every call it receives. Everything from UIKit's send to the delegate's dispatcher is the real
// road; only the subscriber list differs.

#include "DelegateEvents.h"
#include "FreshContext.h"
#include "TempFolder.h"

#include "shell/AppDelegate.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSURL.h"
#include "modules/AppDelegateSubscriber.h"
#include "modules/SubscriberDispatcher.h"
#include "modules/SubscriberRegistry.h"
#include "uikit/UIApplication.h"
#include "uikit/UIApplicationDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace shell_test {

using objc::Ref;

// A subscriber that handles exactly the events a test names (its respondsToSelector: says so). Each
// event it handles is logged as "NAME SELECTOR", then `onCall` runs, then it answers as set; what it
// received is kept.
class ProbeSubscriber : public modules::AppDelegateSubscriber {
    OBJC_CLASS(ProbeSubscriber)

    static Ref<ProbeSubscriber> make(std::string name, std::vector<const objc::SelectorBase*> events,
                                     std::shared_ptr<EventLog> log);

    std::string name;
    std::set<std::string, std::less<>> handles;
    std::shared_ptr<EventLog> log;
    std::function<void()> onCall;

    bool boolAnswer = false;
    // Answered through the handler during the call itself; otherwise the handler is only kept.
    std::optional<uikit::UIBackgroundFetchResult> fetchAnswerAtOnce;
    bool completeAtOnce = false;

    objc::id launchOptions;
    Ref<foundation::NSData> token;
    objc::id error;
    objc::id url;
    objc::id userActivity;
    uikit::FetchCompletionHandler fetchHandler;
    uikit::RestorationHandler restorationHandler;
    uikit::CompletionHandler completionHandler;

    bool respondsToSelector(objc::SEL selector);

    bool willFinishLaunching(uikit::ApplicationRef app, Ref<foundation::NSDictionary> options);
    bool didFinishLaunching(uikit::ApplicationRef app, Ref<foundation::NSDictionary> options);
    void didBecomeActive(uikit::ApplicationRef app);
    void didEnterBackground(uikit::ApplicationRef app);
    void didReceiveMemoryWarning(uikit::ApplicationRef app);
    void handleEventsForBackgroundURLSession(uikit::ApplicationRef app, Ref<foundation::NSString> identifier,
                                             uikit::CompletionHandler handler);
    void didRegister(uikit::ApplicationRef app, Ref<foundation::NSData> deviceToken);
    void didFailToRegister(uikit::ApplicationRef app, Ref<foundation::NSError> registrationError);
    void didReceiveRemoteNotification(uikit::ApplicationRef app, Ref<foundation::NSDictionary> payload,
                                      uikit::FetchCompletionHandler handler);
    bool continueUserActivity(uikit::ApplicationRef app, Ref<foundation::NSUserActivity> activity,
                              uikit::RestorationHandler handler);
    bool openURL(uikit::ApplicationRef app, Ref<foundation::NSURL> incoming, Ref<foundation::NSDictionary> options);

private:
    void note(std::string_view selector);
};

// One call that reached the delegate's dispatcher: the selector, and the identity of each argument.
struct DispatcherCall {
    std::string selector;
    std::vector<const void*> arguments;
};

class DispatcherCalls {
public:
    explicit DispatcherCalls(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
    void add(DispatcherCall call) {
        log_->add("dispatcher " + call.selector);
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<DispatcherCall> all() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    const std::shared_ptr<EventLog> log_;
    mutable std::mutex mutex_;
    std::vector<DispatcherCall> calls_;
};

// The nineteen application events that the subscriber dispatcher implements.

// Swaps the class of the delegate's dispatcher so that each event it receives is noted in `calls` and
// then handed to `target` (held without owning it: the test keeps it).
void redirectDispatcher(const modules::AppDelegateWrapper& delegate, const Ref<modules::SubscriberDispatcher>& target,
                        std::shared_ptr<DispatcherCalls> calls);

// A subclass of AppDelegate, made at run time, whose bundle lies at `bundle`: launches then run a bundle
// of the test's without a resource in the test executable's folder, which other tests use.
const objc::Class& appDelegateWithBundle(Ref<foundation::NSURL> bundle);

// Property-list text from entries given as XML property-list values, e.g. {"IS_ANALYTICS_ENABLED", "<false/>"}.
using Entries = std::vector<std::pair<std::string, std::string>>;
std::string plist(const Entries& entries);
inline std::string string(const std::string& text) { return "<string>" + text + "</string>"; }

inline constexpr const char* kAppID = "1:123456789012:ios:0123456789abcdef";
inline constexpr const char* kBundleID = "com.example.shelltests";
// A configuration file that the analytics client accepts.
Entries goodConfiguration();
Entries with(Entries entries, const std::string& key, const std::string& value);

// An exclusive hold on the main bundle (the test executable's folder) for the owner's life: test
// processes run side by side on that folder, and the tests that write resources there take turns.
class MainBundleLock {
public:
    MainBundleLock();
    ~MainBundleLock();
    MainBundleLock(const MainBundleLock&) = delete;
    MainBundleLock& operator=(const MainBundleLock&) = delete;

private:
    int fd_ = -1;
};

// The analytics configuration file of the main bundle, written for one test under the main bundle's
// lock, and removed when the test ends.
class MainBundleConfiguration {
public:
    MainBundleConfiguration();
    ~MainBundleConfiguration();
    MainBundleConfiguration(const MainBundleConfiguration&) = delete;
    MainBundleConfiguration& operator=(const MainBundleConfiguration&) = delete;

    void write(const std::string& text) const;
    void remove() const;

private:
    MainBundleLock lock_;
    std::filesystem::path file_;
};

// The fixture: an application object that is the shared one, the bundle's console and fatal errors
// captured, the open-URL notifications observed, and the test's registry.
class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    enum class Subscribers { TestRegistry, SharedRegistry };

    // An AppDelegate, or an instance of a subclass, made as UIKit makes it and made the application's
    // delegate. With the test registry its events reach the subscribers that the test adds.
    Ref<AppDelegate> makeDelegate(const objc::Class& cls = AppDelegate::class_(),
                                  Subscribers subscribers = Subscribers::TestRegistry);
    Ref<ProbeSubscriber> addSubscriber(std::string name, std::vector<const objc::SelectorBase*> events);

    std::vector<std::string> entries() const { return log->entries(); }
    std::vector<DispatcherCall> dispatcherCalls() const { return calls->all(); }
    // The bundle's console lines so far ("js: ..."); clears them.
    std::vector<std::string> takeConsole();
    Ref<foundation::NSURL> writeBundle(const std::string& source);
    // A new host context for a table's next case, as a new run: the default app unconfigured, nothing
    // left on the main queue; the console and fatal errors are still captured.
    void freshContext();

private:
    std::ostringstream console_;

protected:
    // Before what the test makes, so that it outlives it.
    std::optional<FreshContext> context_;
    Ref<uikit::UIApplication> application = objc::make<uikit::UIApplication>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<DispatcherCalls> calls = std::make_shared<DispatcherCalls>(log);
    std::shared_ptr<modules::SubscriberRegistry> registry = std::make_shared<modules::SubscriberRegistry>();
    // The user information of each open-URL notification, in order; each is also logged as "posted URL".
    std::vector<Ref<foundation::NSDictionary>> posted;
    std::vector<std::string> fatals;

private:
    std::vector<Ref<modules::SubscriberDispatcher>> targets_;
    objc::id urlObserver_;
    TempFolder folder_;
};

// The identity of an argument as the dispatcher's calls record it.
template <class T>
const void* identity(const std::shared_ptr<T>& object) {
    return static_cast<const void*>(object.get());
}

}  // namespace shell_test
