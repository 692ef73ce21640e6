/*
 * Forwards a finished session to the subscriber while the weak reference still resolves.
 */
#include "TransferDispatcher.h"

namespace services {

void TransferDispatcher::sessionDidFinishEvents(const std::string& identifier) {
    if (Ref<BackgroundSessionSubscriber> subscriber = subscriber_.lock()) subscriber->runCompletionHandler(identifier);
}

}  // namespace services
