#pragma once

// The runtime's fatal errors: a bundle that cannot be located, read, parsed or run. A fatal error is
// logged, then handed to the fatal-error handler when one is installed; without one it is raised as an
// NSException named "RuntimeFatalException" whose reason is the message.

#include <functional>
#include <string>

namespace jsruntime {

inline constexpr const char* RuntimeFatalException = "RuntimeFatalException";

using FatalErrorHandler = std::function<void(const std::string& message)>;

// In the current host context; null removes the handler.
void setFatalErrorHandler(FatalErrorHandler handler);
void reportFatalError(const std::string& message);

}  // namespace jsruntime
