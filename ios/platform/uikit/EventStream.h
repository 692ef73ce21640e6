#pragma once

// The OS event stream: one JSON object a line, {"event": NAME, ...}, each parsed into an OSEvent whose
// fields are already platform objects (URLs, user-activity types, errors, device tokens, payloads). A
// line that is not such an object gives an error that names what was wrong; the caller reports it and
// reads on. No input ends the stream or the process.
//
// Limits: arrays and objects nest at most foundation::kMaxNestingDepth levels, the line's own object
// being the first (a deeper line is refused as it is parsed, before any deep value exists); a number
// must fit a double. An error quotes at most kMaxQuotedCharacters characters of a rejected value and
// says that it cut it; a rejected URL is quoted without its query and fragment, which may hold
// secrets, and the error says that they were left out. The line's length is the line reader's limit
// (LineReader.h).

#include "UIApplicationDelegate.h"

#include "foundation/ErrorOr.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uikit {

inline constexpr std::size_t kMaxQuotedCharacters = 200;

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

// The event's name in the stream and in the transcript.
std::string_view eventName(OSEventKind kind);

// One event of the stream. Only the fields of the event's kind are set.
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

// Parses one line of the stream. When the line names a known event, `named` (if given) is set to it,
// also when the rest of the line is wrong, so that a bad launch line is still known as one.
foundation::ErrorOr<OSEvent> parseEventLine(std::string_view line, std::optional<OSEventKind>* named = nullptr);

}  // namespace uikit
