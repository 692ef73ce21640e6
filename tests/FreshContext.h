#pragma once

// A host context of the test's own, current while it lives: a test starts from a fresh context, as a
// new run of the application does, instead of resetting process-wide state. Make it a fixture's first
// member, so that it outlives what the test makes in it; `std::optional<FreshContext>::emplace` gives a
// table's case a new one.

#include "foundation/HostContext.h"

class FreshContext {
public:
    FreshContext() : scope_(context_) {}
    FreshContext(const FreshContext&) = delete;
    FreshContext& operator=(const FreshContext&) = delete;

    foundation::HostContext& operator*() { return context_; }
    foundation::HostContext* operator->() { return &context_; }

private:
    foundation::HostContext context_;
    foundation::HostContext::Scope scope_;
};
