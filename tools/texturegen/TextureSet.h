#pragma once

#include <string>
#include <vector>

#include "Raster.h"

namespace halvane::texturegen {

enum class TextureKind { LightLeak, Dust, Bokeh };

// One family of texture resources: files "<name>_0.<ext>" .. "<name>_<count>.<ext>"
// in landscape orientation, number 0 black; thumbnails 1..count.
struct TextureFamily {
    TextureKind kind;
    std::string name;      // "light_leak"
    std::string extension; // "png" or "jpg"
    int count;             // textures besides number 0
    int width;
    int height;
};

// Light leaks are lossless (PNG, dithered against banding) at 2400 x 1600:
// their finest feature, a hot streak, is some 40 pixels wide, so the 2.5x
// enlargement onto a 24 MP (6000 x 4000) photo loses nothing, while the
// dither makes every extra pixel cost bytes. Dust and bokeh carry fine edges
// and are JPEG at 4000 x 2667: enlarged 1.5x, specks stay a few pixels wide.
const std::vector<TextureFamily>& textureFamilies();

// Picker thumbnails: 83 x 73 points, written at 1x, 2x and 3x.
constexpr int kThumbnailWidth = 83;
constexpr int kThumbnailHeight = 73;
// The neutral grey the thumbnails show the texture on.
constexpr float kThumbnailGrey = 0.5f;

std::string textureFileName(const TextureFamily& family, int number);
// scale 1 gives the plain name, 2 the "@2x" one, 3 the "@3x" one.
std::string thumbnailFileName(const TextureFamily& family, int number, int scale);

// Texture `number` of a kind at any size, values 0..1 (grey for dust, else RGB).
FloatImage renderTexture(TextureKind kind, int number, int width, int height);

// 8-bit picture of a rendered texture, dithered with a seed of its own.
BitmapRef textureBitmap(TextureKind kind, int number, const FloatImage& texture);

// The texture screen-blended over neutral grey, scaled to cover width x height.
BitmapRef makeThumbnail(TextureKind kind, const FloatImage& texture, int width, int height);

struct GenerateOptions {
    // Texture sizes are multiplied by this (tests use small ones); thumbnails keep theirs.
    double scale = 1.0;
    // Worker threads; 0 = as many as OpenMP offers. The output never depends on it.
    int threads = 0;
    bool verbose = false;
};

// Writes every texture and thumbnail into `folder` (created if missing), each
// file atomically. False with a reason when anything could not be written.
bool generateTextures(const std::string& folder, const GenerateOptions& options, std::string* error = nullptr);

} // namespace halvane::texturegen
