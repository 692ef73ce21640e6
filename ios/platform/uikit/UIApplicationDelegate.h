/*
 * Declares the typed selectors used to send application-delegate events. Each selector pairs a
 * name string with the C++ signature its arguments and result must have. Alongside them are the
 * constants, the shortcut item class and the block aliases those signatures use. Selectors live in
 * namespace sel and argument types in uikit, and using-declarations bridge the two so the
 * signatures stay short.
 */
#pragma once

// The application-delegate events, as typed selectors, and the types their arguments use. UIKit asks
// respondsToSelector: before each call and sends nothing where the delegate does not respond.

#include "foundation/NSArray.h"
#include "foundation/NSData.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserActivity.h"
#include "objc/Block.h"

#include <cstdint>

namespace uikit {

// Forward declarations are enough because the signatures below use these types only as Ref and
// alias template arguments, so this header does not include UIApplication.h or UIWindow.h.
class UIApplication;
class UIWindow;

using objc::Block;
using objc::Ref;
using foundation::NSArray;
using foundation::NSData;
using foundation::NSDictionary;
using foundation::NSError;
using foundation::NSString;
using foundation::NSURL;
using foundation::NSUserActivity;

// The result of a background fetch or of a remote notification's completion handler.
using UIBackgroundFetchResult = std::uint64_t;
// Plain integer constants, so a completion handler's argument compares directly against them; 0, 1
// and 2 are the only results defined here.
inline constexpr UIBackgroundFetchResult UIBackgroundFetchResultNewData = 0;
inline constexpr UIBackgroundFetchResult UIBackgroundFetchResultNoData = 1;
inline constexpr UIBackgroundFetchResult UIBackgroundFetchResultFailed = 2;

using UIInterfaceOrientationMask = std::uint64_t;
// Bits of a mask: Portrait is 1 << 1 = 2, and All sets bits 1 through 4, 2 + 4 + 8 + 16 = 30, so
// All & Portrait is nonzero. Neither sets bit 0, and the shifts are done in int and then widened.
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortrait = 1 << 1;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4);

// Launch-option keys.
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsUserActivityDictionaryKey = "UIApplicationLaunchOptionsUserActivityDictionaryKey";
// Inside the user-activity dictionary of the launch options.
inline constexpr const char* UIApplicationLaunchOptionsUserActivityTypeKey = "UIApplicationLaunchOptionsUserActivityTypeKey";
inline constexpr const char* UIApplicationLaunchOptionsUserActivityKey = "UIApplicationLaunchOptionsUserActivityKey";

// A shortcut item carries only its type string, fixed at construction; the default constructor
// leaves it empty.
class UIApplicationShortcutItem : public objc::NSObject {
    OBJC_CLASS(UIApplicationShortcutItem)

    UIApplicationShortcutItem() = default;
    explicit UIApplicationShortcutItem(std::string type) : type_(std::move(type)) {}
    const std::string& type() const { return type_; }

private:
    // Being const, type_ makes an item impossible to assign to once made, though it can still be
    // copy-constructed.
    const std::string type_;
};

using ApplicationRef = Ref<UIApplication>;
using FetchCompletionHandler = Block<void(UIBackgroundFetchResult)>;
using RestorationHandler = Block<void(Ref<NSArray>)>;  // the restorable objects, or null
using CompletionHandler = Block<void()>;
using ShortcutCompletionHandler = Block<void(bool)>;

}  // namespace uikit

namespace sel {

using objc::Selector;
using uikit::ApplicationRef;

// Each name string has exactly as many colons as its signature has parameters: here two colons for
// application and options, and four for openURL:sourceApplication:annotation: further down.
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSDictionary>)> application_willFinishLaunchingWithOptions{
    "application:willFinishLaunchingWithOptions:"};
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSDictionary>)> application_didFinishLaunchingWithOptions{
    "application:didFinishLaunchingWithOptions:"};
// The lifecycle events take only the application and return nothing.
inline constexpr Selector<void(ApplicationRef)> applicationDidBecomeActive{"applicationDidBecomeActive:"};
inline constexpr Selector<void(ApplicationRef)> applicationWillResignActive{"applicationWillResignActive:"};
inline constexpr Selector<void(ApplicationRef)> applicationDidEnterBackground{"applicationDidEnterBackground:"};
inline constexpr Selector<void(ApplicationRef)> applicationWillEnterForeground{"applicationWillEnterForeground:"};
inline constexpr Selector<void(ApplicationRef)> applicationWillTerminate{"applicationWillTerminate:"};
inline constexpr Selector<void(ApplicationRef)> applicationDidReceiveMemoryWarning{"applicationDidReceiveMemoryWarning:"};
// The delegate receives a CompletionHandler block as its third argument; calling it is left to
// whoever implements the selector.
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSString>, uikit::CompletionHandler)>
    application_handleEventsForBackgroundURLSession_completionHandler{
        "application:handleEventsForBackgroundURLSession:completionHandler:"};
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSData>)>
    application_didRegisterForRemoteNotificationsWithDeviceToken{
        "application:didRegisterForRemoteNotificationsWithDeviceToken:"};
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSError>)>
    application_didFailToRegisterForRemoteNotificationsWithError{
        "application:didFailToRegisterForRemoteNotificationsWithError:"};
// The delegate reports through the FetchCompletionHandler with one of the UIBackgroundFetchResult
// values declared above.
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSDictionary>, uikit::FetchCompletionHandler)>
    application_didReceiveRemoteNotification_fetchCompletionHandler{
        "application:didReceiveRemoteNotification:fetchCompletionHandler:"};
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSString>)> application_willContinueUserActivityWithType{
    "application:willContinueUserActivityWithType:"};
// The RestorationHandler it receives takes an NSArray reference that may be null, as its alias
// notes.
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSUserActivity>, uikit::RestorationHandler)>
    application_continueUserActivity_restorationHandler{"application:continueUserActivity:restorationHandler:"};
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSUserActivity>)> application_didUpdateUserActivity{
    "application:didUpdateUserActivity:"};
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::NSString>, uikit::Ref<uikit::NSError>)>
    application_didFailToContinueUserActivityWithType_error{"application:didFailToContinueUserActivityWithType:error:"};
// Takes the UIApplicationShortcutItem declared above, and its handler takes a bool.
inline constexpr Selector<void(ApplicationRef, uikit::Ref<uikit::UIApplicationShortcutItem>, uikit::ShortcutCompletionHandler)>
    application_performActionForShortcutItem_completionHandler{"application:performActionForShortcutItem:completionHandler:"};
inline constexpr Selector<void(ApplicationRef, uikit::FetchCompletionHandler)> application_performFetchWithCompletionHandler{
    "application:performFetchWithCompletionHandler:"};
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSURL>, uikit::Ref<uikit::NSDictionary>)> application_openURL_options{
    "application:openURL:options:"};
// The annotation is the only untyped objc::id argument among these selectors.
inline constexpr Selector<bool(ApplicationRef, uikit::Ref<uikit::NSURL>, uikit::Ref<uikit::NSString>, objc::id)>
    application_openURL_sourceApplication_annotation{"application:openURL:sourceApplication:annotation:"};
// The only selector here whose result is an orientation mask, such as 30 for
// UIInterfaceOrientationMaskAll.
inline constexpr Selector<uikit::UIInterfaceOrientationMask(ApplicationRef, uikit::Ref<uikit::UIWindow>)>
    application_supportedInterfaceOrientationsForWindow{"application:supportedInterfaceOrientationsForWindow:"};

}  // namespace sel
