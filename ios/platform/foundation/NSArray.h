/*
 * Holds its objects in a const vector that is fixed at construction. count, objectAtIndex and
 * items only read it, and description and isEqual are overridden.
 */
#pragma once

// An immutable ordered list of objects.

#include "objc/NSObject.h"

#include <vector>

namespace foundation {

using objc::id;
using objc::Ref;

class NSArray : public objc::NSObject {
    OBJC_CLASS(NSArray)

    NSArray() = default;
    explicit NSArray(std::vector<id> items) : items_(std::move(items)) {}
    static Ref<NSArray> withObjects(std::vector<id> items);

    std::size_t count() const { return items_.size(); }
    // at() throws std::out_of_range for any index at or past count.
    const id& objectAtIndex(std::size_t index) const { return items_.at(index); }
    const std::vector<id>& items() const { return items_; }

    std::string description() const override;
    bool isEqual(const NSObject& other) const override;

private:
    const std::vector<id> items_{};
};

}  // namespace foundation
