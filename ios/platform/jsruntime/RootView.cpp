/*
 * Builds a root view that fills the main screen, has a white background and stores its module
 * name, properties and launch options. It then attaches itself to the bridge it keeps.
 */
#include "RootView.h"

#include "PlaceholderRootView.h"

#include "foundation/NSNumber.h"
#include "uikit/UIColor.h"
#include "uikit/UIScreen.h"

namespace jsruntime {

OBJC_IMPLEMENT_CLASS(RootView, uikit::UIView) {}
OBJC_IMPLEMENT_CLASS(PlaceholderRootView, uikit::UIView) {}

Ref<RootView> RootView::rootViewWithBridge(Ref<Bridge> bridge, Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                           Ref<NSDictionary> launchOptions) {
    auto view = objc::make<RootView>();
    view->setFrame(uikit::UIScreen::mainScreen()->bounds());
    view->setBackgroundColor(uikit::UIColor::whiteColor());
    view->moduleName_ = moduleName ? std::move(moduleName) : NSString::with("");
    NSDictionary::Entries properties = initialProperties ? initialProperties->entries() : NSDictionary::Entries{};
    // insert_or_assign overrides a caller's own concurrentRoot: {concurrentRoot: true, a: 1}
    // becomes {concurrentRoot: false, a: 1}.
    properties.insert_or_assign("concurrentRoot", foundation::NSNumber::numberWithBool(false));
    view->properties_ = NSDictionary::withEntries(std::move(properties));
    view->launchOptions_ = std::move(launchOptions);
    view->bridge_ = std::move(bridge);
    // Attaching comes last, so the bridge receives a view whose fields are all set.
    view->bridge_->attachRootView(view);
    return view;
}

}  // namespace jsruntime
