#pragma once

#include <QImage>

namespace halvane {

// A Gaussian-like blur by three box passes, for shadows and frosted glass.
class ImageBlur {
public:
    // Blurs in place; radius in pixels (about two standard deviations).
    static void blur(QImage& image, double radius);
    // Blurs a picture shrunk by `downscale` and returns it at that small size;
    // the painter scales it back up smoothly at no visible loss.
    static QImage blurredSmall(const QImage& image, double radius, int downscale);
};

} // namespace halvane
