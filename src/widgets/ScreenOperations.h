#pragma once

#include "platform/image/Bitmap.h"

namespace halvane {

class View;

// The utilities that act on views rather than on the headless core.
class ScreenOperations {
public:
    static constexpr double fadeSeconds = 0.25;

    // Animates the view's alpha to the value over a quarter second.
    static void fadeView(View* view, double to);
    // The view and its subviews as drawn now, on a transparent canvas of the
    // view's bounds size at `scale` pixels per point (1 unless given). The
    // view's own position, transform and alpha are left out, as a picture
    // of its content; subviews outside the bounds are cut off. Nothing for a
    // view of no size.
    static BitmapRef getScreenshotOfView(View* view, double scale = 1.0);
};

} // namespace halvane
