#pragma once

#include "platform/filters/CIImage.h"

namespace halvane {

// Whatever shows the darkroom's picture. The layer engine hands it the latest
// result (or nothing); how it draws is the view's business. When the engine
// renders off the main thread, the results it hands over are always pixels
// (CIImage::sourceBitmap), the view hears that a render is under way, and how
// far it has come.
class ImageDisplay {
public:
    virtual ~ImageDisplay() = default;
    virtual void setImage(const CIImageRef& image) = 0;
    // True from a change until its picture is handed over.
    virtual void setBusy(bool) {}
    // Fraction 0..1 of the render under way.
    virtual void setProgress(double) {}
};

} // namespace halvane
