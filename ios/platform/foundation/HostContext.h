#pragma once

// The host context: the state of one run of the application, made by the UIKit main function and handed
// down to what needs it, in place of process-wide globals. It owns the main queue and the count of
// background work in flight, the process's arguments, and one typed slot of state for each layer above
// foundation.
//
// Layering: a lower layer cannot name a higher layer's types, so the context is defined here, low, and
// each higher layer owns its slot: a default-constructible state type of its own (uikit::OSState,
// jsruntime::RuntimeState, ...) that it reaches with `context.state<Type>()`. A slot is made on first
// use, once, from any thread, and lives until the context goes; finding it is an index into a small
// array, fixed per type for the process, so the per-event path does no lookup by name.
//
// The context that code reaches when nothing is handed to it is the current one (current()): the one
// that UIApplicationMain made while it runs, one that a test made and installed with a Scope, else the
// process's default context (code that runs outside any run: load time, a tool, a test without its
// own). The platform's named singletons that are run state (DispatchQueue::main(), the transcript, ...)
// are thin accessors over it.
//
// Load-time code of a higher layer that wires itself into every run (the native-module system's bridge
// set-up, say) registers an initializer; every context runs all of them when it is made.
//
// Threads: current() and state() may be called from any thread; a Scope is made and ends on the main
// thread. Objects made in a context do not keep a pointer to it; background work counts against the
// context that was current when it started and keeps that count alive.

#include "DispatchQueue.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

class HostContext {
public:
    explicit HostContext(int argc = 0, char** argv = nullptr);
    ~HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    static HostContext& current();

    // Makes `context` the current one until the guard goes; the previous one is current again then.
    class Scope {
    public:
        explicit Scope(HostContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HostContext* previous_;
    };

    using Initializer = void (*)(HostContext& context);
    // For load-time code: runs `initializer` on every context made from now on (and on the default
    // context, if it exists already).
    static void addInitializer(Initializer initializer);

    DispatchQueue& mainQueue() { return *mainQueue_; }
    const std::shared_ptr<InFlightWork>& inFlight() const { return inFlight_; }

    // The argument count and vector that UIApplicationMain received. Main thread only.
    int argc() const { return argc_; }
    char** argv() const { return argv_; }
    void setArguments(int argc, char** argv) {
        argc_ = argc;
        argv_ = argv;
    }

    // The slot of a higher layer's state, made on first use.
    template <class State>
    State& state() {
        static const std::size_t index = allocateSlot();
        Slot& slot = slots_[index];
        std::call_once(slot.made, [&] { fill(index, new State(), [](void* value) { delete static_cast<State*>(value); }); });
        return *static_cast<State*>(slot.value);
    }

private:
    struct Slot {
        std::once_flag made;
        void* value = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    // Three layers hold state today; room for the others.
    static constexpr std::size_t kSlots = 16;

    static std::size_t allocateSlot();
    void fill(std::size_t index, void* value, void (*destroy)(void*));

    std::shared_ptr<InFlightWork> inFlight_;
    std::unique_ptr<DispatchQueue> mainQueue_;
    int argc_ = 0;
    char** argv_ = nullptr;
    std::array<Slot, kSlots> slots_;
    std::mutex orderMutex_;
    std::vector<std::size_t> order_;  // the slots in the order they were made, under orderMutex_
};

}  // namespace foundation
