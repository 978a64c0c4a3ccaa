#pragma once

namespace halvane {

// The motion of a scroll view along one axis after the finger lifts:
// friction inside the content, a critically damped spring outside it.
class ScrollPhysics {
public:
    // Normal friction: the speed keeps 0.998 of itself per millisecond.
    static constexpr double normalDeceleration = 0.998;
    static constexpr double fastDeceleration = 0.99;

    // How far content dragged `overshoot` past its edge is drawn past it: it
    // follows less and less and never beyond `dimension`.
    static double rubberBand(double overshoot, double dimension);

    double position = 0.0;
    double velocity = 0.0; // points per second
    double min = 0.0;
    double max = 0.0;
    double decelerationRate = normalDeceleration;
    bool bounces = true;

    // Advances by dt seconds.
    void step(double dt);
    bool isResting() const { return m_resting; }
    void start(double pos, double vel);

private:
    void substep(double dt);
    bool m_resting = true;
};

} // namespace halvane
