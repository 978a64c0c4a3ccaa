#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>

namespace halvane {

// Any animatable property as up to six numbers, so one interpolation serves
// points, rectangles, colours, transforms and plain values without
// allocating.
struct AnimatableValue {
    std::array<double, 6> v {};

    static AnimatableValue of(double x) { return {{x}}; }
    static AnimatableValue of(QPointF p) { return {{p.x(), p.y()}}; }
    static AnimatableValue of(const QRectF& r) { return {{r.x(), r.y(), r.width(), r.height()}}; }
    // Colours interpolate premultiplied, so a fade from clear to red does not
    // pass through grey.
    static AnimatableValue of(const QColor& c)
    {
        const QColor rgb = c.toRgb();
        const double a = rgb.alphaF();
        return {{rgb.redF() * a, rgb.greenF() * a, rgb.blueF() * a, a}};
    }

    double scalar() const { return v[0]; }
    QPointF point() const { return {v[0], v[1]}; }
    QRectF rect() const { return {v[0], v[1], v[2], v[3]}; }
    QColor color() const
    {
        const double a = v[3];
        if (a <= 0.0)
            return QColor(0, 0, 0, 0);
        return QColor::fromRgbF(float(v[0] / a), float(v[1] / a), float(v[2] / a), float(a));
    }

    static AnimatableValue lerp(const AnimatableValue& a, const AnimatableValue& b, double t)
    {
        AnimatableValue r;
        for (std::size_t i = 0; i < r.v.size(); ++i)
            r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
        return r;
    }

    bool operator==(const AnimatableValue&) const = default;
};

} // namespace halvane
