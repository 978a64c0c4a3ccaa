#include <cmath>
#include <cstring>

#include "platform/filters/Kernels.h"
#include "platform/filters/Nodes.h"

namespace halvane::detail {

std::vector<float> gaussianWeights(double sigma, int& radius) {
    if (!(sigma > 0.0)) {
        radius = 0;
        return {1.0f};
    }
    radius = int(std::ceil(3.0 * sigma));
    std::vector<double> w(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) sum += w[size_t(k + radius)] = std::exp(-double(k * k) / (2.0 * sigma * sigma));
    std::vector<float> out(w.size());
    for (size_t i = 0; i < w.size(); ++i) out[i] = float(w[i] / sum);
    return out;
}

namespace {

// Blurs a luminance plane: src covers rectangle `area` (row-major, width
// area.w); the result covers `tile` (inside area), width tile.w. Samples
// beyond `area` repeat its edge, which is the extent's edge wherever area
// was cut by it.
void blurPlane(const float* src, const IRect& area, const IRect& tile, const std::vector<float>& w, int radius,
               float* dst, Arena& arena) {
    ArenaScope scope(arena);
    const int64_t padW = tile.w + 2 * radius;
    float* pad = arena.floats(size_t(padW));
    float* horizontal = arena.floats(size_t(tile.w * area.h));
    for (int64_t j = 0; j < area.h; ++j) {
        const float* row = src + j * area.w;
        for (int64_t i = 0; i < padW; ++i) {
            int64_t x = std::clamp<int64_t>(tile.x - radius + i - area.x, 0, area.w - 1);
            pad[i] = row[x];
        }
        kernels::convolveRow(pad, tile.w, w.data(), radius, horizontal + j * tile.w);
    }
    const int taps = 2 * radius + 1;
    // The radius is held to 64 by the filters, so at most 385 taps.
    const float* rows[512];
    if (taps > 512) return;
    for (int64_t j = 0; j < tile.h; ++j) {
        for (int k = 0; k < taps; ++k) {
            int64_t y = std::clamp<int64_t>(tile.y + j - radius + k - area.y, 0, area.h - 1);
            rows[k] = horizontal + y * tile.w;
        }
        kernels::convolveColumns(rows, tile.w, w.data(), taps, dst + j * tile.w);
    }
}

// Base of the filters that read a neighbourhood of luminance: evaluates the
// input over the tile plus the blur radius (cut to the extent), makes the
// luminance plane and its blur, then calls finish().
class LumaBlurNode : public ImageNode {
public:
    LumaBlurNode(NodeRef input, double sigma, const float weights[3])
        : ImageNode(input->extent(), true), input_(std::move(input)) {
        taps_ = gaussianWeights(sigma, radius_);
        for (int k = 0; k < 3; ++k) lumaWeights_[k] = weights[k];
    }

    void eval(const IRect& t, const Planes& out, Arena& arena) const override {
        ArenaScope scope(arena);
        const IRect area = t.expanded(radius_).intersect(extent());
        Planes in = arena.planes(area.w, area.h);
        input_->eval(area, in, arena);
        float* y = arena.floats(size_t(area.w * area.h));
        kernels::luma(in.c[0], in.c[1], in.c[2], in.c[3], area.w * area.h, lumaWeights_[0], lumaWeights_[1],
                      lumaWeights_[2], y);
        float* blurred = arena.floats(size_t(t.w * t.h));
        blurPlane(y, area, t, taps_, radius_, blurred, arena);
        const int64_t ox = t.x - area.x, oy = t.y - area.y;
        for (int64_t j = 0; j < t.h; ++j) {
            for (int k = 0; k < 4; ++k)
                std::memcpy(out.row(k, j), in.row(k, j + oy) + ox, size_t(t.w) * sizeof(float));
            finish(out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j), y + (j + oy) * area.w + ox,
                   blurred + j * t.w, t.w);
        }
    }

protected:
    virtual void finish(float* r, float* g, float* b, float* a, const float* y, const float* yBlurred,
                        int64_t n) const = 0;

private:
    NodeRef input_;
    std::vector<float> taps_;
    int radius_ = 0;
    float lumaWeights_[3];
};

const float kRec709[3] = {0.2126f, 0.7152f, 0.0722f};
const float kThirds[3] = {0.3f, 0.3f, 0.3f};

class SharpenLuminanceNode final : public LumaBlurNode {
public:
    SharpenLuminanceNode(NodeRef input, float sharpness, float radius)
        : LumaBlurNode(std::move(input), radius, kRec709), sharpness_(sharpness) {}

protected:
    void finish(float* r, float* g, float* b, float* a, const float* y, const float* yb, int64_t n) const override {
        kernels::sharpenApply(r, g, b, a, y, yb, n, sharpness_);
    }

private:
    float sharpness_;
};

class HighlightShadowAreaNode final : public LumaBlurNode {
public:
    HighlightShadowAreaNode(NodeRef input, float highlight, float shadow, float radius)
        : LumaBlurNode(std::move(input), radius, kThirds),
          highlight_(highlight),
          shadow_(shadow),
          curve_(toneCurve(highlight, shadow)) {}

protected:
    void finish(float* r, float* g, float* b, float* a, const float*, const float* lb, int64_t n) const override {
        kernels::highlightShadow(r, g, b, a, lb, n, highlight_, shadow_, curve_.data());
    }

private:
    float highlight_, shadow_;
    std::vector<float> curve_;
};

// Sine and cosine with values within a hair of 0 or 1 made exact, so quarter
// turns given as float angles stay exact pixel moves.
void exactSinCos(double angle, double& s, double& c) {
    s = std::sin(angle);
    c = std::cos(angle);
    auto snap = [](double& v) {
        if (std::fabs(v) < 1e-6) v = 0.0;
        if (std::fabs(std::fabs(v) - 1.0) < 1e-12) v = v > 0 ? 1.0 : -1.0;
    };
    snap(s);
    snap(c);
    if (s == 0.0) c = c > 0 ? 1.0 : -1.0;
    if (c == 0.0) s = s > 0 ? 1.0 : -1.0;
}

class StraightenNode final : public ImageNode {
public:
    StraightenNode(NodeRef input, double angle) : ImageNode(input->extent(), true), input_(std::move(input)) {
        const IRect& e = extent();
        exactSinCos(angle, sin_, cos_);
        const double w = double(e.w), h = double(e.h);
        scale_ = straightenScale(w, h, angle);
        centerX_ = double(e.x) + w / 2.0;
        centerY_ = double(e.y) + h / 2.0;
    }

    double scale() const { return scale_; }

    void eval(const IRect& t, const Planes& out, Arena& arena) const override {
        const IRect& e = extent();
        // Where the tile's corner pixel centres come from, in pixel-index units of the extent.
        double uMin = HUGE_VAL, uMax = -HUGE_VAL, vMin = HUGE_VAL, vMax = -HUGE_VAL;
        for (int corner = 0; corner < 4; ++corner) {
            double px = double(t.x) + 0.5 + ((corner & 1) ? double(t.w - 1) : 0.0);
            double py = double(t.y) + 0.5 + ((corner & 2) ? double(t.h - 1) : 0.0);
            double u, v;
            source(px, py, u, v);
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
            vMin = std::min(vMin, v);
            vMax = std::max(vMax, v);
        }
        auto cell = [](double v, int64_t hi) {
            return std::clamp<int64_t>(int64_t(std::floor(std::clamp(v, -2.0, double(hi) + 2.0))), 0, hi - 1);
        };
        const int64_t x0 = cell(uMin, e.w), x1 = cell(uMax + 1.0, e.w);
        const int64_t y0 = cell(vMin, e.h), y1 = cell(vMax + 1.0, e.h);
        const IRect area = IRect::make(e.x + x0, e.y + y0, x1 - x0 + 1, y1 - y0 + 1);

        ArenaScope scope(arena);
        Planes in = arena.planes(area.w, area.h);
        input_->eval(area, in, arena);
        // Interleaved for the sampler (a pixel pair is one load), at least 2 x 2
        // with the edge repeated so both taps of a cell always exist.
        const int64_t bw = std::max<int64_t>(area.w, 2), bh = std::max<int64_t>(area.h, 2);
        float* rgba = arena.floats(size_t(bw * bh * 4));
        for (int64_t j = 0; j < bh; ++j) {
            const int64_t sj = std::min(j, area.h - 1);
            float* row = rgba + j * bw * 4;
            kernels::storeRGBAf(in.row(0, sj), in.row(1, sj), in.row(2, sj), in.row(3, sj), area.w, row);
            if (bw > area.w) std::memcpy(row + 4, row, 4 * sizeof(float));
        }
        const double du = cos_ / scale_, dv = -sin_ / scale_;
        for (int64_t j = 0; j < t.h; ++j) {
            double u0, v0;
            source(double(t.x) + 0.5, double(t.y + j) + 0.5, u0, v0);
            float* outRow[4] = {out.row(0, j), out.row(1, j), out.row(2, j), out.row(3, j)};
            kernels::resampleRow(rgba, bw, area.w, area.h, u0 - double(x0), v0 - double(y0), du, dv, t.w, outRow);
        }
    }

private:
    // q = centre + R(-angle) (p - centre) / scale, as pixel-index coordinates.
    void source(double px, double py, double& u, double& v) const {
        const double dx = px - centerX_, dy = py - centerY_;
        const double qx = centerX_ + (cos_ * dx + sin_ * dy) / scale_;
        const double qy = centerY_ + (-sin_ * dx + cos_ * dy) / scale_;
        u = qx - double(extent().x) - 0.5;
        v = qy - double(extent().y) - 0.5;
    }

    NodeRef input_;
    double sin_ = 0, cos_ = 1, scale_ = 1, centerX_ = 0, centerY_ = 0;
};

} // namespace

NodeRef makeSharpenLuminance(NodeRef input, float sharpness, float radius) {
    return std::make_shared<SharpenLuminanceNode>(std::move(input), sharpness, radius);
}

NodeRef makeHighlightShadow(NodeRef input, float highlight, float shadow, float radius) {
    if (!(radius > 0.0f)) return makeHighlightShadowPoint(std::move(input), highlight, shadow);
    return std::make_shared<HighlightShadowAreaNode>(std::move(input), highlight, shadow, radius);
}

double straightenScale(double w, double h, double angle) {
    double s, c;
    exactSinCos(angle, s, c);
    return std::fabs(c) + std::max(w / h, h / w) * std::fabs(s);
}

NodeRef makeStraighten(NodeRef input, double angle) {
    return std::make_shared<StraightenNode>(std::move(input), angle);
}

} // namespace halvane::detail
