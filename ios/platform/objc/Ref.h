#pragma once

// Ownership spelled in the type: a Ref keeps its object alive, a Weak does not.
// Objects of the object model are reference-counted through these.

#include <memory>

namespace objc {

template <class T>
using Ref = std::shared_ptr<T>;

template <class T>
using Weak = std::weak_ptr<T>;

}  // namespace objc
