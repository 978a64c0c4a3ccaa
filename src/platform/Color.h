#pragma once

namespace halvane {

// A colour with components 0..1, alpha not premultiplied.
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    bool operator==(const Color&) const = default;
};

} // namespace halvane
