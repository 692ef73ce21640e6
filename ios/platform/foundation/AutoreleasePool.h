#pragma once

// An autorelease pool: objects handed to autorelease stay alive until the innermost open pool of the
// thread is drained (when it closes). Pools nest per thread.

#include "objc/NSObject.h"

#include <vector>

namespace foundation {

class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Keeps the object until the innermost pool drains. Without an open pool it is released at once.
    static void autorelease(objc::id object);
    static int depth();

    void drain();

private:
    std::vector<objc::id> objects_;
    AutoreleasePool* outer_;
};

}  // namespace foundation
