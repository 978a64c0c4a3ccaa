#include "print/BandChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>

#include "film/FilmLook.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/Log.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/Nodes.h"

namespace halvane {

namespace {

bool isVisible(const LayerInformation& record) { return record.getBool("visible", true); }

std::vector<LayerInformationRef> visibleRecords(const Print& print) {
    std::vector<LayerInformationRef> plan;
    for (const LayerInformationRef& record : print.getLayerInformationArray())
        if (record && isVisible(*record)) plan.push_back(record);
    return plan;
}

// A picture of the full extent whose pixels exist only in rows [top, top +
// count), read straight from `rows`. Layers size their grain, textures and
// vignette from the extent, so a band must look like the whole picture; the
// render then reads nothing outside the band. The platform's own 8-bit
// source keeps the fused fast paths of a whole render.
CIImageRef bandImage(const uint8_t* rows, size_t rowBytes, int width, int height, int top,
                     std::shared_ptr<const void> owner = nullptr) {
    const auto base = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(rows) - uintptr_t(top) * rowBytes);
    return std::make_shared<const CIImage>(std::make_shared<detail::Source8Node>(
        base, width, height, ptrdiff_t(rowBytes), detail::Source8Node::RGBA, std::move(owner)));
}

CIRect bandRect(int width, int height, int top, int count) {
    return CIRect::make(0, double(height - top - count), double(width), double(count));
}

// The crop's area of the photograph (top-left origin), as CICrop cuts it;
// nothing when it cuts nothing away... or everything.
std::optional<BandChain::Area> cropArea(const LayerInformation& record, int width, int height) {
    const CropRect rect{record.getDouble("cropProcRect.origin.x", 0.0), record.getDouble("cropProcRect.origin.y", 0.0),
                        record.getDouble("cropProcRect.size.width", 1.0),
                        record.getDouble("cropProcRect.size.height", 1.0)};
    const CIRect r = DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(rect, CIRect::make(0, 0, width, height));
    if (!(r.width > 0 && r.height > 0)) return std::nullopt;
    const double x0 = std::max(0.0, std::floor(r.x)), y0 = std::max(0.0, std::floor(r.y));
    const double x1 = std::min(double(width), std::ceil(r.x + r.width));
    const double y1 = std::min(double(height), std::ceil(r.y + r.height));
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return BandChain::Area{int(x0), int(height - y1), int(x1 - x0), int(y1 - y0)};
}

// The rows [top, top + count) of the grain canvas of
// Util::createGrainImageWithSize (the texture tiled from the top-left), made
// for each band rather than kept for the whole picture.
void fillGrainRows(const Bitmap* texture, int width, int top, int count, uint8_t* out, size_t rowBytes) {
    if (!texture) {
        for (int j = 0; j < count; ++j) std::memset(out + size_t(j) * rowBytes, 0, size_t(width) * 4);
        return;
    }
    const int tw = texture->width(), th = texture->height();
    for (int j = 0; j < count; ++j) {
        uint8_t* dst = out + size_t(j) * rowBytes;
        const uint8_t* src = texture->row((top + j) % th);
        for (int x = 0; x < width; x += tw) std::memcpy(dst + size_t(x) * 4, src, size_t(std::min(tw, width - x)) * 4);
    }
}

// The film layer's look (DarkroomFilmLayer's recipe) with its grain made band
// by band.
std::optional<BandChain::Step> filmStep(const LayerInformation& record, int width, int height, std::string* why) {
    const int filmId = record.getInt("filmid", 0);
    CIFilterRef lut = FilmLook::filterWithLUT("lut_" + std::to_string(filmId), 64);
    if (!lut) {
        *why = "the lookup of film " + std::to_string(filmId) + " cannot be read";
        return std::nullopt;
    }
    // As Util::createGrainImageWithSize finds its texture.
    const int iso = DarkroomFilmLayer::isoForRecord(record);
    const std::string name = "grain_" + std::to_string(iso) + Util::grainSuffixForScale(1.0) + ".png";
    BitmapRef texture = iso == 0 ? nullptr : Util::imageNamed(name);
    if (iso != 0 && !texture) Log::message("No grain texture " + name + "; the grain is left out");
    return [lut, texture, width, height](const CIImageRef& band, int top, int count) -> CIImageRef {
        // A look at the graph alone (top < 0) needs no grain pixels.
        if (top < 0) return FilmLook::applyFilmLook(lut->copy(), band, band);
        // The band's grain lives until this thread develops its next band,
        // by which time the render of this one is over.
        thread_local std::vector<uint8_t> rows;
        rows.resize(size_t(width) * 4 * size_t(count));
        fillGrainRows(texture.get(), width, top, count, rows.data(), size_t(width) * 4);
        const CIImageRef grain = bandImage(rows.data(), size_t(width) * 4, width, height, top);
        return FilmLook::applyFilmLook(lut->copy(), band, grain);
    };
}

const LayerKind* textureKind(int type) {
    const LayerKind* kind = LayerKinds::find(type);
    return kind && kind->band == BandWork::Texture && kind->dataKey ? kind : nullptr;
}

std::string textureName(const LayerInformation& record, const LayerKind& kind) {
    const int number = record.getInt(kind.dataKey, 0);
    return number == 0 ? std::string() : DarkroomTextureLayer::resourceName(kind, number);
}

// A texture layer's look (DarkroomTextureLayer's recipe: the texture screened
// over the picture, blended in at the layer's strength) with the texture
// sized band by band from its source rather than held whole.
// `texture` is the texture's source (textureSourceForPicture), or with
// `sized` the texture already sized to the picture.
BandChain::Step textureStep(BitmapRef texture, bool sized, double strength, int width, int height) {
    const CIImageRef whole = sized ? CIImage::imageWithCGImage(texture) : nullptr;
    return [source = std::move(texture), whole, strength, width, height](const CIImageRef& picture, int top,
                                                                         int count) -> CIImageRef {
        const Bitmap* turned = source.get();
        // A look at the graph alone (top < 0) needs no texture pixels.
        CIImageRef texture = whole ? whole : picture;
        if (top >= 0 && !whole) {
            constexpr int kRows = DarkroomTextureLayer::kTextureChunkRows;
            const int first = top / kRows, last = (top + count - 1) / kRows;
            const int rows = std::min(height, (last + 1) * kRows) - first * kRows;
            // This band's texture lives until this thread develops its next band.
            thread_local BitmapRef scratch;
            if (!scratch || scratch->width() != width || scratch->height() < rows)
                scratch = Bitmap::createUninitialized(width, std::max(rows, 2 * kRows));
            if (!scratch ||
                !DarkroomTextureLayer::drawTextureChunks(*turned, width, height, first, last, *scratch, 0))
                return nullptr;
            texture = bandImage(scratch->row(top - first * kRows), scratch->rowBytes(), width, height, top);
        }
        CIFilterRef screen = CIFilter::filterWithName("CIScreenBlendMode");
        CIFilterRef constant = CIFilter::filterWithName("CIConstantColorGenerator");
        CIFilterRef blend = CIFilter::filterWithName("CIBlendWithMask");
        if (!screen || !constant || !blend) return nullptr;
        screen->setValue(picture, "inputImage");
        screen->setValue(texture, "inputBackgroundImage");
        constant->setValue(CIColor{strength, strength, strength, 1.0}, "inputColor");
        blend->setValue(screen->outputImage(), "inputImage");
        blend->setValue(picture, "inputBackgroundImage");
        blend->setValue(constant->outputImage(), "inputMaskImage");
        return blend->outputImage();
    };
}

} // namespace

int BandChain::rowAlignment(int width) { return std::max(1, 4096 / std::clamp(width, 1, 1024)); }

std::string BandChain::whyNotByBands(const Print& print) {
    const std::vector<LayerInformationRef> plan = visibleRecords(print);
    for (size_t i = 0; i < plan.size(); ++i) {
        const LayerInformation& record = *plan[i];
        const LayerKind* kind = LayerKinds::find(record.getInt("layertype"));
        if (!kind) continue;
        if (kind->band == BandWork::Whole) return std::string(kind->displayName) + " reads neighbouring pixels";
        if (kind->band == BandWork::Neighbours && !kind->bandMargin)
            return std::string(kind->displayName) + " reads neighbouring pixels";
        if (kind->band == BandWork::Crop) {
            if (i != 0) return "a crop after other layers";
            if (float(record.getDouble("angle", 0.0)) != 0.0f) return "a straightened crop reads neighbouring pixels";
        }
    }
    return {};
}

std::unique_ptr<BandChain> BandChain::make(const Print& print, int photoWidth, int photoHeight, int bandRows,
                                           std::string* why, bool wholeTextures) {
    std::string unused;
    if (!why) why = &unused;
    if (photoWidth <= 0 || photoHeight <= 0 || bandRows <= 0) {
        *why = "no picture";
        return nullptr;
    }
    if (std::string reason = whyNotByBands(print); !reason.empty()) {
        *why = reason;
        return nullptr;
    }
    std::unique_ptr<BandChain> chain(new BandChain());
    std::vector<LayerInformationRef> plan = visibleRecords(print);
    chain->source_ = Area{0, 0, photoWidth, photoHeight};
    const auto bandWork = [](const LayerInformation& record) {
        const LayerKind* kind = LayerKinds::find(record.getInt("layertype"));
        return kind ? kind->band : BandWork::Pixels;
    };
    if (!plan.empty() && bandWork(*plan[0]) == BandWork::Crop) {
        std::optional<Area> area = cropArea(*plan[0], photoWidth, photoHeight);
        if (!area) {
            *why = "the crop keeps nothing";
            return nullptr;
        }
        chain->source_ = *area;
        plan.erase(plan.begin());
    }
    const int width = chain->width(), height = chain->height();
    // Bands start on the renderer's tiles and, with a texture, cover whole
    // chunks of it, so no chunk is sized twice.
    bool textured = false;
    for (const LayerInformationRef& record : plan)
        if (const LayerKind* kind = textureKind(record->getInt("layertype")))
            textured = textured || !textureName(*record, *kind).empty();
    int align = rowAlignment(width);
    if (textured) align = std::lcm(align, DarkroomTextureLayer::kTextureChunkRows);
    chain->bandRows_ = (bandRows + align - 1) / align * align;
    bandRows = chain->bandRows_;

    // The colour adjustments are made as the whole development makes them, on
    // an engine whose starting picture has the developed size but no pixels;
    // each layer's recipe stands alone. Film and textures make their grain and
    // texture band by band.
    LayerEngine engine;
    CIFilterRef clear = CIFilter::filterWithName("CIConstantColorGenerator");
    if (!clear) return nullptr;
    clear->setValue(CIColor{0, 0, 0, 0}, "inputColor");
    const CIImageRef standIn = clear->outputImage()->imageByCroppingToRect(CIRect::make(0, 0, width, height));
    engine.addFullNegativeToLayerEngine(standIn);

    // The textures' files are read side by side, one per core.
    std::vector<std::string> textures;
    for (const LayerInformationRef& record : plan)
        if (const LayerKind* kind = textureKind(record->getInt("layertype")))
            if (std::string name = textureName(*record, *kind); !name.empty()) textures.push_back(name);
    {
        std::vector<std::thread> readers;
        for (size_t i = 1; i < textures.size(); ++i)
            readers.emplace_back([name = textures[i], width, height] {
                DarkroomTextureLayer::textureSourceForPicture(name, width, height);
            });
        if (!textures.empty()) DarkroomTextureLayer::textureSourceForPicture(textures[0], width, height);
        for (std::thread& reader : readers) reader.join();
    }

    for (size_t i = 0; i < plan.size(); ++i) {
        const LayerInformationRef& record = plan[i];
        const int type = record->getInt("layertype");
        const LayerKind* registered = LayerKinds::find(type);
        Step step;
        if (registered && registered->band == BandWork::Neighbours && registered->developRows) {
            // Works on rows: the layers before it develop the margin too.
            const double strength = record->getDouble("filtervalue", registered->value.defaultValue);
            Layer layer;
            layer.margin = registered->bandMargin(width, height);
            // Whole tiles on both sides, so the rows around are those of a whole render.
            layer.margin = (layer.margin + align - 1) / align * align;
            layer.rows = [rows = registered->developRows, strength, width, height](
                             const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int top, int count,
                             uint8_t* out, size_t outRowBytes) {
                return rows(strength, in, inRowBytes, inTop, inCount, width, height, top, count, out, outRowBytes);
            };
            chain->margin_ += layer.margin;
            chain->steps_.push_back(std::move(layer));
            continue;
        }
        if (registered && registered->band == BandWork::Film) {
            std::optional<Step> film = filmStep(*record, width, height, why);
            if (!film) return nullptr;
            step = std::move(*film);
        } else if (const LayerKind* kind = textureKind(type)) {
            const std::string name = textureName(*record, *kind);
            // "Original": the picture passes through.
            if (name.empty()) continue;
            BitmapRef texture = wholeTextures ? DarkroomTextureLayer::textureForPicture(name, width, height)
                                              : DarkroomTextureLayer::textureSourceForPicture(name, width, height);
            if (!texture) {
                *why = "the texture " + name + " cannot be read";
                return nullptr;
            }
            step = textureStep(texture, wholeTextures, record->getDouble("filtervalue", 1.0), width, height);
        } else {
            DarkroomLayerRef layer = engine.createLayerOfType(type);
            // Unknown kinds are skipped by the whole development too.
            if (!layer) continue;
            layer->setLayerInformation(record->copy());
            LayerRecipe recipe = layer->makeRecipe();
            if (!recipe) continue;
            step = [recipe](const CIImageRef& band, int, int) { return recipe(band); };
        }
        // A layer must keep the picture's size and read no neighbours.
        const CIImageRef probe = step(standIn, -1, 0);
        if (!probe) {
            *why = "a layer made no picture";
            return nullptr;
        }
        const CIRect extent = probe->extent();
        if (probe->node()->hasAreaOp()) {
            *why = "a layer reads neighbouring pixels";
            return nullptr;
        }
        if (extent.x != 0 || extent.y != 0 || extent.width != width || extent.height != height) {
            *why = "a layer changes the picture's size";
            return nullptr;
        }
        chain->steps_.push_back(Layer{std::move(step), nullptr, 0});
    }
    // Rows read around each band are developed again for the next band: bands
    // several margins tall keep that to a fraction of the picture.
    if (chain->margin_ > 0) {
        const int wanted = std::min(height, 4 * chain->margin_);
        if (chain->bandRows_ < wanted) chain->bandRows_ = (wanted + align - 1) / align * align;
    }
    return chain;
}

std::optional<BandChain::Rows> BandChain::develop(const uint8_t* in, size_t inRowBytes, int top, int count,
                                                  Bitmap& a, Bitmap& b, CIContext& context,
                                                  const RenderControl* control) const {
    if (margin_ > 0) return std::nullopt;
    return develop(in, inRowBytes, top, count, top, count, a, b, context, control);
}

std::optional<BandChain::Rows> BandChain::develop(const uint8_t* in, size_t inRowBytes, int inTop, int inCount,
                                                  int top, int count, Bitmap& a, Bitmap& b, CIContext& context,
                                                  const RenderControl* control) const {
    const int width = this->width(), height = this->height();
    if (count <= 0 || top < 0 || top + count > height || a.width() != width || a.height() != count ||
        b.width() != width || b.height() != count)
        return std::nullopt;
    // The rows each layer makes: the band for the last, and for the layers
    // before one that reads around, as much more as it reads.
    const size_t n = steps_.size();
    std::vector<std::pair<int, int>> made(n + 1);
    made[n] = {top, top + count};
    for (size_t k = n; k-- > 0;) {
        const int m = steps_[k].margin;
        made[k] = {std::max(0, made[k + 1].first - m), std::min(height, made[k + 1].second + m)};
    }
    // made[0] is what the source must hold.
    if (made[0].first < inTop || made[0].second > inTop + inCount) return std::nullopt;
    Rows rows{in + size_t(made[0].first - inTop) * inRowBytes, inRowBytes};
    int rowsTop = made[0].first;
    // Rows wider than the band live in scratch of this thread's own until its next band.
    thread_local BitmapRef wide[2];
    int nextWide = 0;
    for (size_t k = 0; k < n; ++k) {
        const Layer& layer = steps_[k];
        const int outTop = made[k + 1].first, outCount = made[k + 1].second - outTop;
        Bitmap* into = nullptr;
        if (outTop == top && outCount == count) {
            into = rows.data == a.data() ? &b : &a;
        } else {
            BitmapRef& scratch = wide[nextWide];
            nextWide ^= 1;
            if (!scratch || scratch->width() != width || scratch->height() != outCount)
                scratch = Bitmap::createUninitialized(width, outCount);
            if (!scratch) return std::nullopt;
            into = scratch.get();
        }
        if (layer.rows) {
            if (!layer.rows(rows.data, rows.rowBytes, rowsTop, made[k].second - rowsTop, outTop, outCount,
                            into->data(), into->rowBytes()))
                return std::nullopt;
            if (control && control->cancelled()) return std::nullopt;
        } else {
            // A pixel-by-pixel layer makes the rows it is given.
            const uint8_t* first = rows.data + size_t(outTop - rowsTop) * rows.rowBytes;
            CIImageRef output = layer.image(bandImage(first, rows.rowBytes, width, height, outTop), outTop, outCount);
            if (!output) return std::nullopt;
            if (!context.renderInto(output->imageByCroppingToRect(bandRect(width, height, outTop, outCount)), *into,
                                    control))
                return std::nullopt;
        }
        rows = Rows{into->data(), into->rowBytes()};
        rowsTop = outTop;
    }
    return rows;
}

// ---- the date, band by band ---------------------------------------------------------

std::optional<BandDateStamp> BandDateStamp::make(int width, int height, const std::string& text,
                                                 const DarkroomViewGeometry& view, bool* fits) {
    *fits = true;
    const std::optional<DateStamp::Label> label = DateStamp::labelForPicture(width, height, text, view);
    if (!label) return std::nullopt;
    const BitmapRef& rendered = label->picture;
    if (rendered->width() > width || rendered->height() > height) *fits = false;
    const double atX = label->centreX, atY = label->centreY;
    BandDateStamp stamp;
    stamp.label_ = rendered;
    const double left = std::trunc(atX - rendered->width() / 2.0), top = std::trunc(atY - rendered->height() / 2.0);
    // Beyond any picture: nothing is drawn, as in mergeImage.
    if (!(std::fabs(left) < 1e9 && std::fabs(top) < 1e9)) stamp.label_.reset();
    else stamp.left_ = int(left), stamp.top_ = int(top);
    return stamp;
}

void BandDateStamp::stamp(uint8_t* rows, size_t rowBytes, int top, int count, int width) const {
    // mergeImage starts from a clear canvas: a clear pixel stays all zero.
    for (int j = 0; j < count; ++j) {
        uint8_t* p = rows + size_t(j) * rowBytes;
        for (int x = 0; x < width; ++x, p += 4)
            if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
    if (!label_) return;
    // Source-over of the premultiplied label, clipped to the band.
    const int x0 = std::max(0, left_), x1 = int(std::min<int64_t>(width, int64_t(left_) + label_->width()));
    const int y0 = std::max({0, top_, top}),
              y1 = int(std::min<int64_t>(top + count, int64_t(top_) + label_->height()));
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = label_->pixel(x0 - left_, y - top_);
        uint8_t* d = rows + size_t(y - top) * rowBytes + size_t(x0) * 4;
        for (int x = x0; x < x1; ++x, s += 4, d += 4) {
            const unsigned alpha = s[3];
            if (alpha == 255) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
            } else if (alpha != 0) {
                const unsigned keep = 255 - alpha;
                for (int c = 0; c < 4; ++c) d[c] = uint8_t(s[c] + (d[c] * keep + 127) / 255);
            }
        }
    }
}

} // namespace halvane
