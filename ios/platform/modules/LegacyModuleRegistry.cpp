/*
 * Keeps legacy modules in a vector sorted by descending priority, guarded by a mutex. Registration
 * inserts each module in its place, and modules() copies the objects out under the same lock.
 */
#include "LegacyModuleRegistry.h"

#include "objc/NSException.h"

#include <algorithm>
#include "objc/Immortal.h"

namespace modules {

const std::shared_ptr<LegacyModuleRegistry>& LegacyModuleRegistry::shared() {
    static objc::Immortal<std::shared_ptr<LegacyModuleRegistry>> registry(std::make_shared<LegacyModuleRegistry>());
    return *registry;
}

void LegacyModuleRegistry::registerModule(objc::id module, int priority) {
    if (!module) objc::NSException::raise(objc::NSInvalidArgumentException, "registerModule: no legacy module given");
    std::lock_guard lock(mutex_);
    // After the last entry of the same or a higher priority.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.priority < priority; });
    // With priorities 5, 3, 3, a new 3 finds no lower priority and lands at the end, while a new 4
    // goes between the 5 and the first 3.
    entries_.insert(at, Entry{std::move(module), priority});
}

std::vector<objc::id> LegacyModuleRegistry::modules() const {
    std::lock_guard lock(mutex_);
    std::vector<objc::id> modules;
    modules.reserve(entries_.size());
    for (const Entry& entry : entries_) modules.push_back(entry.module);
    return modules;
}

}  // namespace modules
