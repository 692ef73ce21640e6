#pragma once

// An immutable dictionary with string keys, in key order. There is one shared empty dictionary.

#include "objc/NSObject.h"

#include <map>
#include <string>
#include <string_view>

namespace foundation {

using objc::id;
using objc::Ref;

class NSDictionary : public objc::NSObject {
    OBJC_CLASS(NSDictionary)

    using Entries = std::map<std::string, id, std::less<>>;

    NSDictionary() = default;
    explicit NSDictionary(Entries entries) : entries_(std::move(entries)) {}
    static Ref<NSDictionary> withEntries(Entries entries);
    // A new dictionary with the same entries.
    static Ref<NSDictionary> dictionaryWithDictionary(const NSDictionary& other);
    // The shared, immutable empty dictionary.
    static const Ref<NSDictionary>& empty();

    std::size_t count() const { return entries_.size(); }
    id objectForKey(std::string_view key) const;
    template <class T>
    Ref<T> objectForKey(std::string_view key) const {
        return objc::cast<T>(objectForKey(key));
    }
    const Entries& entries() const { return entries_; }

    std::string description() const override;
    bool isEqual(const NSObject& other) const override;

private:
    const Entries entries_{};
};

}  // namespace foundation
