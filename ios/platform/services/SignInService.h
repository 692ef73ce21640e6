#pragma once

// The account sign-in service: one per process. The bundle starts a sign-in, which the service gives
// a fresh random state and an authorization URL for the bundle to open; the sign-in's browser comes
// back to the application through the configured callback URL.
//
// The service accepts an incoming URL only while a sign-in that it started is in progress, and only
// when the URL belongs to that sign-in: its callback (the callback URL's scheme, user info, host, port
// and path, scheme and host without regard to case, with the sign-in's `state`) or its device-policy request to restart (the callback path followed by
// "/restart", with the same `state`). It declines every other URL. A callback ends the sign-in: with
// success when it carries a `code`, else with failure and its `error`. A restart request keeps the
// sign-in in progress. Starting a sign-in while one is in progress ends the earlier one as cancelled.
//
// Configuration, in the application's Info.plist: "SignInCallbackURL" (an absolute URL without a query
// or fragment, default "tarnwick://signin/callback") and "SignInAuthorizationURL" (an absolute URL
// without a fragment, default "https://signin.tarnwick.example/authorize"). A configuration that is
// not sound is refused with an error line: the service then starts no sign-in and declines every URL.
//
// Thread-safe. The state and the authorization code are never logged.

#include "foundation/ErrorOr.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace services {

using objc::Ref;

class SignInService {
public:
    enum class Status { Success, Failure, Cancelled, Restarted };

    // How a sign-in went: a success with its authorization code, a failure with the error that the
    // callback named (empty when it named none), a cancellation, or a restart that keeps it going.
    struct Outcome {
        Status status;
        std::string code;
        std::string error;
    };
    // Told each outcome of the sign-in it was given to, on the thread that handled the URL.
    using Listener = std::function<void(const Outcome&)>;

    struct Configuration {
        Ref<foundation::NSURL> callbackURL;
        Ref<foundation::NSURL> authorizationURL;
    };

    static constexpr const char* kCallbackURLKey = "SignInCallbackURL";
    static constexpr const char* kAuthorizationURLKey = "SignInAuthorizationURL";
    static constexpr const char* kDefaultCallbackURL = "tarnwick://signin/callback";
    static constexpr const char* kDefaultAuthorizationURL = "https://signin.tarnwick.example/authorize";
    static constexpr const char* kRestartPathSuffix = "/restart";

    // The configuration in a bundle's information dictionary, or an error that names the bad entry.
    static foundation::ErrorOr<Configuration> configurationFromBundle(const foundation::NSBundle& bundle);

    // The process's service, configured from the main bundle on first use.
    static const std::shared_ptr<SignInService>& shared();

    // A configuration error, or one without both URLs, leaves the service unavailable (logged).
    explicit SignInService(foundation::ErrorOr<Configuration> configuration);

    // Starts a sign-in and answers the authorization URL that the bundle opens, or an error when the
    // service is not configured.
    foundation::ErrorOr<std::string> start(Listener listener);

    // Answers whether the URL belongs to the sign-in in progress (and was taken), else false.
    bool handleURL(const Ref<foundation::NSURL>& url);

    bool isSignInInProgress() const;
    // The text of a status as the bundle sees it: "success", "failure", "cancelled", "restarted".
    static const char* statusName(Status status);

private:
    struct SignIn {
        std::string state;
        Listener listener;
    };

    // Set once, by the constructor.
    std::optional<Configuration> configuration_;
    std::string configurationError_;
    mutable std::mutex mutex_;
    std::optional<SignIn> inProgress_;
};

}  // namespace services
