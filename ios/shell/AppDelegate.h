#pragma once

// The application delegate. It hands the application to the platform: at launch it configures the
// analytics client and names the entry module with empty initial properties, and leaves the rest to its
// base; it tells the runtime where the bundle lies; and it routes incoming URLs, user activities and
// remote-notification events. It keeps no state of its own.

#include "modules/AppDelegateWrapper.h"

class AppDelegate : public modules::AppDelegateWrapper {
    OBJC_CLASS(AppDelegate)

    // Methods of the class, in the order the class lists them.
    bool application_didFinishLaunchingWithOptions(uikit::ApplicationRef application,
                                                   objc::Ref<foundation::NSDictionary> launchOptions);
    // The bridge-source callback: the same answer as bundleURL, for any bridge or none.
    objc::Ref<foundation::NSURL> sourceURLForBridge(objc::Ref<jsruntime::Bridge> bridge);
    // The bundle-location method: the main bundle's resource "main" with extension "jsbundle", or null.
    objc::Ref<foundation::NSURL> bundleURL();
    bool application_openURL_options(uikit::ApplicationRef application, objc::Ref<foundation::NSURL> url,
                                     objc::Ref<foundation::NSDictionary> options);
    bool application_continueUserActivity_restorationHandler(uikit::ApplicationRef application,
                                                             objc::Ref<foundation::NSUserActivity> userActivity,
                                                             uikit::RestorationHandler restorationHandler);
    void application_didRegisterForRemoteNotificationsWithDeviceToken(uikit::ApplicationRef application,
                                                                      objc::Ref<foundation::NSData> deviceToken);
    void application_didFailToRegisterForRemoteNotificationsWithError(uikit::ApplicationRef application,
                                                                      objc::Ref<foundation::NSError> error);
    void application_didReceiveRemoteNotification_fetchCompletionHandler(uikit::ApplicationRef application,
                                                                         objc::Ref<foundation::NSDictionary> userInfo,
                                                                         uikit::FetchCompletionHandler completionHandler);
};
