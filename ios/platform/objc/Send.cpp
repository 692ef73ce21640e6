/*
 * Resolves a send to a method, following forwarding targets until some class chain has the
 * selector. It raises NSInvalidArgumentException on a signature mismatch or when no target is
 * found. Resolved carries the receiver the method must run on, and a Ref that keeps that target
 * alive through the call.
 */
#include "Send.h"

#include "NSException.h"

#include <cstdio>

namespace objc::detail {

namespace {

[[noreturn]] void unrecognized(const NSObject& receiver, const SelectorBase& selector) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&receiver));
    NSException::raise(NSInvalidArgumentException, "-[" + receiver.cls().name() + " " + std::string(selector.name()) +
                                                        "]: unrecognized selector sent to instance " + address);
}

// A chain of forwarding targets longer than this is a cycle.
constexpr int kMaxForwardingHops = 16;

}  // namespace

void checkSignature(const Method& method, const SelectorBase& selector) {
    if (method.signature() != selector.signature()) {
        NSException::raise(NSInvalidArgumentException, "-[" + method.owner().name() + " " + std::string(selector.name()) +
                                                           "]: sent with a signature that the method does not have");
    }
}

Resolved resolve(NSObject& receiver, const SelectorBase& selector, const Class* start) {
    // Starts with the original receiver and an empty keepAlive, since the caller holds that
    // receiver.
    Resolved resolved{nullptr, &receiver, nullptr};
    for (int hop = 0;; ++hop) {
        // A null start is a super send from the root class; it misses and goes straight to
        // forwarding.
        if (const Method* method = start ? start->lookup(selector) : nullptr) {
            checkSignature(*method, selector);
            resolved.method = method;
            return resolved;
        }
        // Asked through a send, so a class that adds its own forwardingTargetForSelector: is
        // honoured.
        id target = send(resolved.receiver, sel::forwardingTargetForSelector, &selector);
        // Stops on null, a self-target or the hop limit: hops 0 to 15 forward 16 times, and a miss
        // at hop 16 raises.
        if (!target || target.get() == resolved.receiver || hop == kMaxForwardingHops) {
            unrecognized(*resolved.receiver, selector);
        }
        // The raw receiver pointer is only valid while keepAlive owns the target.
        resolved.keepAlive = std::move(target);
        resolved.receiver = resolved.keepAlive.get();
        start = &resolved.receiver->cls();
    }
}

}  // namespace objc::detail
