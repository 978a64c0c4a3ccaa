#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "foundation/DarkroomGeometry.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// Where the darkroom shows the date preview: the photograph's on-screen size
// (the image view) and the screen width that sizes the label.
struct DarkroomViewGeometry {
    double screenWidth = 414.0;
    double imageViewWidth = 0.0;
    double imageViewHeight = 0.0;

    // Where the darkroom shows a picture of this size: by default in the
    // program's window as it is now (screen model and stored safe inset).
    static DarkroomViewGeometry forPicture(int pictureWidth, int pictureHeight,
                                           const DarkroomGeometry& darkroom = DarkroomGeometry::current());
};

// The date imprint of a developed picture: seven-segment digits in "#ffa200",
// right-aligned, at the size and place of the on-screen preview label scaled
// by k = picture height / image view height (right edge 22.5 points in from
// the picture's right edge, centre 11.25 points above its bottom).
class DateStamp {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The date the darkroom shows and stamps for a photograph created at
    // `creationDate`: that date, or `now` when there is none or it lies less
    // than 10 seconds after 1970-01-01 (a cleared camera clock).
    static TimePoint dateToShow(std::optional<TimePoint> creationDate, TimePoint now);

    // The label text: the date as the darkroom shows it, year first or last.
    static std::string textForDate(std::chrono::system_clock::time_point date, bool showYearFirst);

    // The picture with the stamp merged in; nothing when the picture is
    // missing or the stamp cannot be drawn (no font).
    static BitmapRef stampDate(const BitmapRef& developed, const std::string& text,
                               const DarkroomViewGeometry& view);

    // The stamp for a picture of width x height: the rendered label and the
    // point its centre goes to. Nothing for an empty view or without a font.
    struct Label {
        BitmapRef picture;
        double centreX = 0.0, centreY = 0.0;
    };
    static std::optional<Label> labelForPicture(int width, int height, const std::string& text,
                                                const DarkroomViewGeometry& view);
};

} // namespace halvane
