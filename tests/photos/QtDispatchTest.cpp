#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Dispatch.h"

namespace halvane::test {
namespace {

TEST(QtDispatchTest, MainBackgroundAndDelayedWork) {
    EXPECT_TRUE(Dispatch::isMainThread());
    std::atomic<bool> backgroundOffMain{false};
    bool mainRan = false, backOnMain = false, delayed = false;
    const auto start = std::chrono::steady_clock::now();
    double delayedAfter = 0;
    Dispatch::async(WorkQueue::Library, [&] {
        backgroundOffMain = !Dispatch::isMainThread();
        Dispatch::main([&] { backOnMain = Dispatch::isMainThread(); });
        Dispatch::after(0.05, [&] {
            delayed = Dispatch::isMainThread();
            delayedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    });
    Dispatch::main([&] { mainRan = true; });
    EXPECT_FALSE(mainRan); // queued, not run in place
    ASSERT_TRUE(runEventsUntil([&] { return mainRan && backOnMain && delayed; }));
    EXPECT_TRUE(backgroundOffMain);
    EXPECT_GE(delayedAfter, 0.045);
}

} // namespace
} // namespace halvane::test
