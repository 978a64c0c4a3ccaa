#pragma once

#include <cmath>

namespace halvane {

// A rectangle in Core Image space: pixels, origin bottom-left, y up. Generators
// have an infinite extent, carried as an explicit flag.
struct CIRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool infinite = false;

    static CIRect make(double x, double y, double width, double height) { return {x, y, width, height, false}; }
    static CIRect infiniteRect() { return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, true}; }

    bool isInfinite() const { return infinite; }
    // Zero-area (or not a number) rectangles are empty; infinite ones never are.
    bool isEmpty() const { return !infinite && !(width > 0.0 && height > 0.0); }
    double maxX() const { return x + width; }
    // Whole pixels covering the rectangle (what a render of it fills).
    CIRect integral() const {
        if (infinite || isEmpty()) return *this;
        const double x0 = std::floor(x), y0 = std::floor(y);
        return make(x0, y0, std::ceil(x + width) - x0, std::ceil(y + height) - y0);
    }
    double maxY() const { return y + height; }

    bool operator==(const CIRect& o) const {
        if (infinite || o.infinite) return infinite == o.infinite;
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

} // namespace halvane
