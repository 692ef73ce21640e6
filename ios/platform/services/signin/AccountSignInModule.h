#pragma once

// The platform-account sign-in module. The bundle starts a sign-in with
// host.modules.AccountSignIn.start(), which answers the authorization URL to open (it carries the
// sign-in's state and the callback URL as query parameters). When the sign-in ends, or its browser asks
// to restart it, the bundle receives the event "signInResult" on the bridge that started it, with the
// body {status: "success" | "failure" | "cancelled" | "restarted", code?: string, error?: string}:
// `code` with a success, `error` with a failure whose callback named one.

#include "SignInService.h"

#include "foundation/NSDictionary.h"
#include "modules/AppContext.h"
#include "modules/Module.h"
#include "modules/ModuleDefinition.h"

#include <memory>
#include <string>

namespace services {

class AccountSignInModule : public modules::Module {
    OBJC_CLASS(AccountSignInModule)

    static constexpr const char* kName = "AccountSignIn";
    static constexpr const char* kStart = "start";
    static constexpr const char* kResultEvent = "signInResult";

    // Uses the process's sign-in service.
    explicit AccountSignInModule(const Ref<modules::AppContext>& appContext);
    AccountSignInModule(const Ref<modules::AppContext>& appContext, std::shared_ptr<SignInService> service);

    modules::ModuleDefinition definition() const;

    // Starts a sign-in whose outcome goes to this module's bridge; answers the authorization URL.
    // Raises NSInternalInconsistencyException when sign-in is unavailable.
    std::string start();

    // The event body of an outcome.
    static Ref<foundation::NSDictionary> resultBody(const SignInService::Outcome& outcome);

private:
    const std::shared_ptr<SignInService> service_;  // null: the process's service
};

}  // namespace services
