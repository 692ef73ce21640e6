#pragma once

// Shared pieces of the runtime's tests: bundles written as temporary files, the console and fatal
// errors captured per test, and a bridge delegate whose answers a test scripts.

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

// Captures the glog lines written while it lives, as "E text" (severity letter, message).
class LogLines : public google::LogSink {
public:
    LogLines() { google::AddLogSink(this); }
    ~LogLines() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&, const char* message,
              size_t length) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(1, google::GetLogSeverityName(severity)[0]) + " " + std::string(message, length));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        jsruntime::setConsoleOutput(&console_);
        jsruntime::setFatalErrorHandler([this](const std::string& message) { fatals.push_back(message); });
    }
    void TearDown() override {
        jsruntime::setConsoleOutput(nullptr);
        jsruntime::setFatalErrorHandler(nullptr);
        jsruntime::Bridge::setModuleSetup(nullptr);
    }

    objc::Ref<foundation::NSURL> writeBundle(const std::string& name, const std::string& source) {
        return foundation::NSURL::fileURLWithPath(folder_.write(name, source).string());
    }

    // The console lines printed so far, each still with its "js: " prefix; clears them.
    std::vector<std::string> takeConsole() {
        std::vector<std::string> lines;
        std::istringstream in(console_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        console_.str("");
        return lines;
    }

    std::vector<std::string> fatals;

private:
    TempFolder folder_;
    std::ostringstream console_;
};
