// Values into and out of the engine: a JSON text made into an engine value, read out as foundation
// values, made into an engine value again and read out again must give the same values. Nothing about
// a value may crash; a value beyond the reading limits is refused with the platform's exception. A
// listener's answer is read from the same value as only a string or a number.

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

    // A listener's answer: a string, a number or nothing, whatever the value.
    objc::id answer = engine::answerFromEngine(ctx, value);
    fuzz::check(!answer || objc::cast<foundation::NSString>(answer) || objc::cast<foundation::NSNumber>(answer),
                "an answer that is neither a string nor a number");
    fuzz::check(JSValueIsString(ctx, value) == bool(objc::cast<foundation::NSString>(answer)), "a string answer was lost or made up");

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
