#pragma once

// Plain double-precision reference of each filter, written for clarity from
// its formulas, pixel by pixel. The tests compare the fast platform
// against it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/image/Bitmap.h"

namespace halvane::ref {

using Px = std::array<double, 4>;  // premultiplied RGBA
using Rgb = std::array<double, 3>;

// A picture in reference form: rows top-down like a bitmap.
struct Image {
    int w = 0, h = 0;
    std::vector<Px> px;
    Px& at(int x, int k) { return px[size_t(k) * size_t(w) + size_t(x)]; }
    const Px& at(int x, int k) const { return px[size_t(k) * size_t(w) + size_t(x)]; }
};

inline Image fromBitmap(const Bitmap& b) {
    Image im{b.width(), b.height(), {}};
    im.px.resize(size_t(b.width()) * size_t(b.height()));
    for (int k = 0; k < b.height(); ++k)
        for (int x = 0; x < b.width(); ++x)
            for (int c = 0; c < 4; ++c) im.at(x, k)[size_t(c)] = b.pixel(x, k)[c] / 255.0;
    return im;
}

inline uint8_t toByte(double v) { return uint8_t(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255.0)); }

inline Rgb unpremultiply(const Px& p) {
    if (p[3] <= 0) return {0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}
inline Px premultiply(const Rgb& c, double a) { return {c[0] * a, c[1] * a, c[2] * a, a}; }
inline double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Cube: table of N^3 RGBA texels, red fastest.
inline Px cube(const Px& in, const std::vector<float>& data, int N) {
    Rgb c = unpremultiply(in);
    double pos[3];
    int cell[3];
    double frac[3];
    for (int i = 0; i < 3; ++i) {
        pos[i] = clamp01(c[size_t(i)]) * (N - 1);
        cell[i] = std::min(int(std::floor(pos[i])), N - 2);
        frac[i] = pos[i] - cell[i];
    }
    auto T = [&](int i, int j, int k, int ch) { return double(data[size_t(((k * N + j) * N + i) * 4 + ch)]); };
    Px out{};
    for (int ch = 0; ch < 4; ++ch) {
        double v = 0;
        for (int corner = 0; corner < 8; ++corner) {
            int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
            double w = (dx ? frac[0] : 1 - frac[0]) * (dy ? frac[1] : 1 - frac[1]) * (dz ? frac[2] : 1 - frac[2]);
            v += w * T(cell[0] + dx, cell[1] + dy, cell[2] + dz, ch);
        }
        out[size_t(ch)] = v * in[3];
    }
    return out;
}

// Blends: s = source (inputImage), b = backdrop (inputBackgroundImage).
inline Px blendGeneral(const Px& s, const Px& b, double (*B)(double cb, double cs)) {
    const double as = s[3], ab = b[3];
    Rgb cs = unpremultiply(s), cb = unpremultiply(b);
    Px out{};
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = (1 - ab) * s[size_t(i)] + (1 - as) * b[size_t(i)] + as * ab * B(cb[size_t(i)], cs[size_t(i)]);
    out[3] = as + ab - as * ab;
    return out;
}
inline double overlayFn(double cb, double cs) { return cb <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb); }
inline double screenFn(double cb, double cs) { return cb + cs - cb * cs; }
inline Px overlay(const Px& s, const Px& b) { return blendGeneral(s, b, overlayFn); }
inline Px screen(const Px& s, const Px& b) { return blendGeneral(s, b, screenFn); }
inline Px blendWithMask(const Px& fg, const Px& bg, const Px& mask) {
    Px out{};
    for (int i = 0; i < 4; ++i) out[size_t(i)] = bg[size_t(i)] + mask[1] * (fg[size_t(i)] - bg[size_t(i)]);
    return out;
}

inline Px exposure(const Px& p, double ev) {
    double f = std::pow(2.0, ev);
    return {p[0] * f, p[1] * f, p[2] * f, p[3]};
}

inline Px colorControls(const Px& p, double saturation, double brightness, double contrast) {
    Rgb c = unpremultiply(p);
    double Y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    for (auto& v : c) {
        v = Y + (v - Y) * saturation;
        v = (v - 0.5) * contrast + 0.5;
        v = v + brightness;
    }
    return premultiply(c, p[3]);
}

inline Px vibrance(const Px& px, double A) {
    Rgb c = unpremultiply(px);
    if (A < 0) {
        double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        for (auto& v : c) v = Y + (v - Y) * (1 + A);
        return premultiply(c, px[3]);
    }
    Rgb p, d, rs;
    for (int i = 0; i < 3; ++i) {
        p[size_t(i)] = std::clamp(c[size_t(i)], 0.0001, 0.9999);
        d[size_t(i)] = c[size_t(i)] - p[size_t(i)];
    }
    double g = (p[0] + p[1] + p[2]) * 0.33333;
    for (int i = 0; i < 3; ++i) rs[size_t(i)] = std::max((p[size_t(i)] - g) / (1 - g), (g - p[size_t(i)]) / g);
    double sat = std::max({rs[0], rs[1], rs[2]});
    double skin = std::min(p[0] - p[1], 2 * p[1] - p[2]) * 4 * (1 - rs[0]) / g;
    skin = 0.15 + 0.7 * clamp01(skin);
    double v0 = 3 * A, v1 = -4.5 * A * A - 1.5 * A, v2 = 4.5 * A * A * A - 0.5 * A, v3 = -4.5 * A * A * A + 4.5 * A * A - A;
    double boost = (v0 + v1 * sat + v2 * sat * sat + v3 * sat * sat * sat) * (1 - skin);
    Rgb out;
    for (int i = 0; i < 3; ++i) out[size_t(i)] = clamp01(p[size_t(i)] + (p[size_t(i)] - g) * boost) + d[size_t(i)];
    return premultiply(out, px[3]);
}

// Highlight/shadow gain with luminance L (already including the 0.001).
inline double highlightShadowGain(double L, double h, double s) {
    double sh = s > 0 ? clamp01(std::pow(std::max(L, 0.0), 1 / (s + 1)) - 0.76 * std::pow(std::max(L, 0.0), 2 / (s + 1)) - L) : 0.0;
    double q = std::max(1 - L, 0.0);
    double hl = std::clamp(1 - (std::pow(q, 1 / (2 - h)) - 0.8 * std::pow(q, 2 / (2 - h))) - L, -1.0, 0.0);
    return L > 0 ? (L + sh + hl) / L : 1.0;
}
inline Px highlightShadow(const Px& p, double h, double s) {
    Rgb c = unpremultiply(p);
    double L = 0.3 * (c[0] + c[1] + c[2]) + 0.001;
    double g = highlightShadowGain(L, h, s);
    return {p[0] * g, p[1] * g, p[2] * g, p[3]};
}

// Vignette factor at pixel centre (px, py) in Core Image coordinates of an extent.
inline double vignetteFactor(double px, double py, double ex, double ey, double ew, double eh, double radius,
                             double intensity) {
    double cx = ex + ew / 2, cy = ey + eh / 2, D = 0.5 * std::hypot(ew, eh);
    double t = std::hypot(px - cx, py - cy) / (std::max(radius, 1e-6) * D);
    double v = std::pow(std::cos(std::min(t * M_PI / 5, M_PI / 2)), 4);
    return 1 - intensity * (1 - v);
}

// Temperature and tint: Robertson xy and the Bradford matrix.
inline std::array<double, 2> robertsonXY(double T, double tint) {
    static const double tab[31][4] = {
        {0, .18006, .26352, -.24341},   {10, .18066, .26589, -.25479},  {20, .18133, .26846, -.26876},
        {30, .18208, .27119, -.28539},  {40, .18293, .27407, -.30470},  {50, .18388, .27709, -.32675},
        {60, .18494, .28021, -.35156},  {70, .18611, .28342, -.37915},  {80, .18740, .28668, -.40955},
        {90, .18880, .28997, -.44278},  {100, .19032, .29326, -.47888}, {125, .19462, .30141, -.58204},
        {150, .19962, .30921, -.70471}, {175, .20525, .31647, -.84901}, {200, .21142, .32312, -1.0182},
        {225, .21807, .32909, -1.2168}, {250, .22511, .33439, -1.4512}, {275, .23247, .33904, -1.7298},
        {300, .24010, .34308, -2.0637}, {325, .24702, .34655, -2.4681}, {350, .25591, .34951, -2.9641},
        {375, .26400, .35200, -3.5814}, {400, .27218, .35407, -4.3633}, {425, .28039, .35577, -5.3762},
        {450, .28863, .35714, -6.7262}, {475, .29685, .35823, -8.5955}, {500, .30505, .35907, -11.324},
        {525, .31320, .35968, -15.628}, {550, .32129, .36011, -23.325}, {575, .32931, .36038, -40.770},
        {600, .33724, .36051, -116.45}};
    double r = 1e6 / T, off = tint / -3000;
    int i = 29;
    for (int k = 0; k < 30; ++k)
        if (r < tab[k + 1][0]) {
            i = k;
            break;
        }
    double f = (tab[i + 1][0] - r) / (tab[i + 1][0] - tab[i][0]);
    double u = tab[i][1] * f + tab[i + 1][1] * (1 - f), v = tab[i][2] * f + tab[i + 1][2] * (1 - f);
    auto n = [&](int k) { double l = std::hypot(1.0, tab[k][3]); return std::array<double, 2>{1 / l, tab[k][3] / l}; };
    auto a = n(i), b = n(i + 1);
    double nx = a[0] * f + b[0] * (1 - f), ny = a[1] * f + b[1] * (1 - f), l = std::hypot(nx, ny);
    u += nx / l * off;
    v += ny / l * off;
    return {1.5 * u / (u - 4 * v + 2), v / (u - 4 * v + 2)};
}

using M3 = std::array<std::array<double, 3>, 3>;
inline M3 mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[size_t(i)][size_t(j)] += a[size_t(i)][size_t(k)] * b[size_t(k)][size_t(j)];
    return r;
}
inline M3 inv(const M3& m) {
    // Gauss-Jordan on a 3x3.
    double a[3][6];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 6; ++j) a[i][j] = j < 3 ? m[size_t(i)][size_t(j)] : (j - 3 == i);
    for (int c = 0; c < 3; ++c) {
        int p = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        for (int j = 0; j < 6; ++j) std::swap(a[c][j], a[p][j]);
        double d = a[c][c];
        for (int j = 0; j < 6; ++j) a[c][j] /= d;
        for (int r = 0; r < 3; ++r)
            if (r != c) {
                double f = a[r][c];
                for (int j = 0; j < 6; ++j) a[r][j] -= f * a[c][j];
            }
    }
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[size_t(i)][size_t(j)] = a[i][j + 3];
    return r;
}
inline M3 temperatureMatrix(std::array<double, 2> neutral, std::array<double, 2> target) {
    const M3 Ms = {{{0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.0721750}, {0.0193339, 0.1191920, 0.9503041}}};
    const M3 MB = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    auto xyz = [](std::array<double, 2> p) { return std::array<double, 3>{p[0] / p[1], 1, (1 - p[0] - p[1]) / p[1]}; };
    auto cone = [&](std::array<double, 3> v) {
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i) r[size_t(i)] = MB[size_t(i)][0] * v[0] + MB[size_t(i)][1] * v[1] + MB[size_t(i)][2] * v[2];
        return r;
    };
    auto n = cone(xyz(neutral)), t = cone(xyz(target));
    M3 D = {{{t[0] / n[0], 0, 0}, {0, t[1] / n[1], 0}, {0, 0, t[2] / n[2]}}};
    return mul(inv(Ms), mul(inv(MB), mul(D, mul(MB, Ms))));
}
inline Px applyMatrix(const M3& m, const Px& p) {
    Px out = p;
    for (int i = 0; i < 3; ++i) out[size_t(i)] = m[size_t(i)][0] * p[0] + m[size_t(i)][1] * p[1] + m[size_t(i)][2] * p[2];
    return out;
}

// Gaussian blur of a plane (rows top-down), clamp to edge.
inline std::vector<double> gaussianBlur(const std::vector<double>& plane, int w, int h, double sigma) {
    int R = int(std::ceil(3 * sigma));
    std::vector<double> wt(size_t(2 * R + 1));
    double sum = 0;
    for (int k = -R; k <= R; ++k) sum += wt[size_t(k + R)] = std::exp(-double(k * k) / (2 * sigma * sigma));
    for (auto& v : wt) v /= sum;
    std::vector<double> tmp(plane.size()), out(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -R; k <= R; ++k) s += wt[size_t(k + R)] * plane[size_t(y * w + std::clamp(x + k, 0, w - 1))];
            tmp[size_t(y * w + x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -R; k <= R; ++k) s += wt[size_t(k + R)] * tmp[size_t(std::clamp(y + k, 0, h - 1) * w + x)];
            out[size_t(y * w + x)] = s;
        }
    return out;
}

inline Image sharpenLuminance(const Image& in, double sharpness, double radius) {
    std::vector<double> Y(in.px.size());
    for (size_t i = 0; i < Y.size(); ++i) {
        Rgb c = unpremultiply(in.px[i]);
        Y[i] = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    auto Yb = gaussianBlur(Y, in.w, in.h, radius);
    Image out = in;
    for (size_t i = 0; i < Y.size(); ++i) {
        Rgb c = unpremultiply(in.px[i]);
        for (auto& v : c) v += sharpness * (Y[i] - Yb[i]);
        out.px[i] = premultiply(c, in.px[i][3]);
    }
    return out;
}

inline Image highlightShadowBlurred(const Image& in, double h, double s, double radius) {
    std::vector<double> L(in.px.size());
    for (size_t i = 0; i < L.size(); ++i) {
        Rgb c = unpremultiply(in.px[i]);
        L[i] = 0.3 * (c[0] + c[1] + c[2]);
    }
    auto Lb = gaussianBlur(L, in.w, in.h, radius);
    Image out = in;
    for (size_t i = 0; i < L.size(); ++i) {
        double g = highlightShadowGain(Lb[i] + 0.001, h, s);
        for (int c = 0; c < 3; ++c) out.px[i][size_t(c)] *= g;
    }
    return out;
}

inline double straightenScale(double w, double h, double angle) {
    return std::fabs(std::cos(angle)) + std::max(w / h, h / w) * std::fabs(std::sin(angle));
}

// Straighten an image whose extent is (0, 0, w, h).
inline Image straighten(const Image& in, double angle) {
    const double w = in.w, h = in.h, s = straightenScale(w, h, angle);
    const double cx = w / 2, cy = h / 2, c = std::cos(angle), sn = std::sin(angle);
    Image out = in;
    for (int k = 0; k < in.h; ++k)
        for (int x = 0; x < in.w; ++x) {
            double px = x + 0.5, py = (in.h - 1 - k) + 0.5;  // centre, y up
            double dx = px - cx, dy = py - cy;
            double qx = cx + (c * dx + sn * dy) / s, qy = cy + (-sn * dx + c * dy) / s;
            double u = qx - 0.5, v = qy - 0.5;  // pixel-index coordinates, y up
            int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            double fx = u - x0, fy = v - y0;
            auto sample = [&](int i, int j) {
                i = std::clamp(i, 0, in.w - 1);
                j = std::clamp(j, 0, in.h - 1);
                return in.at(i, in.h - 1 - j);
            };
            Px p00 = sample(x0, y0), p10 = sample(x0 + 1, y0), p01 = sample(x0, y0 + 1), p11 = sample(x0 + 1, y0 + 1);
            for (int ch = 0; ch < 4; ++ch)
                out.at(x, k)[size_t(ch)] = (1 - fy) * ((1 - fx) * p00[size_t(ch)] + fx * p10[size_t(ch)]) +
                                           fy * ((1 - fx) * p01[size_t(ch)] + fx * p11[size_t(ch)]);
        }
    return out;
}

} // namespace halvane::ref
