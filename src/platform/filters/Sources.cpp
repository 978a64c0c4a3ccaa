#include "platform/filters/Kernels.h"
#include "platform/filters/Nodes.h"

namespace halvane::detail {

Source8Node::Source8Node(const uint8_t* base, int64_t width, int64_t height, ptrdiff_t rowBytes, Order order,
                         std::shared_ptr<const void> owner)
    : ImageNode(IRect::make(0, 0, width, height), false),
      base_(base),
      height_(height),
      rowBytes_(rowBytes),
      order_(order),
      owner_(std::move(owner)) {}

void Source8Node::eval(const IRect& tile, const Planes& out, Arena&) const {
    for (int64_t j = 0; j < tile.h; ++j)
        kernels::loadRGBA8(pixel(tile.x, tile.y + j), tile.w, order_, out.row(0, j), out.row(1, j), out.row(2, j),
                           out.row(3, j));
}

namespace {

// Float RGBA, premultiplied, rows top-down.
class FloatSourceNode final : public ImageNode {
public:
    FloatSourceNode(std::shared_ptr<const std::vector<float>> rgba, int64_t width, int64_t height)
        : ImageNode(IRect::make(0, 0, width, height), false), rgba_(std::move(rgba)), width_(width), height_(height) {}

    void eval(const IRect& tile, const Planes& out, Arena&) const override {
        for (int64_t j = 0; j < tile.h; ++j) {
            const float* src = rgba_->data() + ((height_ - 1 - (tile.y + j)) * width_ + tile.x) * 4;
            kernels::loadRGBAf(src, tile.w, out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j));
        }
    }

private:
    std::shared_ptr<const std::vector<float>> rgba_;
    int64_t width_, height_;
};

// Cropping only narrows the extent: pixels keep their coordinates.
class CropNode final : public ImageNode {
public:
    CropNode(NodeRef input, const IRect& rect)
        : ImageNode(rect.intersect(input->extent()), input->hasAreaOp()), input_(std::move(input)) {}
    void eval(const IRect& tile, const Planes& out, Arena& arena) const override { input_->eval(tile, out, arena); }
    bool evalToRGBA8(const IRect& tile, uint8_t* row0, ptrdiff_t step, Arena& arena) const override {
        return input_->evalToRGBA8(tile, row0, step, arena);
    }

private:
    NodeRef input_;
};

} // namespace

NodeRef makeFloatSource(std::shared_ptr<const std::vector<float>> rgba, int64_t width, int64_t height) {
    return std::make_shared<FloatSourceNode>(std::move(rgba), width, height);
}

NodeRef makeConstantColor(const float premultipliedRGBA[4]) {
    return std::make_shared<ConstantColorNode>(premultipliedRGBA);
}

NodeRef makeCrop(NodeRef input, const IRect& rect) { return std::make_shared<CropNode>(std::move(input), rect); }

} // namespace halvane::detail
