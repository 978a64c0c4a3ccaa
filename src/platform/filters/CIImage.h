#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/filters/CIRect.h"
#include "platform/image/Bitmap.h"

namespace halvane {

namespace detail {
class ImageNode;
}

class CIImage;
using CIImageRef = std::shared_ptr<const CIImage>;

// An immutable, lazily evaluated picture: a recipe (source pixels and the
// filters applied to them) with an extent, computed only when a context
// renders it. Images are shared by reference and safe to use from any thread.
class CIImage {
public:
    // A bitmap picture: extent (0, 0, width, height); bitmap row k is image
    // row y = height - 1 - k. The bitmap is referenced, not copied, and must
    // not change afterwards. Nothing for a missing bitmap.
    static CIImageRef imageWithCGImage(const BitmapRef& bitmap);
    static CIImageRef initWithImage(const BitmapRef& bitmap) { return imageWithCGImage(bitmap); }

    // A camera frame in 32-bit BGRA, wrapped without copying: rows from the
    // top, bytesPerRow apart. keepAlive holds whatever owns the memory for as
    // long as the image (or a render of it) lives. Nothing for a bad size.
    static CIImageRef imageWithCVPixelBuffer(const uint8_t* baseAddress, int width, int height, size_t bytesPerRow,
                                             std::shared_ptr<const void> keepAlive);

    // Premultiplied float RGBA, width * height * 4 values, rows from the top.
    static CIImageRef imageWithBitmapData(std::shared_ptr<const std::vector<float>> rgba, int width, int height);

    CIRect extent() const;
    // True when a pixel may depend on other places of the inputs (blur,
    // resampling); false when each pixel comes from the same place alone.
    bool readsNeighbours() const;

    // The picture `develop` makes from the whole of this one's pixels (rows
    // from the top), for work that reads far across the picture. It is made
    // when first rendered and kept with the image; develop must keep the size.
    static CIImageRef imageByDevelopingWhole(const CIImageRef& input, std::function<BitmapRef(const Bitmap&)> develop);

    // The same picture cut to a rectangle (rounded outward); pixels keep their coordinates.
    CIImageRef imageByCroppingToRect(const CIRect& rect) const;

    explicit CIImage(std::shared_ptr<const detail::ImageNode> node, BitmapRef bitmap = nullptr)
        : node_(std::move(node)), bitmap_(std::move(bitmap)) {}
    const std::shared_ptr<const detail::ImageNode>& node() const { return node_; }

    // The bitmap this image was made from, when the image is nothing more than
    // that bitmap (a render of it would be an exact copy); else nothing. The
    // pixels are shared: do not change them.
    const BitmapRef& sourceBitmap() const { return bitmap_; }

private:
    std::shared_ptr<const detail::ImageNode> node_;
    BitmapRef bitmap_;
};

} // namespace halvane
