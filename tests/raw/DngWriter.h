#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane::test {

// Writes small DNG files from a known picture, as a camera's sensor would
// have seen it: each pixel keeps the one colour its filter lets through (an
// RGGB Bayer mosaic), in linear light, with the camera's colour response.
struct DngOptions {
    // EXIF orientation code written into the file (the mosaic is the stored,
    // unturned picture).
    int orientation = 1;
    // How the sensor answers a neutral grey in red, green and blue: the
    // mosaic is scaled by it and the file's AsShotNeutral says it, so a
    // development with the camera's white balance undoes it.
    std::array<double, 3> sensorResponse{1.0, 1.0, 1.0};
    // What AsShotNeutral says; the sensor's response unless set (a camera
    // that got the white balance wrong).
    std::array<double, 3> asShotNeutral{0.0, 0.0, 0.0};
    int blackLevel = 0;
    int whiteLevel = 65535;
    std::string make = "Testmaker";
    std::string model = "Sensor One";
    std::string dateTimeOriginal; // "YYYY:MM:DD HH:MM:SS", none when empty
    // A JPEG preview in the first IFD (the raw data then goes in a sub-IFD).
    std::string previewJpeg;
    int previewWidth = 0;
    int previewHeight = 0;
    // Claimed size, 0 = the picture's (a file that lies about its size).
    int claimedWidth = 0;
    int claimedHeight = 0;
};

// The DNG bytes for `picture` (sRGB, opaque; even width and height).
std::string makeDng(const Bitmap& picture, const DngOptions& options = {});

// A smooth test picture: gradients and soft colour areas that a Bayer
// mosaic keeps well, and corners that tell its orientation apart.
BitmapRef knownPicture(int width, int height);

// Mean absolute difference of the colour channels, 0..255; -1 when the sizes differ.
double meanDifference(const Bitmap& a, const Bitmap& b);

// The average colour of a rectangle.
std::array<double, 3> averageColour(const Bitmap& picture, int x, int y, int width, int height);

} // namespace halvane::test
