#pragma once

#include <chrono>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane {

// Where the darkroom shows the date preview: the photograph's on-screen size
// (the image view) and the screen width that sizes the label.
struct DarkroomViewGeometry {
    double screenWidth = 414.0;
    double imageViewWidth = 0.0;
    double imageViewHeight = 0.0;

    // The geometry the darkroom would show for a picture of this size in its
    // default window, from the screen model and the stored safe inset.
    static DarkroomViewGeometry forPicture(int pictureWidth, int pictureHeight);
};

// The date imprint of a developed picture: seven-segment digits in "#ffa200",
// right-aligned, at the size and place of the on-screen preview label scaled
// by k = picture height / image view height (right edge 22.5 points in from
// the picture's right edge, centre 11.25 points above its bottom).
class DateStamp {
public:
    // The label text: the date as the darkroom shows it, year first or last.
    static std::string textForDate(std::chrono::system_clock::time_point date, bool showYearFirst);

    // The picture with the stamp merged in; nothing when the picture is
    // missing or the stamp cannot be drawn (no font).
    static BitmapRef stampDate(const BitmapRef& developed, const std::string& text,
                               const DarkroomViewGeometry& view);
};

} // namespace halvane
