#include "platform/views/ViewTransform.h"

#include <cmath>

namespace halvane {

QTransform ViewTransform::toQTransform() const
{
    if (isIdentity())
        return {};
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    // Row-vector form: p' = p * [sx 0; 0 sy] * [c s; -s c] + t
    return QTransform(scaleX * c, scaleX * s, -scaleY * s, scaleY * c, translateX, translateY);
}

} // namespace halvane
