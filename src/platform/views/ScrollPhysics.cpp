/*
 * Moves one axis of scroll motion: inside [min, max] the speed decays by decelerationRate per
 * millisecond, outside it a spring pulls toward the nearer edge. Either path ends by setting the
 * resting flag, after which step does nothing until start arms it again. step cuts each frame into
 * fixed substeps.
 */
#include "platform/views/ScrollPhysics.h"

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {
constexpr double stiffness = 230.0; // spring back in about a quarter second
constexpr double restSpeed = 4.0;   // points per second
}

double ScrollPhysics::rubberBand(double overshoot, double dimension)
{
    if (overshoot <= 0.0 || dimension <= 0.0)
        return 0.0;
    constexpr double c = 0.55;
    // Example: overshoot 100 on a 400-point dimension gives (1 - 1/1.1375) * 400, about 48.
    return (1.0 - 1.0 / (overshoot * c / dimension + 1.0)) * dimension;
}

void ScrollPhysics::start(double pos, double vel)
{
    position = pos;
    velocity = vel;
    m_resting = false;
}

void ScrollPhysics::step(double dt)
{
    if (m_resting)
        return;
    // Fixed small steps keep the spring stable whatever the frame rate.
    constexpr double h = 1.0 / 240.0;
    while (dt > 1e-9 && !m_resting) {
        const double s = std::min(h, dt);
        substep(s);
        dt -= s;
    }
}

void ScrollPhysics::substep(double dt)
{
    // hi stands in for max when max is below min, so the range is never inverted.
    const double hi = std::max(min, max);
    if (position >= min && position <= hi) {
        // The exponent counts milliseconds: at normal deceleration a 1/240 s substep multiplies
        // the speed by about 0.992.
        velocity *= std::pow(decelerationRate, dt * 1000.0);
        const double next = position + velocity * dt;
        if (!bounces && (next < min || next > hi)) {
            position = std::clamp(next, min, hi);
            velocity = 0.0;
        } else {
            position = next;
        }
        if (std::abs(velocity) < restSpeed && position >= min && position <= hi) {
            velocity = 0.0;
            m_resting = true;
        }
        return;
    }
    const double edge = position < min ? min : hi;
    // With unit mass, damping of twice the square root of stiffness is critical, so the content
    // returns to the edge without oscillating.
    const double damping = 2.0 * std::sqrt(stiffness);
    const double accel = -stiffness * (position - edge) - damping * velocity;
    velocity += accel * dt;
    position += velocity * dt;
    // Snaps to the edge once within half a point and moving under 16 points per second.
    if (std::abs(position - edge) < 0.5 && std::abs(velocity) < restSpeed * 4) {
        position = edge;
        velocity = 0.0;
        m_resting = true;
    }
}

} // namespace halvane
