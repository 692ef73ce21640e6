/*
 * Drives the application through the OS event stream. Each line becomes an event that goes to the
 * delegate method when the delegate responds, and the answer is written as "EVENT -> RESULT".
 * Launch comes before any other event, and the end of the stream brings resign-active, background
 * and termination. Blocks handed to the delegate wait in a shared pending list until they are
 * called, and at termination each one still pending is reported as never called. The main queue is
 * drained after every event.
 */
#include "RunLoop.h"

#include "UIApplicationMain.h"
#include "OSState.h"

#include "foundation/DispatchQueue.h"
#include "objc/Send.h"

#include <istream>
#include <tuple>
#include <type_traits>
#include <mutex>

namespace uikit {

namespace {

std::string_view boolText(bool value) { return value ? "true" : "false"; }

// An event that the system makes itself (the becoming active after the launch, the end of the stream).
OSEvent eventOf(OSEventKind kind) {
    OSEvent event;
    event.kind = kind;
    return event;
}

}  // namespace

void setReloadCommandHandler(std::function<void()> handler) {
    OSState::current().setReloadCommandHandler(std::move(handler));
}

std::function<void()> reloadCommandHandler() { return OSState::current().reloadCommandHandler(); }

RunLoop::Handler::Handler(std::string name, std::shared_ptr<Transcript> transcript, std::shared_ptr<PendingHandlers> pending)
    : name_(std::move(name)), transcript_(std::move(transcript)), pending_(std::move(pending)) {}

// The compare-exchange lets only one of called and reportIfNeverCalled take a Pending handler. The
// first call writes "NAME RESULT" and a later call writes "NAME called again".
void RunLoop::Handler::called(std::string_view result) {
    int expected = Pending;
    if (state_.compare_exchange_strong(expected, Called)) {
        transcript_->os(name_ + " " + std::string(result));
        // Its own state still answers a second call; the run loop has nothing more to report of it.
        pending_->remove(*this);
    } else if (expected == Called) {
        transcript_->os(name_ + " called again");
    }
    // A call after termination reported it as never called finds the transcript closed.
}

void RunLoop::Handler::reportIfNeverCalled() {
    int expected = Pending;
    if (state_.compare_exchange_strong(expected, ReportedNeverCalled)) transcript_->os(name_ + " never called");
}

// The list iterator is stored in the handler so remove erases without a search; std::list
// iterators stay valid while other entries come and go.
void RunLoop::PendingHandlers::add(const std::shared_ptr<Handler>& handler) {
    std::lock_guard lock(mutex_);
    handler->entry_ = handlers_.insert(handlers_.end(), handler);
    handler->listed_ = true;
}

void RunLoop::PendingHandlers::remove(Handler& handler) {
    // Declared before the lock guard, so it is destroyed after the unlock, even when the list held
    // the last owner.
    std::shared_ptr<Handler> leaving;  // let go outside the lock
    std::lock_guard lock(mutex_);
    // A handler already removed, or taken by takeAll, is not listed, so a late call has nothing to
    // erase.
    if (!handler.listed_) return;
    handler.listed_ = false;
    leaving = std::move(*handler.entry_);
    handlers_.erase(handler.entry_);
}

std::vector<std::shared_ptr<RunLoop::Handler>> RunLoop::PendingHandlers::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Handler>> all;
    all.reserve(handlers_.size());
    for (auto& handler : handlers_) {
        // Cleared so a handler called later does not erase through an iterator into the emptied
        // list.
        handler->listed_ = false;
        all.push_back(std::move(handler));
    }
    handlers_.clear();
    return all;
}

std::size_t RunLoop::PendingHandlers::count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
}

RunLoop::RunLoop(foundation::HostContext& context, Ref<UIApplication> application, std::shared_ptr<Transcript> transcript)
    : context_(context), application_(std::move(application)), transcript_(std::move(transcript)) {}

int RunLoop::run(std::istream& events) {
    LineReader lines(events);
    return run(lines);
}

int RunLoop::run(LineReader& lines) {
    int number = 0;
    bool launched = false;
    while (auto line = lines.next()) {
        ++number;
        // Nobody waits for this event's lines while the next one is already here.
        transcript_->hold(lines.hasLine());
        std::optional<OSEventKind> named;
        // A failed read becomes the event's error and leaves named empty, so it is reported like
        // an unparsable line and is never a launch.
        auto event = line->isError() ? foundation::ErrorOr<OSEvent>(line->error()) : parseEventLine(line->value(), &named);
        if (!launched) {
            launched = true;
            // The first line may carry the launch options; any other first line is handled after a
            // launch without options.
            if (named == OSEventKind::Launch) {
                // A launch line whose options do not parse is reported and still launches, without
                // options.
                if (event.isError()) {
                    reportError(number, event.error().message);
                    launch(nullptr);
                } else {
                    launch(event.value().options);
                }
                continue;
            }
            launch(nullptr);
        }
        if (event.isError()) {
            reportError(number, event.error().message);
        } else if (event.value().kind == OSEventKind::Launch) {
            reportError(number, "\"launch\" is allowed only as the first line");
        } else {
            deliver(event.value());
        }
    }
    // Writes what the last lines kept, so the termination events' lines are written as they
    // happen.
    transcript_->hold(false);
    // An empty stream still launches and then terminates.
    if (!launched) launch(nullptr);
    terminate();
    return 0;
}

void RunLoop::reportError(int lineNumber, std::string_view reason) {
    transcript_->os("error line " + std::to_string(lineNumber) + ": " + std::string(reason));
}

void RunLoop::drainMainQueue() { context_.mainQueue().runUntilIdle(); }

// A delegate that does not respond is answered "not offered" and is never sent the event.
bool RunLoop::offered(const objc::id& delegate, std::string_view event, const objc::SelectorBase& selector) {
    if (objc::responds(delegate, selector)) return true;
    answer(event, "not offered");
    return false;
}

void RunLoop::answer(std::string_view event, std::string_view result) {
    transcript_->os(std::string(event) + " -> " + std::string(result));
}

std::shared_ptr<RunLoop::Handler> RunLoop::track(std::string name) {
    auto handler = std::make_shared<Handler>(std::move(name), transcript_, pending_);
    pending_->add(handler);
    return handler;
}

void RunLoop::launch(const Ref<NSDictionary>& options) {
    objc::id delegate = application_->delegate();
    if (offered(delegate, "willFinishLaunching", sel::application_willFinishLaunchingWithOptions)) {
        answer("willFinishLaunching",
               boolText(objc::send(delegate, sel::application_willFinishLaunchingWithOptions, application_, options)));
    }
    // The delegate may have been replaced or changed its class meanwhile: ask again.
    delegate = application_->delegate();
    if (offered(delegate, "didFinishLaunching", sel::application_didFinishLaunchingWithOptions)) {
        answer("didFinishLaunching",
               boolText(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application_, options)));
    }
    // Drained before becoming active, so work queued during launch runs before that event.
    drainMainQueue();
    deliver(eventOf(OSEventKind::BecomeActive));
}

void RunLoop::terminate() {
    deliver(eventOf(OSEventKind::ResignActive));
    deliver(eventOf(OSEventKind::EnterBackground));
    deliver(eventOf(OSEventKind::Terminate));
    // This runs only after the three termination events and their drains, so a block called during
    // them counts as called.
    for (const auto& handler : pending_->takeAll()) handler->reportIfNeverCalled();
}

void RunLoop::deliver(const OSEvent& event) {
    // withRow picks the table row for the kind, and overload resolution picks the deliver overload
    // for that row's type.
    events::withRow(event.kind, [&](const auto& row) { deliver(row, event); });
}

void RunLoop::deliver(const events::LaunchEvent&, const OSEvent&) {
    // Taken by run() before any other line: only a first line launches.
}

void RunLoop::deliver(const events::ReloadCommand& row, const OSEvent&) {
    // The runtime's own command, not a delegate event.
    if (auto reload = OSState::of(context_).reloadCommandHandler()) {
        reload();
        answer(row.name, "done");
    } else {
        answer(row.name, "not offered");
    }
    drainMainQueue();
}

template <class Answer, class R, class... A, class... Arguments>
void RunLoop::deliver(const events::DelegateEvent<Answer, R(ApplicationRef, A...), Arguments...>& row,
                      const OSEvent& event) {
    // After the application, each entry of row.arguments becomes one selector argument through the
    // matching argument overload.
    const objc::Selector<R(ApplicationRef, A...)>& selector = *row.selector;
    objc::id delegate = application_->delegate();
    if (offered(delegate, row.name, selector)) {
        auto send = [&] {
            return std::apply(
                [&](const auto&... arguments) {
                    return objc::send(delegate, selector, application_, argument<A>(arguments, row.name, event)...);
                },
                row.arguments);
        };
        // The row's Answer type picks the text: true or false, a number, or "done" when the result
        // is not reported.
        if constexpr (std::is_same_v<Answer, events::TrueOrFalse>) {
            answer(row.name, boolText(send()));
        } else if constexpr (std::is_same_v<Answer, events::Number>) {
            answer(row.name, std::to_string(send()));
        } else {
            send();
            answer(row.name, "done");
        }
    }
    drainMainQueue();
}

template <class T, class V>
T RunLoop::argument(const events::Field<V>& field, std::string_view, const OSEvent& from) {
    // The field names a member of OSEvent; the parsed event's value for it becomes the argument.
    return from.*field.into;
}

template <class T>
T RunLoop::argument(const events::Handler&, std::string_view event, const OSEvent&) {
    // For an event named E, a restoration block called with a two-object array writes "os: E
    // restoration 2", and a null array gives 0; the other blocks are named "E completion".
    if constexpr (std::is_same_v<T, RestorationHandler>) {
        auto handler = track(std::string(event) + " restoration");
        return objc::makeBlock<void(Ref<NSArray>)>(
            [handler](Ref<NSArray> objects) { handler->called(std::to_string(objects ? objects->count() : 0)); });
    } else {
        auto handler = track(std::string(event) + " completion");
        // A fetch result is written as its integer value, a shortcut's outcome as true or false, a
        // plain completion as "done".
        if constexpr (std::is_same_v<T, FetchCompletionHandler>) {
            return objc::makeBlock<void(UIBackgroundFetchResult)>(
                [handler](UIBackgroundFetchResult result) { handler->called(std::to_string(result)); });
        } else if constexpr (std::is_same_v<T, ShortcutCompletionHandler>) {
            return objc::makeBlock<void(bool)>([handler](bool succeeded) { handler->called(boolText(succeeded)); });
        } else {
            static_assert(std::is_same_v<T, CompletionHandler>, "a handler of a known block type");
            return objc::makeBlock<void()>([handler] { handler->called("done"); });
        }
    }
}

template <class T>
T RunLoop::argument(const events::KeyWindow&, std::string_view, const OSEvent&) {
    return application_->keyWindow();
}

}  // namespace uikit
