/*
 * Gives the shell's AppDelegate tests their own subscribers while keeping UIKit's real path to the
 * delegate. It builds run-time subclasses: one of SubscriberDispatcher that records each event in
 * a shared DispatcherCalls and forwards it to a test-owned dispatcher, and one of AppDelegate
 * whose bundleURL returns a chosen URL. ProbeSubscriber records what each event brings and writes
 * "NAME SELECTOR" lines to the same EventLog, so one log shows dispatcher and subscriber calls in
 * the order they happened. MainBundleLock and MainBundleConfiguration use an flock on a file in
 * the main bundle's folder, so test processes writing resources there take turns. ShellTest must
 * finish SetUp before makeDelegate or addSubscriber are called.
 */
#include "ShellFixture.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"
#include "jsruntime/LinkDispatcher.h"
#include "objc/Send.h"
#include "services/analytics/AnalyticsApp.h"

#include <sys/file.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace shell_test {

using P = ProbeSubscriber;

// Only the selectors added here are the probe's own methods, so make rejects any other event;
// respondsToSelector is overridden so a probe claims only the events a test named, not all eleven
// handlers below.
OBJC_IMPLEMENT_CLASS(ProbeSubscriber, modules::AppDelegateSubscriber) {
    cls.addMethod(sel::respondsToSelector, &P::respondsToSelector);
    cls.addMethod(sel::application_willFinishLaunchingWithOptions, &P::willFinishLaunching);
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &P::didFinishLaunching);
    cls.addMethod(sel::applicationDidBecomeActive, &P::didBecomeActive);
    cls.addMethod(sel::applicationDidEnterBackground, &P::didEnterBackground);
    cls.addMethod(sel::applicationDidReceiveMemoryWarning, &P::didReceiveMemoryWarning);
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler,
                  &P::handleEventsForBackgroundURLSession);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &P::didRegister);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError, &P::didFailToRegister);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &P::didReceiveRemoteNotification);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &P::continueUserActivity);
    cls.addMethod(sel::application_openURL_options, &P::openURL);
}

Ref<ProbeSubscriber> ProbeSubscriber::make(std::string name, std::vector<const objc::SelectorBase*> events,
                                           std::shared_ptr<EventLog> log) {
    auto probe = objc::make<ProbeSubscriber>();
    for (const objc::SelectorBase* event : events) {
        // Checked up front, so asking for an event with no handler fails at once with a
        // logic_error naming the selector instead of the probe silently never being called.
        if (!class_().ownMethod(event->name())) throw std::logic_error("the probe has no method for " + std::string(event->name()));
        probe->handles.insert(std::string(event->name()));
    }
    probe->name = std::move(name);
    probe->log = std::move(log);
    return probe;
}

// A null selector answers false rather than being looked up.
bool P::respondsToSelector(objc::SEL selector) { return selector && handles.contains(selector->name()); }

// The log entry is written before onCall runs, so a hook that reads the log already sees this
// call, for example "A application:openURL:options:".
void P::note(std::string_view selector) {
    log->add(name + " " + std::string(selector));
    if (onCall) onCall();
}

// The options are kept before logging; the answer is boolAnswer, which is false unless the test
// sets it.
bool P::willFinishLaunching(uikit::ApplicationRef, Ref<foundation::NSDictionary> options) {
    launchOptions = options;
    note(sel::application_willFinishLaunchingWithOptions.name());
    return boolAnswer;
}
bool P::didFinishLaunching(uikit::ApplicationRef, Ref<foundation::NSDictionary> options) {
    launchOptions = options;
    note(sel::application_didFinishLaunchingWithOptions.name());
    return boolAnswer;
}
void P::didBecomeActive(uikit::ApplicationRef) { note(sel::applicationDidBecomeActive.name()); }
void P::didEnterBackground(uikit::ApplicationRef) { note(sel::applicationDidEnterBackground.name()); }
void P::didReceiveMemoryWarning(uikit::ApplicationRef) { note(sel::applicationDidReceiveMemoryWarning.name()); }
// The handler is kept even when it is also called here, so a test can check it or call it again
// later.
void P::handleEventsForBackgroundURLSession(uikit::ApplicationRef, Ref<foundation::NSString>, uikit::CompletionHandler handler) {
    completionHandler = handler;
    note(sel::application_handleEventsForBackgroundURLSession_completionHandler.name());
    if (completeAtOnce) (*handler)();
}
void P::didRegister(uikit::ApplicationRef, Ref<foundation::NSData> deviceToken) {
    token = deviceToken;
    note(sel::application_didRegisterForRemoteNotificationsWithDeviceToken.name());
}
void P::didFailToRegister(uikit::ApplicationRef, Ref<foundation::NSError> registrationError) {
    error = registrationError;
    note(sel::application_didFailToRegisterForRemoteNotificationsWithError.name());
}
void P::didReceiveRemoteNotification(uikit::ApplicationRef, Ref<foundation::NSDictionary>, uikit::FetchCompletionHandler handler) {
    fetchHandler = handler;
    note(sel::application_didReceiveRemoteNotification_fetchCompletionHandler.name());
    // With fetchAnswerAtOnce unset the handler is only stored, leaving the test to complete the
    // fetch when it chooses.
    if (fetchAnswerAtOnce) (*handler)(*fetchAnswerAtOnce);
}
bool P::continueUserActivity(uikit::ApplicationRef, Ref<foundation::NSUserActivity> activity, uikit::RestorationHandler handler) {
    userActivity = activity;
    restorationHandler = handler;
    note(sel::application_continueUserActivity_restorationHandler.name());
    return boolAnswer;
}
bool P::openURL(uikit::ApplicationRef, Ref<foundation::NSURL> incoming, Ref<foundation::NSDictionary>) {
    url = incoming;
    note(sel::application_openURL_options.name());
    return boolAnswer;
}

namespace {

// The selector is captured by reference, so it must outlive the class; each caller passes one of
// the sel:: objects. The call is recorded before it is forwarded, so it appears in calls in
// arrival order even when forwarding triggers further nested events.
template <class R, class... A>
void addRedirect(objc::Class& cls, const objc::Selector<R(A...)>& selector, objc::Weak<modules::SubscriberDispatcher> target,
                 std::shared_ptr<DispatcherCalls> calls) {
    cls.addMethod(selector, objc::Method::Function<R, A...>([&selector, target, calls](objc::NSObject&, A... args) -> R {
                      calls->add({std::string(selector.name()), {identity(args)...}});
                      return objc::send(target.lock(), selector, std::move(args)...);
                  }));
}

}  // namespace

// The atomic counter gives each call its own class name, for example
// "SubscriberDispatcher.Redirected.0" and then ".1", because every test builds a fresh subclass.
void redirectDispatcher(const modules::AppDelegateWrapper& delegate, const Ref<modules::SubscriberDispatcher>& target,
                        std::shared_ptr<DispatcherCalls> calls) {
    static std::atomic<int> made{0};
    objc::Class& cls = objc::Class::allocateClassPair(modules::SubscriberDispatcher::class_(),
                                                      "SubscriberDispatcher.Redirected." + std::to_string(made++));
    // The target is held weakly; makeDelegate keeps it alive in targets_ for the test's life.
    objc::Weak<modules::SubscriberDispatcher> weak = target;
    addRedirect(cls, sel::application_willFinishLaunchingWithOptions, weak, calls);
    addRedirect(cls, sel::application_didFinishLaunchingWithOptions, weak, calls);
    addRedirect(cls, sel::applicationDidBecomeActive, weak, calls);
    addRedirect(cls, sel::applicationWillResignActive, weak, calls);
    addRedirect(cls, sel::applicationDidEnterBackground, weak, calls);
    addRedirect(cls, sel::applicationWillEnterForeground, weak, calls);
    addRedirect(cls, sel::applicationWillTerminate, weak, calls);
    addRedirect(cls, sel::application_handleEventsForBackgroundURLSession_completionHandler, weak, calls);
    addRedirect(cls, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, weak, calls);
    addRedirect(cls, sel::application_didFailToRegisterForRemoteNotificationsWithError, weak, calls);
    addRedirect(cls, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, weak, calls);
    addRedirect(cls, sel::application_willContinueUserActivityWithType, weak, calls);
    addRedirect(cls, sel::application_continueUserActivity_restorationHandler, weak, calls);
    addRedirect(cls, sel::application_didUpdateUserActivity, weak, calls);
    addRedirect(cls, sel::application_didFailToContinueUserActivityWithType_error, weak, calls);
    addRedirect(cls, sel::application_performActionForShortcutItem_completionHandler, weak, calls);
    addRedirect(cls, sel::application_performFetchWithCompletionHandler, weak, calls);
    addRedirect(cls, sel::application_openURL_options, weak, calls);
    addRedirect(cls, sel::application_supportedInterfaceOrientationsForWindow, weak, calls);
    // The class is registered with all its methods before any instance takes it, and only this
    // delegate's dispatcher object changes class, so other dispatchers keep the base behaviour.
    cls.registerClassPair();
    objc::object_setClass(*delegate.subscriberDispatcher(), cls);
}

// Built the same way as the redirected dispatcher, with a counter for unique names; the override
// simply returns the captured URL, so every instance of one returned class points at the same
// bundle.
const objc::Class& appDelegateWithBundle(Ref<foundation::NSURL> bundle) {
    static std::atomic<int> made{0};
    objc::Class& cls = objc::Class::allocateClassPair(AppDelegate::class_(), "AppDelegateWithTestBundle" + std::to_string(made++));
    cls.addMethod(sel::bundleURL, objc::Method::Function<Ref<foundation::NSURL>>([bundle](objc::NSObject&) { return bundle; }));
    cls.registerClassPair();
    return cls;
}

// Keys and values are inserted as written, so each value must already be an XML value such as
// string() produces; {"A", "<true/>"} adds "\t<key>A</key>\n\t<true/>\n".
std::string plist(const Entries& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) text += "\t<key>" + key + "</key>\n\t" + value + "\n";
    return text + "</dict>\n</plist>\n";
}

Entries goodConfiguration() {
    return {{"GCM_SENDER_ID", string("123456789012")},
            {"PROJECT_ID", string("shell-tests")},
            {"BUNDLE_ID", string(kBundleID)},
            {"IS_ANALYTICS_ENABLED", "<true/>"},
            {"GOOGLE_APP_ID", string(kAppID)}};
}

// The list is taken by value, so the caller's copy is untouched. The first entry with the key has
// its value replaced, and a missing key is appended at the end: with(goodConfiguration(), "X",
// "<false/>") gives six entries.
Entries with(Entries entries, const std::string& key, const std::string& value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return entries;
        }
    }
    entries.emplace_back(key, value);
    return entries;
}

// O_CREAT lets whichever process comes first create the file, and LOCK_EX blocks until any other
// holder releases it; failing to open or lock throws, so a test never runs without the hold.
MainBundleLock::MainBundleLock() {
    const std::filesystem::path folder = foundation::NSBundle::mainBundle()->bundlePath();
    // The lock file stays: removing it would let two processes lock different files of one name.
    fd_ = ::open((folder / ".shell-tests-main-bundle.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock the main bundle");
}

// Unlocking explicitly releases the hold before closing the descriptor.
MainBundleLock::~MainBundleLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

// lock_ is declared before file_, so the lock is taken before the path is built and any leftover
// configuration file is removed; the test starts with none whatever an earlier holder left.
MainBundleConfiguration::MainBundleConfiguration()
    : file_(std::filesystem::path(foundation::NSBundle::mainBundle()->bundlePath()) / "GoogleService-Info.plist") {
    remove();
}

// The body runs before lock_ is destroyed, so the file is removed while the lock is still held.
MainBundleConfiguration::~MainBundleConfiguration() { remove(); }

// Each write truncates and replaces the whole file; binary mode writes the text byte for byte.
void MainBundleConfiguration::write(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

// The error_code overload makes a missing file, or a failed removal, a no-op instead of an
// exception.
void MainBundleConfiguration::remove() const {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
}

// emplace destroys any previous context before building the next, and console and fatal-error
// capture are installed again after the new context exists.
void ShellTest::freshContext() {
    context_.emplace();
    jsruntime::setConsoleOutput(&console_);
    jsruntime::setFatalErrorHandler([this](const std::string& message) { fatals.push_back(message); });
}

// The fixture's application is made the shared one so the delegate's code reaches it; the observer
// records each open-URL notification and logs it next to the delegate and subscriber entries.
void ShellTest::SetUp() {
    freshContext();
    uikit::UIApplication::setSharedApplication(application);
    urlObserver_ = foundation::NSNotificationCenter::defaultCenter()->addObserverForName(
        jsruntime::RuntimeOpenURLNotification, nullptr, [this](const Ref<foundation::NSNotification>& notification) {
            posted.push_back(notification->userInfo());
            // A missing userInfo or a missing "url" string is logged as "posted -".
            auto text = notification->userInfo() ? notification->userInfo()->objectForKey<foundation::NSString>("url") : nullptr;
            log->add("posted " + (text ? text->str() : std::string("-")));
        });
}

// Undoes SetUp in reverse order: the observer goes first so no notification reaches a fixture
// being torn down.
void ShellTest::TearDown() {
    foundation::NSNotificationCenter::defaultCenter()->removeObserver(urlObserver_);
    uikit::UIApplication::setSharedApplication(nullptr);
    // A proxy installation that a launch scheduled goes with the context's main queue, so it cannot
    // reach a later test's delegate.
    context_.reset();
}

// A class that is not AppDelegate or a subclass throws instead of returning null. With
// SharedRegistry the dispatcher is left as UIKit made it.
Ref<AppDelegate> ShellTest::makeDelegate(const objc::Class& cls, Subscribers subscribers) {
    auto delegate = objc::cast<AppDelegate>(cls.createInstance());
    if (!delegate) throw std::logic_error("not a class of AppDelegate: " + cls.name());
    if (subscribers == Subscribers::TestRegistry) {
        auto target = objc::make<modules::SubscriberDispatcher>(registry);
        targets_.push_back(target);
        redirectDispatcher(*delegate, target, calls);
    }
    application->setDelegate(delegate);
    return delegate;
}

// The probe shares the fixture's log and joins the test registry, the one the redirected
// dispatcher's target was built over.
Ref<ProbeSubscriber> ShellTest::addSubscriber(std::string name, std::vector<const objc::SelectorBase*> events) {
    auto probe = ProbeSubscriber::make(std::move(name), std::move(events), log);
    registry->registerSubscriber(probe);
    return probe;
}

// getline drops the final newline, so "js: a\njs: b\n" gives two lines; the buffer is then emptied
// so the next call returns only newer output.
std::vector<std::string> ShellTest::takeConsole() {
    std::vector<std::string> lines;
    std::istringstream in(console_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    console_.str("");
    return lines;
}

// Every call writes the same main.jsbundle in the fixture's temporary folder, so a later call
// replaces the earlier source.
Ref<foundation::NSURL> ShellTest::writeBundle(const std::string& source) {
    return foundation::NSURL::fileURLWithPath(folder_.write("main.jsbundle", source).string());
}

}  // namespace shell_test
