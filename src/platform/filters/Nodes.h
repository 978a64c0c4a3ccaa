#pragma once

// The node kinds of the filter graph. Factories take parameters already
// checked by the filter layer (finite numbers, valid sizes).

#include <functional>
#include <memory>
#include <vector>

#include "platform/filters/FilterGraph.h"
#include "platform/image/Bitmap.h"

namespace halvane::detail {

// 8-bit pixels in memory (a bitmap or a camera frame), rows top-down, wrapped
// without a copy; owner keeps the memory alive.
class Source8Node final : public ImageNode {
public:
    enum Order { RGBA = 0, BGRA = 1 };
    Source8Node(const uint8_t* base, int64_t width, int64_t height, ptrdiff_t rowBytes, Order order,
                std::shared_ptr<const void> owner);
    NodeKind kind() const override { return NodeKind::Source8; }
    void eval(const IRect& tile, const Planes& out, Arena& arena) const override;

    // The pixel at Core Image (x, y), which must lie inside the extent.
    const uint8_t* pixel(int64_t x, int64_t y) const { return base_ + (height_ - 1 - y) * rowBytes_ + x * 4; }
    Order order() const { return order_; }

private:
    const uint8_t* base_;
    int64_t height_;
    ptrdiff_t rowBytes_;
    Order order_;
    std::shared_ptr<const void> owner_;
};

class CubeNode final : public ImageNode {
public:
    CubeNode(NodeRef input, std::shared_ptr<const std::vector<float>> data, int dimension);
    NodeKind kind() const override { return NodeKind::Cube; }
    void eval(const IRect& tile, const Planes& out, Arena& arena) const override;
    bool evalToRGBA8(const IRect& tile, uint8_t* row0, ptrdiff_t step, Arena& arena) const override;

    const ImageNode& input() const { return *input_; }
    const float* table() const { return data_->data(); }
    int dimension() const { return dimension_; }

private:
    NodeRef input_;
    std::shared_ptr<const std::vector<float>> data_;
    int dimension_;
};

// One colour everywhere (premultiplied).
class ConstantColorNode final : public ImageNode {
public:
    explicit ConstantColorNode(const float rgba[4]) : ImageNode(IRect::plane(), false) {
        for (int k = 0; k < 4; ++k) rgba_[k] = rgba[k];
    }
    NodeKind kind() const override { return NodeKind::Constant; }
    void eval(const IRect& tile, const Planes& out, Arena&) const override { fillPlanes(out, tile.w, tile.h, rgba_); }
    const float* color() const { return rgba_; }

private:
    float rgba_[4];
};

NodeRef makeFloatSource(std::shared_ptr<const std::vector<float>> rgba, int64_t width, int64_t height);
NodeRef makeConstantColor(const float premultipliedRGBA[4]);
NodeRef makeCrop(NodeRef input, const IRect& rect);
// The picture `develop` makes from the whole of the input's pixels, made when
// a tile of it is first wanted and kept; clear where develop gives nothing.
// `source` is the input's own bitmap when the input is nothing more.
NodeRef makeWholeDevelopment(NodeRef input, BitmapRef source, std::function<BitmapRef(const Bitmap&)> develop);

NodeRef makeExposure(NodeRef input, float ev);
NodeRef makeColorControls(NodeRef input, float saturation, float brightness, float contrast);
NodeRef makeVibrance(NodeRef input, float amount);
// out.rgb = m (row-major 3x3) * rgb.
NodeRef makeColorMatrix(NodeRef input, const float m[9]);
NodeRef makeVignette(NodeRef input, float radius, float intensity);
NodeRef makeHighlightShadow(NodeRef input, float highlight, float shadow, float radius);
NodeRef makeHighlightShadowPoint(NodeRef input, float highlight, float shadow);

NodeRef makeOverlay(NodeRef source, NodeRef backdrop);
NodeRef makeScreen(NodeRef source, NodeRef backdrop);
NodeRef makeBlendWithMask(NodeRef image, NodeRef background, NodeRef mask);

NodeRef makeSharpenLuminance(NodeRef input, float sharpness, float radius);
NodeRef makeStraighten(NodeRef input, double angle);
// The smallest zoom that leaves no empty corner after turning a w x h picture.
double straightenScale(double w, double h, double angle);

// Samples of the highlight/shadow tone curve for the kernels (see
// kernels::highlightShadow), computed exactly.
std::vector<float> toneCurve(float highlight, float shadow);

// Gaussian weights for sigma, taps |k| <= ceil(3 sigma), normalised; radius out.
std::vector<float> gaussianWeights(double sigma, int& radius);

} // namespace halvane::detail
