#include "print/DateStamp.h"

#include <cmath>

#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "platform/TextRenderer.h"

namespace halvane {

namespace {
constexpr double kLabelHeight = 45.0;
constexpr double kFontSize = 10.0;
constexpr double kRightInset = 22.5;
} // namespace

DarkroomViewGeometry DarkroomViewGeometry::forPicture(int pictureWidth, int pictureHeight,
                                                      const DarkroomGeometry& darkroom) {
    DarkroomViewGeometry g;
    g.screenWidth = darkroom.screenWidth();
    const Util::Size fitted = darkroom.imageViewSizeForPicture(pictureWidth, pictureHeight);
    g.imageViewWidth = fitted.width;
    g.imageViewHeight = fitted.height;
    return g;
}

DateStamp::TimePoint DateStamp::dateToShow(std::optional<TimePoint> creationDate, TimePoint now) {
    if (!creationDate || *creationDate < TimePoint(std::chrono::seconds(10))) return now;
    return *creationDate;
}

std::string DateStamp::textForDate(std::chrono::system_clock::time_point date, bool showYearFirst) {
    return Util::convertDateToString(date, showYearFirst);
}

std::optional<DateStamp::Label> DateStamp::labelForPicture(int width, int height, const std::string& text,
                                                           const DarkroomViewGeometry& view) {
    if (width <= 0 || height <= 0 || !(view.imageViewWidth > 0.0) || !(view.imageViewHeight > 0.0))
        return std::nullopt;
    const double k = height / view.imageViewHeight;
    const double labelWidth = view.screenWidth * 0.25;

    TextLabel label;
    label.text = text;
    label.fontFamily = Util::fontWithName("Segment7Standard", kFontSize).family;
    label.fontSize = k * kFontSize;
    label.color = Util::colorFromHexString("#ffa200");
    label.alignment = TextAlignment::Right;
    label.width = int(std::lround(k * labelWidth));
    label.height = int(std::lround(k * kLabelHeight));
    BitmapRef rendered = renderTextLabel(label);
    if (!rendered) return std::nullopt;

    // The preview label's centre inside the image view, carried over to the
    // picture in proportion.
    const double centreX = view.imageViewWidth - labelWidth / 2.0 - kRightInset;
    const double centreY = view.imageViewHeight - kLabelHeight / 4.0;
    return Label{rendered, centreX / view.imageViewWidth * width, centreY / view.imageViewHeight * height};
}

BitmapRef DateStamp::stampDate(const BitmapRef& developed, const std::string& text,
                               const DarkroomViewGeometry& view) {
    if (!developed) return nullptr;
    const std::optional<Label> label = labelForPicture(developed->width(), developed->height(), text, view);
    if (!label) return nullptr;
    return mergeImage(label->picture, PixelPoint{label->centreX, label->centreY}, developed);
}

} // namespace halvane
