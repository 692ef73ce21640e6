/*
 * Keeps background URL-session completion handlers by session identifier until
 * runCompletionHandler releases them. One mutex guards the map, and the handlers are run outside
 * it, on the main queue.
 */
#include "BackgroundSessionSubscriber.h"

#include "foundation/DispatchQueue.h"

namespace services {

OBJC_IMPLEMENT_CLASS(BackgroundSessionSubscriber, modules::AppDelegateSubscriber) {
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler,
                  &BackgroundSessionSubscriber::handleEventsForBackgroundURLSession);
}

void BackgroundSessionSubscriber::handleEventsForBackgroundURLSession(uikit::ApplicationRef,
                                                                      Ref<uikit::NSString> identifier,
                                                                      uikit::CompletionHandler completionHandler) {
    // An empty handler is never stored, so none is invoked later.
    if (!completionHandler) return;
    // A null identifier is kept under the empty string.
    std::string key = identifier ? identifier->str() : std::string();
    std::lock_guard lock(mutex_);
    handlers_[key].push_back(std::move(completionHandler));
}

void BackgroundSessionSubscriber::runCompletionHandler(const std::string& identifier) {
    std::vector<uikit::CompletionHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(identifier);
        if (found == handlers_.end()) return;
        // The list is moved out and erased under the lock, then scheduled after the lock is
        // released, so a second call for the same identifier finds nothing.
        handlers = std::move(found->second);
        handlers_.erase(found);
    }
    for (auto& handler : handlers) {
        foundation::DispatchQueue::main().async([handler = std::move(handler)] { (*handler)(); });
    }
}

std::size_t BackgroundSessionSubscriber::keptHandlerCount(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    auto found = handlers_.find(identifier);
    return found == handlers_.end() ? 0 : found->second.size();
}

}  // namespace services
