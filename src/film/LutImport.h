#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/Bitmap.h"

namespace halvane {

// Reads colour lookups made by other programs, the ".cube" text format and
// Hald CLUT pictures, and turns them into the program's own 64-level lookup
// picture (8 x 8 tiles of 64 x 64, tile t holding blue level t, red along x
// and green along y), the format of the shipped "lut_<id>" pictures.
class LutImport {
public:
    static constexpr int kLevels = 64;
    static constexpr int kMinCubeSize = 2;
    static constexpr int kMaxCubeSize = 128;
    static constexpr int kMinHaldLevel = 2;
    static constexpr int kMaxHaldLevel = 16;
    // A 128-level .cube with generous number formatting stays well below this.
    static constexpr std::size_t kMaxFileBytes = std::size_t(128) << 20;

    // A lookup as read: size^3 entries of red, green, blue, red varying
    // fastest, for inputs spread evenly over [domainMin, domainMax].
    struct Cube {
        int size = 0;
        std::vector<float> rgb;
        std::array<double, 3> domainMin {0, 0, 0};
        std::array<double, 3> domainMax {1, 1, 1};
        std::string title;
    };

    // The .cube text; nothing, with the reason in `error`, when it is not a
    // whole and sound 3D lookup.
    static std::optional<Cube> parseCubeText(std::string_view text, std::string* error);
    // The cube resampled trilinearly onto the 64-level lattice.
    static BitmapRef lookupPictureFromCube(const Cube& cube);
    // A Hald CLUT picture of level L (L^3 pixels a side, an L^2 cube, opaque)
    // resampled likewise; nothing, with the reason, for any other picture.
    static BitmapRef lookupPictureFromHaldImage(const Bitmap& image, std::string* error);

    // A .cube file or a Hald CLUT PNG, told apart by content, as the 64-level
    // picture; nothing, with the reason in `error`, when the file cannot be
    // read or is not a usable lookup. `title` gets the .cube's TITLE.
    static BitmapRef lookupPictureFromBytes(std::string_view bytes, std::string* error, std::string* title = nullptr);
    static BitmapRef lookupPictureFromFile(const std::string& path, std::string* error, std::string* title = nullptr);
};

} // namespace halvane
