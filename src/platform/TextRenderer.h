#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/image/Bitmap.h"

namespace halvane {

enum class TextAlignment { Left, Center, Right };

// Draws one line of text the way a label does: into a transparent picture of
// the label's size, vertically centred, aligned horizontally, antialiased.
// The font family is found through fontconfig; sizes are in pixels.
struct TextLabel {
    std::string text;
    std::string fontFamily;
    int fontWeight = 400;
    double fontSize = 12.0;
    Color color;
    TextAlignment alignment = TextAlignment::Left;
    int width = 0;
    int height = 0;
};

// Nothing when the size is empty or no font can be had (logged).
BitmapRef renderTextLabel(const TextLabel& label);

// The font file fontconfig picks for a family and weight, or empty text.
std::string findFontFile(const std::string& family, int weight = 400);

} // namespace halvane
