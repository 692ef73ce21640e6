#pragma once

// The runtime's root view: shows one entry module of the bundle on a bridge. The entry module receives
// the view's properties, a copy of the initial properties with the runtime's own entry
// "concurrentRoot" (false). The view keeps its bridge alive; the bridge runs the entry module again
// after each reload.

#include "Bridge.h"

#include "foundation/NSString.h"
#include "uikit/UIView.h"

namespace jsruntime {

using foundation::NSString;

class RootView : public uikit::UIView {
    OBJC_CLASS(RootView)

    // Makes the view and attaches it to the bridge, which runs its entry module when the bundle is
    // loaded. Null properties count as none.
    static Ref<RootView> rootViewWithBridge(Ref<Bridge> bridge, Ref<NSString> moduleName,
                                            Ref<NSDictionary> initialProperties, Ref<NSDictionary> launchOptions);

    RootView() = default;

    const Ref<NSString>& moduleName() const { return moduleName_; }
    const Ref<NSDictionary>& properties() const { return properties_; }
    const Ref<NSDictionary>& launchOptions() const { return launchOptions_; }
    const Ref<Bridge>& bridge() const { return bridge_; }

private:
    Ref<Bridge> bridge_;
    Ref<NSString> moduleName_;
    Ref<NSDictionary> properties_;
    Ref<NSDictionary> launchOptions_;
};

}  // namespace jsruntime
