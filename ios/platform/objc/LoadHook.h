#pragma once

// Load-time hooks: code that runs while the executable loads, after every class of the executable is
// registered and before main. main calls none of it. Hooks run in the order they were registered.

#include "Class.h"

#define OBJC_PP_CAT2(a, b) a##b
#define OBJC_PP_CAT(a, b) OBJC_PP_CAT2(a, b)

namespace objc {

using LoadHookFunction = void (*)();

struct LoadHookRegistration {
    explicit LoadHookRegistration(LoadHookFunction hook);
};

// How many hooks have run; they run once, before main.
int loadHooksRun();

}  // namespace objc

#define OBJC_LOAD_HOOK(function)                                                              \
    static ::objc::LoadHookRegistration OBJC_PP_CAT(objc_load_hook_, __LINE__)               \
        __attribute__((init_priority(OBJC_LOAD_PRIORITY_CLASSES)))(function)
