#pragma once

// One engine context of a bridge, made anew at every set-up, with the bundle's host API installed in
// it: the global `host` (registerEntryModule, addListener, initialURL, moduleNames, modules) and
// `console` (log, warn, error). It keeps the entry modules and the listeners that the bundle
// registers, protected across turns.
//
// Main thread only. Every value handed to the bundle is made through the engine's API. Script errors
// that nothing in the bundle catches are reported once, here at the boundary, to the host.

#include "EngineMemory.h"
#include "NativeFunction.h"
#include "ProtectedValue.h"
#include "ScriptHost.h"

#include "foundation/NSDictionary.h"
#include "foundation/ObserverList.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jsruntime {

class ScriptContext {
public:
    // The arguments as foundation objects; answers the result (null for undefined).
    using Function = std::function<objc::id(const std::vector<objc::id>& arguments)>;

    // `host` owns this context and outlives it, or detaches first.
    explicit ScriptContext(ScriptHost* host);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // After this the context reports nothing more to its host (it may still finish running script).
    void detach() { host_ = nullptr; }

    // Runs the bundle with `sourceURL` as its source URL. False when it did not parse or threw; the
    // error has then been reported.
    bool evaluate(const std::string& source, const std::string& sourceURL);

    enum class EntryRun { Ran, Threw, NotRegistered };
    EntryRun runEntryModule(const std::string& name, const objc::Ref<foundation::NSDictionary>& properties);

    // Calls the listeners of `event`, each with its own copy of `body`, and answers their results as
    // answers (engine::answerFromEngine: a string or a number, else null).
    std::vector<objc::id> emit(const std::string& event, const objc::Ref<foundation::NSDictionary>& body);
    std::size_t listenerCount(const std::string& event) const;
    std::vector<std::string> eventsWithListeners() const;

    // host.modules[module][name](...args). The arguments are read within engine::fromEngine's limits;
    // one that cannot be read refuses the call with an error to the script that names the function and
    // the argument.
    void exposeFunction(const std::string& module, const std::string& name, Function function);

private:
    // A listener is its function; its subscription's remove() takes it out of its event's list.
    using Listeners = foundation::ObserverList<std::unique_ptr<ProtectedValue>>;

    void installHostAPI();
    JSValueRef addListener(JSContextRef context, const std::vector<JSValueRef>& arguments);
    void removeListener(Listeners::Id id);
    void reportUncaught(JSValueRef exception);
    // engine::toEngine, with the text it hands over counted for the collector.
    JSValueRef handOver(JSContextRef context, const objc::id& object);

    ScriptHost* host_;  // the bridge that owns this context; null once detached
    JSGlobalContextRef context_;
    std::string sourceURL_;
    std::map<std::string, std::unique_ptr<ProtectedValue>> entryModules_;
    // An event is here while it has at least one listener.
    std::map<std::string, Listeners> listeners_;
    std::unique_ptr<ProtectedValue> modules_;  // host.modules, kept even if the bundle replaces it
    EngineMemory memory_;
};

}  // namespace jsruntime
