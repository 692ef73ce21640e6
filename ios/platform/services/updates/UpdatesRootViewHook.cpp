/*
 * Implements the update component's root-view hook and registers its methods as Objective-C
 * selectors, so the runtime and the update controller can call them. rootView obtains the
 * controller, keeps the question and answers a placeholder. The controller's start report arrives
 * at updatesControllerDidStart, which builds the real root view from the kept question and
 * installs it.
 */
#include "UpdatesRootViewHook.h"

#include "jsruntime/RuntimeAppDelegate.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "uikit/UIApplication.h"
#include "uikit/UIColor.h"

namespace services {

OBJC_IMPLEMENT_CLASS(UpdatesRootViewHook, modules::RootViewHook) {
    cls.addMethod(sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, &UpdatesRootViewHook::rootView);
    cls.addMethod(sel::bundleURLWithDispatcher, &UpdatesRootViewHook::bundleURL);
    // This selector is the delegate message that UpdatesController::reportStarted sends.
    cls.addMethod(sel::updatesController_didStartWithSuccess, &UpdatesRootViewHook::updatesControllerDidStart);
}

namespace {

// Because stop is noreturn, code after each failed check can use the checked value
// unconditionally.
[[noreturn]] void stop(const std::string& reason) {
    objc::NSException::raise(objc::NSInternalInconsistencyException, reason);
}

}  // namespace

UpdatesRootViewHook::UpdatesRootViewHook() : UpdatesRootViewHook(&UpdatesController::sharedController) {}

UpdatesRootViewHook::UpdatesRootViewHook(ControllerSource source) : source_(std::move(source)) {}

Ref<uikit::UIView> UpdatesRootViewHook::rootView(Ref<modules::SubscriberDispatcher> dispatcher,
                                                 Ref<foundation::NSString> moduleName,
                                                 Ref<foundation::NSDictionary> initialProperties,
                                                 Ref<foundation::NSDictionary> launchOptions) {
    // While source_ answers null, it is asked again at every question.
    if (!controller_) controller_ = source_();
    if (!controller_ || !controller_->isActive()) return nullptr;

    auto placeholder = objc::make<jsruntime::PlaceholderRootView>();
    // A new question replaces any question already kept, so only the latest dispatcher and
    // placeholder receive the real root view.
    kept_ = Question{std::move(moduleName), std::move(initialProperties), std::move(launchOptions), dispatcher, placeholder};
    // The hook becomes the delegate before start, so every report reaches it, including the
    // repeated report from a finished start.
    controller_->setDelegate(self());
    controller_->start();
    return placeholder;
}

Ref<foundation::NSURL> UpdatesRootViewHook::bundleURL(Ref<modules::SubscriberDispatcher>) {
    // The answer is null before the first root-view question, and null when no launch asset was
    // picked.
    return controller_ ? controller_->launchAssetURL() : nullptr;
}

void UpdatesRootViewHook::updatesControllerDidStart(Ref<UpdatesController> controller, bool) {
    // A report with nothing kept (a second start) has no root view to replace.
    if (!kept_) return;
    // The question is moved out and forgotten before the view is re-created or the process is
    // stopped, so a report arriving meanwhile finds nothing kept.
    Question question = std::move(*kept_);
    kept_.reset();

    Ref<modules::SubscriberDispatcher> dispatcher = question.dispatcher.lock();
    if (!dispatcher) stop("The updates root-view hook lost the subscriber dispatcher that asked for the root view.");
    Ref<uikit::UIApplication> application = uikit::UIApplication::sharedApplication();
    auto appDelegate = objc::cast<jsruntime::RuntimeAppDelegate>(application ? application->delegate() : nullptr);
    if (!appDelegate) {
        objc::id given = application ? application->delegate() : nullptr;
        stop("The application delegate (" + (given ? given->cls().name() : std::string("none")) +
             ") does not derive from RuntimeAppDelegate, so the root view cannot be re-created.");
    }

    // The success flag is not used; the controller's launch asset URL may be null, in which case
    // the view is re-created without a location.
    Ref<uikit::UIView> rootView = objc::send(appDelegate, sel::recreateRootView, controller->launchAssetURL(),
                                             question.moduleName, question.initialProperties, question.launchOptions);
    const Ref<uikit::UIColor>& background = question.placeholder->backgroundColor();
    rootView->setBackgroundColor(background ? background : uikit::UIColor::whiteColor());

    Ref<uikit::UIViewController> rootViewController = dispatcher->rootViewController();
    rootViewController->setView(rootView);

    // The application's key window (one of its windows), else the delegate's own.
    Ref<uikit::UIWindow> window = application->keyWindow();
    if (!window) window = appDelegate->window();
    if (!window) stop("Cannot find the current window.");
    window->setRootViewController(rootViewController);
    window->makeKeyAndVisible();
}

}  // namespace services
