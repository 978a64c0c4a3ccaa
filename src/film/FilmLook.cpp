#include "film/FilmLook.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/Util.h"
#include "platform/Log.h"

namespace halvane {

std::unique_ptr<uint8_t[]> FilmLook::createRGBABitmapFromImage(const Bitmap& image) {
    // Our pictures are already premultiplied RGBA8 with packed rows.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[image.byteCount()]);
    if (buffer) std::memcpy(buffer.get(), image.data(), image.byteCount());
    return buffer;
}

CIFloatData FilmLook::cubeDataFromLUTImage(const Bitmap& lut, int n) {
    const int w = lut.width(), h = lut.height();
    if (n < 2 || w % n != 0 || h % n != 0 || (w / n) * (h / n) != n) {
        Log::message("Invalid colorLUT");
        return nullptr;
    }
    auto rgba = createRGBABitmapFromImage(lut);
    if (!rgba) return nullptr;
    const int columns = w / n;
    auto cube = std::make_shared<std::vector<float>>(size_t(n) * n * n * 4);
    float* out = cube->data();
    float level[256];
    for (int i = 0; i < 256; ++i) level[i] = float(double(i) / 255.0);
    const uint8_t* p = rgba.get();
    for (int py = 0; py < h; ++py) {
        const int row = py / n, y = py % n;
        for (int px = 0; px < w; ++px, p += 4) {
            const int blue = row * columns + px / n, x = px % n;
            float* e = out + ((size_t(blue) * n + y) * n + x) * 4;
            e[0] = level[p[0]];
            e[1] = level[p[1]];
            e[2] = level[p[2]];
            e[3] = level[p[3]];
        }
    }
    return cube;
}

CIFilterRef FilmLook::filterWithLUT(const std::string& imageName, int dimension) {
    // Converting a 64-level lookup costs a few milliseconds and 4 MB. Every
    // layer of the same film shares one cube while any of them holds it, and
    // the last one converted is kept for the next recreate.
    static std::mutex cacheMutex;
    static std::map<std::pair<std::string, int>, std::weak_ptr<const std::vector<float>>> shared;
    static CIFloatData lastCube;

    const std::pair<std::string, int> key{imageName, dimension};
    CIFloatData cube;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = shared.find(key);
        if (it != shared.end()) cube = it->second.lock();
    }
    if (!cube) {
        BitmapRef lut = Util::imageForDeviceWithName(imageName);
        if (!lut) return nullptr;
        cube = cubeDataFromLUTImage(*lut, dimension);
        if (!cube) return nullptr;
        std::lock_guard<std::mutex> lock(cacheMutex);
        for (auto it = shared.begin(); it != shared.end();) it = it->second.expired() ? shared.erase(it) : std::next(it);
        shared[key] = cube;
        lastCube = cube;
    }
    CIFilterRef filter = CIFilter::filterWithName("CIColorCube");
    if (!filter) return nullptr;
    filter->setValue(cube, "inputCubeData");
    filter->setValue(dimension, "inputCubeDimension");
    return filter;
}

namespace {
std::atomic<bool> grainEnabled{true};
}

void FilmLook::setGrainEnabled(bool enabled) { grainEnabled = enabled; }
bool FilmLook::isGrainEnabled() { return grainEnabled; }

CIImageRef FilmLook::applyFilmLook(const CIFilterRef& cube, const CIImageRef& picture, const CIImageRef& grain) {
    if (!cube) return nullptr;
    cube->setValue(picture, "inputImage");
    if (!grainEnabled) return cube->outputImage();
    CIFilterRef overlay = CIFilter::filterWithName("CIOverlayBlendMode");
    if (!overlay) return nullptr;
    overlay->setValue(cube->outputImage(), "inputImage");
    overlay->setValue(grain, "inputBackgroundImage");
    return overlay->outputImage();
}

} // namespace halvane
