#pragma once

// What a script context asks of the bridge that owns it: the answers of the bundle's host API that
// live outside the engine, where to report uncaught script errors, and the news that the number of
// listeners of an event changed.

#include "objc/NSObject.h"

#include <cstddef>
#include <string>
#include <vector>

namespace jsruntime {

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // host.initialURL(): an NSString, or null.
    virtual objc::id initialURL() = 0;
    // host.moduleNames(), in registration order.
    virtual std::vector<std::string> moduleNames() = 0;
    // An exception that no script caught, described with its source and line.
    virtual void uncaughtScriptError(const std::string& description) = 0;
    virtual void listenerCountChanged(const std::string& event, std::size_t count) = 0;
};

}  // namespace jsruntime
