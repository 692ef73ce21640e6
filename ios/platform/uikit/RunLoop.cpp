/*
 * Runs the application's life over the OS event stream: each line is parsed, the first one
 * launches the application, and every later event goes to the current delegate only after a
 * respondsToSelector: check. Every outcome is written to the transcript, and the main queue is
 * drained before the next line is read. Completion and restoration blocks each own a shared
 * Handler, which a PendingHandlers list also keeps until the handler's first call; at termination,
 * whatever is still listed is reported as never called. The reload command's handler sits in a
 * process-wide slot guarded by a mutex.
 */
#include "RunLoop.h"

#include "UIApplicationMain.h"

#include "foundation/DispatchQueue.h"
#include "objc/Send.h"

#include <istream>
#include <mutex>

namespace uikit {

namespace {

std::mutex reloadMutex;
// The slot is a heap object that is never destroyed, so a call to it during static destruction
// still finds a live function.
std::function<void()>& reloadSlot() {
    static auto* handler = new std::function<void()>;
    return *handler;
}

std::string_view boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Installing an empty function removes the handler, and deliver then answers reload with "not
// offered".
void setReloadCommandHandler(std::function<void()> handler) {
    std::lock_guard lock(reloadMutex);
    reloadSlot() = std::move(handler);
}

// This returns a copy, so deliver runs the handler outside the lock, and a handler that calls
// setReloadCommandHandler does not deadlock.
std::function<void()> reloadCommandHandler() {
    std::lock_guard lock(reloadMutex);
    return reloadSlot();
}

RunLoop::Handler::Handler(std::string name, std::shared_ptr<Transcript> transcript, std::shared_ptr<PendingHandlers> pending)
    : name_(std::move(name)), transcript_(std::move(transcript)), pending_(std::move(pending)) {}

// The compare-exchange lets exactly one caller, from any thread, move Pending to Called and print
// the result, for example "performFetch completion 1". Callers that find Called print "called
// again". A handler already reported as never called prints nothing.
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

// Only a handler still Pending changes state here, so a handler that was called, even
// concurrently, is never also reported as never called.
void RunLoop::Handler::reportIfNeverCalled() {
    int expected = Pending;
    if (state_.compare_exchange_strong(expected, ReportedNeverCalled)) transcript_->os(name_ + " never called");
}

void RunLoop::PendingHandlers::add(const std::shared_ptr<Handler>& handler) {
    std::lock_guard lock(mutex_);
    // Keeping the list iterator lets remove erase the entry in constant time without searching.
    // listed_ says whether that iterator is still valid.
    handler->entry_ = handlers_.insert(handlers_.end(), handler);
    handler->listed_ = true;
}

void RunLoop::PendingHandlers::remove(Handler& handler) {
    // Locals are destroyed in reverse order, so this pointer dies after the lock_guard releases
    // the mutex. If it is the last owner, the Handler is destroyed outside the lock.
    std::shared_ptr<Handler> leaving;  // let go outside the lock
    std::lock_guard lock(mutex_);
    // A second remove, or a remove after takeAll has emptied the list, returns here instead of
    // erasing a stale iterator.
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
        // Clearing listed_ makes a later called() on a handler already taken skip the erase on the
        // emptied list.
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

RunLoop::RunLoop(Ref<UIApplication> application, std::shared_ptr<Transcript> transcript)
    : application_(std::move(application)), transcript_(std::move(transcript)) {}

int RunLoop::run(std::istream& events) {
    LineReader lines(events);
    return run(lines);
}

int RunLoop::run(LineReader& lines) {
    // Every line the reader gives is counted, including reader errors, so error numbers are
    // 1-based input lines.
    int number = 0;
    bool launched = false;
    while (auto line = lines.next()) {
        ++number;
        std::optional<OSEventKind> named;
        // A reader error takes the path of a parse error. named stays empty then, so a line the
        // reader rejected first is handled after a launch without options.
        auto event = line->isError() ? foundation::ErrorOr<OSEvent>(line->error()) : parseEventLine(line->value(), &named);
        if (!launched) {
            launched = true;
            // The first line may carry the launch options; any other first line is handled after a
            // launch without options.
            if (named == OSEventKind::Launch) {
                // A first line named launch but malformed still launches, without options, and is
                // not handled again as an event.
                if (event.isError()) {
                    reportError(number, event.error().message);
                    launch(nullptr);
                } else {
                    launch(event.value().options);
                }
                continue;
            }
            // Example: a first line {"event":"becomeActive"} launches without options, which
            // already sends becomeActive, and then delivers its own becomeActive.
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
    // An empty stream still launches and then terminates, so the transcript always holds both.
    if (!launched) launch(nullptr);
    terminate();
    return 0;
}

void RunLoop::reportError(int lineNumber, std::string_view reason) {
    transcript_->os("error line " + std::to_string(lineNumber) + ": " + std::string(reason));
}

void RunLoop::drainMainQueue() { foundation::DispatchQueue::main().runUntilIdle(); }

// A false result has already written "EVENT -> not offered", so callers only skip the send.
bool RunLoop::offered(const objc::id& delegate, std::string_view event, const objc::SelectorBase& selector) {
    if (objc::responds(delegate, selector)) return true;
    answer(event, "not offered");
    return false;
}

void RunLoop::answer(std::string_view event, std::string_view result) {
    transcript_->os(std::string(event) + " -> " + std::string(result));
}

void RunLoop::lifeCycle(std::string_view event, const objc::Selector<void(ApplicationRef)>& selector) {
    objc::id delegate = application_->delegate();
    if (offered(delegate, event, selector)) {
        objc::send(delegate, selector, application_);
        answer(event, "done");
    }
    // The drain also runs when the delegate does not offer the selector, so the main queue is idle
    // after every lifecycle event.
    drainMainQueue();
}

std::shared_ptr<RunLoop::Handler> RunLoop::track(std::string name) {
    auto handler = std::make_shared<Handler>(std::move(name), transcript_, pending_);
    pending_->add(handler);
    return handler;
}

FetchCompletionHandler RunLoop::fetchCompletionHandler(std::string_view event) {
    // The fetch result is printed as its integer value.
    auto handler = track(std::string(event) + " completion");
    return objc::makeBlock<void(UIBackgroundFetchResult)>(
        [handler](UIBackgroundFetchResult result) { handler->called(std::to_string(result)); });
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
    // Work that the launching calls queued runs before becomeActive is sent.
    drainMainQueue();
    lifeCycle("becomeActive", sel::applicationDidBecomeActive);
}

void RunLoop::terminate() {
    lifeCycle("resignActive", sel::applicationWillResignActive);
    lifeCycle("enterBackground", sel::applicationDidEnterBackground);
    lifeCycle("terminate", sel::applicationWillTerminate);
    // Handlers are collected only after the three lifecycle calls, so a handler that the delegate
    // calls during them still prints its result, not "never called".
    for (const auto& handler : pending_->takeAll()) handler->reportIfNeverCalled();
}

void RunLoop::deliver(const OSEvent& event) {
    const std::string_view name = eventName(event.kind);
    // The delegate is read once per event, so a delegate replaced during this call receives only
    // later events.
    objc::id delegate = application_->delegate();
    switch (event.kind) {
    case OSEventKind::Launch:
        break;  // handled by run()
    case OSEventKind::OpenURL:
        if (offered(delegate, name, sel::application_openURL_options)) {
            answer(name, boolText(objc::send(delegate, sel::application_openURL_options, application_, event.url,
                                             event.options)));
        }
        break;
    case OSEventKind::ContinueUserActivity:
        if (offered(delegate, name, sel::application_continueUserActivity_restorationHandler)) {
            // The handler is listed before the send, so a delegate that calls the block at once
            // prints the restoration line before the answer line.
            auto handler = track(std::string(name) + " restoration");
            auto restoration = objc::makeBlock<void(Ref<NSArray>)>([handler](Ref<NSArray> objects) {
                // A null array counts as 0 restorable objects.
                handler->called(std::to_string(objects ? objects->count() : 0));
            });
            answer(name, boolText(objc::send(delegate, sel::application_continueUserActivity_restorationHandler,
                                             application_, event.userActivity, restoration)));
        }
        break;
    case OSEventKind::WillContinueUserActivity:
        if (offered(delegate, name, sel::application_willContinueUserActivityWithType)) {
            answer(name, boolText(objc::send(delegate, sel::application_willContinueUserActivityWithType, application_,
                                             event.text)));
        }
        break;
    case OSEventKind::DidUpdateUserActivity:
        if (offered(delegate, name, sel::application_didUpdateUserActivity)) {
            objc::send(delegate, sel::application_didUpdateUserActivity, application_, event.userActivity);
            answer(name, "done");
        }
        break;
    case OSEventKind::DidFailToContinueUserActivity:
        if (offered(delegate, name, sel::application_didFailToContinueUserActivityWithType_error)) {
            objc::send(delegate, sel::application_didFailToContinueUserActivityWithType_error, application_, event.text,
                       event.error);
            answer(name, "done");
        }
        break;
    case OSEventKind::RegisterDeviceToken:
        if (offered(delegate, name, sel::application_didRegisterForRemoteNotificationsWithDeviceToken)) {
            objc::send(delegate, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application_,
                       event.token);
            answer(name, "done");
        }
        break;
    case OSEventKind::RegisterDeviceTokenFailed:
        if (offered(delegate, name, sel::application_didFailToRegisterForRemoteNotificationsWithError)) {
            objc::send(delegate, sel::application_didFailToRegisterForRemoteNotificationsWithError, application_,
                       event.error);
            answer(name, "done");
        }
        break;
    case OSEventKind::RemoteNotification:
        if (offered(delegate, name, sel::application_didReceiveRemoteNotification_fetchCompletionHandler)) {
            objc::send(delegate, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, application_,
                       event.payload, fetchCompletionHandler(name));
            // The selector has no result, so "done" means only that the send returned; whether the
            // completion ran shows in its own line.
            answer(name, "done");
        }
        break;
    case OSEventKind::PerformFetch:
        if (offered(delegate, name, sel::application_performFetchWithCompletionHandler)) {
            objc::send(delegate, sel::application_performFetchWithCompletionHandler, application_,
                       fetchCompletionHandler(name));
            answer(name, "done");
        }
        break;
    case OSEventKind::BackgroundURLSession:
        if (offered(delegate, name, sel::application_handleEventsForBackgroundURLSession_completionHandler)) {
            auto handler = track(std::string(name) + " completion");
            auto completion = objc::makeBlock<void()>([handler] { handler->called("done"); });
            objc::send(delegate, sel::application_handleEventsForBackgroundURLSession_completionHandler, application_,
                       event.text, completion);
            answer(name, "done");
        }
        break;
    case OSEventKind::ShortcutItem:
        if (offered(delegate, name, sel::application_performActionForShortcutItem_completionHandler)) {
            auto handler = track(std::string(name) + " completion");
            auto completion =
                objc::makeBlock<void(bool)>([handler](bool succeeded) { handler->called(boolText(succeeded)); });
            objc::send(delegate, sel::application_performActionForShortcutItem_completionHandler, application_,
                       event.shortcutItem, completion);
            answer(name, "done");
        }
        break;
    case OSEventKind::SupportedInterfaceOrientations:
        if (offered(delegate, name, sel::application_supportedInterfaceOrientationsForWindow)) {
            // The orientation mask the delegate answers is written as its decimal number.
            answer(name, std::to_string(objc::send(delegate, sel::application_supportedInterfaceOrientationsForWindow,
                                                   application_, application_->keyWindow())));
        }
        break;
    // lifeCycle drains the main queue itself, so these cases return and skip the drain at the end.
    case OSEventKind::BecomeActive: lifeCycle(name, sel::applicationDidBecomeActive); return;
    case OSEventKind::ResignActive: lifeCycle(name, sel::applicationWillResignActive); return;
    case OSEventKind::EnterBackground: lifeCycle(name, sel::applicationDidEnterBackground); return;
    case OSEventKind::EnterForeground: lifeCycle(name, sel::applicationWillEnterForeground); return;
    case OSEventKind::Terminate: lifeCycle(name, sel::applicationWillTerminate); return;
    case OSEventKind::MemoryWarning: lifeCycle(name, sel::applicationDidReceiveMemoryWarning); return;
    case OSEventKind::Reload:
        // The runtime's own command, not a delegate event.
        if (auto reload = reloadCommandHandler()) {
            reload();
            answer(name, "done");
        } else {
            answer(name, "not offered");
        }
        break;
    }
    // This drain runs after every other case, so work the delegate queued finishes before run()
    // reads the next line.
    drainMainQueue();
}

}  // namespace uikit
