#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "foundation/Util.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PictureCache.h"

namespace halvane {

std::string Util::grainSuffixForScale(double scale) {
    // The nearest of 100, 75, 50 and 25 %; 0 and 100 both mean the full-size
    // texture, and a tie goes to the smaller texture.
    const double p = scale * 100.0;
    if (!(p > 12.5) || p > 87.5) return "";
    if (p > 62.5) return "_75";
    if (p > 37.5) return "_50";
    return "_25";
}

BitmapRef Util::imageNamed(const std::string& fileName) {
    // Grain textures are asked for on every film choice and every camera
    // start; decoding a texture costs far more than tiling it.
    static std::mutex mutex;
    static std::map<std::string, BitmapRef> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(fileName);
        if (it != cache.end()) return it->second;
    }
    std::string path = Paths::resourcePath(fileName);
    BitmapRef image = path.empty() ? nullptr : decodeImageFile(path);
    if (image) {
        std::lock_guard<std::mutex> lock(mutex);
        cache[fileName] = image;
    }
    return image;
}

namespace {

// Full-resolution canvases already made, within a byte budget: a batch of
// photographs of one size and every save of the same photograph ask for the
// same canvas again. Small canvases (a screen's, a camera frame's) cost
// little to make and are not kept.
using GrainCanvasKey = std::tuple<int, int, int, std::string>;
constexpr int64_t kSmallestCanvasKept = int64_t(1) << 21; // pixels

PictureCache<GrainCanvasKey>& grainCanvases() {
    static PictureCache<GrainCanvasKey> cache(size_t(160) << 20);
    return cache;
}

// Every canvas still held by someone (each film layer of a stack holds its
// own), so layers of the same ISO and size share one instead of each making
// its own.
std::mutex liveCanvasesMutex;
std::map<GrainCanvasKey, std::weak_ptr<Bitmap>> liveCanvases;

BitmapRef findLiveCanvas(const GrainCanvasKey& key) {
    std::lock_guard<std::mutex> lock(liveCanvasesMutex);
    auto it = liveCanvases.find(key);
    return it == liveCanvases.end() ? nullptr : BitmapRef(it->second.lock());
}

void keepLiveCanvas(const GrainCanvasKey& key, const BitmapRef& canvas) {
    std::lock_guard<std::mutex> lock(liveCanvasesMutex);
    for (auto it = liveCanvases.begin(); it != liveCanvases.end();)
        it = it->second.expired() ? liveCanvases.erase(it) : std::next(it);
    liveCanvases[key] = canvas;
}

} // namespace

BitmapRef Util::createGrainImageWithSize(int width, int height, int grain, double scale) {
    // ISO 0 is the "Original" look, grainless by design: it has no texture and
    // needs none. Any other ISO without its texture is a missing resource.
    const std::string name = "grain_" + std::to_string(grain) + grainSuffixForScale(scale) + ".png";
    const GrainCanvasKey key{width, height, grain, name};
    if (BitmapRef canvas = grainCanvases().find(key)) return canvas;
    if (BitmapRef canvas = findLiveCanvas(key)) return canvas;
    BitmapRef canvas = Bitmap::createUninitialized(width, height);
    if (!canvas) return nullptr;
    BitmapRef texture = grain == 0 ? nullptr : imageNamed(name);
    if (!texture) {
        if (grain != 0) Log::message("No grain texture " + name + "; the grain is left out");
        std::memset(canvas->data(), 0, canvas->byteCount());
        keepLiveCanvas(key, canvas);
        return canvas;
    }
    const int tw = texture->width(), th = texture->height();
    // Build one band of full rows, then copy it down the canvas.
    for (int y = 0; y < std::min(th, height); ++y) {
        uint8_t* dst = canvas->row(y);
        const uint8_t* src = texture->row(y);
        for (int x = 0; x < width; x += tw) std::memcpy(dst + size_t(x) * 4, src, size_t(std::min(tw, width - x)) * 4);
    }
    for (int y = th; y < height; ++y) std::memcpy(canvas->row(y), canvas->row(y % th), canvas->rowBytes());
    if (int64_t(width) * height >= kSmallestCanvasKept) grainCanvases().keep(key, canvas);
    keepLiveCanvas(key, canvas);
    return canvas;
}

} // namespace halvane
