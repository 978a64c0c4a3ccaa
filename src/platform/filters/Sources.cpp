#include <mutex>

#include "platform/Log.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"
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

// Work that reads far across the picture (halation): the input is made into
// pixels whole once, developed, and its tiles are read from the result.
class WholeDevelopmentNode final : public ImageNode {
public:
    WholeDevelopmentNode(NodeRef input, BitmapRef source, std::function<BitmapRef(const Bitmap&)> develop)
        : ImageNode(input->extent(), true), input_(std::move(input)), source_(std::move(source)),
          develop_(std::move(develop)) {}

    void eval(const IRect& tile, const Planes& out, Arena&) const override {
        std::call_once(once_, [this] { make(); });
        const float clear[4] = {0, 0, 0, 0};
        if (!result_) {
            fillPlanes(out, tile.w, tile.h, clear);
            return;
        }
        const IRect& e = extent();
        for (int64_t j = 0; j < tile.h; ++j) {
            const int64_t y = tile.y + j;
            const uint8_t* src = result_->row(int(e.h - 1 - (y - e.y))) + (tile.x - e.x) * 4;
            kernels::loadRGBA8(src, tile.w, 0, out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j));
        }
    }

private:
    void make() const {
        BitmapRef pixels = source_;
        if (!pixels) pixels = CIContext::context()->createCGImage(std::make_shared<const CIImage>(input_));
        if (pixels) result_ = develop_(*pixels);
        if (result_ && (result_->width() != extent().w || result_->height() != extent().h)) result_.reset();
        if (!result_) Log::message("A whole-picture filter made no picture");
        source_.reset();
    }

    NodeRef input_;
    mutable BitmapRef source_;
    std::function<BitmapRef(const Bitmap&)> develop_;
    mutable std::once_flag once_;
    mutable BitmapRef result_;
};

} // namespace

NodeRef makeWholeDevelopment(NodeRef input, BitmapRef source, std::function<BitmapRef(const Bitmap&)> develop) {
    return std::make_shared<WholeDevelopmentNode>(std::move(input), std::move(source), std::move(develop));
}

NodeRef makeFloatSource(std::shared_ptr<const std::vector<float>> rgba, int64_t width, int64_t height) {
    return std::make_shared<FloatSourceNode>(std::move(rgba), width, height);
}

NodeRef makeConstantColor(const float premultipliedRGBA[4]) {
    return std::make_shared<ConstantColorNode>(premultipliedRGBA);
}

NodeRef makeCrop(NodeRef input, const IRect& rect) { return std::make_shared<CropNode>(std::move(input), rect); }

} // namespace halvane::detail
