#include "platform/filters/Kernels.h"
#include "platform/filters/Nodes.h"

namespace halvane::detail {

namespace {

enum class BlendMode { Overlay, Screen };

// Source over backdrop; the extent is the union, each input clear outside its own.
class BlendNode final : public ImageNode {
public:
    BlendNode(BlendMode mode, NodeRef source, NodeRef backdrop)
        : ImageNode(source->extent().unite(backdrop->extent()), source->hasAreaOp() || backdrop->hasAreaOp()),
          mode_(mode),
          source_(std::move(source)),
          backdrop_(std::move(backdrop)) {}

    NodeKind kind() const override { return mode_ == BlendMode::Overlay ? NodeKind::Overlay : NodeKind::Other; }
    bool isScreen() const { return mode_ == BlendMode::Screen; }
    const NodeRef& source() const { return source_; }
    const NodeRef& backdrop() const { return backdrop_; }

    void eval(const IRect& t, const Planes& out, Arena& arena) const override {
        evalClipped(*source_, t, out, arena);
        ArenaScope scope(arena);
        Planes b = arena.planes(t.w, t.h);
        evalClipped(*backdrop_, t, b, arena);
        auto blend = mode_ == BlendMode::Overlay ? kernels::overlay : kernels::screen;
        for (int64_t j = 0; j < t.h; ++j)
            blend(out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j), b.row(0, j), b.row(1, j), b.row(2, j),
                  b.row(3, j), t.w);
    }

    // The film look on 8-bit pixels (cube on a picture, overlaid on a grain
    // picture) runs as one fused kernel from bytes to bytes.
    bool evalToRGBA8(const IRect& t, uint8_t* row0, ptrdiff_t step, Arena&) const override {
        if (mode_ != BlendMode::Overlay || source_->kind() != NodeKind::Cube ||
            backdrop_->kind() != NodeKind::Source8)
            return false;
        const auto& cube = static_cast<const CubeNode&>(*source_);
        if (cube.input().kind() != NodeKind::Source8) return false;
        const auto& picture = static_cast<const Source8Node&>(cube.input());
        const auto& grain = static_cast<const Source8Node&>(*backdrop_);
        if (!picture.extent().contains(t) || !grain.extent().contains(t)) return false;
        for (int64_t j = 0; j < t.h; ++j)
            kernels::cubeOverlayRGBA8(picture.pixel(t.x, t.y + j), picture.order(), grain.pixel(t.x, t.y + j),
                                      grain.order(), t.w, cube.table(), cube.dimension(), row0 + j * step);
        return true;
    }

private:
    BlendMode mode_;
    NodeRef source_, backdrop_;
};

IRect maskedExtent(const ImageNode& image, const ImageNode& background, const ImageNode& mask) {
    return background.extent().unite(image.extent().intersect(mask.extent()));
}

class BlendWithMaskNode final : public ImageNode {
public:
    BlendWithMaskNode(NodeRef image, NodeRef background, NodeRef mask)
        : ImageNode(maskedExtent(*image, *background, *mask),
                    image->hasAreaOp() || background->hasAreaOp() || mask->hasAreaOp()),
          image_(std::move(image)),
          background_(std::move(background)),
          mask_(std::move(mask)) {
        // A texture layer: the picture screened with a texture, mixed back
        // over the same picture by a uniform strength.
        const auto* screen = dynamic_cast<const BlendNode*>(image_.get());
        if (screen && screen->isScreen() && screen->source() == background_ && mask_->kind() == NodeKind::Constant)
            texture_ = screen->backdrop();
    }

    void eval(const IRect& t, const Planes& out, Arena& arena) const override {
        if (texture_ && image_->extent().contains(t)) {
            // The picture is made once instead of twice, and both blends
            // run in one pass; the values are the same.
            evalClipped(*background_, t, out, arena);
            ArenaScope scope(arena);
            Planes tex = arena.planes(t.w, t.h);
            evalClipped(*texture_, t, tex, arena);
            const float strength = static_cast<const ConstantColorNode&>(*mask_).color()[1];
            for (int64_t j = 0; j < t.h; ++j)
                kernels::screenThenBlendWithConstantMask(out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j),
                                                         tex.row(0, j), tex.row(1, j), tex.row(2, j), tex.row(3, j),
                                                         strength, t.w);
            return;
        }
        evalClipped(*image_, t, out, arena);
        ArenaScope scope(arena);
        Planes b = arena.planes(t.w, t.h);
        evalClipped(*background_, t, b, arena);
        if (mask_->kind() == NodeKind::Constant) {
            // A uniform strength (texture layers): no mask planes at all.
            const float strength = static_cast<const ConstantColorNode&>(*mask_).color()[1];
            for (int64_t j = 0; j < t.h; ++j)
                kernels::blendWithConstantMask(out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j),
                                               b.row(0, j), b.row(1, j), b.row(2, j), b.row(3, j), strength, t.w);
            return;
        }
        Planes m = arena.planes(t.w, t.h);
        evalClipped(*mask_, t, m, arena);
        for (int64_t j = 0; j < t.h; ++j)
            kernels::blendWithMask(out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j), b.row(0, j),
                                   b.row(1, j), b.row(2, j), b.row(3, j), m.row(1, j), t.w);
    }

private:
    NodeRef image_, background_, mask_;
    NodeRef texture_;  // set for a texture layer's form
};

} // namespace

NodeRef makeOverlay(NodeRef source, NodeRef backdrop) {
    return std::make_shared<BlendNode>(BlendMode::Overlay, std::move(source), std::move(backdrop));
}

NodeRef makeScreen(NodeRef source, NodeRef backdrop) {
    return std::make_shared<BlendNode>(BlendMode::Screen, std::move(source), std::move(backdrop));
}

NodeRef makeBlendWithMask(NodeRef image, NodeRef background, NodeRef mask) {
    return std::make_shared<BlendWithMaskNode>(std::move(image), std::move(background), std::move(mask));
}

} // namespace halvane::detail
