#include <gtest/gtest.h>

#include <cstring>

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
