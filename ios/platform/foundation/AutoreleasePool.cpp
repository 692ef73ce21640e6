#include "AutoreleasePool.h"

namespace foundation {

namespace {
thread_local AutoreleasePool* innermost = nullptr;
thread_local int openPools = 0;
}  // namespace

AutoreleasePool::AutoreleasePool() : outer_(innermost) {
    innermost = this;
    ++openPools;
}

AutoreleasePool::~AutoreleasePool() {
    drain();
    innermost = outer_;
    --openPools;
}

void AutoreleasePool::autorelease(objc::id object) {
    if (innermost) innermost->objects_.push_back(std::move(object));
}

int AutoreleasePool::depth() { return openPools; }

void AutoreleasePool::drain() {
    // Releasing may autorelease more into this pool, so take the list first.
    while (!objects_.empty()) {
        std::vector<objc::id> objects;
        objects.swap(objects_);
    }
}

}  // namespace foundation
