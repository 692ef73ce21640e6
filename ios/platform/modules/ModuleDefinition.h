#pragma once

// What a native module tells of itself: the name under which a bridge's registry keeps it and the
// functions that the bundle may call on it, by name.

#include "objc/NSObject.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace modules {

// A function that the bundle calls with its arguments converted to objects; it answers an object or null.
using ModuleFunction = std::function<objc::id(const std::vector<objc::id>& arguments)>;

struct ModuleDefinition {
    // Empty: the registry uses the module class's name without its module qualification.
    std::string name;
    std::map<std::string, ModuleFunction> functions;
};

}  // namespace modules
