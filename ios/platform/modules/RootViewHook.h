#pragma once

// The base of every root-view hook: a hook may supply the first root view, the bundle's location and the
// root view controller in place of the defaults. Each question is a method of the class, overridden
// through the method table; the base answers null to all three. The dispatcher that asks is passed
// along, so a hook that answers later can come back to it.

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "objc/NSObject.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"

namespace modules {
class SubscriberDispatcher;
}

namespace sel {
inline constexpr objc::Selector<objc::Ref<uikit::UIView>(objc::Ref<modules::SubscriberDispatcher>,
                                                         objc::Ref<foundation::NSString>,
                                                         objc::Ref<foundation::NSDictionary>,
                                                         objc::Ref<foundation::NSDictionary>)>
    rootViewWithDispatcher_moduleName_initialProperties_launchOptions{
        "rootViewWithDispatcher:moduleName:initialProperties:launchOptions:"};
inline constexpr objc::Selector<objc::Ref<foundation::NSURL>(objc::Ref<modules::SubscriberDispatcher>)>
    bundleURLWithDispatcher{"bundleURLWithDispatcher:"};
inline constexpr objc::Selector<objc::Ref<uikit::UIViewController>(objc::Ref<modules::SubscriberDispatcher>)>
    rootViewControllerWithDispatcher{"rootViewControllerWithDispatcher:"};
}  // namespace sel

namespace modules {

using objc::Ref;

class RootViewHook : public objc::NSObject {
    OBJC_CLASS(RootViewHook)

    Ref<uikit::UIView> rootView(Ref<SubscriberDispatcher> dispatcher, Ref<foundation::NSString> moduleName,
                                Ref<foundation::NSDictionary> initialProperties,
                                Ref<foundation::NSDictionary> launchOptions);
    Ref<foundation::NSURL> bundleURL(Ref<SubscriberDispatcher> dispatcher);
    Ref<uikit::UIViewController> rootViewController(Ref<SubscriberDispatcher> dispatcher);
};

}  // namespace modules
