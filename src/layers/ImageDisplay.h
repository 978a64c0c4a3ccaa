#pragma once

#include "platform/filters/CIImage.h"

namespace halvane {

// Whatever shows the darkroom's picture. The layer engine only hands it the
// latest result (or nothing); how it draws is the view's business.
class ImageDisplay {
public:
    virtual ~ImageDisplay() = default;
    virtual void setImage(const CIImageRef& image) = 0;
};

} // namespace halvane
