#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"
#include "platform/image/Bitmap.h"
#include "print/DateStamp.h"
#include "print/Print.h"

namespace halvane {

// A print's development worked out a band of rows at a time, for stacks
// whose every layer works pixel by pixel (film, the colour adjustments,
// highlight and shadow without a radius, vignette, the textures, a straight
// crop first, the date). Each layer still turns its band into 8-bit pixels
// before the next one reads it, and bands start on the same rows as the
// tiles of a whole render, so the pixels are exactly those of the
// layer-by-layer development (Development).
class BandChain {
public:
    // The part of the photograph the chain reads: pixels, top-left origin.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Developed rows: `data` is the first, rows are `rowBytes` apart.
    struct Rows {
        const uint8_t* data = nullptr;
        size_t rowBytes = 0;
    };

    // Band tops must be multiples of this for a picture of this width: the
    // height of the renderer's tiles for pixel-by-pixel work, so every tile
    // of a band is a tile of the whole render.
    static int rowAlignment(int width);

    // Why a print cannot be developed band by band (a layer reads its
    // neighbours, a turned crop, a crop not first); empty when it can.
    static std::string whyNotByBands(const Print& print);

    // The chain for a photograph of this upright size, for bands of about
    // `bandRows` rows; nothing, with why, when the print cannot go band by
    // band or a layer cannot be made (a film without its lookup).
    // With `wholeTextures` the textures are sized whole once and shared (from
    // DarkroomTextureLayer's cache) by every photograph of the size: for a
    // batch; without, each band sizes its part and nothing of the texture's
    // size is held: for one photograph. The pixels are the same.
    static std::unique_ptr<BandChain> make(const Print& print, int photoWidth, int photoHeight, int bandRows,
                                           std::string* why, bool wholeTextures = false);
    // The band height to use: `bandRows` rounded up to rowAlignment() and,
    // with a texture, to whole chunks of it.
    int bandRows() const { return bandRows_; }

    const Area& source() const { return source_; }
    // The developed picture's size (the source area's).
    int width() const { return source_.width; }
    int height() const { return source_.height; }
    size_t layerCount() const { return steps_.size(); }

    // Source rows a band reads above and below its own, for layers that
    // read around each pixel (halation); 0 when every layer works pixel by pixel.
    int margin() const { return margin_; }

    // Develops `count` rows from row `top` (a multiple of rowAlignment()): `in` holds the source area's rows, `inRowBytes` apart.
    // `a` and `b` are width() x count scratch pictures; the result is `in`
    // itself (no layers), `a` or `b`. Nothing when a render fails or is
    // cancelled, or when the chain has a margin.
    std::optional<Rows> develop(const uint8_t* in, size_t inRowBytes, int top, int count, Bitmap& a, Bitmap& b,
                                CIContext& context, const RenderControl* control = nullptr) const;
    // The same where `in` holds the source rows [inTop, inTop + inCount),
    // which take in margin() rows around the band (cut at the picture's edges).
    std::optional<Rows> develop(const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int top, int count,
                                Bitmap& a, Bitmap& b, CIContext& context, const RenderControl* control = nullptr) const;

    // One layer's work on a band image (full extent, pixels only in the
    // band); top < 0 asks for the graph alone, never rendered.
    using Step = std::function<CIImageRef(const CIImageRef& band, int top, int count)>;
    // One layer's work straight on rows: the output rows [top, top + count)
    // from input rows [inTop, inTop + inCount).
    using RowStep = std::function<bool(const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int top,
                                       int count, uint8_t* out, size_t outRowBytes)>;

private:
    BandChain() = default;
    struct Layer {
        Step image;
        RowStep rows;
        int margin = 0;
    };
    Area source_;
    int bandRows_ = 0;
    int margin_ = 0;
    std::vector<Layer> steps_;
};

// The date imprint of DateStamp::stampDate, drawn onto bands of rows of the
// developed picture instead of onto the whole of it, with the same pixels.
class BandDateStamp {
public:
    // Nothing when the label cannot be drawn (no font), as stampDate gives
    // nothing; `fits` turns false when the label would not fit the picture
    // (stampDate then grows the canvas, which bands cannot do).
    static std::optional<BandDateStamp> make(int width, int height, const std::string& text,
                                             const DarkroomViewGeometry& view, bool* fits);
    // Stamps rows [top, top + count) held `rowBytes` apart at `rows`.
    void stamp(uint8_t* rows, size_t rowBytes, int top, int count, int width) const;

private:
    BitmapRef label_;
    int left_ = 0, top_ = 0;
};

} // namespace halvane
