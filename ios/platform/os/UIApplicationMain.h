#pragma once

// The UIKit main function: makes the application object (a UIApplication when no principal class is
// named), finds the delegate class by name and makes its one instance, then runs the run loop on the
// calling thread over the OS event stream on standard input, printing the transcript on standard
// output. Returns 0 at the end of the stream. It makes the host context of the run
// (foundation/HostContext.h) and makes it current while it runs.

#include "foundation/HostContext.h"
#include "foundation/NSString.h"

#include <functional>
#include <iosfwd>

namespace uikit {

int UIApplicationMain(int argc, char* argv[], objc::Ref<foundation::NSString> principalClassName,
                      objc::Ref<foundation::NSString> delegateClassName);

// The same over given streams, for tests, in a host context that the caller made; it is current while
// the run lasts.
int UIApplicationMainWithStreams(foundation::HostContext& context, int argc, char* argv[], objc::Ref<foundation::NSString> principalClassName,
                                 objc::Ref<foundation::NSString> delegateClassName, std::istream& events,
                                 std::ostream& transcript);

// The argument count and vector that UIApplicationMain received, in the current host context.
int UIApplicationArgc();
char** UIApplicationArgv();

}  // namespace uikit

namespace uikit {

// The runtime's reload command ({"event":"reload"} in the OS event stream) goes to this handler, which
// the JavaScript runtime installs in the current host context. Without one, the event answers "not
// offered".
void setReloadCommandHandler(std::function<void()> handler);

}  // namespace uikit
