// The one reader of the date a photograph was taken.
#include <ctime>

#include <gtest/gtest.h>

#include "platform/image/ImageMetadata.h"

using namespace halvane;

namespace {

std::time_t local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace

TEST(ExifDate, ReadsLocalWallClockTimeAndRefusesUnsetOrBrokenDates) {
    struct Case {
        const char* text;
        std::time_t expected;  // -1: no date
    } cases[] = {
        {"2021:07:04 10:20:30", local(2021, 7, 4, 10, 20, 30)},
        {"2021:07:04 10:20:30\0", local(2021, 7, 4, 10, 20, 30)},
        {"2021:07:04 10:20:30  ", local(2021, 7, 4, 10, 20, 30)},
        {"1970:01:01 00:00:05", local(1970, 1, 1, 0, 0, 5)},
        {"1999:12:31 23:59:60", local(1999, 12, 31, 23, 59, 60)},
        {"0000:00:00 00:00:00", -1},
        {"", -1},
        {"    :  :     :  :  ", -1},
        {"2021-07-04 10:20:30", -1},
        {"2021:07:04T10:20:30", -1},
        {"2021:07:04 10:20", -1},
        {"2021:07:04 10:20:30.5", -1},
        {" 2021:07:04 10:20:3", -1},
        {"2021:13:04 10:20:30", -1},
        {"2021:00:04 10:20:30", -1},
        {"2021:07:00 10:20:30", -1},
        {"2021:07:32 10:20:30", -1},
        {"2021:07:04 24:00:00", -1},
        {"2021:07:04 10:60:00", -1},
        {"1799:07:04 10:20:30", -1},
        {"+021:07:04 10:20:30", -1},
    };
    for (const auto& c : cases) {
        const auto date = parseExifDate(c.text);
        if (c.expected == -1) {
            EXPECT_FALSE(date) << "'" << c.text << "'";
        } else {
            ASSERT_TRUE(date) << "'" << c.text << "'";
            EXPECT_EQ(std::chrono::system_clock::to_time_t(*date), c.expected) << c.text;
        }
    }
}

TEST(ExifDate, DateTakenComesFromTheExifBlock) {
    EXPECT_FALSE(dateTaken(nullptr));
    ImageMetadata metadata;
    metadata.exif = makeExif(6, "2020:01:02 03:04:05");
    parseExifFields(metadata);
    ASSERT_TRUE(dateTaken(&metadata));
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*dateTaken(&metadata)), local(2020, 1, 2, 3, 4, 5));

    metadata.exif = makeExif(1, "0000:00:00 00:00:00");
    parseExifFields(metadata);
    EXPECT_FALSE(dateTaken(&metadata));
    metadata.exif = makeExif(1);
    parseExifFields(metadata);
    EXPECT_FALSE(dateTaken(&metadata));
}
