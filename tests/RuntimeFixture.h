#pragma once

// A fixture for tests that run the runtime: a host context of its own, an application object, the
// bundle's console captured, and fatal errors collected instead of raised.

#include "FreshContext.h"
#include "TempFolder.h"

#include "foundation/NSURL.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"
#include "uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class RuntimeFixture : public testing::Test {
protected:
    void SetUp() override {
        jsruntime::setConsoleOutput(&console_);
        jsruntime::setFatalErrorHandler([this](const std::string& message) { fatals.push_back(message); });
        uikit::UIApplication::setSharedApplication(application);
    }
    void TearDown() override { uikit::UIApplication::setSharedApplication(nullptr); }

    objc::Ref<foundation::NSURL> writeBundle(const std::string& name, const std::string& source) {
        return foundation::NSURL::fileURLWithPath(folder_.write(name, source).string());
    }

    // The bundle's console lines so far, each with its "js: " prefix; clears them.
    std::vector<std::string> takeConsole() {
        std::vector<std::string> lines;
        std::istringstream in(console_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        console_.str("");
        return lines;
    }

    // First, so that it outlives everything the test makes in it.
    FreshContext context;
    objc::Ref<uikit::UIApplication> application = objc::make<uikit::UIApplication>();
    std::vector<std::string> fatals;

private:
    TempFolder folder_;
    std::ostringstream console_;
};
