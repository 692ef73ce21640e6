/*
 * Maps package keys to fixed priorities and orders root-view hook entries by them, highest first.
 */
#include "PackagePriority.h"

#include <algorithm>
#include <map>
#include <string>

namespace modules {

int packagePriority(std::string_view packageKey) {
    static const std::map<std::string, int, std::less<>> priorities{
        {std::string(kScreenOrientationPackageKey), 10},
        {std::string(kUpdatesPackageKey), 5},
    };
    // The transparent comparator lets a string_view key be looked up without building a string; an
    // unknown key gives 0.
    auto it = priorities.find(packageKey);
    return it == priorities.end() ? 0 : it->second;
}

void sortByPackagePriority(std::vector<RootViewHookEntry>& entries) {
    // A stable sort with strict greater-than keeps entries of equal priority in the order listed.
    std::stable_sort(entries.begin(), entries.end(), [](const RootViewHookEntry& a, const RootViewHookEntry& b) {
        return packagePriority(a.packageKey) > packagePriority(b.packageKey);
    });
}

}  // namespace modules
