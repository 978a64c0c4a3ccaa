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

    // Runs `change` in a child killed after step `killAt` (0 = never).
    // Returns how many steps the child reported before it ended.
    bool runKilledAt(int killAt, const std::function<bool()>& change) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int steps = 0;
            AssetFileStore::setStepHookForTesting([&](const std::string&) {
                if (++steps == killAt) ::raise(SIGKILL);
            });
            const bool ok = change();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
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
    int killedRuns = 0;
    for (int killAt = 1;; ++killAt) {
        fs::remove_all(at("A"));
        putFile(at("A/p.jpg"), original_);
        const bool killed = runKilledAt(killAt, [&] { return edit(rendered, "one"); });
        const Seen s = look();
        EXPECT_FALSE(s.leftovers) << killAt;
        const bool old = s.picture == original_ && !s.data;
        const bool done = s.picture == rendered && s.data == std::optional<std::string>("one") &&
                          s.original == std::optional<std::string>(original_);
        EXPECT_TRUE(old || done) << "killed after step " << killAt;
        // The original is somewhere, whole.
        EXPECT_TRUE(s.picture == original_ || s.original == std::optional<std::string>(original_)) << killAt;
        if (!killed) break;
        ++killedRuns;
    }
    EXPECT_GE(killedRuns, 6); // folder, staged, journal, original, sidecar, replaced (, done)
}

TEST_F(CrashSafetyTest, AnInterruptedSecondEditKeepsTheFirstOriginal) {
    const std::string first = makeJpeg(40, 30, 200), second = makeJpeg(40, 30, 60);
    for (int killAt = 1;; ++killAt) {
        fs::remove_all(at("A"));
        putFile(at("A/p.jpg"), original_);
        ASSERT_TRUE(edit(first, "one"));
        const bool killed = runKilledAt(killAt, [&] { return edit(second, "two"); });
        const Seen s = look();
        EXPECT_FALSE(s.leftovers) << killAt;
        EXPECT_EQ(s.original, std::optional<std::string>(original_)) << killAt;
        const bool old = s.picture == first && s.data == std::optional<std::string>("one");
        const bool done = s.picture == second && s.data == std::optional<std::string>("two");
        EXPECT_TRUE(old || done) << "killed after step " << killAt;
        if (!killed) break;
    }
}

TEST_F(CrashSafetyTest, AnInterruptedRevertLeavesTheOldOrTheNewState) {
    const std::string rendered = makeJpeg(40, 30, 200);
    for (int killAt = 1;; ++killAt) {
        fs::remove_all(at("A"));
        putFile(at("A/p.jpg"), original_);
        ASSERT_TRUE(edit(rendered, "one"));
        const bool killed = runKilledAt(killAt, [&] { return revert(); });
        const Seen s = look();
        EXPECT_FALSE(s.leftovers) << killAt;
        const bool old = s.picture == rendered && s.data == std::optional<std::string>("one") &&
                         s.original == std::optional<std::string>(original_);
        const bool done = s.picture == original_ && !s.data && !s.original;
        EXPECT_TRUE(old || done) << "killed after step " << killAt;
        if (!killed) break;
    }
}

TEST_F(CrashSafetyTest, AnInterruptedCopyAddsNothingHalfWritten) {
    const std::string bytes = makeJpeg(30, 20, 5);
    for (int killAt = 1;; ++killAt) {
        fs::remove_all(at("Halvane"));
        const bool killed = runKilledAt(killAt, [&] {
            PhotoLibrary library(root());
            return library.performChangesAndWait(AssetChangeRequest::creationRequestForAssetFromImageData(bytes));
        });
        PhotoLibrary library(root());
        auto copies = library.fetchAssets(library.fetchSmartAlbums()[2]);
        ASSERT_LE(copies.size(), 1u);
        if (copies.size() == 1) {
            EXPECT_EQ(readFile(copies[0].path()), bytes);
        }
        if (!killed) {
            EXPECT_EQ(copies.size(), 1u);
            break;
        }
    }
}

} // namespace
} // namespace halvane::test
