/*
 * Registers the splash service at load time. When launching finishes, it presents a splash
 * controller over the key window's root view controller and queues that controller's removal on
 * the main dispatch queue. splash_ and the weakly held presenter_ record what was shown and over
 * what; hide, isShowing and splashViewController read them.
 */
#include "SplashScreenService.h"

#include "NotificationModulePriority.h"

#include "foundation/DispatchQueue.h"
#include "modules/LegacyModuleRegistry.h"
#include "objc/LoadHook.h"
#include "objc/WeakBoundCallback.h"
#include "uikit/UIApplication.h"

#include <glog/logging.h>

namespace services {

OBJC_IMPLEMENT_CLASS(SplashScreenService, objc::NSObject) {
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &SplashScreenService::didFinishLaunching);
}

namespace {
void registerAtLoad() {
    modules::LegacyModuleRegistry::shared()->registerModule(SplashScreenService::shared(), kNotificationModulePriority);
}
OBJC_LOAD_HOOK(registerAtLoad);
}  // namespace

const Ref<SplashScreenService>& SplashScreenService::shared() {
    static const auto* service = new Ref<SplashScreenService>(objc::make<SplashScreenService>());
    return *service;
}

bool SplashScreenService::didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary>) {
    Ref<uikit::UIWindow> window = application ? application->keyWindow() : nullptr;
    Ref<uikit::UIViewController> root = window ? window->rootViewController() : nullptr;
    if (!root) {
        LOG(WARNING) << "Splash screen: no key window with a root view controller at launch; nothing is shown.";
        return false;
    }
    // didFinishLaunching returns false on every path, whether or not the splash was shown.
    if (!showOver(root, window->bounds())) return false;
    // Queued rather than called here, so the hide runs later on the main queue, not within this
    // call.
    foundation::DispatchQueue::main().async(objc::bindWeak(self<SplashScreenService>(), &SplashScreenService::hide));
    return false;
}

bool SplashScreenService::showOver(const Ref<uikit::UIViewController>& controller, uikit::CGRect bounds) {
    if (!controller) return false;
    if (controller->presentedViewController()) {
        LOG(WARNING) << "Splash screen: the root view controller already presents a controller; nothing is shown.";
        return false;
    }
    // Any splash left from an earlier call is taken down first, so at most one is recorded.
    hide();
    splash_ = objc::make<SplashScreenViewController>(bounds);
    presenter_ = controller;
    controller->presentViewController(splash_);
    LOG(INFO) << "Splash screen shown.";
    return true;
}

void SplashScreenService::hide() {
    if (!splash_) return;
    Ref<uikit::UIViewController> presenter = presenter_.lock();
    // Dismisses only while the presenter still presents this splash, so a controller that replaced
    // it is left alone; the record is cleared either way.
    if (presenter && presenter->presentedViewController() == splash_) presenter->dismissViewController();
    splash_ = nullptr;
    presenter_.reset();
    LOG(INFO) << "Splash screen hidden.";
}

bool SplashScreenService::isShowing() const {
    if (!splash_) return false;
    Ref<uikit::UIViewController> presenter = presenter_.lock();
    // Showing means the presenter still exists and still presents the splash, not merely that
    // splash_ is set.
    return presenter && presenter->presentedViewController() == splash_;
}

Ref<SplashScreenViewController> SplashScreenService::splashViewController() const {
    return isShowing() ? splash_ : nullptr;
}

}  // namespace services
