#pragma once

#include <string>

#include "layers/DarkroomLayer.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// A photographed texture (light leak, dust, bokeh) screened over the picture
// at a strength: the family of the three texture layers, which differ only in
// their names. The texture is turned upright for portrait pictures and scaled
// to cover the picture the layer works on, so the picture keeps its size.
class DarkroomTextureLayer : public DarkroomLayer {
public:
    int getTextureId() const { return currentTexture_; }
    // The texture number as text: the texture is remade at the size of the
    // engine's starting picture and the caches from here on are dropped.
    void recreateFilterData(const std::string& data) override;
    // The same texture remade at the current size (after a crop change).
    void forceRecreateTextureImage();
    // The texture as laid over the picture; nothing when it could not be made.
    BitmapRef getTextureImage() const { return textureImage_; }

    void prepareForInput(const CIRect& extent) override;
    LayerRecipe makeRecipe() const override;
    void saveAllVariablesToTemp() override;
    void restoreAllVariablesFromTemp() override;
    LayerInformationRef getLayerInformation() override;
    void setLayerInformation(const LayerInformationRef& information) override;

    // The texture for a picture of width x height: turned a quarter clockwise
    // for a portrait picture, scaled by the larger ratio to cover it, centred
    // and cut. Nothing for a missing texture or an empty size.
    static BitmapRef makeTextureImage(const BitmapRef& texture, int width, int height);
    // The same for the named resource texture, kept in a cache bounded in
    // bytes, so photographs of one size share one texture. The picture is
    // shared: never change its pixels. Thread-safe.
    static BitmapRef textureForPicture(const std::string& resourceName, int width, int height);
    // The sized texture when the cache holds it; never reads a file.
    static BitmapRef cachedTextureForPicture(const std::string& resourceName, int width, int height);

    // The sized texture is made in chunks of this many rows, each scaled on
    // its own, so that any band of chunks (drawTextureChunks) has exactly the
    // pixels of the whole texture and a development band by band need not
    // hold the whole of it.
    static constexpr int kTextureChunkRows = 64;
    // The named resource texture read for a picture of width x height (a
    // JPEG at the smallest stored scale that still covers the picture) and
    // turned upright for a portrait one; kept in a cache bounded in bytes.
    // Shared: never change its pixels. Thread-safe.
    static BitmapRef textureSourceForPicture(const std::string& resourceName, int width, int height);
    // Chunks first..last of the texture for a picture of width x height,
    // from `turned` (textureSourceForPicture's), into `into` from row intoTop.
    static bool drawTextureChunks(const Bitmap& turned, int width, int height, int first, int last, Bitmap& into,
                                  int intoTop);
    // How many times a texture file has been decoded (the caches' misses).
    static int64_t textureDecodeCount();
    // Empties the caches of textures.
    static void forgetCachedTextures();
    // The resource name of a texture number of a kind (its registry entry's
    // resource); empty for a kind without textures.
    static std::string resourceName(const LayerKind& kind, int number);

    // The resource name of a texture number, e.g. "light_leak_3" or "dust_3.jpg".
    std::string resourceNameForTexture(int number) const;

protected:
    DarkroomTextureLayer(int type, LayerEngine* engine);
    void chooseTexture(int number);

private:
    static BitmapRef sizedFromTurned(const BitmapRef& turned, int width, int height);
    void makeTextureAtSize(int width, int height);

    const char* recordKey() const;
    int currentTexture_ = 0;
    BitmapRef textureImage_;
    CIImageRef textureCIImage_;

    int tempTexture_ = 0;
    BitmapRef tempTextureImage_;
    CIImageRef tempTextureCIImage_;
};

} // namespace halvane
