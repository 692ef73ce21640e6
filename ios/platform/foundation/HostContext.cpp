/*
 * Keeps the current context in an atomic pointer that a Scope swaps in and restores, and otherwise
 * falls back to a process default made on the first call to current(). Every context runs each
 * registered initializer as it is made. Slot indices come from one process-wide counter, and each
 * context records the order in which its slots were filled. On destruction it drops its main queue
 * first, then destroys its slots in reverse order.
 */
#include "HostContext.h"

#include "objc/Immortal.h"
#include "objc/NSException.h"

#include <atomic>

namespace foundation {

namespace {

std::atomic<HostContext*> installed{nullptr};
// Set only once current() has made the default context, so that addInitializer can also reach a
// default that already exists.
std::atomic<HostContext*> defaultContext{nullptr};

struct Initializers {
    std::mutex mutex;
    std::vector<HostContext::Initializer> list;
};

Initializers& initializers() {
    static objc::Immortal<Initializers> registered;
    return *registered;
}

}  // namespace

HostContext::HostContext(int argc, char** argv)
    : inFlight_(std::make_shared<InFlightWork>()),
      mainQueue_(std::make_unique<DispatchQueue>("main", QualityOfService::UserInteractive, inFlight_)),
      argc_(argc),
      argv_(argv) {
    // The initializers are copied under the lock and run after it is released, so an initializer
    // that calls addInitializer does not block on the same non-recursive mutex.
    std::vector<Initializer> wiring;
    {
        Initializers& all = initializers();
        std::lock_guard lock(all.mutex);
        wiring = all.list;
    }
    for (Initializer initializer : wiring) initializer(*this);
}

HostContext::~HostContext() {
    // Blocks still waiting on the main queue go first: what they hold may reach a slot as it goes.
    mainQueue_.reset();
    // Slots are destroyed in reverse of the order in which they were filled, so the most recently
    // made state goes first.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) slots_[*it].destroy(slots_[*it].value);
}

HostContext& HostContext::current() {
    if (HostContext* context = installed.load(std::memory_order_acquire)) return *context;
    static objc::Immortal<HostContext> processDefault;
    defaultContext.store(processDefault.get(), std::memory_order_release);
    return *processDefault;
}

// exchange answers the context that was installed before, and the destructor restores it, so
// nested Scopes unwind last-in, first-out.
HostContext::Scope::Scope(HostContext& context) : previous_(installed.exchange(&context, std::memory_order_acq_rel)) {}

HostContext::Scope::~Scope() { installed.store(previous_, std::memory_order_release); }

void HostContext::addInitializer(Initializer initializer) {
    {
        Initializers& all = initializers();
        std::lock_guard lock(all.mutex);
        all.list.push_back(initializer);
    }
    if (HostContext* context = defaultContext.load(std::memory_order_acquire)) initializer(*context);
}

std::size_t HostContext::allocateSlot() {
    static std::atomic<std::size_t> next{0};
    std::size_t index = next.fetch_add(1);
    // Each State type takes one index at its first state() call, and the counter never gives
    // indices back, so with 16 slots the seventeenth type raises.
    if (index >= kSlots) {
        objc::NSException::raise(objc::NSInternalInconsistencyException, "HostContext: more kinds of state than slots");
    }
    return index;
}

void HostContext::fill(std::size_t index, void* value, void (*destroy)(void*)) {
    slots_[index].value = value;
    slots_[index].destroy = destroy;
    std::lock_guard lock(orderMutex_);
    order_.push_back(index);
}

}  // namespace foundation
