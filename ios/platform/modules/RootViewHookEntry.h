#pragma once

// One root-view hook that a provider lists: the key of the package that supplies it, used only to order
// the hooks when they are registered, and the hook's class (a RootViewHook subclass).

#include "objc/Class.h"

#include <string>

namespace modules {

struct RootViewHookEntry {
    std::string packageKey;
    const objc::Class* hookClass;
};

}  // namespace modules
