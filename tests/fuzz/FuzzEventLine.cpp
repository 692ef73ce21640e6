// One line of the OS event stream in: an event or an error reason out, never a crash. An event, written
// back as a line, reads again as the same event with the same fields. Whatever the fast JSON parser
// accepts, the library's parser reads as the very same value.

#include "FuzzSupport.h"

#include "os/EventStream.h"

#include "foundation/NSError.h"
#include "foundation/NSUserActivity.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using nlohmann::json;
using namespace uikit;

json errorJSON(const foundation::NSError& error) {
    return {{"domain", error.domain()}, {"code", error.code()}, {"description", error.localizedDescription()}};
}

json activityJSON(const foundation::NSUserActivity& activity) {
    json out = {{"type", activity.activityType()}};
    if (activity.webpageURL()) out["webpageURL"] = activity.webpageURL()->absoluteString();
    return out;
}

// The launch options as the stream writes them: the URL and the user activity under their own names.
// A key of the line that happens to be spelled like one of the platform's keys stays as it is.
json launchOptionsJSON(const foundation::NSDictionary& options) {
    json out = json::object();
    for (const auto& [key, value] : options.entries()) {
        auto url = objc::cast<foundation::NSURL>(value);
        auto entry = objc::cast<foundation::NSDictionary>(value);
        auto activity = entry ? entry->objectForKey<foundation::NSUserActivity>(UIApplicationLaunchOptionsUserActivityKey) : nullptr;
        if (key == UIApplicationLaunchOptionsURLKey && url) {
            out["url"] = url->absoluteString();
        } else if (key == UIApplicationLaunchOptionsUserActivityDictionaryKey && activity) {
            out["userActivity"] = activityJSON(*activity);
        } else {
            out[key] = fuzz::toJSON(value);
        }
    }
    return out;
}

// The event as a line of the stream.
json lineJSON(const OSEvent& event) {
    json out = {{"event", std::string(eventName(event.kind))}};
    switch (event.kind) {
    case OSEventKind::Launch:
        if (event.options) out["options"] = launchOptionsJSON(*event.options);
        break;
    case OSEventKind::OpenURL:
        fuzz::check(event.url && event.options, "openURL without its URL or options");
        out["url"] = event.url->absoluteString();
        out["options"] = fuzz::toJSON(event.options);
        break;
    case OSEventKind::ContinueUserActivity:
    case OSEventKind::DidUpdateUserActivity:
        fuzz::check(event.userActivity != nullptr, "a user-activity event without its activity");
        out.update(activityJSON(*event.userActivity));
        break;
    case OSEventKind::WillContinueUserActivity:
        fuzz::check(event.text != nullptr, "willContinueUserActivity without its type");
        out["type"] = event.text->str();
        break;
    case OSEventKind::DidFailToContinueUserActivity:
        fuzz::check(event.text && event.error, "didFailToContinueUserActivity without its type or error");
        out["type"] = event.text->str();
        out["error"] = errorJSON(*event.error);
        break;
    case OSEventKind::RegisterDeviceToken:
        fuzz::check(event.token != nullptr, "registerDeviceToken without its token");
        out["token"] = event.token->hexString();
        break;
    case OSEventKind::RegisterDeviceTokenFailed:
        fuzz::check(event.error != nullptr, "registerDeviceTokenFailed without its error");
        out["error"] = errorJSON(*event.error);
        break;
    case OSEventKind::RemoteNotification:
        fuzz::check(event.payload != nullptr, "remoteNotification without its payload");
        out["payload"] = fuzz::toJSON(event.payload);
        break;
    case OSEventKind::BackgroundURLSession:
        fuzz::check(event.text != nullptr, "backgroundURLSession without its identifier");
        out["identifier"] = event.text->str();
        break;
    case OSEventKind::ShortcutItem:
        fuzz::check(event.shortcutItem != nullptr, "shortcutItem without its item");
        out["type"] = event.shortcutItem->type();
        break;
    default:
        break;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (auto fast = detail::lineJSONFast(line)) {
        auto library = detail::lineJSONWithReasons(line);
        if (library.isError()) fuzz::fail("only the fast parser accepts the line: " + library.error().message);
        // Types too: dump() writes an integer, an unsigned and a float apart ("1", "1", "1.0").
        fuzz::check(*fast == library.value() && fast->dump() == library.value().dump(),
                    "the parsers read the line apart: " + fast->dump() + " against " + library.value().dump());
    }
    std::optional<OSEventKind> named;
    auto parsed = parseEventLine(line, &named);
    if (parsed.isError()) {
        fuzz::check(!parsed.error().message.empty(), "an error without a reason");
        return 0;
    }
    const OSEvent& event = parsed.value();
    fuzz::check(named && *named == event.kind, "the event's name was not reported");
    std::string written = fuzz::text(lineJSON(event));
    auto again = parseEventLine(written);
    if (again.isError()) fuzz::fail("the event written back does not read: " + again.error().message + ": " + written);
    fuzz::check(again.value().kind == event.kind, "the event written back is another event: " + written);
    std::string rewritten = fuzz::text(lineJSON(again.value()));
    fuzz::check(rewritten == written, "the event changed on the way back: " + written + " became " + rewritten);
    return 0;
}
