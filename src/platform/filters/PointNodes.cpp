#include <cmath>

#include "platform/filters/Kernels.h"
#include "platform/filters/Nodes.h"

namespace halvane::detail {

namespace {

// A filter that maps each pixel on its own: it runs in place on the tile its
// input just wrote, so a chain of them reads and writes each tile once.
class PointNode : public ImageNode {
public:
    explicit PointNode(NodeRef input) : ImageNode(input->extent(), input->hasAreaOp()), input_(std::move(input)) {}
    void eval(const IRect& tile, const Planes& out, Arena& arena) const override {
        input_->eval(tile, out, arena);
        apply(tile, out);
    }

protected:
    virtual void apply(const IRect& tile, const Planes& out) const = 0;
    NodeRef input_;
};

class ExposureNode final : public PointNode {
public:
    ExposureNode(NodeRef input, float ev) : PointNode(std::move(input)), factor_(std::exp2(ev)) {}
    void apply(const IRect& t, const Planes& p) const override {
        forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float*, int64_t n, int64_t) {
            kernels::scaleRGB(r, g, b, n, factor_);
        });
    }

private:
    float factor_;
};

class ColorControlsNode final : public PointNode {
public:
    ColorControlsNode(NodeRef input, float saturation, float brightness, float contrast)
        : PointNode(std::move(input)), saturation_(saturation), brightness_(brightness), contrast_(contrast) {}
    void apply(const IRect& t, const Planes& p) const override {
        forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float* a, int64_t n, int64_t) {
            kernels::colorControls(r, g, b, a, n, saturation_, contrast_, brightness_);
        });
    }

private:
    float saturation_, brightness_, contrast_;
};

class VibranceNode final : public PointNode {
public:
    VibranceNode(NodeRef input, float amount) : PointNode(std::move(input)), amount_(amount) {}
    void apply(const IRect& t, const Planes& p) const override {
        forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float* a, int64_t n, int64_t) {
            kernels::vibrance(r, g, b, a, n, amount_);
        });
    }

private:
    float amount_;
};

class ColorMatrixNode final : public PointNode {
public:
    ColorMatrixNode(NodeRef input, const float m[9]) : PointNode(std::move(input)) {
        for (int k = 0; k < 9; ++k) m_[k] = m[k];
    }
    void apply(const IRect& t, const Planes& p) const override {
        forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float*, int64_t n, int64_t) {
            kernels::matrix3(r, g, b, n, m_);
        });
    }

private:
    float m_[9];
};

class VignetteNode final : public PointNode {
public:
    VignetteNode(NodeRef input, float radius, float intensity) : PointNode(std::move(input)), intensity_(intensity) {
        const IRect& e = extent();
        centerX_ = double(e.x) + double(e.w) / 2.0;
        centerY_ = double(e.y) + double(e.h) / 2.0;
        const double halfDiagonal = 0.5 * std::hypot(double(e.w), double(e.h));
        invRadius_ = float(1.0 / (std::max(double(radius), 1e-6) * halfDiagonal));
    }
    void apply(const IRect& t, const Planes& p) const override {
        const float x0 = float(double(t.x) + 0.5 - centerX_);
        for (int64_t j = 0; j < t.h; ++j) {
            const float dy = float(double(t.y + j) + 0.5 - centerY_);
            kernels::vignetteRow(p.row(0, j), p.row(1, j), p.row(2, j), t.w, x0, dy, invRadius_, intensity_);
        }
    }

private:
    float intensity_;
    double centerX_ = 0, centerY_ = 0;
    float invRadius_ = 1;
};

class HighlightShadowNode final : public PointNode {
public:
    HighlightShadowNode(NodeRef input, float highlight, float shadow)
        : PointNode(std::move(input)), highlight_(highlight), shadow_(shadow), curve_(toneCurve(highlight, shadow)) {}
    void apply(const IRect& t, const Planes& p) const override {
        forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float* a, int64_t n, int64_t) {
            kernels::highlightShadow(r, g, b, a, nullptr, n, highlight_, shadow_, curve_.data());
        });
    }

private:
    float highlight_, shadow_;
    std::vector<float> curve_;
};

} // namespace

std::vector<float> toneCurve(float highlight, float shadow) {
    std::vector<float> curve(size_t(kernels::kToneCurveSteps) + 1);
    const double h = highlight, s = shadow;
    for (int k = 0; k <= kernels::kToneCurveSteps; ++k) {
        const double q = double(k) / kernels::kToneCurveSteps;
        const double L = q * q;
        double sh = 0.0;
        if (s > 0.0) sh = std::clamp(std::pow(L, 1.0 / (s + 1.0)) - 0.76 * std::pow(L, 2.0 / (s + 1.0)) - L, 0.0, 1.0);
        const double u = std::pow(1.0 - L, 1.0 / (2.0 - h));
        const double hl = std::clamp(1.0 - (u - 0.8 * u * u) - L, -1.0, 0.0);
        curve[size_t(k)] = float(L + sh + hl);
    }
    return curve;
}

CubeNode::CubeNode(NodeRef input, std::shared_ptr<const std::vector<float>> data, int dimension)
    : ImageNode(input->extent(), input->hasAreaOp()),
      input_(std::move(input)),
      data_(std::move(data)),
      dimension_(dimension) {}

void CubeNode::eval(const IRect& t, const Planes& p, Arena& arena) const {
    input_->eval(t, p, arena);
    forEachSpan(p, t.w, t.h, [&](float* r, float* g, float* b, float* a, int64_t n, int64_t) {
        kernels::colorCube(r, g, b, a, n, table(), dimension_);
    });
}

bool CubeNode::evalToRGBA8(const IRect& t, uint8_t* row0, ptrdiff_t step, Arena&) const {
    if (input_->kind() != NodeKind::Source8) return false;
    const auto& picture = static_cast<const Source8Node&>(*input_);
    for (int64_t j = 0; j < t.h; ++j)
        kernels::cubeOverlayRGBA8(picture.pixel(t.x, t.y + j), picture.order(), nullptr, 0, t.w, table(), dimension_,
                                  row0 + j * step);
    return true;
}

NodeRef makeExposure(NodeRef input, float ev) { return std::make_shared<ExposureNode>(std::move(input), ev); }

NodeRef makeColorControls(NodeRef input, float saturation, float brightness, float contrast) {
    return std::make_shared<ColorControlsNode>(std::move(input), saturation, brightness, contrast);
}

NodeRef makeVibrance(NodeRef input, float amount) { return std::make_shared<VibranceNode>(std::move(input), amount); }

NodeRef makeColorMatrix(NodeRef input, const float m[9]) {
    return std::make_shared<ColorMatrixNode>(std::move(input), m);
}

NodeRef makeVignette(NodeRef input, float radius, float intensity) {
    return std::make_shared<VignetteNode>(std::move(input), radius, intensity);
}

NodeRef makeHighlightShadowPoint(NodeRef input, float highlight, float shadow) {
    return std::make_shared<HighlightShadowNode>(std::move(input), highlight, shadow);
}

} // namespace halvane::detail
