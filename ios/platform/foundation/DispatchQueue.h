#pragma once

// Dispatch queues.
//
// The main queue runs its blocks on the main thread, in FIFO order, when the run loop drains it
// (runUntilIdle); async from any thread wakes a waiting run loop. sync from the main thread runs the
// block at once; from another thread it waits until the main thread has run it.
//
// A private serial queue runs one block at a time: sync runs the block on the calling thread once no
// other block of the queue runs; async blocks run in FIFO order on a worker thread of the queue. Async
// work on private queues counts as in flight until it ends, so the run loop can wait for it: it counts
// against the host context that is current when it is queued (HostContext.h), whose main queue waits.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace foundation {

enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

// Async work of private queues that has not ended yet, and the signal that it ended; one per host
// context. Shared by the work itself, since a detached worker may signal after its context has gone.
struct InFlightWork {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void change(int delta);
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;

    // The main queue of the current host context.
    static DispatchQueue& main();
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label, QualityOfService qos);

    const std::string& label() const { return label_; }
    QualityOfService qualityOfService() const { return qos_; }
    bool isMain() const { return isMain_; }

    void sync(const Block& block);
    void async(Block block);

    static bool isMainThread();

    // Main queue only: runs blocks until the queue is empty and no async work of any private queue is
    // in flight, waiting for that work when needed. Answers the number of blocks run.
    int runUntilIdle();

    // A private serial queue.
    DispatchQueue(std::string label, QualityOfService qos);
    // A main queue, waiting in runUntilIdle for the work counted by `inFlight` (HostContext makes it).
    DispatchQueue(std::string label, QualityOfService qos, std::shared_ptr<InFlightWork> inFlight);

private:
    void runWorker();

    const std::string label_;
    const QualityOfService qos_;
    const bool isMain_;
    std::mutex runMutex_;  // held while a block of this private queue runs
    std::mutex pendingMutex_;
    // The main queue's own count; a private queue's work carries the count it was queued against.
    const std::shared_ptr<InFlightWork> mainInFlight_;
    struct Pending {
        Block block;
        std::shared_ptr<InFlightWork> inFlight;  // null on the main queue
    };
    std::deque<Pending> pending_;
    bool workerRunning_ = false;
};

}  // namespace foundation
