#include "LoadHook.h"

#include "Class.h"

#include <ios>
#include <vector>

namespace objc {

namespace {

std::vector<LoadHookFunction>& hooks() {
    static auto* list = new std::vector<LoadHookFunction>;
    return *list;
}

int ran = 0;

// Runs after every class registration and hook registration (a lower priority), before main.
__attribute__((constructor(OBJC_LOAD_PRIORITY_HOOKS))) void runLoadHooks() {
    // Hooks may print; the standard streams are otherwise set up only after prioritized code.
    static std::ios_base::Init streams;
    for (LoadHookFunction hook : hooks()) {
        hook();
        ++ran;
    }
}

}  // namespace

LoadHookRegistration::LoadHookRegistration(LoadHookFunction hook) { hooks().push_back(hook); }

int loadHooksRun() { return ran; }

}  // namespace objc
