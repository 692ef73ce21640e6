// A program whose load-time code raises: the process must end with the platform's uncaught-exception
// message, as it does for an exception raised later.

#include "objc/LoadHook.h"
#include "objc/NSException.h"

namespace {
void raiseWhileLoading() { objc::NSException::raise(objc::NSInternalInconsistencyException, "raised while loading"); }
OBJC_LOAD_HOOK(raiseWhileLoading);
}  // namespace

int main() { return 0; }
