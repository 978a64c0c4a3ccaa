#pragma once

// The command-line darkroom run in-process on a photograph of the test's own.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

namespace halvane::clitest {

class DevelopFixture : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
        photo_ = work_.file("photo.png");
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    // Writes the photograph the runs develop.
    void writePhoto(const Bitmap& picture) { test::writeFile(photo_, *encodePng(picture)); }
    // As the command line would: the options parsed (exit code 2 when they
    // cannot be), then the development.
    int run(std::vector<std::string> args) {
        std::string error;
        args.insert(args.begin(), "-q");
        auto options = parseDevelopOptions(args, &error);
        if (!options) {
            err_ << error;
            return 2;
        }
        return runDevelop(*options, out_, err_);
    }
    test::TempDir work_;
    std::string photo_;
    std::ostringstream out_, err_;
};

} // namespace halvane::clitest
