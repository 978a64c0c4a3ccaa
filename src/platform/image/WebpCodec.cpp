#include "platform/image/WebpCodec.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/image/Alpha.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/Orientation.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

struct DemuxDelete {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct MuxDelete {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

std::string chunk(const WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator it;
    std::string out;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it)) {
        out.assign(reinterpret_cast<const char*>(it.chunk.bytes), it.chunk.size);
        WebPDemuxReleaseChunkIterator(&it);
    }
    return out;
}

ImageMetadataRef collectMetadata(std::string_view bytes, bool withProfiles) {
    auto metadata = std::make_shared<ImageMetadata>();
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux) return metadata;
    std::string exif = chunk(demux.get(), "EXIF");
    // Some writers keep JPEG's APP1 prefix.
    if (exif.compare(0, 6, std::string("Exif\0\0", 6)) == 0) exif.erase(0, 6);
    metadata->exif = std::move(exif);
    parseExifFields(*metadata);
    if (withProfiles) {
        metadata->xmp = chunk(demux.get(), "XMP ");
        metadata->icc = chunk(demux.get(), "ICCP");
    }
    return metadata;
}

bool readFeatures(std::string_view bytes, WebPBitstreamFeatures& features, std::string* reason) {
    const VP8StatusCode status =
        WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        setReason(reason, "WebP: truncated file");
        return false;
    }
    if (status != VP8_STATUS_OK) {
        setReason(reason, "WebP: not a readable picture");
        return false;
    }
    if (features.has_animation) {
        setReason(reason, "WebP: an animation, not a still picture");
        return false;
    }
    return true;
}

int scaledSize(int size, int denom) { return (size + denom - 1) / denom; }

} // namespace

BitmapRef decodeWebp(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        setReason(reason, "WebP: library version mismatch");
        return nullptr;
    }
    if (!readFeatures(bytes, config.input, reason)) return nullptr;
    const int width = config.input.width;
    const int height = config.input.height;
    if (auto refusal = pixelLimitRefusal(width, height, maxPixels); !refusal.empty()) {
        setReason(reason, refusal);
        return nullptr;
    }
    auto metadata = collectMetadata(bytes, options.keepMetadata);
    const int orientation = options.applyOrientation ? metadata->orientation : 1;

    // The same 1/n sizes a JPEG offers, so thumbnails cost alike.
    int outW = width, outH = height;
    if (options.minWidth > 0 || options.minHeight > 0) {
        const bool swap = orientation >= 5;
        const int uprightW = swap ? height : width;
        const int uprightH = swap ? width : height;
        for (int denom : {8, 4, 2}) {
            if (scaledSize(uprightW, denom) >= options.minWidth && scaledSize(uprightH, denom) >= options.minHeight) {
                outW = scaledSize(width, denom);
                outH = scaledSize(height, denom);
                break;
            }
        }
    }
    auto bitmap = Bitmap::createUninitialized(outW, outH);
    if (!bitmap) {
        setReason(reason, "out of memory for the picture");
        return nullptr;
    }
    if (outW != width || outH != height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = outW;
        config.options.scaled_height = outH;
    }
    config.options.use_threads = 1;
    config.output.colorspace = MODE_rgbA; // premultiplied, as a Bitmap holds it
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bitmap->data();
    config.output.u.RGBA.stride = int(bitmap->rowBytes());
    config.output.u.RGBA.size = bitmap->byteCount();
    const VP8StatusCode status = WebPDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        setReason(reason, status == VP8_STATUS_NOT_ENOUGH_DATA ? "WebP: truncated file" : "WebP: corrupt picture");
        return nullptr;
    }
    if (orientation != 1) {
        bitmap = applyOrientation(*bitmap, orientation);
        if (!bitmap) {
            setReason(reason, "out of memory for the picture");
            return nullptr;
        }
    }
    if (options.keepMetadata && !metadata->empty()) bitmap->setMetadata(std::move(metadata));
    return bitmap;
}

std::optional<ImageInfo> readWebpInfo(std::string_view bytes, std::string* reason) {
    WebPBitstreamFeatures features;
    if (!readFeatures(bytes, features, reason)) return std::nullopt;
    ImageInfo info;
    info.format = ImageFormat::Webp;
    info.width = features.width;
    info.height = features.height;
    info.metadata = collectMetadata(bytes, false);
    info.orientation = info.metadata->orientation;
    return info;
}

std::optional<std::string> encodeWebp(const Bitmap& bitmap, double quality, std::string* reason) {
    if (bitmap.width() > WEBP_MAX_DIMENSION || bitmap.height() > WEBP_MAX_DIMENSION) {
        setReason(reason, "WebP: the picture is larger than the format allows");
        return std::nullopt;
    }
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        setReason(reason, "WebP: library version mismatch");
        return std::nullopt;
    }
    config.quality = float(std::clamp(quality, 0.0, 1.0) * 100.0);
    config.thread_level = 1;
    picture.use_argb = 0;
    picture.width = bitmap.width();
    picture.height = bitmap.height();
    const bool opaque = isOpaque(bitmap);
    std::vector<uint8_t> straight(size_t(bitmap.width()) * (opaque ? 3 : 4) * size_t(bitmap.height()));
    const size_t stride = size_t(bitmap.width()) * (opaque ? 3 : 4);
    for (int y = 0; y < bitmap.height(); ++y)
        straightAlphaRow(bitmap.row(y), straight.data() + stride * size_t(y), bitmap.width(), !opaque);
    const int imported = opaque ? WebPPictureImportRGB(&picture, straight.data(), int(stride))
                                : WebPPictureImportRGBA(&picture, straight.data(), int(stride));
    std::vector<uint8_t>().swap(straight);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = imported && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (!encoded) {
        WebPMemoryWriterClear(&writer);
        setReason(reason, "WebP: encoding failed");
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);

    const auto& metadata = bitmap.metadata();
    if (!metadata || metadata->empty()) return out;
    const std::string exif = exifForOutput(*metadata, bitmap.width(), bitmap.height());
    const std::string xmp = metadata->xmp.empty() ? std::string() : xmpForOutput(metadata->xmp);
    std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxNew());
    WebPData image{reinterpret_cast<const uint8_t*>(out.data()), out.size()};
    bool ok = mux && WebPMuxSetImage(mux.get(), &image, 1) == WEBP_MUX_OK;
    auto add = [&](const char* fourcc, const std::string& bytes) {
        if (!ok || bytes.empty()) return;
        WebPData d{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        ok = WebPMuxSetChunk(mux.get(), fourcc, &d, 1) == WEBP_MUX_OK;
    };
    add("ICCP", metadata->icc);
    add("EXIF", exif);
    add("XMP ", xmp);
    WebPData assembled{nullptr, 0};
    if (!ok || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        WebPDataClear(&assembled);
        setReason(reason, "WebP: cannot add the picture's metadata");
        return std::nullopt;
    }
    std::string withMetadata(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    return withMetadata;
}

} // namespace halvane
