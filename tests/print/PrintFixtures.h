#pragma once

// Prints and photographs the development tests are made of.

#include <optional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "print/Print.h"

namespace halvane::printtest {

// One layer of an edit: kind, film or texture number, value.
struct LayerRequest {
    int type;
    std::string data;
    std::optional<double> value;
};
struct CropRequest {
    double x, y, width, height, angle;
};

// The print a darkroom makes of these layers (and a crop first).
PrintRef makePrint(const std::vector<LayerRequest>& layers, std::optional<CropRequest> crop = {});

// A photograph with gradients, fine detail and saturated corners, so every
// layer has something to change.
BitmapRef makePhoto(int width, int height);

} // namespace halvane::printtest
