#pragma once

// A block: a callable object that is passed by reference, so that "the same handler" keeps its
// identity as it is handed on (Ref equality), as the platform's blocks do.

#include "Ref.h"

#include <functional>
#include <memory>

namespace objc {

template <class Signature>
using Block = std::shared_ptr<const std::function<Signature>>;

template <class Signature, class F>
Block<Signature> makeBlock(F&& f) {
    return std::make_shared<const std::function<Signature>>(std::forward<F>(f));
}

}  // namespace objc
