#include "filmgen/FilmModel.h"

#include <algorithm>
#include <cmath>

namespace halvane::filmgen {

namespace {

constexpr double kMidGrey = 0.18;

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// The smooth positive part of z (0 at z = 0, z for large z, a little below 0
// for negative z): keeps the foliage lift free of kinks.
double softPositive(double z) { return 0.5 * (z + std::sqrt(z * z + 0.01)) - 0.05; }

} // namespace

double srgbToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double v) {
    if (v <= 0.0) return 0.0;
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double luma709(const Triple& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

ToneCurve::ToneCurve(double contrast, double toeStops, double shoulder, double toeShape, double exposureStops)
    : flare_(kMidGrey * std::exp2(-toeStops)), shoulder_(shoulder), toeShape_(toeShape) {
    range_ = std::log2(1.0 + 1.0 / flare_);
    pivotIn_ = toAxis(kMidGrey);
    pivotOut_ = std::clamp(toAxis(kMidGrey * std::exp2(exposureStops)), 0.05, 0.95);
    // Slopes of the two halves in their own unit squares.
    slopeLow_ = contrast * pivotIn_ / pivotOut_;
    slopeHigh_ = contrast * (1.0 - pivotIn_) / (1.0 - pivotOut_);
}

double ToneCurve::toAxis(double x) const { return std::log2(1.0 + x / flare_) / range_; }

double ToneCurve::fromAxis(double l) const { return flare_ * (std::exp2(l * range_) - 1.0); }

// A rising curve on the unit square through (0, 0) and (1, 1) with slope k at
// 0 and slope k^-m at 1: k s / (1 + (k^m - 1) s^m)^(1/m). Its derivative,
// k (1 + (k^m - 1) s^m)^(-1/m - 1), is positive for every k > 0.
double ToneCurve::bend(double s, double k, double m) {
    return k * s / std::pow(1.0 + (std::pow(k, m) - 1.0) * std::pow(s, m), 1.0 / m);
}

double ToneCurve::apply(double x) const {
    const double l = toAxis(std::clamp(x, 0.0, 1.0));
    double out;
    if (l >= pivotIn_)
        out = pivotOut_ + (1.0 - pivotOut_) * bend((l - pivotIn_) / (1.0 - pivotIn_), slopeHigh_, shoulder_);
    else
        out = pivotOut_ - pivotOut_ * bend((pivotIn_ - l) / pivotIn_, slopeLow_, toeShape_);
    return fromAxis(out);
}

double infraredExposure(const Triple& linear, const Triple& mix, double foliage) {
    const double base = std::max(0.0, mix[0] * linear[0] + mix[1] * linear[1] + mix[2] * linear[2]);
    const double e = 0.01;
    const double greenness = (linear[1] + e) / (0.5 * (linear[0] + linear[2]) + e) - 1.0;
    const double p = softPositive(greenness);
    return base * (1.0 + foliage * p / (1.0 + std::fabs(p)));
}

void FilmModel::DevelopedChannel::build(const ToneCurve& curve, double black, double white, double tone) {
    auto print = [&](double x) {
        const double e = linearToSrgb(black + (white - black) * curve.apply(x));
        return tone == 1.0 ? e : std::pow(clamp01(e), tone);
    };
    atZero_ = print(0.0);
    const double step = (kHighStops - kLowStops) / (kSteps - 1);
    for (int i = 0; i < kSteps; ++i) table_[i] = float(print(std::exp2(kLowStops + i * step)));
}

double FilmModel::DevelopedChannel::operator()(double x) const {
    static const double lowest = std::exp2(kLowStops);
    if (x <= lowest) return atZero_ + (table_[0] - atZero_) * std::max(0.0, x) / lowest;
    const double u = (std::log2(x) - kLowStops) * ((kSteps - 1) / (kHighStops - kLowStops));
    if (u >= kSteps - 1) return table_[kSteps - 1];
    const int i = int(u);
    const double f = u - i;
    return table_[i] + (table_[i + 1] - table_[i]) * f;
}

FilmModel::FilmModel(const FilmLook& look) : look_(look) {
    Triple blackLinear, whiteLinear;
    for (int c = 0; c < 3; ++c) {
        blackLinear[c] = srgbToLinear(look.black[c] / 255.0);
        whiteLinear[c] = srgbToLinear(look.white[c] / 255.0);
    }
    const double cl = luma709(look.cast);
    for (int c = 0; c < 3; ++c) cast_[c] = look.cast[c] / cl;

    // Mid-grey prints at 0.18 * 2^exposure on the stock's own black and white.
    const double b = luma709(blackLinear), w = luma709(whiteLinear);
    const double target = std::clamp((kMidGrey * std::exp2(look.exposure) - b) / (w - b), 0.02, 0.9);
    const double exposure = std::log2(target / kMidGrey);
    const bool mono = look.kind == FilmKind::BlackAndWhite || look.kind == FilmKind::BlackAndWhiteInfrared;
    for (int c = 0; c < 3; ++c) {
        const double slope = look.contrast * (mono ? 1.0 : look.channelContrast[c]);
        channels_[c].build(ToneCurve(slope, look.toe, look.shoulder, look.toeShape, exposure), blackLinear[c], whiteLinear[c],
                           mono ? look.tone[c] : 1.0);
    }
}

Triple FilmModel::develop(const Triple& exposure) const {
    return {channels_[0](exposure[0]), channels_[1](exposure[1]), channels_[2](exposure[2])};
}

Triple FilmModel::finish(Triple e) const {
    const double l = clamp01(luma709(e));
    const double ws = 6.75 * l * (1.0 - l) * (1.0 - l); // peaks at 1/3, zero at black and white
    const double wh = 6.75 * l * l * (1.0 - l);         // peaks at 2/3
    for (int c = 0; c < 3; ++c) e[c] = clamp01(e[c] + (look_.shadows[c] * ws + look_.highlights[c] * wh) / 255.0);
    return e;
}

Triple FilmModel::applyLinear(const Triple& in) const {
    switch (look_.kind) {
    case FilmKind::Identity: return {linearToSrgb(in[0]), linearToSrgb(in[1]), linearToSrgb(in[2])};

    case FilmKind::BlackAndWhite:
    case FilmKind::BlackAndWhiteInfrared: {
        double y;
        if (look_.kind == FilmKind::BlackAndWhite)
            y = std::max(0.0, look_.mix[0] * in[0] + look_.mix[1] * in[1] + look_.mix[2] * in[2]);
        else
            y = infraredExposure(in, look_.mix, look_.foliage);
        return finish(develop({y, y, y}));
    }

    case FilmKind::Color:
    case FilmKind::ColorInfrared: {
        Triple x = in;
        if (look_.kind == FilmKind::ColorInfrared) {
            // Infrared, red and green records form the red, green and blue
            // dye images; a yellow filter keeps blue out.
            x = {infraredExposure(in, look_.mix, look_.foliage), in[0], in[1]};
        }
        const auto& m = look_.crosstalk;
        Triple e;
        for (int r = 0; r < 3; ++r) e[r] = (m[r * 3] * x[0] + m[r * 3 + 1] * x[1] + m[r * 3 + 2] * x[2]) * cast_[r];
        // Saturation of the dye images: ratios to the luminance raised to a
        // power, i.e. a scaling of the log-exposure differences. A small flare
        // term keeps it smooth near black.
        if (look_.saturation != 1.0) {
            const double f = 0.002;
            const double l = std::max(0.0, luma709(e)) + f;
            for (int c = 0; c < 3; ++c)
                e[c] = std::max(0.0, l * std::pow(std::max(0.0, e[c]) / l + f / l, look_.saturation) - f);
        }
        return finish(develop(e));
    }
    }
    return in;
}

Triple FilmModel::apply(const Triple& encoded) const {
    return applyLinear({srgbToLinear(encoded[0]), srgbToLinear(encoded[1]), srgbToLinear(encoded[2])});
}

BitmapRef makeLut(const FilmModel& model) {
    BitmapRef lut = Bitmap::createUninitialized(kLutSize, kLutSize);
    if (!lut) return nullptr;
    double linear[kLutLevels];
    for (int i = 0; i < kLutLevels; ++i) linear[i] = srgbToLinear(i / double(kLutLevels - 1));
    const bool identity = model.look().kind == FilmKind::Identity;
    auto byte = [](double v) { return uint8_t(std::lround(clamp01(v) * 255.0)); };

#pragma omp parallel for schedule(static)
    for (int b = 0; b < kLutLevels; ++b) {
        const int tileX = (b % kLutColumns) * kLutLevels, tileY = (b / kLutColumns) * kLutLevels;
        for (int g = 0; g < kLutLevels; ++g) {
            uint8_t* row = lut->pixel(tileX, tileY + g);
            for (int r = 0; r < kLutLevels; ++r) {
                Triple out;
                if (identity) out = {r / 63.0, g / 63.0, b / 63.0};
                else out = model.applyLinear({linear[r], linear[g], linear[b]});
                row[r * 4 + 0] = byte(out[0]);
                row[r * 4 + 1] = byte(out[1]);
                row[r * 4 + 2] = byte(out[2]);
                row[r * 4 + 3] = 255;
            }
        }
    }
    return lut;
}

Triple lookupLut(const Bitmap& lut, const Triple& encoded) {
    const int n = kLutLevels;
    double pos[3];
    int i0[3];
    double f[3];
    for (int c = 0; c < 3; ++c) {
        pos[c] = clamp01(encoded[c]) * (n - 1);
        i0[c] = std::min(int(std::floor(pos[c])), n - 2);
        f[c] = pos[c] - i0[c];
    }
    Triple out{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const double w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
        if (w == 0.0) continue;
        const int r = i0[0] + dr, g = i0[1] + dg, b = i0[2] + db;
        const uint8_t* p = lut.pixel((b % kLutColumns) * n + r, (b / kLutColumns) * n + g);
        for (int c = 0; c < 3; ++c) out[c] += w * p[c] / 255.0;
    }
    return out;
}

} // namespace halvane::filmgen
