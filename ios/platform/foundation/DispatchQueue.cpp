#include "DispatchQueue.h"

#include "objc/Class.h"

#include <atomic>
#include <future>
#include <thread>

namespace foundation {

namespace {

// The main thread is the one that loads the executable.
struct MainThread {
    std::thread::id id = std::this_thread::get_id();
};
MainThread mainThread __attribute__((init_priority(OBJC_LOAD_PRIORITY_CLASSES)));

// Async work of private queues that has not ended yet, and the signal that it ended. A detached worker
// may signal after main has returned, while exit runs static destructors, so this state is never
// destroyed.
struct InFlight {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

InFlight& inFlight() {
    static auto* state = new InFlight;
    return *state;
}

void changeInFlight(int delta) {
    InFlight& state = inFlight();
    {
        std::lock_guard lock(state.mutex);
        state.count += delta;
    }
    state.changed.notify_all();
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, QualityOfService qos, bool isMain)
    : label_(std::move(label)), qos_(qos), isMain_(isMain) {}

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue("main", QualityOfService::UserInteractive, true);
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, QualityOfService qos) {
    return std::make_shared<DispatchQueue>(std::move(label), qos, false);
}

bool DispatchQueue::isMainThread() { return std::this_thread::get_id() == mainThread.id; }

void DispatchQueue::sync(const Block& block) {
    if (isMain_) {
        if (isMainThread()) {
            block();
            return;
        }
        std::promise<void> done;
        async([&] {
            block();
            done.set_value();
        });
        done.get_future().get();
        return;
    }
    std::lock_guard run(runMutex_);
    block();
}

void DispatchQueue::async(Block block) {
    if (isMain_) {
        {
            std::lock_guard lock(pendingMutex_);
            pending_.push_back(std::move(block));
        }
        // The main thread may wait in runUntilIdle on either signal.
        changeInFlight(0);
        return;
    }
    changeInFlight(+1);
    bool startWorker = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(block));
        if (!workerRunning_) startWorker = workerRunning_ = true;
    }
    if (startWorker) std::thread([self = shared_from_this()] { self->runWorker(); }).detach();
}

void DispatchQueue::runWorker() {
    for (;;) {
        Block block;
        {
            std::lock_guard lock(pendingMutex_);
            if (pending_.empty()) {
                workerRunning_ = false;
                return;
            }
            block = std::move(pending_.front());
            pending_.pop_front();
        }
        {
            std::lock_guard run(runMutex_);
            block();
        }
        // What the block holds goes with it, before the work counts as ended.
        block = nullptr;
        changeInFlight(-1);
    }
}

int DispatchQueue::runUntilIdle() {
    int ran = 0;
    for (;;) {
        Block block;
        {
            std::lock_guard lock(pendingMutex_);
            if (!pending_.empty()) {
                block = std::move(pending_.front());
                pending_.pop_front();
            }
        }
        if (block) {
            block();
            ++ran;
            continue;
        }
        InFlight& state = inFlight();
        std::unique_lock lock(state.mutex);
        if (state.count == 0) {
            std::lock_guard pendingLock(pendingMutex_);
            if (pending_.empty()) return ran;
            continue;
        }
        state.changed.wait(lock);
    }
}

}  // namespace foundation
