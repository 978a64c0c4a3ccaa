#pragma once

#include "platform/views/AnimatableValue.h"

#include <QTransform>

namespace halvane {

// A view's 2D affine transform about its centre, kept as its parts so that
// animations turn and scale instead of blending matrices.
struct ViewTransform {
    double rotation = 0.0; // radians, clockwise on screen
    double scaleX = 1.0;
    double scaleY = 1.0;
    double translateX = 0.0;
    double translateY = 0.0;

    static ViewTransform identity() { return {}; }
    static ViewTransform rotated(double radians) { return {radians, 1, 1, 0, 0}; }
    static ViewTransform scaled(double sx, double sy) { return {0, sx, sy, 0, 0}; }
    static ViewTransform scaled(double s) { return {0, s, s, 0, 0}; }
    static ViewTransform translated(double tx, double ty) { return {0, 1, 1, tx, ty}; }

    bool isIdentity() const { return *this == ViewTransform {}; }
    // Scale, then rotate, then translate, as the matrix maps a point.
    QTransform toQTransform() const;

    AnimatableValue toValue() const { return {{rotation, scaleX, scaleY, translateX, translateY}}; }
    static ViewTransform fromValue(const AnimatableValue& a)
    {
        return {a.v[0], a.v[1], a.v[2], a.v[3], a.v[4]};
    }

    bool operator==(const ViewTransform&) const = default;
};

} // namespace halvane
