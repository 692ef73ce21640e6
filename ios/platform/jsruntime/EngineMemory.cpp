#include "EngineMemory.h"

// Exported by the engine's library for this purpose, but declared only in its private headers, which
// the Debian package does not install. Weak: an engine without it still links and runs, and only the
// collector's timing is as before.
extern "C" __attribute__((weak)) void JSReportExtraMemoryCost(JSContextRef context, size_t size);

namespace jsruntime {

void EngineMemory::report(JSContextRef context) {
    if (JSReportExtraMemoryCost) JSReportExtraMemoryCost(context, pending_);
    pending_ = 0;
}

}  // namespace jsruntime
