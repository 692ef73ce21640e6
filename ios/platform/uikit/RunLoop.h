#pragma once

// The main run loop of UIApplicationMain. It takes the next line of the OS event stream, delivers it to
// the application's delegate, then runs the main queue until it is idle, and only then takes the next
// line. Before the first event it launches the application (with the options of a first "launch" line,
// else with none); at the end of the stream it terminates it. Every delegate call is preceded by
// respondsToSelector:, and every outcome goes to the transcript, one line each.
//
// A run loop belongs to the thread that runs it, the main thread; only the completion handlers that it
// makes may be called from other threads.

#include "EventStream.h"
#include "LineReader.h"
#include "Transcript.h"
#include "UIApplication.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace uikit {

class RunLoop {
public:
    RunLoop(Ref<UIApplication> application, std::shared_ptr<Transcript> transcript);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs the whole stream: launch, every line, termination. Answers UIApplicationMain's status, 0.
    // A line is taken only once the previous one's event has been delivered and the main queue is idle.
    int run(LineReader& lines);
    // The same over a stream that holds the whole input (tests).
    int run(std::istream& events);

    class PendingHandlers;

    // A completion or restoration handler handed to the delegate. It prints its line the first time it
    // is called, from whatever thread; a later call only says so. One that is never called says so at
    // termination. Until its first call it stands in its run loop's list of pending handlers, which
    // owns it; once called it leaves the list, and only the block that calls it keeps it.
    class Handler {
    public:
        Handler(std::string name, std::shared_ptr<Transcript> transcript, std::shared_ptr<PendingHandlers> pending);
        void called(std::string_view result);
        void reportIfNeverCalled();

    private:
        friend class PendingHandlers;
        enum State { Pending, Called, ReportedNeverCalled };
        const std::string name_;  // "EVENT completion" or "continueUserActivity restoration"
        const std::shared_ptr<Transcript> transcript_;
        const std::shared_ptr<PendingHandlers> pending_;
        std::atomic<int> state_{Pending};
        std::list<std::shared_ptr<Handler>>::iterator entry_;  // in pending_, while listed (under its lock)
        bool listed_ = false;                                  // under pending_'s lock
    };

    // The handlers handed out and not called yet, in the order they were handed out. A handler leaves
    // at its first call, from any thread, so what the list holds is bounded by the handlers still
    // pending, not by the length of the session.
    class PendingHandlers {
    public:
        void add(const std::shared_ptr<Handler>& handler);
        void remove(Handler& handler);
        // Empties the list and answers what it held, oldest first.
        std::vector<std::shared_ptr<Handler>> takeAll();
        std::size_t count() const;

    private:
        mutable std::mutex mutex_;
        std::list<std::shared_ptr<Handler>> handlers_;
    };

    // The handlers handed out and not called yet.
    std::size_t pendingHandlerCount() const { return pending_->count(); }

private:
    void launch(const Ref<NSDictionary>& options);
    // Delivers the event as its row in the table of OS events says (OSEventTable.h), then runs the
    // main queue until it is idle.
    void deliver(const OSEvent& event);
    void deliver(const events::LaunchEvent& row, const OSEvent& event);
    void deliver(const events::ReloadCommand& row, const OSEvent& event);
    template <class Answer, class R, class... A, class... Arguments>
    void deliver(const events::DelegateEvent<Answer, R(ApplicationRef, A...), Arguments...>& row, const OSEvent& event);
    void terminate();
    void reportError(int lineNumber, std::string_view reason);
    void drainMainQueue();

    // Whether the delegate offers the selector; prints "EVENT -> not offered" when it does not.
    bool offered(const objc::id& delegate, std::string_view event, const objc::SelectorBase& selector);
    void answer(std::string_view event, std::string_view result);

    // The values that a row's arguments stand for, as the selector's parameter of type T takes them.
    template <class T, class V>
    T argument(const events::Field<V>& field, std::string_view event, const OSEvent& from);
    template <class T>
    T argument(const events::Handler&, std::string_view event, const OSEvent& from);
    template <class T>
    T argument(const events::KeyWindow&, std::string_view event, const OSEvent& from);

    std::shared_ptr<Handler> track(std::string name);

    const Ref<UIApplication> application_;
    const std::shared_ptr<Transcript> transcript_;
    const std::shared_ptr<PendingHandlers> pending_ = std::make_shared<PendingHandlers>();
};

// The handler of the runtime's reload command, or null when none is installed.
std::function<void()> reloadCommandHandler();

}  // namespace uikit
