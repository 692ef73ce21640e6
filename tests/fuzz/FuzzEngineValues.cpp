// Values into and out of the engine: a JSON text made into an engine value, read out as foundation
// values, made into an engine value again and read out again must give the same values. Nothing about
// a value may crash; a value too deep to read is refused with the platform's exception.

#include "FuzzSupport.h"

#include "jsruntime/EngineString.h"
#include "jsruntime/EngineValues.h"
#include "objc/NSException.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

JSGlobalContextRef context() {
    // One context for the whole run, as a bridge keeps one across many events.
    static JSGlobalContextRef instance = JSGlobalContextCreate(nullptr);
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jsruntime;
    JSContextRef ctx = context();
    EngineString json(std::string_view(reinterpret_cast<const char*>(data), size));
    JSValueRef value = JSValueMakeFromJSONString(ctx, json.get());
    if (!value) return 0;  // not JSON

    objc::id first;
    try {
        first = engine::fromEngine(ctx, value);
    } catch (const objc::NSException& e) {
        fuzz::check(e.name() == "NSInvalidArgumentException", "a value out of the engine raised " + e.name());
        return 0;
    }
    std::string firstText = fuzz::text(fuzz::toJSON(first));
    JSValueRef back = engine::toEngine(ctx, first);
    fuzz::check(back != nullptr, "no engine value for " + firstText);
    objc::id second = engine::fromEngine(ctx, back);
    std::string secondText = fuzz::text(fuzz::toJSON(second));
    fuzz::check(firstText == secondText, "the value changed on its way back through the engine: " + firstText + " became " + secondText);
    return 0;
}
