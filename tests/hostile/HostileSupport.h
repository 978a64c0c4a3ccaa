#pragma once

// The fixtures the hostile-input tests share: a home of their own with the
// build's resources, and the command-line darkroom run in-process.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "photos/PhotoTestSupport.h"
#include "platform/Paths.h"

namespace halvane::test {

class HomeWithResources : public IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
};

class CommandLineTest : public HomeWithResources {
protected:
    // The exit code of halvane-develop with these arguments.
    int run(const std::vector<std::string>& args) {
        std::string error;
        auto options = parseDevelopOptions(args, &error);
        if (!options) return 2;
        return runDevelop(*options, out_, err_);
    }
    TempDir work_;
    std::ostringstream out_, err_;
};

} // namespace halvane::test
