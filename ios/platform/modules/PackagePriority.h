#pragma once

// The order in which root-view hooks are registered: by the priority of the package that supplies each,
// highest first. Hooks of equal priority keep the order in which the provider listed them.

#include "RootViewHookEntry.h"

#include <string_view>
#include <vector>

namespace modules {

// The screen-orientation component's package key.
inline constexpr std::string_view kScreenOrientationPackageKey = "tarnwick-orientation";
// The update component's package key.
inline constexpr std::string_view kUpdatesPackageKey = "tarnwick-ota";
static_assert(kUpdatesPackageKey.size() == 12);

// The priority of a package key: 10 for the screen-orientation component, 5 for the update component,
// 0 for any other key.
int packagePriority(std::string_view packageKey);

// Sorts highest priority first; an entry moves ahead only of entries of strictly lower priority.
void sortByPackagePriority(std::vector<RootViewHookEntry>& entries);

}  // namespace modules
