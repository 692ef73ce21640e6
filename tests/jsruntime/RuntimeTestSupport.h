#pragma once

// Shared pieces of the runtime's tests: the runtime fixture without native modules, and a bridge
// delegate whose answers a test scripts.

#include "LogCapture.h"
#include "RuntimeFixture.h"
#include "TempFolder.h"

#include "foundation/NSURL.h"
#include "jsruntime/Bridge.h"
#include "jsruntime/BridgeDelegate.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// Answers sourceURLForBridge: with the next scripted answer (the last one once they run out) and keeps
// what it was asked.
class ScriptedBridgeDelegate : public objc::NSObject {
    OBJC_CLASS(ScriptedBridgeDelegate)

    std::deque<objc::Ref<foundation::NSURL>> answers;
    objc::Ref<foundation::NSURL> last;
    std::vector<jsruntime::Bridge*> askedBy;

    objc::Ref<foundation::NSURL> sourceURLForBridge(objc::Ref<jsruntime::Bridge> bridge) {
        askedBy.push_back(bridge.get());
        if (!answers.empty()) {
            last = answers.front();
            answers.pop_front();
        }
        return last;
    }
};

// The runtime's tests run without the native-module system; a module set-up that one sets goes with
// its context.
using RuntimeTest = RuntimeFixture;
