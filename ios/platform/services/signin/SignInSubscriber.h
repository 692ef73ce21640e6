#pragma once

// The sign-in subscriber: takes the open-URL event alone and hands the URL, without the application
// or the options, to the sign-in service, answering what the service answers.

#include "SignInService.h"

#include "modules/AppDelegateSubscriber.h"
#include "uikit/UIApplicationDelegate.h"

#include <memory>

namespace services {

class SignInSubscriber : public modules::AppDelegateSubscriber {
    OBJC_CLASS(SignInSubscriber)

    // Uses the process's sign-in service, looked up at the first URL: the subscriber is made while the
    // executable loads, before the service should read its configuration.
    SignInSubscriber() = default;
    explicit SignInSubscriber(std::shared_ptr<SignInService> service);

    bool openURL(uikit::ApplicationRef application, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options);

private:
    const std::shared_ptr<SignInService> service_;  // null: the process's service
};

}  // namespace services
