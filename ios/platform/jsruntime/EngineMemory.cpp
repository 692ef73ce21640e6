#include "EngineMemory.h"

// Exported by the engine's library for this purpose, but declared only in its private headers, which
// the Debian package does not install.
extern "C" JS_EXPORT void JSReportExtraMemoryCost(JSContextRef context, size_t size);

namespace jsruntime {

void EngineMemory::report(JSContextRef context) {
    JSReportExtraMemoryCost(context, pending_);
    pending_ = 0;
}

}  // namespace jsruntime
