/*
 * Turns source pixels (shared bitmaps, BGRA camera frames and float arrays) into images that wrap
 * source nodes, after checking sizes and pointers. Every failure is logged and gives nullptr. Each
 * image keeps a node from Nodes.h, and extent, readsNeighbours, whole-picture development and
 * cropping all work through that node. Cropping goes through the CICrop filter, so it follows that
 * filter's rules.
 */
#include "platform/filters/CIImage.h"

#include "platform/Log.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/Nodes.h"

namespace halvane {

using detail::IRect;
using detail::Source8Node;

namespace {

// Each side must be positive and at most kMaxCoord, and the area at most kMaxPixels. The product
// is taken in int64_t, so two large int sides cannot overflow it.
bool sizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= detail::kMaxCoord && height <= detail::kMaxCoord &&
           width * height <= Bitmap::kMaxPixels;
}

} // namespace

// The bitmap's size is not checked here. The bitmap is given to the node as the owner of its rows
// and is also stored as sourceBitmap, so renders can treat the image as an exact copy of it.
CIImageRef CIImage::imageWithCGImage(const BitmapRef& bitmap) {
    if (!bitmap) {
        Log::message("CIImage: no bitmap to make an image from");
        return nullptr;
    }
    auto node = std::make_shared<Source8Node>(bitmap->data(), bitmap->width(), bitmap->height(),
                                              ptrdiff_t(bitmap->rowBytes()), Source8Node::RGBA, bitmap);
    return std::make_shared<CIImage>(std::move(node), bitmap);
}

CIImageRef CIImage::imageWithCVPixelBuffer(const uint8_t* baseAddress, int width, int height, size_t bytesPerRow,
                                           std::shared_ptr<const void> keepAlive) {
    // Padding after each row is allowed, but a row must hold at least width × 4 bytes: width 1920
    // needs at least 7680.
    if (!baseAddress || !sizeAllowed(width, height) || bytesPerRow < size_t(width) * 4) {
        Log::format("CIImage: unusable pixel buffer (%dx%d, %zu bytes per row)", width, height, bytesPerRow);
        return nullptr;
    }
    auto node = std::make_shared<Source8Node>(baseAddress, width, height, ptrdiff_t(bytesPerRow), Source8Node::BGRA,
                                              std::move(keepAlive));
    return std::make_shared<CIImage>(std::move(node));
}

CIImageRef CIImage::imageWithBitmapData(std::shared_ptr<const std::vector<float>> rgba, int width, int height) {
    // Larger arrays pass this check; only a shorter one is refused.
    if (!rgba || !sizeAllowed(width, height) || rgba->size() < size_t(width) * size_t(height) * 4) {
        Log::format("CIImage: float pixel data does not hold %dx%d pixels", width, height);
        return nullptr;
    }
    return std::make_shared<CIImage>(detail::makeFloatSource(std::move(rgba), width, height));
}

CIImageRef CIImage::imageByDevelopingWhole(const CIImageRef& input, std::function<BitmapRef(const Bitmap&)> develop) {
    // The input's source bitmap is handed on along with its node.
    if (!input || !develop || input->node()->extent().infinite || input->node()->extent().empty()) return nullptr;
    return std::make_shared<CIImage>(
        detail::makeWholeDevelopment(input->node(), input->sourceBitmap(), std::move(develop)));
}

CIRect CIImage::extent() const { return node_->extent().toCIRect(); }

bool CIImage::readsNeighbours() const { return node_->hasAreaOp(); }

// The wrapper made from node_ carries no bitmap, so the cropped image never reports a source
// bitmap. A rectangle with no area gives nothing.
CIImageRef CIImage::imageByCroppingToRect(const CIRect& rect) const {
    auto crop = CIFilter::filterWithName("CICrop");
    crop->setValue(std::make_shared<const CIImage>(node_), "inputImage");
    crop->setValue(CIVector::vectorWithCGRect(rect), "inputRectangle");
    return crop->outputImage();
}

} // namespace halvane
