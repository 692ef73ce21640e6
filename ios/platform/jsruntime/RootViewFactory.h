#pragma once

// The root-view factory: makes the runtime's root views, all on one bridge that it creates with the
// first of them. It is that bridge's delegate, and answers its source question with its own bundle
// location: the root-view hooks' location first, and only when they give none its location
// provider's.
//
// viewWithModuleName:initialProperties:launchOptions: is the overridable way in; makeRootView always
// makes the real root view, for callers that must not re-enter an override.

#include "BridgeDelegate.h"
#include "RootViewFactoryConfiguration.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "uikit/UIView.h"

namespace jsruntime {
class RootView;
class Bridge;
}  // namespace jsruntime

namespace sel {
inline constexpr objc::Selector<objc::Ref<uikit::UIView>(objc::Ref<foundation::NSString>, objc::Ref<foundation::NSDictionary>,
                                                         objc::Ref<foundation::NSDictionary>)>
    viewWithModuleName{"viewWithModuleName:initialProperties:launchOptions:"};
}  // namespace sel

namespace jsruntime {

using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;

class RootViewFactory : public objc::NSObject {
    OBJC_CLASS(RootViewFactory)

    RootViewFactory() : RootViewFactory(objc::make<RootViewFactoryConfiguration>()) {}
    explicit RootViewFactory(Ref<RootViewFactoryConfiguration> configuration) : configuration_(std::move(configuration)) {}

    const Ref<RootViewFactoryConfiguration>& configuration() const { return configuration_; }
    // The bridge, or null before the first real root view.
    const Ref<Bridge>& bridge() const { return bridge_; }

    // The hooks' location, else the location provider's, else null.
    Ref<NSURL> bundleURL() const;

    // Methods of the class (reached by sends).
    Ref<NSURL> sourceURLForBridge(Ref<Bridge> bridge);
    Ref<uikit::UIView> viewWithModuleName(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                          Ref<NSDictionary> launchOptions);

    // The real root view, on the factory's bridge (created now, with the factory as its delegate, if
    // there is none yet).
    Ref<RootView> makeRootView(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties, Ref<NSDictionary> launchOptions);

private:
    Ref<RootViewFactoryConfiguration> configuration_;
    Ref<Bridge> bridge_;
};

}  // namespace jsruntime
