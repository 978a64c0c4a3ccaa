#include "film/LutExport.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

namespace halvane {

std::string cubeFileText(const std::vector<float>& cube, int n, const std::string& title) {
    std::string text = "TITLE \"" + title + "\"\nLUT_3D_SIZE " + std::to_string(n) +
                       "\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    text.reserve(text.size() + size_t(n) * n * n * 28);
    char line[96];
    for (size_t i = 0; i < size_t(n) * n * n; ++i) {
        const float* e = cube.data() + i * 4;
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", e[0], e[1], e[2]);
        text += line;
    }
    return text;
}

BitmapRef haldClutImage(const std::vector<float>& cube, int n) {
    const int level = int(std::lround(std::sqrt(double(n))));
    if (level * level != n || cube.size() < size_t(n) * n * n * 4) return nullptr;
    const int side = level * level * level;
    BitmapRef image = Bitmap::createUninitialized(side, side);
    if (!image) return nullptr;
    // The Hald order is exactly the cube's memory order laid out row by row.
    uint8_t* p = image->data();
    for (size_t i = 0; i < size_t(side) * side; ++i, p += 4) {
        const float* e = cube.data() + i * 4;
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(std::clamp(e[c], 0.0f, 1.0f) * 255.0f));
        p[3] = 255;
    }
    return image;
}

} // namespace halvane
