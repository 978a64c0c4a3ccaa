#pragma once

#include <array>

#include "platform/filters/CIRect.h"

namespace halvane {

// A small vector of one to four numbers: points, white points (temperature,
// tint) and rectangles (x, y, width, height).
class CIVector {
public:
    CIVector() = default;

    static CIVector vectorWithX(double x) { return CIVector({x, 0, 0, 0}, 1); }
    static CIVector vectorWithX(double x, double y) { return CIVector({x, y, 0, 0}, 2); }
    static CIVector vectorWithX(double x, double y, double z, double w) { return CIVector({x, y, z, w}, 4); }
    static CIVector vectorWithCGRect(const CIRect& r) { return CIVector({r.x, r.y, r.width, r.height}, 4); }

    int count() const { return count_; }
    double valueAtIndex(int i) const { return (i >= 0 && i < count_) ? v_[size_t(i)] : 0.0; }
    double X() const { return v_[0]; }
    double Y() const { return v_[1]; }
    double Z() const { return v_[2]; }
    double W() const { return v_[3]; }
    CIRect CGRectValue() const { return CIRect::make(v_[0], v_[1], v_[2], v_[3]); }

    bool operator==(const CIVector&) const = default;

private:
    CIVector(std::array<double, 4> v, int count) : v_(v), count_(count) {}
    std::array<double, 4> v_{};
    int count_ = 0;
};

} // namespace halvane
