// The run loop, the notification bus, the log and atomic writes.
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace halvane;

TEST(RunLoop, MainQueueRunsOnTheLoopThreadInOrder) {
    RunLoop loop(2);
    std::vector<int> order;
    loop.postMain([&] { order.push_back(1); });
    loop.postMain([&] { order.push_back(2); });
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 2; }, 1.0));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RunLoop, BackgroundWorkHandsResultBackToMain) {
    RunLoop loop(2);
    std::atomic<bool> ranOffMain{false};
    bool delivered = false;
    loop.postWork(WorkQueue::Render, WorkPriority::Visible, [&] {
        ranOffMain = !loop.isMainThread();
        loop.postMain([&] { delivered = loop.isMainThread(); });
    });
    EXPECT_TRUE(loop.runUntil([&] { return delivered; }, 2.0));
    EXPECT_TRUE(ranOffMain);
}

TEST(RunLoop, DelayedWorkWaitsAndKeepsOrder) {
    RunLoop loop(1);
    std::vector<int> order;
    auto start = std::chrono::steady_clock::now();
    loop.postAfter(0.05, [&] { order.push_back(2); });
    loop.postAfter(0.0, [&] { order.push_back(1); });
    loop.postAfter(0.05, [&] { order.push_back(3); });
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }, 2.0));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST(NotificationCenter, DeliversByNameWithObjectAndRemovesAllRegistrations) {
    NotificationCenter center;
    int a = 0, b = 0;
    int observer = 0;
    std::string seen;
    center.addObserver(&observer, "one", [&](const Notification& n) {
        ++a;
        seen = std::any_cast<std::string>(n.object);
    });
    center.addObserver(&observer, "two", [&](const Notification&) { ++b; });
    center.post("one", std::string("1_3"));
    center.post("three");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(seen, "1_3");
    center.removeObserver(&observer);
    center.post("one");
    center.post("two");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST(NotificationCenter, HandlerMayRemoveAnotherObserverDuringPost) {
    NotificationCenter center;
    int first = 0, second = 0, calls = 0;
    center.addObserver(&first, "n", [&](const Notification&) {
        ++calls;
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", [&](const Notification&) { ++calls; });
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(Log, CaptureSeesExactTexts) {
    LogCapture capture;
    Log::format("Kunde inte spara %s", "a.png");
    Log::message("error");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Kunde inte spara a.png", "error"}));
}

TEST(AtomicFile, ReplacesContentsAndLeavesNoTemporaries) {
    test::TempDir dir;
    std::string path = dir.file("a.xml");
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(*readWholeFile(path), "second");
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(AtomicFile, FailureKeepsOldFileAndSaysWhy) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/a.xml"), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readWholeFile(dir.file("missing/a.xml")).has_value());
}

class PathsTest : public test::IsolatedHomeTest {};

TEST_F(PathsTest, DocumentsFolderFollowsXdgDataHome) {
    EXPECT_EQ(documents(), home_.file(".local/share/Halvane"));
    EXPECT_TRUE(std::filesystem::is_directory(documents()));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Paths::documentsFolder(), home_.file(".local/share/Halvane"));
}
