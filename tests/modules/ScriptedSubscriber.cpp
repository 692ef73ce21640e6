/*
 * Builds test subscribers whose class is allocated at run time as a subclass of
 * ScriptedSubscriber, with a method for each requested event and no other. make looks up each
 * event by selector name in a fixed table; each entry installs the matching member function on the
 * new class. make then creates the instance and gives it its name and log. Every handler first
 * writes its line through note, then keeps what it received and returns, or calls back with, the
 * scripted answers. allDelegateSelectors extends the dispatcher's selector list with the two
 * events the dispatcher does not implement.
 */
#include "ScriptedSubscriber.h"

#include "objc/NSException.h"

#include <atomic>
#include <functional>
#include <map>

using S = ScriptedSubscriber;

// Nothing is added to the base class here; event methods go only onto the classes that make
// allocates.
OBJC_IMPLEMENT_CLASS(ScriptedSubscriber, modules::AppDelegateSubscriber) {}

namespace {

using Adder = std::function<void(objc::Class&)>;

// The installer captures the selector by reference and the key is a view of its name, so both rely
// on the selector outliving the table. Every entry below passes a namespace-scope sel:: object.
template <class R, class... A, class Fn>
std::pair<const std::string_view, Adder> entry(const objc::Selector<R(A...)>& selector, Fn fn) {
    return {selector.name(), [&selector, fn](objc::Class& cls) { cls.addMethod(selector, fn); }};
}

const std::map<std::string_view, Adder>& adders() {
    // Built once, on first use, and keyed by selector name, so make can find an entry from any
    // SelectorBase pointer whose name matches.
    static const std::map<std::string_view, Adder> table{
        entry(sel::application_willFinishLaunchingWithOptions, &S::willFinishLaunching),
        entry(sel::application_didFinishLaunchingWithOptions, &S::didFinishLaunching),
        entry(sel::applicationDidBecomeActive, &S::didBecomeActive),
        entry(sel::applicationWillResignActive, &S::willResignActive),
        entry(sel::applicationDidEnterBackground, &S::didEnterBackground),
        entry(sel::applicationWillEnterForeground, &S::willEnterForeground),
        entry(sel::applicationWillTerminate, &S::willTerminate),
        entry(sel::applicationDidReceiveMemoryWarning, &S::didReceiveMemoryWarning),
        entry(sel::application_handleEventsForBackgroundURLSession_completionHandler, &S::handleEventsForBackgroundURLSession),
        entry(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &S::didRegister),
        entry(sel::application_didFailToRegisterForRemoteNotificationsWithError, &S::didFailToRegister),
        entry(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &S::didReceiveRemoteNotification),
        entry(sel::application_willContinueUserActivityWithType, &S::willContinueUserActivity),
        entry(sel::application_continueUserActivity_restorationHandler, &S::continueUserActivity),
        entry(sel::application_didUpdateUserActivity, &S::didUpdateUserActivity),
        entry(sel::application_didFailToContinueUserActivityWithType_error, &S::didFailToContinueUserActivity),
        entry(sel::application_performActionForShortcutItem_completionHandler, &S::performActionForShortcutItem),
        entry(sel::application_performFetchWithCompletionHandler, &S::performFetch),
        entry(sel::application_openURL_options, &S::openURL),
        entry(sel::application_openURL_sourceApplication_annotation, &S::openURLFromSource),
        entry(sel::application_supportedInterfaceOrientationsForWindow, &S::supportedInterfaceOrientations),
    };
    return table;
}

}  // namespace

Ref<ScriptedSubscriber> ScriptedSubscriber::make(std::string name, std::vector<const objc::SelectorBase*> events,
                                                 std::shared_ptr<EventLog> log) {
    // One counter shared by all calls adds a suffix to each class name, so equal subscriber names
    // never collide. make("one"), then make("two"), then make("one") give "Scripted.one.0",
    // "Scripted.two.1" and "Scripted.one.2".
    static std::atomic<int> made{0};
    objc::Class& cls = objc::Class::allocateClassPair(ScriptedSubscriber::class_(),
                                                      "Scripted." + name + "." + std::to_string(made++));
    // Methods are installed before the instance is created. An event with no table entry throws
    // logic_error, so no subscriber is returned for that call.
    for (const objc::SelectorBase* event : events) {
        auto it = adders().find(event->name());
        if (it == adders().end()) throw std::logic_error("no scripted handler for " + std::string(event->name()));
        it->second(cls);
    }
    // The cast holds because the allocated class has ScriptedSubscriber as its superclass.
    auto subscriber = objc::cast<ScriptedSubscriber>(cls.createInstance());
    subscriber->name = std::move(name);
    subscriber->log = std::move(log);
    return subscriber;
}

void S::note(std::string_view selector) {
    // Nothing is recorded when make was given a null log. Otherwise the line is the name, a space
    // and the selector name, such as "early applicationDidBecomeActive:".
    if (log) log->add(name + " " + std::string(selector));
}

// Keeps the options but not the application; only didFinishLaunching records the application.
bool S::willFinishLaunching(uikit::ApplicationRef app, Ref<uikit::NSDictionary> options) {
    note(sel::application_willFinishLaunchingWithOptions.name());
    launchOptions = options;
    return boolAnswer;
}
bool S::didFinishLaunching(uikit::ApplicationRef app, Ref<uikit::NSDictionary> options) {
    note(sel::application_didFinishLaunchingWithOptions.name());
    application = app;
    launchOptions = options;
    return boolAnswer;
}
void S::didBecomeActive(uikit::ApplicationRef) { note(sel::applicationDidBecomeActive.name()); }
void S::willResignActive(uikit::ApplicationRef) { note(sel::applicationWillResignActive.name()); }
void S::didEnterBackground(uikit::ApplicationRef) { note(sel::applicationDidEnterBackground.name()); }
void S::willEnterForeground(uikit::ApplicationRef) { note(sel::applicationWillEnterForeground.name()); }
void S::willTerminate(uikit::ApplicationRef) { note(sel::applicationWillTerminate.name()); }
void S::didReceiveMemoryWarning(uikit::ApplicationRef) { note(sel::applicationDidReceiveMemoryWarning.name()); }
void S::handleEventsForBackgroundURLSession(uikit::ApplicationRef, Ref<uikit::NSString> id, uikit::CompletionHandler handler) {
    note(sel::application_handleEventsForBackgroundURLSession_completionHandler.name());
    identifier = id;
    completionHandler = handler;
    // Answering during the call lets tests check answers that reach the handler before the sender
    // has returned.
    if (completeAtOnce) (*handler)();
}
void S::didRegister(uikit::ApplicationRef, Ref<uikit::NSData> t) {
    note(sel::application_didRegisterForRemoteNotificationsWithDeviceToken.name());
    token = t;
}
void S::didFailToRegister(uikit::ApplicationRef, Ref<uikit::NSError> e) {
    note(sel::application_didFailToRegisterForRemoteNotificationsWithError.name());
    error = e;
}
void S::didReceiveRemoteNotification(uikit::ApplicationRef, Ref<uikit::NSDictionary> p, uikit::FetchCompletionHandler handler) {
    note(sel::application_didReceiveRemoteNotification_fetchCompletionHandler.name());
    payload = p;
    fetchHandler = handler;
    // The optional decides whether to answer at once; when it is set, its value is the result
    // passed to the handler.
    if (fetchAnswerAtOnce) (*handler)(*fetchAnswerAtOnce);
}
bool S::willContinueUserActivity(uikit::ApplicationRef, Ref<uikit::NSString> type) {
    note(sel::application_willContinueUserActivityWithType.name());
    return boolAnswer;
}
bool S::continueUserActivity(uikit::ApplicationRef, Ref<uikit::NSUserActivity> activity, uikit::RestorationHandler handler) {
    note(sel::application_continueUserActivity_restorationHandler.name());
    userActivity = activity;
    restorationHandler = handler;
    // The optional may hold a null array. Set but null still calls the handler, with null, and the
    // empty-list dispatcher test relies on this.
    if (restorablesAtOnce) (*handler)(*restorablesAtOnce);
    return boolAnswer;
}
void S::didUpdateUserActivity(uikit::ApplicationRef, Ref<uikit::NSUserActivity> activity) {
    note(sel::application_didUpdateUserActivity.name());
    userActivity = activity;
}
void S::didFailToContinueUserActivity(uikit::ApplicationRef, Ref<uikit::NSString>, Ref<uikit::NSError> e) {
    note(sel::application_didFailToContinueUserActivityWithType_error.name());
    // Shares the error field with didFailToRegister, so the test sees whichever of the two ran
    // last.
    error = e;
}
void S::performActionForShortcutItem(uikit::ApplicationRef, Ref<uikit::UIApplicationShortcutItem>,
                                     uikit::ShortcutCompletionHandler handler) {
    note(sel::application_performActionForShortcutItem_completionHandler.name());
    shortcutHandler = handler;
    if (shortcutAnswerAtOnce) (*handler)(*shortcutAnswerAtOnce);
}
void S::performFetch(uikit::ApplicationRef, uikit::FetchCompletionHandler handler) {
    note(sel::application_performFetchWithCompletionHandler.name());
    fetchHandler = handler;
    if (fetchAnswerAtOnce) (*handler)(*fetchAnswerAtOnce);
}
bool S::openURL(uikit::ApplicationRef, Ref<uikit::NSURL> u, Ref<uikit::NSDictionary> o) {
    note(sel::application_openURL_options.name());
    url = u;
    options = o;
    return boolAnswer;
}
// Only the URL is kept. The source and annotation are ignored, and the options field is left as it
// was.
bool S::openURLFromSource(uikit::ApplicationRef, Ref<uikit::NSURL> u, Ref<uikit::NSString>, objc::id) {
    note(sel::application_openURL_sourceApplication_annotation.name());
    url = u;
    return boolAnswer;
}
uikit::UIInterfaceOrientationMask S::supportedInterfaceOrientations(uikit::ApplicationRef, Ref<uikit::UIWindow>) {
    note(sel::application_supportedInterfaceOrientationsForWindow.name());
    // Answers 0, with no orientation bits set, unless the test sets orientationAnswer.
    return orientationAnswer;
}

const std::vector<const objc::SelectorBase*>& allDelegateSelectors() {
    // Built once from a copy of dispatcherSelectors. The dispatcher test expects 19 selectors
    // there, so this list has 21, one for each entry of the adders table.
    static const std::vector<const objc::SelectorBase*> list = [] {
        auto all = dispatcherSelectors();
        all.push_back(&sel::applicationDidReceiveMemoryWarning);
        all.push_back(&sel::application_openURL_sourceApplication_annotation);
        return all;
    }();
    return list;
}
