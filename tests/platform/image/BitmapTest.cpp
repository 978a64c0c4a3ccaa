#include <gtest/gtest.h>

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
