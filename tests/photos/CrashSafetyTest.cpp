#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/photos/AdjustmentSidecar.h"
#include "platform/photos/AssetFileStore.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

// Each change is run in a child process that is killed (SIGKILL) right after
// its Nth step; the library opened afterwards must show the picture either as
// it was or as it was meant to become, with the original never lost.
class CrashSafetyTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        original_ = makeJpeg(40, 30, 10, "2020:01:01 00:00:00");
        putFile(at("A/p.jpg"), original_);
    }

    struct Run {
        bool killed = false;    // ended by the kill
        bool finished = false;  // ran to its end and reported success
        int steps = 0;          // steps taken by a finished run
    };

    // Runs `change` in a child killed right after step `killAt` (0 = never).
    Run runKilledAt(int killAt, const std::function<bool()>& change) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int steps = 0;
            AssetFileStore::setStepHookForTesting([&](const std::string&) {
                if (++steps == killAt) ::raise(SIGKILL);
            });
            const bool ok = change();
            ::_exit(ok ? std::min(steps, 200) : 255);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Run run;
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        run.finished = WIFEXITED(status) && WEXITSTATUS(status) != 255;
        run.steps = run.finished ? WEXITSTATUS(status) : 0;
        return run;
    }

    // Counts the steps of `change` in a run to its end, then runs it once
    // killed after each step; every such run must really end in the kill.
    // `prepare` sets the library up before each run and `check` judges it
    // after (killAt 0 for the finished run).
    void killAfterEveryStep(int minimumSteps, const std::function<void()>& prepare,
                            const std::function<bool()>& change, const std::function<void(int killAt)>& check) {
        prepare();
        const Run whole = runKilledAt(0, change);
        ASSERT_TRUE(whole.finished) << "the change failed without a kill";
        ASSERT_GE(whole.steps, minimumSteps);
        check(0);
        for (int killAt = 1; killAt <= whole.steps; ++killAt) {
            prepare();
            const Run run = runKilledAt(killAt, change);
            ASSERT_TRUE(run.killed) << "no kill after step " << killAt << " of " << whole.steps;
            check(killAt);
        }
    }

    bool edit(const std::string& rendered, const std::string& marker) {
        PhotoLibrary library(root());
        AssetFileStore store(library.root());
        return store.applyEdit("A/p.jpg", rendered, {kPrintFormatIdentifier, "1.0", marker}, nullptr);
    }
    bool revert() {
        PhotoLibrary library(root());
        AssetFileStore store(library.root());
        return store.revertToOriginal("A/p.jpg", nullptr);
    }

    // The library as a fresh program sees it (which finishes what was left).
    struct Seen {
        std::string picture;
        std::optional<std::string> data;
        std::optional<std::string> original;
        bool leftovers = false;
    };
    Seen look() {
        PhotoLibrary library(root());
        library.fetchAssets(library.fetchSmartAlbums()[0]);
        Seen seen;
        seen.picture = readFile(at("A/p.jpg"));
        auto asset = library.fetchAsset("A/p.jpg");
        EXPECT_TRUE(asset);
        if (asset) {
            auto input = library.contentEditingInput(*asset, canHandleAdjustmentData);
            if (input && input->adjustmentData()) seen.data = input->adjustmentData()->data;
            if (auto o = library.originalPath(*asset)) seen.original = readFile(*o);
        }
        if (fs::exists(at("A/.halvane-originals")))
            for (const auto& e : fs::directory_iterator(at("A/.halvane-originals"))) {
                const std::string n = e.path().filename().string();
                if (n.find(".tmp") != std::string::npos || n.find(".journal") != std::string::npos)
                    seen.leftovers = true;
            }
        return seen;
    }

    std::string original_;
};

TEST_F(CrashSafetyTest, AnInterruptedEditLeavesTheOldOrTheNewState) {
    const std::string rendered = makeJpeg(40, 30, 200);
    killAfterEveryStep(
        6,  // folder, staged, journal, original, sidecar, replaced
        [&] {
            fs::remove_all(at("A"));
            putFile(at("A/p.jpg"), original_);
        },
        [&] { return edit(rendered, "one"); },
        [&](int killAt) {
            const Seen s = look();
            EXPECT_FALSE(s.leftovers) << killAt;
            const bool old = s.picture == original_ && !s.data;
            const bool done = s.picture == rendered && s.data == std::optional<std::string>("one") &&
                              s.original == std::optional<std::string>(original_);
            EXPECT_TRUE(killAt == 0 ? done : old || done) << "killed after step " << killAt;
            // The original is somewhere, whole.
            EXPECT_TRUE(s.picture == original_ || s.original == std::optional<std::string>(original_)) << killAt;
        });
}

TEST_F(CrashSafetyTest, AnInterruptedSecondEditKeepsTheFirstOriginal) {
    const std::string first = makeJpeg(40, 30, 200), second = makeJpeg(40, 30, 60);
    killAfterEveryStep(
        4,
        [&] {
            fs::remove_all(at("A"));
            putFile(at("A/p.jpg"), original_);
            ASSERT_TRUE(edit(first, "one"));
        },
        [&] { return edit(second, "two"); },
        [&](int killAt) {
            const Seen s = look();
            EXPECT_FALSE(s.leftovers) << killAt;
            EXPECT_EQ(s.original, std::optional<std::string>(original_)) << killAt;
            const bool old = s.picture == first && s.data == std::optional<std::string>("one");
            const bool done = s.picture == second && s.data == std::optional<std::string>("two");
            EXPECT_TRUE(killAt == 0 ? done : old || done) << "killed after step " << killAt;
        });
}

TEST_F(CrashSafetyTest, AnInterruptedRevertLeavesTheOldOrTheNewState) {
    const std::string rendered = makeJpeg(40, 30, 200);
    killAfterEveryStep(
        3,
        [&] {
            fs::remove_all(at("A"));
            putFile(at("A/p.jpg"), original_);
            ASSERT_TRUE(edit(rendered, "one"));
        },
        [&] { return revert(); },
        [&](int killAt) {
            const Seen s = look();
            EXPECT_FALSE(s.leftovers) << killAt;
            const bool old = s.picture == rendered && s.data == std::optional<std::string>("one") &&
                             s.original == std::optional<std::string>(original_);
            const bool done = s.picture == original_ && !s.data && !s.original;
            EXPECT_TRUE(killAt == 0 ? done : old || done) << "killed after step " << killAt;
        });
}

TEST_F(CrashSafetyTest, AnInterruptedCopyAddsNothingHalfWritten) {
    const std::string bytes = makeJpeg(30, 20, 5);
    killAfterEveryStep(
        2,
        [&] { fs::remove_all(at("Halvane")); },
        [&] {
            PhotoLibrary library(root());
            return library.performChangesAndWait(AssetChangeRequest::creationRequestForAssetFromImageData(bytes));
        },
        [&](int killAt) {
            PhotoLibrary library(root());
            auto copies = library.fetchAssets(library.fetchSmartAlbums()[2]);
            ASSERT_LE(copies.size(), 1u) << killAt;
            if (copies.size() == 1) {
                EXPECT_EQ(readFile(copies[0].path()), bytes) << killAt;
            }
            if (killAt == 0) {
                EXPECT_EQ(copies.size(), 1u);
            }
        });
}

} // namespace
} // namespace halvane::test
