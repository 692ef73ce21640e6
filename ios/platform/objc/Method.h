#pragma once

// One entry of a method table: an implementation that takes the receiver as its first argument, and
// the signature it was added with, which every send checks against the selector's.

#include <functional>
#include <memory>
#include <typeinfo>

namespace objc {

class Class;
class NSObject;

class Method {
public:
    template <class R, class... A>
    using Function = std::function<R(NSObject&, A...)>;

    template <class R, class... A>
    static Method make(const Class& owner, Function<R, A...> fn) {
        return Method(owner, typeid(R(A...)), std::make_shared<Function<R, A...>>(std::move(fn)));
    }

    const Class& owner() const { return *owner_; }
    const std::type_info& signature() const { return *signature_; }

    // Only valid for the signature the method was made with; the send checks it first.
    template <class R, class... A>
    const Function<R, A...>& function() const {
        return *static_cast<const Function<R, A...>*>(impl_.get());
    }

private:
    Method(const Class& owner, const std::type_info& signature, std::shared_ptr<const void> impl)
        : owner_(&owner), signature_(&signature), impl_(std::move(impl)) {}

    const Class* owner_;  // Classes live for the whole process.
    const std::type_info* signature_;
    std::shared_ptr<const void> impl_;
};

}  // namespace objc
