#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/image/Bitmap.h"

using namespace halvane;

TEST(Bitmap, RefusesEmptyAndOversizedPictures) {
    EXPECT_EQ(Bitmap::create(0, 10), nullptr);
    EXPECT_EQ(Bitmap::create(10, -1), nullptr);
    EXPECT_EQ(Bitmap::create(70000, 70000), nullptr);
    auto b = Bitmap::create(3, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rowBytes(), 12u);
    EXPECT_EQ(b->pixel(2, 1)[3], 0);  // starts transparent
}

TEST(Bitmap, LargePicturesStartTransparentAndCopyWhole) {
    // Large enough for the separate mapping used for big pictures.
    auto b = Bitmap::create(1500, 1000);
    ASSERT_NE(b, nullptr);
    for (size_t i = 0; i < b->byteCount(); i += 4093) ASSERT_EQ(b->data()[i], 0);
    b->pixel(0, 0)[0] = 7;
    b->pixel(1499, 999)[3] = 9;
    auto copy = b->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pixel(0, 0)[0], 7);
    EXPECT_EQ(copy->pixel(1499, 999)[3], 9);
    EXPECT_EQ(std::memcmp(copy->data(), b->data(), b->byteCount()), 0);
}

TEST(BitmapPool, HandsOutAgainOnlyWhatNobodyElseHolds) {
    BitmapPool pool(4);
    BitmapRef shown = pool.take(30, 20);
    ASSERT_NE(shown, nullptr);
    Bitmap* const first = shown.get();
    // Still held (shown, cached, read by another thread): never handed out.
    BitmapRef second = pool.take(30, 20);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), first);
    // A copy of the reference elsewhere keeps it from being taken too.
    BitmapRef copy = shown;
    shown.reset();
    EXPECT_NE(pool.take(30, 20).get(), first);
    copy.reset();
    EXPECT_EQ(pool.take(30, 20).get(), first);
}

TEST(BitmapPool, KeepsOneSizeAndAtMostItsCapacity) {
    BitmapPool pool(2);
    std::vector<BitmapRef> held;
    for (int i = 0; i < 4; ++i) held.push_back(pool.take(8, 8));
    EXPECT_EQ(pool.size(), 2u);
    held.clear();
    // Another size: the unused ones of the old size are let go.
    BitmapRef other = pool.take(9, 8);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width(), 9);
    EXPECT_EQ(pool.size(), 1u);
    other.reset();
    pool.releaseUnused();
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.take(0, 8), nullptr);
}
