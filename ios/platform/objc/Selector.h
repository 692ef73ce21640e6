#pragma once

// A selector names a method by its Objective-C spelling and carries the method's C++ signature, so a
// send with the wrong arguments does not compile. Selectors are compared by name; two selector constants
// with one name must carry one signature (a send checks this against the method it finds). A selector
// carries the hash of its name, made once, so a method lookup does not hash it again on every send.

#include <cstddef>
#include <string_view>
#include <typeinfo>

namespace objc {

// The hash of a selector's name (FNV-1a), as method tables index it.
constexpr std::size_t selectorHash(std::string_view name) {
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

class SelectorBase {
public:
    constexpr SelectorBase(std::string_view name, const std::type_info& signature)
        : name_(name), hash_(selectorHash(name)), signature_(&signature) {}

    constexpr std::string_view name() const { return name_; }
    constexpr std::size_t hash() const { return hash_; }
    const std::type_info& signature() const { return *signature_; }

    bool operator==(const SelectorBase& other) const { return name_ == other.name_; }

private:
    std::string_view name_;
    std::size_t hash_;
    const std::type_info* signature_;
};

// The selector argument of respondsToSelector: and forwardingTargetForSelector:.
using SEL = const SelectorBase*;

template <class Signature>
class Selector;

template <class R, class... A>
class Selector<R(A...)> : public SelectorBase {
public:
    using Result = R;
    constexpr explicit Selector(std::string_view name) : SelectorBase(name, typeid(R(A...))) {}
};

}  // namespace objc
