#include "platform/image/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/image/JpegDcDecoder.h"
#include "platform/image/Orientation.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

// Progressive files with absurd numbers of scans make the decoder spin on a
// few bytes of input; real files have about ten.
constexpr int kMaxProgressiveScans = 500;

constexpr char kExifPrefix[] = "Exif\0\0";            // 6 bytes
constexpr char kXmpPrefix[] = "http://ns.adobe.com/xap/1.0/"; // then a NUL
constexpr size_t kXmpPrefixSize = sizeof(kXmpPrefix);  // with the NUL
constexpr size_t kMaxMarkerPayload = 65533;

// libjpeg reports fatal errors through error_exit, which by default calls
// exit(); we jump back instead. Warnings that mean lost or damaged image data
// are treated as errors, so a truncated file gives no picture rather than a
// grey-filled one.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool reachedEnd; // the input ran out (libjpeg then supplies an end marker)
};

[[noreturn]] void failWithMessage(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void errorExit(j_common_ptr cinfo) { failWithMessage(cinfo); }

bool harmlessWarning(int code) {
    switch (code) {
    case JWRN_EXTRANEOUS_DATA: // stray bytes between markers, common in camera files
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC: // the profile is dropped, the pixels are fine
        return true;
    default:
        return false;
    }
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return; // trace messages
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        // Running out of input is not yet damage: the decoder reads ahead,
        // so a file missing only its end marker lands here too. If image data
        // is really missing, the entropy decoder then reports
        // JWRN_HIT_MARKER, which fails.
        err->reachedEnd = true;
    } else if (!harmlessWarning(cinfo->err->msg_code)) {
        failWithMessage(cinfo);
    }
    cinfo->err->num_warnings++;
}

void outputNothing(j_common_ptr) {}

struct ScanLimit {
    jpeg_progress_mgr pub;
};

void checkScanCount(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > kMaxProgressiveScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof(err->message), "more than %d progressive scans", kMaxProgressiveScans);
        std::longjmp(err->jump, 1);
    }
}

void installErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputNothing;
    err.message[0] = '\0';
    err.reachedEnd = false;
}

bool hasPrefix(const jpeg_saved_marker_ptr m, const char* prefix, size_t size) {
    return m->data_length >= size && std::memcmp(m->data, prefix, size) == 0;
}

// Reads EXIF and XMP from the saved APP1 markers and the ICC profile from the
// APP2 chain. Called between libjpeg calls, never across a longjmp.
ImageMetadataRef collectMetadata(j_decompress_ptr cinfo, bool withIcc) {
    auto metadata = std::make_shared<ImageMetadata>();
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (metadata->exif.empty() && hasPrefix(m, kExifPrefix, 6))
            metadata->exif.assign(reinterpret_cast<const char*>(m->data) + 6, m->data_length - 6);
        else if (metadata->xmp.empty() && hasPrefix(m, kXmpPrefix, kXmpPrefixSize))
            metadata->xmp.assign(reinterpret_cast<const char*>(m->data) + kXmpPrefixSize,
                                 m->data_length - kXmpPrefixSize);
    }
    if (withIcc) {
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(cinfo, &icc, &iccSize) && icc) {
            metadata->icc.assign(reinterpret_cast<const char*>(icc), iccSize);
        }
        std::free(icc);
    }
    parseExifFields(*metadata);
    return metadata;
}

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// Everything the decode keeps across a longjmp lives here, outside the frame
// that calls setjmp, so no destructor is skipped and no value is lost.
struct DecodeState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanLimit progress{};
    ImageMetadataRef metadata;
    BitmapRef bitmap;
    std::vector<JSAMPROW> rows;
    std::string failure;
    bool created = false;

    ~DecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

void cmykToRgba(Bitmap& bitmap, bool adobeInverted) {
    const int64_t count = int64_t(bitmap.width()) * bitmap.height();
    uint8_t* p = bitmap.data();
#pragma omp parallel for schedule(static) if (count > (1 << 18))
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* q = p + i * 4;
        // Adobe writes CMYK inverted (0 = full ink); plain CMYK is not.
        unsigned c = q[0], m = q[1], y = q[2], k = q[3];
        if (!adobeInverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        q[0] = uint8_t((c * k + 127) / 255);
        q[1] = uint8_t((m * k + 127) / 255);
        q[2] = uint8_t((y * k + 127) / 255);
        q[3] = 255;
    }
}

enum class Stage { Header, Pixels };

// Runs libjpeg up to the header (Stage::Header) or through all scanlines.
// Returns false with state.failure set. Only trivially destructible locals.
bool runDecoder(DecodeState& s, std::string_view bytes, const DecodeOptions& options, int64_t maxPixels,
                Stage stage) {
    installErrorManager(s.err);
    s.cinfo.err = &s.err.pub;
    if (setjmp(s.err.jump)) {
        s.failure = std::string(s.err.reachedEnd ? "JPEG: truncated file: " : "JPEG: ") + s.err.message;
        s.bitmap.reset();
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.progress.pub.progress_monitor = checkScanCount;
    s.cinfo.progress = &s.progress.pub;
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (options.keepMetadata) jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
    s.metadata = collectMetadata(&s.cinfo, options.keepMetadata);
    if (stage == Stage::Header) return true;

    const int64_t fullPixels = int64_t(s.cinfo.image_width) * s.cinfo.image_height;
    if (auto refusal = pixelLimitRefusal(s.cinfo.image_width, s.cinfo.image_height, maxPixels); !refusal.empty()) {
        s.failure = refusal;
        return false;
    }

    const int orientation = options.applyOrientation ? s.metadata->orientation : 1;
    const int denom = jpegScaleDenominator(int(s.cinfo.image_width), int(s.cinfo.image_height), orientation, options);
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = unsigned(denom);
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // Bounds libjpeg's own buffers (a progressive file keeps all coefficients):
    // beyond this it fails instead of taking more memory.
    s.cinfo.mem->max_memory_to_use = long(std::min<int64_t>(fullPixels * 8 + (64 << 20), int64_t(1) << 40));

    if (denom == 8 && !cmyk && options.allowDcOnlyDecode) {
        s.bitmap = decodeJpegDcOnly(s.cinfo, s.cinfo.src->next_input_byte, s.cinfo.src->bytes_in_buffer);
        if (s.bitmap) {
            jpeg_abort_decompress(&s.cinfo);
            return true;
        }
    }
    jpeg_start_decompress(&s.cinfo);
    if (s.err.reachedEnd && s.cinfo.progressive_mode && s.cinfo.coef_bits) {
        // A progressive file cut between two scans decodes without a single
        // damaged scan, just blurrier; the coefficients never refined show it.
        for (int c = 0; c < s.cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (s.cinfo.coef_bits[c][k] != 0) {
                    s.failure = "JPEG: truncated file: scans missing";
                    s.bitmap.reset();
                    return false;
                }
    }
    s.bitmap = Bitmap::createUninitialized(int(s.cinfo.output_width), int(s.cinfo.output_height));
    if (!s.bitmap) {
        s.failure = "out of memory for the picture";
        return false;
    }
    s.rows.resize(s.cinfo.output_height);
    for (JDIMENSION y = 0; y < s.cinfo.output_height; ++y) s.rows[y] = s.bitmap->row(int(y));
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const JDIMENSION read = jpeg_read_scanlines(&s.cinfo, s.rows.data() + s.cinfo.output_scanline,
                                                    s.cinfo.output_height - s.cinfo.output_scanline);
        if (read == 0) {
            s.failure = "JPEG: no more data";
            s.bitmap.reset();
            return false;
        }
    }
    if (cmyk) cmykToRgba(*s.bitmap, s.cinfo.saw_Adobe_marker);
    // All rows are in; whatever follows the last scan (normally just EOI) is
    // not needed, so a file missing only its end marker still decodes.
    jpeg_abort_decompress(&s.cinfo);
    return true;
}

// libjpeg's scaled output size: ceil(size / denom).
int scaledSize(int size, int denom) { return (size + denom - 1) / denom; }

} // namespace

int jpegScaleDenominator(int width, int height, int orientation, const DecodeOptions& options) {
    if (options.scaleDenominator == 2 || options.scaleDenominator == 4 || options.scaleDenominator == 8)
        return options.scaleDenominator;
    if (options.scaleDenominator == 1) return 1;
    if (options.minWidth <= 0 && options.minHeight <= 0) return 1;
    const bool swap = orientation >= 5 && orientation <= 8;
    const int uprightW = swap ? height : width;
    const int uprightH = swap ? width : height;
    for (int denom : {8, 4, 2}) {
        if (scaledSize(uprightW, denom) >= options.minWidth && scaledSize(uprightH, denom) >= options.minHeight)
            return denom;
    }
    return 1;
}

BitmapRef decodeJpeg(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    auto state = std::make_unique<DecodeState>();
    if (!runDecoder(*state, bytes, options, maxPixels, Stage::Pixels)) {
        setReason(reason, state->failure);
        return nullptr;
    }
    BitmapRef bitmap = std::move(state->bitmap);
    const int orientation = state->metadata->orientation;
    if (options.applyOrientation && orientation != 1) {
        bitmap = applyOrientation(*bitmap, orientation);
        if (!bitmap) {
            setReason(reason, "out of memory for the picture");
            return nullptr;
        }
    }
    if (options.keepMetadata && !state->metadata->empty()) bitmap->setMetadata(state->metadata);
    return bitmap;
}

std::optional<ImageInfo> readJpegInfo(std::string_view bytes, std::string* reason) {
    auto state = std::make_unique<DecodeState>();
    DecodeOptions options;
    if (!runDecoder(*state, bytes, options, 0, Stage::Header)) {
        setReason(reason, state->failure);
        return std::nullopt;
    }
    ImageInfo info;
    info.format = ImageFormat::Jpeg;
    info.width = int(state->cinfo.image_width);
    info.height = int(state->cinfo.image_height);
    info.orientation = state->metadata->orientation;
    info.metadata = state->metadata;
    return info;
}

// --- encoding -------------------------------------------------------------

namespace {

struct EncodeState {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<JSAMPROW> rows;
    std::string exif; // "Exif\0\0" + block, prepared before compressing
    std::string xmp;  // prefix + packet
    std::string icc;
    std::string failure;
    bool created = false;

    ~EncodeState() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

bool runEncoder(EncodeState& s, const Bitmap& bitmap, int quality) {
    installErrorManager(s.err);
    s.cinfo.err = &s.err.pub;
    if (setjmp(s.err.jump)) {
        s.failure = std::string("JPEG: ") + s.err.message;
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    s.created = true;
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = JDIMENSION(bitmap.width());
    s.cinfo.image_height = JDIMENSION(bitmap.height());
    s.cinfo.input_components = 4;
    // Premultiplied RGBA with alpha ignored is the picture over black.
    s.cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    // An Exif file starts with its APP1; JFIF's APP0 would only duplicate it.
    if (!s.exif.empty()) s.cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&s.cinfo, TRUE);
    if (!s.exif.empty())
        jpeg_write_marker(&s.cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(s.exif.data()),
                          unsigned(s.exif.size()));
    if (!s.xmp.empty())
        jpeg_write_marker(&s.cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(s.xmp.data()),
                          unsigned(s.xmp.size()));
    if (!s.icc.empty())
        jpeg_write_icc_profile(&s.cinfo, reinterpret_cast<const JOCTET*>(s.icc.data()), unsigned(s.icc.size()));
    s.rows.resize(size_t(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y) s.rows[size_t(y)] = const_cast<JSAMPROW>(bitmap.row(y));
    while (s.cinfo.next_scanline < s.cinfo.image_height)
        jpeg_write_scanlines(&s.cinfo, s.rows.data() + s.cinfo.next_scanline,
                             s.cinfo.image_height - s.cinfo.next_scanline);
    jpeg_finish_compress(&s.cinfo);
    return true;
}

} // namespace

std::optional<std::string> encodeJpeg(const Bitmap& bitmap, double quality, std::string* reason) {
    if (!(quality >= 0.0)) quality = 0.0; // also catches NaN
    const int q = std::clamp(int(quality * 100.0 + 0.5), 1, 100);
    auto state = std::make_unique<EncodeState>();
    if (const auto& metadata = bitmap.metadata()) {
        const std::string exif = exifForOutput(*metadata, bitmap.width(), bitmap.height());
        if (!exif.empty() && exif.size() + 6 <= kMaxMarkerPayload) state->exif = std::string(kExifPrefix, 6) + exif;
        const std::string xmp = xmpForOutput(metadata->xmp);
        if (!xmp.empty() && xmp.size() + kXmpPrefixSize <= kMaxMarkerPayload)
            state->xmp = std::string(kXmpPrefix, kXmpPrefixSize) + xmp;
        state->icc = metadata->icc;
    }
    if (!runEncoder(*state, bitmap, q)) {
        setReason(reason, state->failure);
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(state->buffer), state->size);
}

} // namespace halvane
