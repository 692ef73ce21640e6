#pragma once

// The file system module's transfer dispatcher: where the module's background transfer sessions report.
// It holds the background-session subscriber without owning it (the subscriber registry owns it), and
// when a session has delivered all its pending events it asks the subscriber to run the completion
// handler kept under that session's identifier. Without a subscriber, or once it is gone, that does
// nothing. Thread-safe.

#include "BackgroundSessionSubscriber.h"

#include <string>

namespace services {

class TransferDispatcher {
public:
    explicit TransferDispatcher(const Ref<BackgroundSessionSubscriber>& subscriber) : subscriber_(subscriber) {}

    void sessionDidFinishEvents(const std::string& identifier);

    bool hasSubscriber() const { return !subscriber_.expired(); }

private:
    const objc::Weak<BackgroundSessionSubscriber> subscriber_;
};

}  // namespace services
