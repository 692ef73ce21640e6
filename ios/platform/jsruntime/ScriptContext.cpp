/*
 * Builds one engine global context, installs the bundle's host API and console in it, and handles
 * every crossing between the bundle and the native side. Functions the bundle registers (entry
 * modules and event listeners) are held as protected values keyed by name. Native module functions
 * are attached under the object kept in modules_. Every native value sent into the engine passes
 * through handOver, which counts its text in memory_. Uncaught exceptions from evaluate,
 * runEntryModule, emit and the listener calls all go to reportUncaught, which passes them to the
 * host, or logs them once the context is detached.
 */
#include "ScriptContext.h"

#include "ConsoleOutput.h"
#include "EngineString.h"
#include "EngineValues.h"

#include "foundation/NSArray.h"
#include "foundation/NSString.h"
#include "objc/NSException.h"

#include <glog/logging.h>

namespace jsruntime {

namespace {

// Never returns, so every caller relies on the raise to leave the native function before it uses a
// bad argument.
[[noreturn]] void typeError(const std::string& message) {
    objc::NSException::raise(objc::NSInvalidArgumentException, message);
}

// A non-object is rejected first, so JSValueToObject only ever sees objects, and passing no
// exception slot is enough.
bool isFunction(JSContextRef context, JSValueRef value) {
    return JSValueIsObject(context, value) && JSObjectIsFunction(context, JSValueToObject(context, value, nullptr));
}

// Joins each argument's engine::describe text with one space, so three arguments give three texts
// and two spaces; no arguments give an empty line.
std::string consoleText(JSContextRef context, const std::vector<JSValueRef>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ' ';
        text += engine::describe(context, arguments[i]);
    }
    return text;
}

}  // namespace

// installHostAPI needs context_, which is already made here because it follows host_ in
// declaration order.
ScriptContext::ScriptContext(ScriptHost* host) : host_(host), context_(JSGlobalContextCreate(nullptr)) {
    installHostAPI();
}

ScriptContext::~ScriptContext() {
    // The held functions unprotect themselves in their context before it goes.
    entryModules_.clear();
    // listeners_ and modules_ also hold protected values, so they too go before the context is
    // released.
    listeners_.clear();
    modules_.reset();
    JSGlobalContextRelease(context_);
}

// Every native function defined here captures this, so each one assumes that the ScriptContext is
// still alive when the bundle calls it.
void ScriptContext::installHostAPI() {
    JSContextRef context = context_;
    JSObjectRef global = JSContextGetGlobalObject(context);

    JSObjectRef host = JSObjectMake(context, nullptr, nullptr);
    engine::setProperty(context, global, "host", host);

    NativeFunction::define(context, host, "registerEntryModule",
                           [this](JSContextRef context, JSObjectRef, const std::vector<JSValueRef>& arguments) -> JSValueRef {
                               // Both checks run before any conversion, so
                               // registerEntryModule('App') with one argument raises without
                               // touching entryModules_.
                               if (arguments.size() < 2 || !JSValueIsString(context, arguments[0]) ||
                                   !isFunction(context, arguments[1])) {
                                   typeError("host.registerEntryModule expects a module name and a function");
                               }
                               // A later registration under the same name replaces the earlier one.
                               entryModules_.insert_or_assign(engine::toString(context, arguments[0]),
                                                              std::make_unique<ProtectedValue>(context, arguments[1]));
                               return nullptr;
                           });
    NativeFunction::define(context, host, "addListener",
                           [this](JSContextRef context, JSObjectRef, const std::vector<JSValueRef>& arguments) {
                               return addListener(context, arguments);
                           });
    NativeFunction::define(context, host, "initialURL", [this](JSContextRef context, JSObjectRef, const std::vector<JSValueRef>&) {
        // A detached context hands over null instead of asking a host.
        return handOver(context, host_ ? host_->initialURL() : nullptr);
    });
    NativeFunction::define(context, host, "moduleNames", [this](JSContextRef context, JSObjectRef, const std::vector<JSValueRef>&) {
        std::vector<objc::id> names;
        // Without a host the bundle gets an empty array; with one, the names come in the host's
        // order as NSStrings.
        if (host_) {
            for (const std::string& name : host_->moduleNames()) names.push_back(foundation::NSString::with(name));
        }
        return handOver(context, foundation::NSArray::withObjects(std::move(names)));
    });

    JSObjectRef modules = JSObjectMake(context, nullptr, nullptr);
    engine::setProperty(context, host, "modules", modules);
    // exposeFunction reads modules_, and it is set here in the constructor, so it exists before
    // any module function is exposed.
    modules_ = std::make_unique<ProtectedValue>(context, modules);

    JSObjectRef console = JSObjectMake(context, nullptr, nullptr);
    engine::setProperty(context, global, "console", console);
    // The three levels share one body, so warn and error print exactly like log.
    for (const char* level : {"log", "warn", "error"}) {
        NativeFunction::define(context, console, level, [](JSContextRef context, JSObjectRef, const std::vector<JSValueRef>& arguments) {
            writeConsoleLine(consoleText(context, arguments));
            return nullptr;
        });
    }
}

// The subscription's remove() captures only the listener's id, not the event, which is why
// removeListener searches every event.
JSValueRef ScriptContext::addListener(JSContextRef context, const std::vector<JSValueRef>& arguments) {
    if (arguments.size() < 2 || !JSValueIsString(context, arguments[0]) || !isFunction(context, arguments[1])) {
        typeError("host.addListener expects an event name and a function");
    }
    std::string event = engine::toString(context, arguments[0]);
    Listeners& list = listeners_[event];
    Listeners::Id id = list.add(std::make_unique<ProtectedValue>(context, arguments[1]));
    // The count is read after the add, so an event's first listener reports 1 to the host.
    std::size_t count = list.size();

    JSObjectRef subscription = JSObjectMake(context, nullptr, nullptr);
    // Removing twice is harmless: the second call finds nothing.
    NativeFunction::define(context, subscription, "remove", [this, id](JSContextRef, JSObjectRef, const std::vector<JSValueRef>&) {
        removeListener(id);
        return nullptr;
    });
    if (host_) host_->listenerCountChanged(event, count);
    return subscription;
}

// The search stops at the first list that removes the id. An event whose list reaches zero is
// erased, and the host then hears 0.
void ScriptContext::removeListener(Listeners::Id id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (!it->second.remove(id)) continue;
        // name and count are copied before erase(it), because the pair they come from is gone
        // afterwards.
        std::string name = it->first;
        std::size_t count = it->second.size();
        if (count == 0) listeners_.erase(it);
        if (host_) host_->listenerCountChanged(name, count);
        return;
    }
}

bool ScriptContext::evaluate(const std::string& source, const std::string& sourceURL) {
    // sourceURL_ is stored first so that reportUncaught can name this source for errors from this
    // run and from later calls into the bundle.
    sourceURL_ = sourceURL;
    EngineString script = EngineString::fromText(source);
    EngineString url(sourceURL);
    JSValueRef exception = nullptr;
    JSEvaluateScript(context_, script.get(), nullptr, url.get(), 1, &exception);
    if (!exception) return true;
    reportUncaught(exception);
    return false;
}

ScriptContext::EntryRun ScriptContext::runEntryModule(const std::string& name,
                                                      const objc::Ref<foundation::NSDictionary>& properties) {
    auto it = entryModules_.find(name);
    // A name the bundle never registered answers without touching the engine.
    if (it == entryModules_.end()) return EntryRun::NotRegistered;
    JSObjectRef run = it->second->object();
    JSValueRef argument = handOver(context_, properties);
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(context_, run, nullptr, 1, &argument, &exception);
    if (!exception) return EntryRun::Ran;
    reportUncaught(exception);
    return EntryRun::Threw;
}

std::vector<objc::id> ScriptContext::emit(const std::string& event, const objc::Ref<foundation::NSDictionary>& body) {
    auto it = listeners_.find(event);
    // An event with no listeners answers an empty vector; otherwise there is one result per
    // listener, in snapshot order.
    if (it == listeners_.end()) return {};
    // A listener may remove its event's last listener, and the list with it: the pass keeps its own copy.
    Listeners::Snapshot pass = it->second.snapshot();
    std::vector<objc::id> results;
    results.reserve(pass.size());
    pass.forEach([&](const std::unique_ptr<ProtectedValue>& function) {
        // The conversion sits inside the loop, so memory_ counts the body's text once per
        // listener.
        JSValueRef argument = handOver(context_, body);
        JSValueRef exception = nullptr;
        JSValueRef result = JSObjectCallAsFunction(context_, function->object(), nullptr, 1, &argument, &exception);
        if (exception) {
            reportUncaught(exception);
            // A listener that throws still takes its slot, as null, so the results stay aligned
            // with the listeners.
            results.push_back(nullptr);
            return;
        }
        results.push_back(engine::answerFromEngine(context_, result));
    });
    return results;
}

std::size_t ScriptContext::listenerCount(const std::string& event) const {
    auto it = listeners_.find(event);
    // An erased event and one that was never seen both answer 0.
    return it == listeners_.end() ? 0 : it->second.size();
}

std::vector<std::string> ScriptContext::eventsWithListeners() const {
    std::vector<std::string> events;
    // Events come out in std::string order of the map, and only those whose list is not empty.
    for (const auto& [event, list] : listeners_) {
        if (!list.empty()) events.push_back(event);
    }
    return events;
}

void ScriptContext::exposeFunction(const std::string& module, const std::string& name, Function function) {
    JSObjectRef modules = modules_->object();
    JSValueRef existing = engine::property(context_, modules, module);
    JSObjectRef target;
    // An existing object under host.modules[module] is reused, so a second function of a module
    // joins the first; a non-object value there, such as a number the script set, is replaced by a
    // fresh object.
    if (JSValueIsObject(context_, existing)) {
        target = JSValueToObject(context_, existing, nullptr);
    } else {
        target = JSObjectMake(context_, nullptr, nullptr);
        engine::setProperty(context_, modules, module, target);
    }
    NativeFunction::define(context_, target, name,
                           [this, function = std::move(function), called = "host.modules." + module + "." + name](
                               JSContextRef context, JSObjectRef, const std::vector<JSValueRef>& arguments) {
                               std::vector<objc::id> values;
                               values.reserve(arguments.size());
                               for (std::size_t i = 0; i < arguments.size(); ++i) {
                                   // Arguments are converted left to right, and the first failure
                                   // ends the call, so with (1, bad, bad) the error names argument
                                   // 2.
                                   try {
                                       values.push_back(engine::fromEngine(context, arguments[i]));
                                   } catch (const objc::NSException& error) {
                                       // The call is refused before the module sees any of it.
                                       typeError(called + ": argument " + std::to_string(i + 1) + ": " + error.reason());
                                   }
                               }
                               // The module's answer is also counted in memory_, because it goes
                               // back through handOver.
                               return handOver(context, function(values));
                           });
}

JSValueRef ScriptContext::handOver(JSContextRef context, const objc::id& object) {
    // textBytes starts at 0, so a conversion that makes no text reports 0 to memory_.
    std::size_t textBytes = 0;
    JSValueRef value = engine::toEngine(context, object, &textBytes);
    memory_.handedOver(context, textBytes);
    return value;
}

void ScriptContext::reportUncaught(JSValueRef exception) {
    // The description uses sourceURL_ from the last evaluate, even when the failing call came
    // later.
    std::string description = engine::describeException(context_, exception, sourceURL_);
    if (host_) host_->uncaughtScriptError(description);
    else LOG(ERROR) << "Uncaught script error after reload: " << description;
}

}  // namespace jsruntime
