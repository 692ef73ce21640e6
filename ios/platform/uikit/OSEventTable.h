#pragma once

// Every OS event of the stream, defined once, in kOSEvents below. A row holds the event's kind, its name
// (in the stream and in the transcript), the fields of its line with the check that reads each one into
// a platform object, the application-delegate selector it sends, and how the delegate's answer is
// written. The line reader (parseEventLine in EventStream.cpp) reads a line's fields by its row; the run
// loop (RunLoop::deliver) sends the row's selector with those fields and writes the answer by the same
// row. Who handles a selector is in each class's method table (`addMethod(sel::..., ...)`); the
// subscriber dispatcher fans it out to the subscribers that respond to it (modules/FanOut.h).
//
// Adding an event: a kind, a row, and, where a field makes a value of a new kind, a member of OSEvent
// and a check (declared below, defined in EventStream.cpp).

#include "UIApplicationDelegate.h"

#include "foundation/ErrorOr.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace uikit {

// In the order of the rows of kOSEvents.
enum class OSEventKind {
    Launch,
    OpenURL,
    ContinueUserActivity,
    WillContinueUserActivity,
    DidUpdateUserActivity,
    DidFailToContinueUserActivity,
    RegisterDeviceToken,
    RegisterDeviceTokenFailed,
    RemoteNotification,
    PerformFetch,
    BackgroundURLSession,
    ShortcutItem,
    SupportedInterfaceOrientations,
    BecomeActive,
    ResignActive,
    EnterBackground,
    EnterForeground,
    Terminate,
    MemoryWarning,
    Reload,
};

// One event of the stream. Only the members that the fields of the event's row fill are set.
struct OSEvent {
    OSEventKind kind = OSEventKind::Launch;
    Ref<NSDictionary> options;  // launch: the launch options, or null; openURL: the options, never null
    Ref<NSURL> url;             // openURL
    Ref<NSUserActivity> userActivity;  // continueUserActivity, didUpdateUserActivity
    Ref<NSString> text;         // the activity type (willContinue..., didFailToContinue...), the session identifier
    Ref<NSError> error;         // didFailToContinueUserActivity, registerDeviceTokenFailed
    Ref<NSData> token;          // registerDeviceToken
    Ref<NSDictionary> payload;  // remoteNotification
    Ref<UIApplicationShortcutItem> shortcutItem;  // shortcutItem
};

namespace events {

// The line's members that a field reads: its own, and a second one where one value is made of two (an
// activity's type and page URL). An error names the member that is wrong.
using Keys = std::array<std::string_view, 2>;

// A check reads a field's members out of the line into a platform object, or refuses the line with a
// reason that names the field (and the member inside it that is wrong).
template <class V>
using Check = foundation::ErrorOr<Ref<V>> (*)(const nlohmann::json& line, const Keys& keys);

namespace check {
// Absent: none. "url" and "userActivity" {"type", "webpageURL"} go under the launch-option keys,
// every other member as it is.
foundation::ErrorOr<Ref<NSDictionary>> launchOptions(const nlohmann::json& line, const Keys& keys);
// Required, a valid absolute URL.
foundation::ErrorOr<Ref<NSURL>> absoluteURL(const nlohmann::json& line, const Keys& keys);
// Required, an object.
foundation::ErrorOr<Ref<NSDictionary>> object(const nlohmann::json& line, const Keys& keys);
// An object; absent: a new empty dictionary.
foundation::ErrorOr<Ref<NSDictionary>> objectOrEmpty(const nlohmann::json& line, const Keys& keys);
// Required, a string.
foundation::ErrorOr<Ref<NSString>> string(const nlohmann::json& line, const Keys& keys);
// Required, {"domain": string, "code": integer, "description": string}.
foundation::ErrorOr<Ref<NSError>> error(const nlohmann::json& line, const Keys& keys);
// Required, a string of pairs of hexadecimal digits.
foundation::ErrorOr<Ref<NSData>> hexadecimal(const nlohmann::json& line, const Keys& keys);
// The type, a required string, and the page URL (second key, if any), an optional absolute URL.
foundation::ErrorOr<Ref<NSUserActivity>> activity(const nlohmann::json& line, const Keys& keys);
// The item's type, a required string.
foundation::ErrorOr<Ref<UIApplicationShortcutItem>> shortcutItem(const nlohmann::json& line, const Keys& keys);
}  // namespace check

// A field of the line: the members it reads, its check, and the member of OSEvent that keeps the value.
template <class V>
struct Field {
    Keys keys;
    Check<V> check;
    Ref<V> OSEvent::*into;
};

template <class V>
constexpr Field<V> field(std::string_view key, Check<V> check, Ref<V> OSEvent::*into) {
    return {{key, {}}, check, into};
}
template <class V>
constexpr Field<V> field(std::string_view key, std::string_view second, Check<V> check, Ref<V> OSEvent::*into) {
    return {{key, second}, check, into};
}

// Arguments that the run loop supplies. A handler of the selector's block type prints its own line when
// it is first called: "EVENT restoration N" (N restorable objects) for a restoration handler, else
// "EVENT completion R" (R: the fetch result's number, true/false, or done); see RunLoop::Handler.
struct Handler {};
inline constexpr Handler handler;
struct KeyWindow {};
inline constexpr KeyWindow keyWindow;

// How the delegate's answer is written after "EVENT -> ": the boolean as true or false, "done" for a
// selector without a result, the number (orientation masks).
struct TrueOrFalse {};
inline constexpr TrueOrFalse trueOrFalse;
struct Done {};
inline constexpr Done done;
struct Number {};
inline constexpr Number number;

// An event that the system sends to the application's delegate, after asking respondsToSelector: ("EVENT
// -> not offered" when it does not respond): `selector`, with the application and then `arguments`
// (fields of the line, a handler, the key window) in the selector's order.
template <class Answer, class Signature, class... Arguments>
struct DelegateEvent {
    OSEventKind kind;
    std::string_view name;
    const objc::Selector<Signature>* selector;
    std::tuple<Arguments...> arguments;
};

template <class Answer, class R, class... A, class... Arguments>
constexpr DelegateEvent<Answer, R(ApplicationRef, A...), Arguments...> delegateEvent(
    OSEventKind kind, std::string_view name, const objc::Selector<R(ApplicationRef, A...)>& selector, Answer,
    Arguments... arguments) {
    static_assert(sizeof...(A) == sizeof...(Arguments), "one argument for each of the selector's after the application");
    static_assert(std::is_same_v<Answer, TrueOrFalse> == std::is_same_v<R, bool> &&
                      std::is_same_v<Answer, Done> == std::is_void_v<R>,
                  "the answer is written as the selector's result is");
    return {kind, name, &selector, {arguments...}};
}

// The launch: its options field. RunLoop::launch sends application:willFinishLaunchingWithOptions: and
// application:didFinishLaunchingWithOptions: (answers "willFinishLaunching -> " and
// "didFinishLaunching -> " true or false), then delivers becomeActive. Only the first line may be one.
struct LaunchEvent {
    OSEventKind kind;
    std::string_view name;
    Field<NSDictionary> options;
};

// The runtime's reload command: no delegate selector; the installed reload handler runs ("done"), and
// without one the answer is "not offered".
struct ReloadCommand {
    OSEventKind kind;
    std::string_view name;
};

using enum OSEventKind;

// clang-format off
inline constexpr std::tuple kOSEvents{
    LaunchEvent{Launch, "launch", field("options", check::launchOptions, &OSEvent::options)},
    delegateEvent(OpenURL, "openURL", sel::application_openURL_options, trueOrFalse,
                  field("url", check::absoluteURL, &OSEvent::url),
                  field("options", check::objectOrEmpty, &OSEvent::options)),
    delegateEvent(ContinueUserActivity, "continueUserActivity", sel::application_continueUserActivity_restorationHandler,
                  trueOrFalse,
                  field("type", "webpageURL", check::activity, &OSEvent::userActivity), handler),
    delegateEvent(WillContinueUserActivity, "willContinueUserActivity", sel::application_willContinueUserActivityWithType,
                  trueOrFalse,
                  field("type", check::string, &OSEvent::text)),
    delegateEvent(DidUpdateUserActivity, "didUpdateUserActivity", sel::application_didUpdateUserActivity, done,
                  field("type", check::activity, &OSEvent::userActivity)),
    delegateEvent(DidFailToContinueUserActivity, "didFailToContinueUserActivity",
                  sel::application_didFailToContinueUserActivityWithType_error, done,
                  field("type", check::string, &OSEvent::text),
                  field("error", check::error, &OSEvent::error)),
    delegateEvent(RegisterDeviceToken, "registerDeviceToken", sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                  done,
                  field("token", check::hexadecimal, &OSEvent::token)),
    delegateEvent(RegisterDeviceTokenFailed, "registerDeviceTokenFailed",
                  sel::application_didFailToRegisterForRemoteNotificationsWithError, done,
                  field("error", check::error, &OSEvent::error)),
    delegateEvent(RemoteNotification, "remoteNotification", sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                  done,
                  field("payload", check::object, &OSEvent::payload), handler),
    delegateEvent(PerformFetch, "performFetch", sel::application_performFetchWithCompletionHandler, done, handler),
    delegateEvent(BackgroundURLSession, "backgroundURLSession",
                  sel::application_handleEventsForBackgroundURLSession_completionHandler, done,
                  field("identifier", check::string, &OSEvent::text), handler),
    delegateEvent(ShortcutItem, "shortcutItem", sel::application_performActionForShortcutItem_completionHandler, done,
                  field("type", check::shortcutItem, &OSEvent::shortcutItem), handler),
    delegateEvent(SupportedInterfaceOrientations, "supportedInterfaceOrientations",
                  sel::application_supportedInterfaceOrientationsForWindow, number, keyWindow),
    delegateEvent(BecomeActive, "becomeActive", sel::applicationDidBecomeActive, done),
    delegateEvent(ResignActive, "resignActive", sel::applicationWillResignActive, done),
    delegateEvent(EnterBackground, "enterBackground", sel::applicationDidEnterBackground, done),
    delegateEvent(EnterForeground, "enterForeground", sel::applicationWillEnterForeground, done),
    delegateEvent(Terminate, "terminate", sel::applicationWillTerminate, done),
    delegateEvent(MemoryWarning, "memoryWarning", sel::applicationDidReceiveMemoryWarning, done),
    ReloadCommand{Reload, "reload"},
};
// clang-format on

inline constexpr std::size_t kOSEventCount = std::tuple_size_v<decltype(kOSEvents)>;

// The rows' names, by kind.
inline constexpr auto kOSEventNames = std::apply(
    [](const auto&... row) { return std::array<std::string_view, sizeof...(row)>{row.name...}; }, kOSEvents);

static_assert(std::apply(
                  [](const auto&... row) {
                      std::size_t index = 0;
                      return ((static_cast<std::size_t>(row.kind) == index++) && ...);
                  },
                  kOSEvents),
              "the rows are in the order of their kinds");

// Calls `visit(row)` with the row of `kind`.
template <class Visit>
void withRow(OSEventKind kind, Visit&& visit) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((static_cast<std::size_t>(kind) == I && (visit(std::get<I>(kOSEvents)), true)) || ...);
    }(std::make_index_sequence<kOSEventCount>{});
}

}  // namespace events

}  // namespace uikit
