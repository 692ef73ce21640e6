/*
 * Runs the sign-in round trip. start makes a random state, builds the authorization URL with that
 * state and the callback URL as query parameters, and stores the sign-in as the one in progress.
 * handleURL then matches an incoming URL's authority, path and state against that sign-in and
 * tells its listener the outcome. The configuration is fixed by the constructor, so only
 * inProgress_ needs mutex_, and listeners are always called after the lock is released.
 */
#include "SignInService.h"

#include "URLQuery.h"

#include "foundation/NSData.h"
#include "foundation/NSString.h"

#include <glog/logging.h>

#include <random>

namespace services {

using foundation::Error;
using foundation::ErrorOr;
using foundation::NSURL;

namespace {

// 128 bits from the host's randomness, as 32 hexadecimal digits.
std::string randomState() {
    // Four 32-bit draws, each split low byte first, give the 16 bytes.
    std::random_device device;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 4; ++j, word >>= 8) bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return foundation::NSData::withBytes(std::move(bytes))->hexString();
}

// Compares without stopping at the first difference, so that the time taken tells nothing of the state.
bool sameState(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

ErrorOr<Ref<NSURL>> configuredURL(const foundation::NSBundle& bundle, const char* key, const char* fallback,
                                  bool queryAllowed) {
    objc::id value = bundle.objectForInfoDictionaryKey(key);
    // An absent key takes the fallback as it stands; only a configured value goes through the
    // checks below.
    if (!value) return NSURL::URLWithString(fallback);
    auto text = objc::cast<foundation::NSString>(value);
    if (!text) return Error{std::string("Info.plist ") + key + " is not a string"};
    Ref<NSURL> url = NSURL::URLWithString(text->str());
    bool sound = url && text->str().find('#') == std::string::npos &&
                 (queryAllowed || text->str().find('?') == std::string::npos);
    if (!sound) {
        return Error{std::string("Info.plist ") + key + " '" + text->str() + "' is not an absolute URL" +
                     (queryAllowed ? " without a fragment" : " without a query or fragment")};
    }
    return url;
}

}  // namespace

const char* SignInService::statusName(Status status) {
    switch (status) {
    case Status::Success: return "success";
    case Status::Failure: return "failure";
    case Status::Cancelled: return "cancelled";
    case Status::Restarted: return "restarted";
    }
    // Reached only for a value outside the four enumerators, which is reported as a failure.
    return "failure";
}

ErrorOr<SignInService::Configuration> SignInService::configurationFromBundle(const foundation::NSBundle& bundle) {
    // The callback entry is read first, so when both entries are bad only the callback's error
    // comes back.
    Ref<NSURL> callback = TRY(configuredURL(bundle, kCallbackURLKey, kDefaultCallbackURL, false));
    Ref<NSURL> authorization = TRY(configuredURL(bundle, kAuthorizationURLKey, kDefaultAuthorizationURL, true));
    return Configuration{std::move(callback), std::move(authorization)};
}

const std::shared_ptr<SignInService>& SignInService::shared() {
    // Never freed, so it stays valid during teardown; a bad Info.plist still yields a service, one
    // that starts no sign-in.
    static const auto* service = new std::shared_ptr<SignInService>(
        std::make_shared<SignInService>(configurationFromBundle(*foundation::NSBundle::mainBundle())));
    return *service;
}

namespace {

// A configuration that lacks one of its URLs becomes the error that says so.
ErrorOr<SignInService::Configuration> checked(ErrorOr<SignInService::Configuration> configuration) {
    // An error passes through unchanged; the callback URL is checked before the authorization URL.
    if (configuration && !configuration.value().callbackURL) return Error{"no sign-in callback URL is configured"};
    if (configuration && !configuration.value().authorizationURL) return Error{"no sign-in authorization URL is configured"};
    return configuration;
}

}  // namespace

SignInService::SignInService(ErrorOr<Configuration> given) {
    ErrorOr<Configuration> configuration = checked(std::move(given));
    // Either configuration_ is filled or configurationError_ holds the reason; start and handleURL
    // test configuration_ alone.
    if (configuration) {
        configuration_ = configuration.release();
    } else {
        configurationError_ = configuration.error().message;
        LOG(ERROR) << "Sign-in is unavailable: " << configurationError_;
    }
}

ErrorOr<std::string> SignInService::start(Listener listener) {
    if (!configuration_) return Error{"Sign-in is unavailable: " + configurationError_};

    SignIn signIn{randomState(), std::move(listener)};
    const NSURL& authorization = *configuration_->authorizationURL;
    std::string url = authorization.absoluteString();
    if (url.back() != '?') url += authorization.query().empty() ? "?" : "&";
    url += "state=" + URLQuery::encodeComponent(signIn.state);
    url += "&redirect_uri=" + URLQuery::encodeComponent(configuration_->callbackURL->absoluteString());

    std::optional<SignIn> replaced;
    {
        std::lock_guard lock(mutex_);
        // The earlier sign-in is swapped out under the lock, but its listener runs only after the
        // lock is released, since mutex_ is not recursive and that listener may call back into the
        // service.
        replaced = std::exchange(inProgress_, std::move(signIn));
    }
    if (replaced) LOG(INFO) << "Sign-in ended: cancelled by a new sign-in";
    LOG(INFO) << "Sign-in started";
    if (replaced && replaced->listener) replaced->listener({Status::Cancelled, {}, {}});
    return url;
}

bool SignInService::handleURL(const Ref<NSURL>& url) {
    if (!configuration_ || !url) return false;
    const NSURL& callback = *configuration_->callbackURL;
    // The whole authority must be the configured one: a user info or a port that the callback URL does
    // not have names another party's address.
    if (!foundation::equalsIgnoringASCIICase(url->scheme(), callback.scheme()) ||
        url->percentEncodedUserInfo() != callback.percentEncodedUserInfo() ||
        !foundation::equalsIgnoringASCIICase(url->host(), callback.host()) || url->port() != callback.port()) {
        return false;
    }
    // An encoded slash is no path separator: such a path is neither the callback nor its restart.
    const std::string& encodedPath = url->percentEncodedPath();
    if (encodedPath.find("%2f") != std::string::npos || encodedPath.find("%2F") != std::string::npos) return false;
    std::string path = url->path();
    bool isCallback = path == callback.path();
    bool isRestart = path == callback.path() + kRestartPathSuffix;
    if (!isCallback && !isRestart) return false;

    auto query = URLQuery::parse(url->query());
    // uniqueValue gives nothing for a state that is absent or repeated, so "state=a&state=a" is
    // declined.
    std::optional<std::string> state = URLQuery::uniqueValue(query, "state");
    if (!state) return false;

    Listener listener;
    Outcome outcome{Status::Restarted, {}, {}};
    {
        std::lock_guard lock(mutex_);
        // Any URL is declined while no sign-in is in progress, and so is one whose state differs;
        // the sign-in then stays as it was.
        if (!inProgress_ || !sameState(*state, inProgress_->state)) return false;
        if (isRestart) {
            // The same sign-in goes on, under the same state.
            listener = inProgress_->listener;
        } else {
            // A missing, repeated or empty code makes a failure; a missing or repeated error
            // leaves the failure's error empty.
            std::optional<std::string> code = URLQuery::uniqueValue(query, "code");
            if (code && !code->empty()) {
                outcome = {Status::Success, std::move(*code), {}};
            } else {
                outcome = {Status::Failure, {}, URLQuery::uniqueValue(query, "error").value_or("")};
            }
            // Moving the listener out and clearing the sign-in means a second callback with the
            // same state is declined.
            listener = std::move(inProgress_->listener);
            inProgress_.reset();
        }
    }
    if (isRestart) LOG(INFO) << "Sign-in restart requested";
    else LOG(INFO) << "Sign-in ended: " << statusName(outcome.status);
    if (listener) listener(outcome);
    return true;
}

bool SignInService::isSignInInProgress() const {
    std::lock_guard lock(mutex_);
    return inProgress_.has_value();
}

}  // namespace services
