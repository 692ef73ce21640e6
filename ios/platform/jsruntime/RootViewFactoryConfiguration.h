#pragma once

// How a root-view factory finds the bundle: its location provider, and a hook provider that the
// native-module system fills so that the root-view hooks are asked first.

#include "foundation/NSURL.h"
#include "objc/NSObject.h"

#include <functional>

namespace jsruntime {

using objc::Ref;

class RootViewFactoryConfiguration : public objc::NSObject {
    OBJC_CLASS(RootViewFactoryConfiguration)

    // Answers a location, or null.
    using BundleURLBlock = std::function<Ref<foundation::NSURL>()>;

    RootViewFactoryConfiguration() = default;
    explicit RootViewFactoryConfiguration(BundleURLBlock bundleURLBlock) : bundleURLBlock_(std::move(bundleURLBlock)) {}

    // The location provider, asked when no hook gives a location. Root-view re-creation with a location
    // replaces it.
    const BundleURLBlock& bundleURLBlock() const { return bundleURLBlock_; }
    void setBundleURLBlock(BundleURLBlock block) { bundleURLBlock_ = std::move(block); }

    // Asks the root-view hooks, in their order, for a location; null or unset when none gives one.
    const BundleURLBlock& hookBundleURLBlock() const { return hookBundleURLBlock_; }
    void setHookBundleURLBlock(BundleURLBlock block) { hookBundleURLBlock_ = std::move(block); }

private:
    BundleURLBlock bundleURLBlock_;
    BundleURLBlock hookBundleURLBlock_;
};

}  // namespace jsruntime
