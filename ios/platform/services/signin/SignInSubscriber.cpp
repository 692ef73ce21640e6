/*
 * Forwards open-URL events to the sign-in service, either the injected one or the shared one.
 */
#include "SignInSubscriber.h"

namespace services {

OBJC_IMPLEMENT_CLASS(SignInSubscriber, modules::AppDelegateSubscriber) {
    cls.addMethod(sel::application_openURL_options, &SignInSubscriber::openURL);
}

SignInSubscriber::SignInSubscriber(std::shared_ptr<SignInService> service) : service_(std::move(service)) {}

bool SignInSubscriber::openURL(uikit::ApplicationRef, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary>) {
    // When no service was injected, the shared one is looked up again on every call.
    return (service_ ? service_ : SignInService::shared())->handleURL(url);
}

}  // namespace services
