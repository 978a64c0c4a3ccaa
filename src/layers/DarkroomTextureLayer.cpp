#include "layers/DarkroomTextureLayer.h"

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <tuple>

#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/filters/CIFilter.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

// Textures sized to pictures, newest first. A full-resolution texture is a
// picture's worth of memory, so the cache holds a few at most.
struct TextureCache {
    using Key = std::tuple<std::string, int, int>;
    static constexpr size_t kBudgetBytes = size_t(224) << 20;
    std::mutex mutex;
    std::list<std::pair<Key, BitmapRef>> entries;
    std::atomic<int64_t> decodes{0};

    BitmapRef find(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->first == key) {
                entries.splice(entries.begin(), entries, it);
                return it->second;
            }
        return nullptr;
    }
    void keep(const Key& key, const BitmapRef& texture) {
        if (texture->byteCount() > kBudgetBytes) return;
        std::lock_guard<std::mutex> lock(mutex);
        entries.emplace_front(key, texture);
        size_t total = 0;
        for (auto it = entries.begin(); it != entries.end();) {
            total += it->second->byteCount();
            if (total > kBudgetBytes && it != entries.begin()) it = entries.erase(it);
            else ++it;
        }
    }
};

TextureCache& textureCache() {
    static TextureCache cache;
    return cache;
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

} // namespace

BitmapRef DarkroomTextureLayer::textureForPicture(const std::string& resourceName, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::string path = textureFile(resourceName);
    const TextureCache::Key key{path.empty() ? resourceName : path, width, height};
    if (!path.empty())
        if (BitmapRef texture = textureCache().find(key)) return texture;
    // Textures are stored landscape and turned upright for a portrait
    // picture; a JPEG texture larger than the picture decodes at the smallest
    // 1/n scale that still covers it, so the scaling below never enlarges
    // what the full decode would only have shrunk.
    BitmapRef source;
    if (!path.empty()) {
        DecodeOptions options;
        options.minWidth = width < height ? height : width;
        options.minHeight = width < height ? width : height;
        std::string reason;
        source = decodeImageFile(path, options, &reason);
        if (!source) Log::message("Cannot read the picture " + path + ": " + reason);
    } else {
        source = Util::imageForDeviceWithName(resourceName);
    }
    textureCache().decodes.fetch_add(1);
    BitmapRef texture = makeTextureImage(source, width, height);
    if (texture && !path.empty()) textureCache().keep(key, texture);
    return texture;
}

int64_t DarkroomTextureLayer::textureDecodeCount() { return textureCache().decodes.load(); }

void DarkroomTextureLayer::forgetCachedTextures() {
    std::lock_guard<std::mutex> lock(textureCache().mutex);
    textureCache().entries.clear();
}

DarkroomTextureLayer::DarkroomTextureLayer(const Kind& kind, LayerEngine* engine) : DarkroomLayer(engine), kind_(kind) {
    layerName_ = localized(kind.displayName);
    layerType_ = kind.layerType;
    filterValue_ = defaultFilterValue_ = 1.0;
}

std::string DarkroomTextureLayer::resourceNameForTexture(int number) const {
    char name[128];
    std::snprintf(name, sizeof name, kind_.resourceFormat, number);
    return name;
}

BitmapRef DarkroomTextureLayer::makeTextureImage(const BitmapRef& texture, int width, int height) {
    if (!texture || width <= 0 || height <= 0) return nullptr;
    // The textures are stored landscape; a portrait picture gets them upright.
    BitmapRef oriented = width < height ? imageRotatedByDegrees(texture, 90.0) : texture;
    return imageByScalingProportionallyToMinimumSize(oriented, PixelSize{double(width), double(height)});
}

void DarkroomTextureLayer::makeTextureAtSize(int width, int height) {
    textureImage_.reset();
    textureCIImage_.reset();
    // Number 0 is the picker's "Original": the picture without a texture.
    if (currentTexture_ == 0 || width <= 0 || height <= 0) return;
    textureImage_ = textureForPicture(resourceNameForTexture(currentTexture_), width, height);
    textureCIImage_ = CIImage::imageWithCGImage(textureImage_);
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
    info->setNumber(kind_.recordKey, currentTexture_);
    return info;
}

void DarkroomTextureLayer::setLayerInformation(const LayerInformationRef& information) {
    DarkroomLayer::setLayerInformation(information);
    if (!information) return;
    currentTexture_ = information->getInt(kind_.recordKey, currentTexture_);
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
