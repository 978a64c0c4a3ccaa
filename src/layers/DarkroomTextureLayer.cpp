#include "layers/DarkroomTextureLayer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <mutex>
#include <tuple>

#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/filters/CIFilter.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PictureCache.h"
#include "platform/image/Resample.h"

namespace halvane {

namespace {

// (file, picture width, picture height)
using TextureKey = std::tuple<std::string, int, int>;
// (file, turned upright, JPEG scale 1/n)
using SourceKey = std::tuple<std::string, bool, int>;

// Textures as read and turned for a picture size (a few, at most the size
// of the stored files), and textures sized to pictures (a full-resolution
// one is a picture's worth of memory, so only a few).
PictureCache<SourceKey>& sourceCache() {
    static PictureCache<SourceKey> cache(size_t(128) << 20);
    return cache;
}
PictureCache<TextureKey>& sizedCache() {
    static PictureCache<TextureKey> cache(size_t(224) << 20);
    return cache;
}
std::atomic<int64_t> gDecodes{0};

// The size and kind of a texture file, read once: the resources do not
// change while the program runs, and a cache hit then reads no file.
std::optional<ImageInfo> textureFileInfo(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<ImageInfo>> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = known.find(path); it != known.end()) return it->second;
    }
    std::optional<ImageInfo> info = readImageInfoFile(path);
    std::lock_guard<std::mutex> lock(mutex);
    known.emplace(path, info);
    return info;
}

// The resource file the device would show for the name, if one exists.
std::string textureFile(const std::string& resourceName) {
    const Util::ImageCandidates c = Util::imageCandidatesForDeviceWithName(resourceName);
    const std::string folder = Paths::resourceFolder();
    for (const std::string& candidate : c.names) {
        std::string path = folder + "/" + candidate + "." + c.type;
        if (fileExists(path)) return path;
    }
    return {};
}

// Where the sized texture's rows come from in the turned texture: the
// texture scaled by the larger ratio to cover the picture, centred.
struct Cover {
    double x, y, width, height;
};
Cover coverFor(const Bitmap& turned, int width, int height) {
    const double scale = std::max(double(width) / turned.width(), double(height) / turned.height());
    const double w = width / scale, h = height / scale;
    return {(turned.width() - w) / 2.0, (turned.height() - h) / 2.0, w, h};
}

} // namespace

std::string DarkroomTextureLayer::resourceName(const LayerKind& kind, int number) {
    if (!kind.resource) return {};
    char name[128];
    std::snprintf(name, sizeof name, kind.resource, number);
    return name;
}

BitmapRef DarkroomTextureLayer::textureSourceForPicture(const std::string& resourceName, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::string path = textureFile(resourceName);
    // Textures are stored landscape and turned upright for a portrait
    // picture; a JPEG texture larger than the picture decodes at the smallest
    // 1/n scale that still covers it, so the scaling never enlarges what the
    // full decode would only have shrunk.
    const bool portrait = width < height;
    DecodeOptions options;
    options.minWidth = portrait ? height : width;
    options.minHeight = portrait ? width : height;
    int denominator = 1;
    if (!path.empty())
        if (auto info = textureFileInfo(path); info && info->format == ImageFormat::Jpeg)
            denominator = jpegScaleDenominator(info->width, info->height, info->orientation, options);
    // Pictures of other sizes that read the file at the same scale share it
    // (a crop being changed, photographs of several sizes).
    const SourceKey key{path.empty() ? resourceName : path, portrait, denominator};
    if (!path.empty())
        if (BitmapRef source = sourceCache().find(key)) return source;
    BitmapRef source;
    if (!path.empty()) {
        options.minWidth = options.minHeight = 0;
        options.scaleDenominator = denominator;
        std::string reason;
        source = decodeImageFile(path, options, &reason);
        if (!source) Log::message("Cannot read the picture " + path + ": " + reason);
    } else {
        source = Util::imageForDeviceWithName(resourceName);
    }
    gDecodes.fetch_add(1);
    if (source && portrait) source = imageRotatedByDegrees(source, 90.0);
    if (source && !path.empty()) sourceCache().keep(key, source);
    return source;
}

bool DarkroomTextureLayer::drawTextureChunks(const Bitmap& turned, int width, int height, int first, int last,
                                             Bitmap& into, int intoTop) {
    const int chunks = (height + kTextureChunkRows - 1) / kTextureChunkRows;
    if (width <= 0 || height <= 0 || first < 0 || last >= chunks || first > last || into.width() != width)
        return false;
    const int top = first * kTextureChunkRows, bottom = std::min(height, (last + 1) * kTextureChunkRows);
    if (intoTop < 0 || intoTop + (bottom - top) > into.height()) return false;
    if (turned.width() == width && turned.height() == height) {
        for (int y = top; y < bottom; ++y) std::memcpy(into.row(intoTop + y - top), turned.row(y), into.rowBytes());
        return true;
    }
    const Cover cover = coverFor(turned, width, height);
    const double rowScale = cover.height / height;
    for (int chunk = first; chunk <= last; ++chunk) {
        const int y0 = chunk * kTextureChunkRows, y1 = std::min(height, y0 + kTextureChunkRows);
        if (!resampleInto(turned, cover.x, cover.y + y0 * rowScale, cover.width, (y1 - y0) * rowScale, into, 0,
                          intoTop + y0 - top, width, y1 - y0))
            return false;
    }
    return true;
}

BitmapRef DarkroomTextureLayer::textureForPicture(const std::string& resourceName, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::string path = textureFile(resourceName);
    const TextureKey key{path.empty() ? resourceName : path, width, height};
    if (!path.empty())
        if (BitmapRef texture = sizedCache().find(key)) return texture;
    BitmapRef texture = sizedFromTurned(textureSourceForPicture(resourceName, width, height), width, height);
    if (texture && !path.empty()) sizedCache().keep(key, texture);
    return texture;
}

BitmapRef DarkroomTextureLayer::cachedTextureForPicture(const std::string& resourceName, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::string path = textureFile(resourceName);
    return path.empty() ? nullptr : sizedCache().find(TextureKey{path, width, height});
}

BitmapRef DarkroomTextureLayer::sizedFromTurned(const BitmapRef& turned, int width, int height) {
    if (!turned || width <= 0 || height <= 0) return nullptr;
    BitmapRef out = Bitmap::createUninitialized(width, height);
    if (!out) return nullptr;
    const int chunks = (height + kTextureChunkRows - 1) / kTextureChunkRows;
    std::atomic<bool> ok{true};
    // Chunks side by side; each chunk's own scaling then runs on one core.
#pragma omp parallel for schedule(dynamic, 1) if (int64_t(width) * height > (int64_t(1) << 18))
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (!ok.load(std::memory_order_relaxed)) continue;
        if (!drawTextureChunks(*turned, width, height, chunk, chunk, *out, chunk * kTextureChunkRows)) ok = false;
    }
    return ok ? out : nullptr;
}

int64_t DarkroomTextureLayer::textureDecodeCount() { return gDecodes.load(); }

void DarkroomTextureLayer::forgetCachedTextures() {
    sourceCache().clear();
    sizedCache().clear();
}

DarkroomTextureLayer::DarkroomTextureLayer(int type, LayerEngine* engine) : DarkroomLayer(type, engine) {}

const char* DarkroomTextureLayer::recordKey() const { return getKind() && getKind()->dataKey ? getKind()->dataKey : "textureid"; }

std::string DarkroomTextureLayer::resourceNameForTexture(int number) const {
    return getKind() ? resourceName(*getKind(), number) : std::string();
}

BitmapRef DarkroomTextureLayer::makeTextureImage(const BitmapRef& texture, int width, int height) {
    if (!texture || width <= 0 || height <= 0) return nullptr;
    // The textures are stored landscape; a portrait picture gets them upright.
    return sizedFromTurned(width < height ? imageRotatedByDegrees(texture, 90.0) : texture, width, height);
}

void DarkroomTextureLayer::makeTextureAtSize(int width, int height) {
    textureImage_.reset();
    textureCIImage_.reset();
    // Number 0 is the picker's "Original": the picture without a texture.
    if (currentTexture_ == 0 || width <= 0 || height <= 0) return;
    const std::string name = resourceNameForTexture(currentTexture_);
    // The darkroom's engine renders on a worker, whose recipe reads and sizes
    // the texture there; the window takes it only when it is at hand.
    textureImage_ = getEngine().getRenderer() ? cachedTextureForPicture(name, width, height)
                                              : textureForPicture(name, width, height);
    if (textureImage_) textureCIImage_ = CIImage::imageWithCGImage(textureImage_);
}

void DarkroomTextureLayer::chooseTexture(int number) {
    currentTexture_ = number;
    invalidateFromHere();
    const CIRect extent = getEngine().getStartExtent();
    makeTextureAtSize(int(extent.width), int(extent.height));
}

void DarkroomTextureLayer::recreateFilterData(const std::string& data) { chooseTexture(leadingInt(data)); }

void DarkroomTextureLayer::forceRecreateTextureImage() { chooseTexture(currentTexture_); }

void DarkroomTextureLayer::prepareForInput(const CIRect& extent) {
    if (currentTexture_ == 0) return;
    // The texture must match the picture, or the blend would change its size.
    if (!textureImage_ || textureImage_->width() != int(extent.width) || textureImage_->height() != int(extent.height))
        makeTextureAtSize(int(extent.width), int(extent.height));
}

LayerRecipe DarkroomTextureLayer::makeRecipe() const {
    // "Original" passes the picture through.
    if (currentTexture_ == 0) return {};
    return [texture = textureCIImage_, name = resourceNameForTexture(currentTexture_),
            v = filterValue_](const CIImageRef& picture) -> CIImageRef {
        if (!picture) return nullptr;
        const CIRect extent = picture->extent();
        CIImageRef sized = texture;
        if (!sized || sized->extent().width != extent.width || sized->extent().height != extent.height)
            sized = CIImage::imageWithCGImage(textureForPicture(name, int(extent.width), int(extent.height)));
        CIFilterRef screen = CIFilter::filterWithName("CIScreenBlendMode");
        CIFilterRef strength = CIFilter::filterWithName("CIConstantColorGenerator");
        CIFilterRef blend = CIFilter::filterWithName("CIBlendWithMask");
        if (!screen || !strength || !blend) return nullptr;
        screen->setValue(picture, "inputImage");
        screen->setValue(sized, "inputBackgroundImage");
        strength->setValue(CIColor{v, v, v, 1.0}, "inputColor");
        blend->setValue(screen->outputImage(), "inputImage");
        blend->setValue(picture, "inputBackgroundImage");
        blend->setValue(strength->outputImage(), "inputMaskImage");
        return blend->outputImage();
    };
}

void DarkroomTextureLayer::saveAllVariablesToTemp() {
    DarkroomLayer::saveAllVariablesToTemp();
    // A cancelled pick must bring back the texture that matches the restored cache.
    tempTexture_ = currentTexture_;
    tempTextureImage_ = textureImage_;
    tempTextureCIImage_ = textureCIImage_;
}

void DarkroomTextureLayer::restoreAllVariablesFromTemp() {
    DarkroomLayer::restoreAllVariablesFromTemp();
    currentTexture_ = tempTexture_;
    textureImage_ = tempTextureImage_;
    textureCIImage_ = tempTextureCIImage_;
}

LayerInformationRef DarkroomTextureLayer::getLayerInformation() {
    LayerInformationRef info = DarkroomLayer::getLayerInformation();
    info->setNumber(recordKey(), currentTexture_);
    return info;
}

void DarkroomTextureLayer::setLayerInformation(const LayerInformationRef& information) {
    DarkroomLayer::setLayerInformation(information);
    if (!information) return;
    currentTexture_ = information->getInt(recordKey(), currentTexture_);
    // The export hands the already cropped picture along as the size reference.
    int width = 0, height = 0;
    if (BitmapRef cropped = information->getImage("croppedimage")) {
        width = cropped->width();
        height = cropped->height();
    } else {
        const CIRect extent = getEngine().getStartExtent();
        width = int(extent.width);
        height = int(extent.height);
    }
    makeTextureAtSize(width, height);
}

} // namespace halvane
