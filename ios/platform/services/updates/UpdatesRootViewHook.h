#pragma once

// The update component's root-view hook. On the first root-view question it makes sure that the
// update controller exists (once per process). With an inactive controller it answers nothing, so the
// default root view is made. With an active one it keeps the question (entry-module name, initial
// properties, launch options) and the asking dispatcher (without owning it), becomes the controller's
// delegate, starts it and answers an empty placeholder view.
//
// When the controller reports on the main queue that it has started, the hook makes the real root
// view through the application delegate's root-view re-creation, with the controller's launch asset
// (or no location) and the kept question, gives it the placeholder's background colour (white when the
// placeholder has none), puts it in a new root view controller from the dispatcher, installs that in
// the key window (else the application delegate's window), makes the window key and visible, and
// forgets the question. A dispatcher that is gone, an application delegate that is not the runtime's,
// and no window stop the process with NSInternalInconsistencyException.
//
// The bundle location: the controller's current launch asset, or none. The root view controller:
// none (the base's answer). Main thread only.

#include "UpdatesController.h"

#include "jsruntime/PlaceholderRootView.h"
#include "modules/RootViewHook.h"
#include "modules/SubscriberDispatcher.h"

#include <functional>
#include <optional>

namespace services {

class UpdatesRootViewHook : public modules::RootViewHook {
    OBJC_CLASS(UpdatesRootViewHook)

    using ControllerSource = std::function<Ref<UpdatesController>()>;

    // Uses the process's update controller.
    UpdatesRootViewHook();
    // Uses the controller that `source` answers, asked once, at the first root-view question.
    explicit UpdatesRootViewHook(ControllerSource source);

    Ref<uikit::UIView> rootView(Ref<modules::SubscriberDispatcher> dispatcher, Ref<foundation::NSString> moduleName,
                                Ref<foundation::NSDictionary> initialProperties,
                                Ref<foundation::NSDictionary> launchOptions);
    Ref<foundation::NSURL> bundleURL(Ref<modules::SubscriberDispatcher> dispatcher);

    void updatesControllerDidStart(Ref<UpdatesController> controller, bool success);

    // The controller, or null before the first root-view question.
    Ref<UpdatesController> controller() const { return controller_; }
    // Whether a root-view question is kept, waiting for the start report.
    bool keepsQuestion() const { return kept_.has_value(); }

private:
    struct Question {
        Ref<foundation::NSString> moduleName;
        Ref<foundation::NSDictionary> initialProperties;
        Ref<foundation::NSDictionary> launchOptions;
        objc::Weak<modules::SubscriberDispatcher> dispatcher;
        Ref<jsruntime::PlaceholderRootView> placeholder;
    };

    ControllerSource source_;
    Ref<UpdatesController> controller_;
    std::optional<Question> kept_;
};

}  // namespace services
