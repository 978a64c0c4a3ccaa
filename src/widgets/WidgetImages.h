#pragma once

#include "platform/image/Bitmap.h"

#include <QImage>

#include <string>

namespace halvane {

// Named pictures for widgets and screens, and the one place where the
// core's bitmaps and Qt's images meet.
class WidgetImages {
public:
    // The best resource picture for this screen, looked up like every
    // device-variant picture (for the screen model's height and scale, then
    // "@<scale>x", "@2x", the plain name, then the documents folder). Its
    // device pixel ratio is the variant's scale, so its size in points is
    // the drawing's size whatever the variant. Null (and logged) when none.
    static QImage imageNamed(const std::string& name);
    // Forgets the resource pictures kept so far (after a change of the screen model).
    static void clearCache();

    // The bitmap's pixels as an image that shares them (read-only; Qt copies
    // on write). Null for no bitmap.
    static QImage toQImage(const BitmapRef& bitmap, double devicePixelRatio = 1.0);
    // A copy of the image's pixels as a bitmap (premultiplied RGBA); nothing
    // for a null image.
    static BitmapRef toBitmap(const QImage& image);
    // The scale a resource variant's name states ("x@3x" -> 3, "x-812h@2x"
    // -> 2); 1 when it states none.
    static double scaleOfVariant(const std::string& variantName);
};

} // namespace halvane
