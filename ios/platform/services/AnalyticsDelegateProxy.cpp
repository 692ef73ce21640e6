#include "AnalyticsDelegateProxy.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "objc/Send.h"
#include "uikit/UIApplicationDelegate.h"

#include <glog/logging.h>

namespace services {

using foundation::NSNumber;
using objc::Class;
using objc::Method;
using objc::NSObject;
using uikit::ApplicationRef;
using uikit::NSDictionary;
using uikit::NSString;
using uikit::NSURL;
using uikit::NSUserActivity;

namespace {

// A switch is off only when it is a number that is false.
bool isSwitchedOff(const foundation::NSBundle& bundle, const char* key) {
    auto value = objc::cast<NSNumber>(bundle.objectForInfoDictionaryKey(key));
    return value && !value->boolValue();
}

// The original chain's own implementation of a boolean event, called directly, ORed with the client's
// answer. The chain is always asked, whatever the client answered.
template <class... A>
bool orWithOriginal(bool clientAnswer, const Class& original, NSObject& self, const objc::Selector<bool(A...)>& selector,
                    A... args) {
    const Method* method = original.lookup(selector);
    bool chainAnswer = method && objc::callMethod(*method, self, selector, std::move(args)...);
    return clientAnswer || chainAnswer;
}

// The delegate's own handling of an event that the proxy passes on: the original chain's method, or,
// where the chain has none, the target that the chain forwards it to, as a send reached it before the
// proxy came. Answers false when neither handles the event.
template <class... A>
bool passOn(const Class& original, NSObject& self, const objc::Selector<void(A...)>& selector, A... args) {
    if (const Method* method = original.lookup(selector)) {
        objc::callMethod(*method, self, selector, std::move(args)...);
        return true;
    }
    const Method* forwarding = original.lookup(sel::forwardingTargetForSelector);
    objc::id target = forwarding ? objc::callMethod(*forwarding, self, sel::forwardingTargetForSelector, &selector) : nullptr;
    if (!target || target.get() == &self || !objc::responds(target, selector)) return false;
    objc::send(target, selector, std::move(args)...);
    return true;
}

}  // namespace

std::optional<std::string> AnalyticsDelegateProxy::switchedOffBy(const foundation::NSBundle& bundle,
                                                                  const AnalyticsOptions& options) {
    for (const char* key : {kClientSwitchKey, kSharedSwitchKey}) {
        if (isSwitchedOff(bundle, key)) return "'" + std::string(key) + "' in Info.plist is false";
    }
    if (!options.isAnalyticsCollectionEnabled()) {
        return "'" + std::string(AnalyticsOptions::kIsAnalyticsEnabledKey) + "' in the configuration file is false";
    }
    return std::nullopt;
}

const Class* AnalyticsDelegateProxy::install(const objc::id& delegate, Ref<AnalyticsApp> client) {
    if (!delegate) {
        LOG(INFO) << "The application-delegate proxy was not installed: the application has no delegate.";
        return nullptr;
    }
    // Classes live for the whole process, so the closures may hold the original class by reference.
    const Class& original = delegate->cls();
    Class& proxy = Class::allocateClassPair(original, original.name() + kClassNameSuffix);

    if (original.instancesRespondToSelector(&sel::application_openURL_options)) {
        proxy.addMethod(sel::application_openURL_options,
                        Method::Function<bool, ApplicationRef, Ref<NSURL>, Ref<NSDictionary>>(
                            [&original, client](NSObject& self, ApplicationRef application, Ref<NSURL> url,
                                                Ref<NSDictionary> options) {
                                bool clientAnswer = client->openURL(url);
                                return orWithOriginal(clientAnswer, original, self, sel::application_openURL_options,
                                                      std::move(application), std::move(url), std::move(options));
                            }));
    }
    proxy.addMethod(sel::application_openURL_sourceApplication_annotation,
                    Method::Function<bool, ApplicationRef, Ref<NSURL>, Ref<NSString>, objc::id>(
                        [&original, client](NSObject& self, ApplicationRef application, Ref<NSURL> url,
                                            Ref<NSString> sourceApplication, objc::id annotation) {
                            bool clientAnswer = client->openURL(url);
                            return orWithOriginal(clientAnswer, original, self,
                                                  sel::application_openURL_sourceApplication_annotation,
                                                  std::move(application), std::move(url), std::move(sourceApplication),
                                                  std::move(annotation));
                        }));
    proxy.addMethod(sel::application_continueUserActivity_restorationHandler,
                    Method::Function<bool, ApplicationRef, Ref<NSUserActivity>, uikit::RestorationHandler>(
                        [&original, client](NSObject& self, ApplicationRef application, Ref<NSUserActivity> activity,
                                            uikit::RestorationHandler restorationHandler) {
                            // The client never calls the restoration handler; the chain gets the same one.
                            bool clientAnswer = client->continueUserActivity(activity);
                            return orWithOriginal(clientAnswer, original, self,
                                                  sel::application_continueUserActivity_restorationHandler,
                                                  std::move(application), std::move(activity),
                                                  std::move(restorationHandler));
                        }));
    proxy.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler,
                    Method::Function<void, ApplicationRef, Ref<NSString>, uikit::CompletionHandler>(
                        [&original, client](NSObject& self, ApplicationRef application, Ref<NSString> identifier,
                                            uikit::CompletionHandler completionHandler) {
                            if (client->handleEventsForBackgroundURLSession(identifier ? identifier->str() : std::string(),
                                                                            completionHandler)) {
                                return;
                            }
                            // Not the client's session: the delegate handles it as it did without the
                            // proxy, with the same handler.
                            if (passOn(original, self, sel::application_handleEventsForBackgroundURLSession_completionHandler,
                                       std::move(application), std::move(identifier), completionHandler)) {
                                return;
                            }
                            // Only the proxy offered this event, so only the proxy can answer it.
                            if (completionHandler) {
                                foundation::DispatchQueue::main().async([completionHandler] { (*completionHandler)(); });
                            }
                        }));
    proxy.registerClassPair();

    objc::object_setClass(*delegate, proxy);
    LOG(INFO) << "Installed the application-delegate proxy on " << original.name() << ".";
    return &proxy;
}

}  // namespace services
