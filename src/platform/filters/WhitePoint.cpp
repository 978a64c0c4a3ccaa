#include "platform/filters/WhitePoint.h"

#include <cmath>

namespace halvane::detail {

namespace {

struct Isotherm {
    double mired, u, v, slope;
};

// Wyszecki and Stiles: reciprocal temperature, CIE 1960 u, v and isotherm slope.
constexpr Isotherm kIsotherms[31] = {
    {0, .18006, .26352, -.24341},    {10, .18066, .26589, -.25479},   {20, .18133, .26846, -.26876},
    {30, .18208, .27119, -.28539},   {40, .18293, .27407, -.30470},   {50, .18388, .27709, -.32675},
    {60, .18494, .28021, -.35156},   {70, .18611, .28342, -.37915},   {80, .18740, .28668, -.40955},
    {90, .18880, .28997, -.44278},   {100, .19032, .29326, -.47888},  {125, .19462, .30141, -.58204},
    {150, .19962, .30921, -.70471},  {175, .20525, .31647, -.84901},  {200, .21142, .32312, -1.0182},
    {225, .21807, .32909, -1.2168},  {250, .22511, .33439, -1.4512},  {275, .23247, .33904, -1.7298},
    {300, .24010, .34308, -2.0637},  {325, .24702, .34655, -2.4681},  {350, .25591, .34951, -2.9641},
    {375, .26400, .35200, -3.5814},  {400, .27218, .35407, -4.3633},  {425, .28039, .35577, -5.3762},
    {450, .28863, .35714, -6.7262},  {475, .29685, .35823, -8.5955},  {500, .30505, .35907, -11.324},
    {525, .31320, .35968, -15.628},  {550, .32129, .36011, -23.325},  {575, .32931, .36038, -40.770},
    {600, .33724, .36051, -116.45},
};

using Mat3 = std::array<double, 9>;

Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[size_t(i * 3 + j)] += a[size_t(i * 3 + k)] * b[size_t(k * 3 + j)];
    return r;
}

std::array<double, 3> apply(const Mat3& m, const std::array<double, 3>& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Mat3 inverse(const Mat3& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
            B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
            C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

const Mat3 kSRGBToXYZ = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                         0.0721750, 0.0193339, 0.1191920, 0.9503041};
const Mat3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

} // namespace

std::array<double, 2> whitePointXY(double temperature, double tint) {
    const double r = 1.0e6 / temperature;
    const double offset = tint / -3000.0;
    int i = 29;
    for (int k = 0; k < 30; ++k) {
        if (r < kIsotherms[k + 1].mired) {
            i = k;
            break;
        }
    }
    const Isotherm& lo = kIsotherms[i];
    const Isotherm& hi = kIsotherms[i + 1];
    const double f = (hi.mired - r) / (hi.mired - lo.mired);
    double u = lo.u * f + hi.u * (1.0 - f);
    double v = lo.v * f + hi.v * (1.0 - f);
    const double l0 = std::hypot(1.0, lo.slope), l1 = std::hypot(1.0, hi.slope);
    double nx = f / l0 + (1.0 - f) / l1;
    double ny = f * lo.slope / l0 + (1.0 - f) * hi.slope / l1;
    const double len = std::hypot(nx, ny);
    nx /= len;
    ny /= len;
    u += nx * offset;
    v += ny * offset;
    const double den = u - 4.0 * v + 2.0;
    return {1.5 * u / den, v / den};
}

std::array<double, 2> neutralToXY(double first, double second) {
    if (first > 0.0 && first < 1.0 && second > 0.0 && second < 1.0) return {first, second};
    return whitePointXY(first, second);
}

bool whiteAdaptationMatrix(const std::array<double, 2>& neutralXY, const std::array<double, 2>& targetXY,
                           std::array<double, 9>& m) {
    auto xyz = [](const std::array<double, 2>& p) {
        return std::array<double, 3>{p[0] / p[1], 1.0, (1.0 - p[0] - p[1]) / p[1]};
    };
    const auto from = apply(kBradford, xyz(neutralXY));
    const auto to = apply(kBradford, xyz(targetXY));
    const Mat3 d = {to[0] / from[0], 0, 0, 0, to[1] / from[1], 0, 0, 0, to[2] / from[2]};
    const Mat3 toCone = multiply(kBradford, kSRGBToXYZ);
    m = multiply(inverse(toCone), multiply(d, toCone));
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace halvane::detail
