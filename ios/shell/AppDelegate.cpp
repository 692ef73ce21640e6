/*
 * Registers AppDelegate's methods with the runtime under the application-delegate and bundle
 * selectors, then implements them as thin layers over the base class. At launch it configures
 * analytics and sets the entry module and initial properties, then hands launch to the base and
 * returns its result. The URL and user-activity handlers combine the base's answer with the link
 * dispatcher's. The remote-notification handlers only forward to the base.
 */
#include "AppDelegate.h"

#include "foundation/NSBundle.h"
#include "jsruntime/LinkDispatcher.h"
#include "objc/Send.h"
#include "services/analytics/AnalyticsApp.h"

namespace {

// The module name and the resource name are separate constants with the same value, so changing
// one leaves the other as it is.
constexpr const char* kEntryModuleName = "main";
constexpr const char* kBundleResourceName = "main";
constexpr const char* kBundleResourceExtension = "jsbundle";

}  // namespace

// Each addMethod binds a selector to the member whose signature matches that selector's template
// argument.
OBJC_IMPLEMENT_CLASS(AppDelegate, modules::AppDelegateWrapper) {
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &AppDelegate::application_didFinishLaunchingWithOptions);
    cls.addMethod(sel::sourceURLForBridge, &AppDelegate::sourceURLForBridge);
    cls.addMethod(sel::bundleURL, &AppDelegate::bundleURL);
    cls.addMethod(sel::application_openURL_options, &AppDelegate::application_openURL_options);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler,
                  &AppDelegate::application_continueUserActivity_restorationHandler);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                  &AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError,
                  &AppDelegate::application_didFailToRegisterForRemoteNotificationsWithError);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                  &AppDelegate::application_didReceiveRemoteNotification_fetchCompletionHandler);
}

// Calls to the base are bound to AppDelegate's own class, so they reach its base once even after the
// delegate object's class has been swapped for a generated subclass.

bool AppDelegate::application_didFinishLaunchingWithOptions(uikit::ApplicationRef application,
                                                             objc::Ref<foundation::NSDictionary> launchOptions) {
    // These three steps run before the base's launch handling, so the module name and properties
    // are already set when it runs.
    services::AnalyticsApp::configure();
    setModuleName(foundation::NSString::with(kEntryModuleName));
    setInitialProperties(foundation::NSDictionary::empty());
    // Returns whatever the base answers; this method adds no result of its own.
    return objc::sendSuper(*this, AppDelegate::class_(), sel::application_didFinishLaunchingWithOptions, application,
                           launchOptions);
}

objc::Ref<foundation::NSURL> AppDelegate::sourceURLForBridge(objc::Ref<jsruntime::Bridge>) {
    // Sent, not called: a subclass's bundleURL answers here too.
    return objc::send(this, sel::bundleURL);
}

objc::Ref<foundation::NSURL> AppDelegate::bundleURL() {
    return foundation::NSBundle::mainBundle()->URLForResource(kBundleResourceName, kBundleResourceExtension);
}

bool AppDelegate::application_openURL_options(uikit::ApplicationRef application, objc::Ref<foundation::NSURL> url,
                                              objc::Ref<foundation::NSDictionary> options) {
    // The base gets the first chance; the link dispatcher is asked only when the base returns
    // false, so a URL the base handles never reaches it.
    if (objc::sendSuper(*this, AppDelegate::class_(), sel::application_openURL_options, application, url, options)) {
        return true;
    }
    return jsruntime::LinkDispatcher::openURL(application, url, options);
}

bool AppDelegate::application_continueUserActivity_restorationHandler(uikit::ApplicationRef application,
                                                                       objc::Ref<foundation::NSUserActivity> userActivity,
                                                                       uikit::RestorationHandler restorationHandler) {
    // Unlike openURL, both calls always run before their results are combined: the dispatcher and
    // the base each see every activity and the same restoration handler, and the result is true if
    // either returns true.
    bool linked = jsruntime::LinkDispatcher::continueUserActivity(application, userActivity, restorationHandler);
    bool handled = objc::sendSuper(*this, AppDelegate::class_(), sel::application_continueUserActivity_restorationHandler,
                                   application, userActivity, restorationHandler);
    return linked || handled;
}

void AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(uikit::ApplicationRef application,
                                                                                objc::Ref<foundation::NSData> deviceToken) {
    // Forwarded unchanged; the arguments are moved because nothing here reads them afterwards.
    objc::sendSuper(*this, AppDelegate::class_(), sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                    std::move(application), std::move(deviceToken));
}

void AppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(uikit::ApplicationRef application,
                                                                                objc::Ref<foundation::NSError> error) {
    objc::sendSuper(*this, AppDelegate::class_(), sel::application_didFailToRegisterForRemoteNotificationsWithError,
                    std::move(application), std::move(error));
}

void AppDelegate::application_didReceiveRemoteNotification_fetchCompletionHandler(
    uikit::ApplicationRef application, objc::Ref<foundation::NSDictionary> userInfo,
    uikit::FetchCompletionHandler completionHandler) {
    // The completion handler is passed on, not called here, so calling it with a fetch result is
    // left to the base.
    objc::sendSuper(*this, AppDelegate::class_(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                    std::move(application), std::move(userInfo), std::move(completionHandler));
}
