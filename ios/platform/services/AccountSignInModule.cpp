/*
 * Gives the JavaScript bundle a start function that begins a sign-in through a SignInService and
 * returns the URL it yields. The outcome arrives later through a listener, which posts it to the
 * main queue and emits it on the bridge as kResultEvent with a body built by resultBody.
 */
#include "AccountSignInModule.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSString.h"
#include "jsruntime/Bridge.h"
#include "objc/NSException.h"
#include "objc/WeakBoundCallback.h"

namespace services {

OBJC_IMPLEMENT_CLASS(AccountSignInModule, modules::Module) {}

AccountSignInModule::AccountSignInModule(const Ref<modules::AppContext>& appContext) : Module(appContext) {}

AccountSignInModule::AccountSignInModule(const Ref<modules::AppContext>& appContext, std::shared_ptr<SignInService> service)
    : Module(appContext), service_(std::move(service)) {}

modules::ModuleDefinition AccountSignInModule::definition() const {
    // The bundle's function must not keep the module alive: the module belongs to its context.
    modules::ModuleFunction start = objc::bindWeak(
        std::static_pointer_cast<AccountSignInModule>(std::const_pointer_cast<objc::NSObject>(shared_from_this())),
        [](AccountSignInModule& module, const std::vector<objc::id>&) -> objc::id { return foundation::NSString::with(module.start()); },
        [](const std::vector<objc::id>&) -> objc::id {
            // Reached when the module no longer exists: the bundle's call raises instead of
            // touching it.
            objc::NSException::raise(objc::NSInternalInconsistencyException, "AccountSignIn: the module is gone");
        });
    return {kName, {{kStart, std::move(start)}}};
}

std::string AccountSignInModule::start() {
    Ref<modules::AppContext> context = appContext();
    // The bridge outlives a reload, which replaces this module: the outcome still reaches the bundle.
    objc::Weak<jsruntime::Bridge> bridge = context ? context->bridge() : nullptr;
    // Only the weak bridge is captured, and the emit is bound weakly too, so the listener holds
    // nothing of the module.
    auto listener = [bridge](const SignInService::Outcome& outcome) {
        Ref<foundation::NSDictionary> body = resultBody(outcome);
        // The bridge is the main thread's; the URL that ended the sign-in may come from elsewhere.
        foundation::DispatchQueue::main().async(
            objc::bindWeak(bridge, [body](jsruntime::Bridge& target) { target.emit(kResultEvent, body); }));
    };
    // The one-argument constructor leaves service_ null, so that module falls back to the shared
    // service.
    auto service = service_ ? service_ : SignInService::shared();
    auto url = service->start(std::move(listener));
    // A start that fails raises with the service's message instead of returning an empty URL.
    if (url.isError()) objc::NSException::raise(objc::NSInternalInconsistencyException, url.error().message);
    return url.release();
}

// A success with code "abc" gives status and code "abc". A failure gives status and, only if its
// error text is non-empty, error. Any other status gives status alone.
Ref<foundation::NSDictionary> AccountSignInModule::resultBody(const SignInService::Outcome& outcome) {
    foundation::NSDictionary::Entries entries{{"status", foundation::NSString::with(SignInService::statusName(outcome.status))}};
    if (outcome.status == SignInService::Status::Success) entries.emplace("code", foundation::NSString::with(outcome.code));
    if (outcome.status == SignInService::Status::Failure && !outcome.error.empty()) {
        entries.emplace("error", foundation::NSString::with(outcome.error));
    }
    return foundation::NSDictionary::withEntries(std::move(entries));
}

}  // namespace services
