#include "DispatchQueue.h"

#include "HostContext.h"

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

}  // namespace

void InFlightWork::change(int delta) {
    {
        std::lock_guard lock(mutex);
        count += delta;
    }
    changed.notify_all();
}

DispatchQueue::DispatchQueue(std::string label, QualityOfService qos)
    : label_(std::move(label)), qos_(qos), isMain_(false) {}

DispatchQueue::DispatchQueue(std::string label, QualityOfService qos, std::shared_ptr<InFlightWork> inFlight)
    : label_(std::move(label)), qos_(qos), isMain_(true), mainInFlight_(std::move(inFlight)) {}

DispatchQueue& DispatchQueue::main() { return HostContext::current().mainQueue(); }

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, QualityOfService qos) {
    return std::make_shared<DispatchQueue>(std::move(label), qos);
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
            pending_.push_back({std::move(block), nullptr});
        }
        // The main thread may wait in runUntilIdle on either signal.
        mainInFlight_->change(0);
        return;
    }
    std::shared_ptr<InFlightWork> inFlight = HostContext::current().inFlight();
    inFlight->change(+1);
    bool startWorker = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back({std::move(block), std::move(inFlight)});
        if (!workerRunning_) startWorker = workerRunning_ = true;
    }
    if (startWorker) std::thread([self = shared_from_this()] { self->runWorker(); }).detach();
}

void DispatchQueue::runWorker() {
    for (;;) {
        Pending work;
        {
            std::lock_guard lock(pendingMutex_);
            if (pending_.empty()) {
                workerRunning_ = false;
                return;
            }
            work = std::move(pending_.front());
            pending_.pop_front();
        }
        {
            std::lock_guard run(runMutex_);
            work.block();
        }
        // What the block holds goes with it, before the work counts as ended.
        work.block = nullptr;
        work.inFlight->change(-1);
    }
}

int DispatchQueue::runUntilIdle() {
    int ran = 0;
    for (;;) {
        Block block;
        {
            std::lock_guard lock(pendingMutex_);
            if (!pending_.empty()) {
                block = std::move(pending_.front().block);
                pending_.pop_front();
            }
        }
        if (block) {
            block();
            ++ran;
            continue;
        }
        InFlightWork& state = *mainInFlight_;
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
