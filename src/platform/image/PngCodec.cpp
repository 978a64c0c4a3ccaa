#include "platform/image/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/image/Alpha.h"
#include "platform/image/Orientation.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// --- decoding -------------------------------------------------------------

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string_view bytes;
    size_t position = 0;
    char message[256] = {};
    std::shared_ptr<ImageMetadata> metadata;
    std::vector<PngText> texts;
    BitmapRef bitmap;
    std::vector<png_bytep> rows;
    std::string failure;
    bool pixelsRead = false;

    ~ReadState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readError(png_structp png, png_const_charp text) {
    auto* s = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof(s->message), "%s", text ? text : "error");
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > s->bytes.size() - s->position) png_error(png, "truncated data");
    std::memcpy(out, s->bytes.data() + s->position, length);
    s->position += length;
}

// Reads whatever metadata libpng has seen so far. Between libpng calls only.
void collectMetadata(ReadState& s) {
    auto metadata = std::make_shared<ImageMetadata>();
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(s.png, s.info, &exifSize, &exif) && exif && exifSize > 0) {
        metadata->exif.assign(reinterpret_cast<const char*>(exif), exifSize);
        // Some writers keep the JPEG-style prefix in the chunk.
        if (metadata->exif.compare(0, 6, std::string("Exif\0\0", 6)) == 0) metadata->exif.erase(0, 6);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(s.png, s.info, &name, &compression, &profile, &profileSize) && profile && profileSize > 0)
        metadata->icc.assign(reinterpret_cast<const char*>(profile), profileSize);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(s.png, s.info, &texts, &count);
    s.texts.clear();
    for (int i = 0; i < count; ++i) {
        if (texts[i].key && texts[i].text) {
            const size_t length = texts[i].itxt_length ? texts[i].itxt_length : texts[i].text_length;
            s.texts.push_back({texts[i].key, std::string(texts[i].text, length)});
        }
    }
    for (int i = 0; i < count; ++i) {
        if (texts[i].key && std::strcmp(texts[i].key, kXmpKey) == 0 && texts[i].text) {
            const size_t length = texts[i].itxt_length ? texts[i].itxt_length : texts[i].text_length;
            metadata->xmp.assign(texts[i].text, length);
            break;
        }
    }
    parseExifFields(*metadata);
    s.metadata = std::move(metadata);
}

enum class Stage { Header, Pixels };

// The input up to the first chunk that claims more bytes than are left.
// libpng allocates (and clears) a chunk's buffer before reading it, so a
// 60-byte file could otherwise make it take gigabytes; cut there, it fails
// cleanly on the missing chunk (or keeps the picture when all pixels came
// before it).
std::string_view usableChunks(std::string_view bytes) {
    size_t position = 8;
    while (position + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + position);
        const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        if (length > 0x7FFFFFFFu || uint64_t(length) + 12 > bytes.size() - position) return bytes.substr(0, position);
        if (std::memcmp(p + 4, "IEND", 4) == 0) break;
        position += size_t(length) + 12;
    }
    return bytes;
}

// Only trivially destructible locals: libpng leaves by longjmp.
bool runDecoder(ReadState& s, int64_t maxPixels, Stage stage) {
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, readError, ignoreWarning);
    if (!s.png) {
        s.failure = "PNG: out of memory";
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        s.failure = "PNG: out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(s.png))) {
        // Every pixel is in and only the trailer is damaged or missing: keep
        // the picture, with the metadata seen before the pixels.
        if (s.pixelsRead) return true;
        s.failure = std::string("PNG: ") + s.message;
        s.bitmap.reset();
        return false;
    }
    png_set_read_fn(s.png, &s, readBytes);
    png_read_info(s.png, s.info);
    collectMetadata(s);
    if (stage == Stage::Header) return true;

    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    if (auto refusal = pixelLimitRefusal(width, height, maxPixels); !refusal.empty()) {
        s.failure = refusal;
        return false;
    }

    const int colorType = png_get_color_type(s.png, s.info);
    png_set_expand(s.png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER); // no effect when alpha exists
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != size_t(width) * 4) {
        s.failure = "PNG: unsupported pixel layout";
        return false;
    }
    s.bitmap = Bitmap::createUninitialized(int(width), int(height));
    if (!s.bitmap) {
        s.failure = "out of memory for the picture";
        return false;
    }
    s.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) s.rows[y] = s.bitmap->row(int(y));
    png_read_image(s.png, s.rows.data());
    s.pixelsRead = true;
    png_read_end(s.png, s.info); // eXIf may follow the pixels
    collectMetadata(s);
    return true;
}

// --- encoding -------------------------------------------------------------

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string out;
    std::vector<uint8_t> row;
    std::string exif;
    std::string xmp;
    std::string icc;
    png_text text{};
    std::vector<PngText> extraTexts;
    std::vector<png_text> extraChunks;

    ~WriteState() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void writeError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool runEncoder(WriteState& s, const Bitmap& bitmap) {
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, writeError, ignoreWarning);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info) return false;
    const bool opaque = isOpaque(bitmap);
    const int channels = opaque ? 3 : 4;
    s.row.resize(size_t(bitmap.width()) * channels);

    if (setjmp(png_jmpbuf(s.png))) return false;
    // A profile libpng finds fault with is left out rather than failing.
    png_set_benign_errors(s.png, 1);
    png_set_write_fn(s.png, &s.out, appendToString, flushNothing);
    png_set_IHDR(s.png, s.info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.exif.empty())
        png_set_eXIf_1(s.png, s.info, png_uint_32(s.exif.size()), reinterpret_cast<png_bytep>(s.exif.data()));
    if (!s.icc.empty())
        png_set_iCCP(s.png, s.info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(s.icc.data()), png_uint_32(s.icc.size()));
    if (!s.xmp.empty()) {
        s.text.compression = PNG_ITXT_COMPRESSION_NONE;
        s.text.key = const_cast<png_charp>(kXmpKey);
        s.text.text = s.xmp.data();
        s.text.itxt_length = s.xmp.size();
        png_set_text(s.png, s.info, &s.text, 1);
    }
    if (!s.extraTexts.empty()) {
        s.extraChunks.resize(s.extraTexts.size());
        for (size_t i = 0; i < s.extraTexts.size(); ++i) {
            png_text& chunk = s.extraChunks[i];
            chunk = png_text{};
            chunk.compression = PNG_TEXT_COMPRESSION_NONE;
            chunk.key = s.extraTexts[i].key.data();
            chunk.text = s.extraTexts[i].text.data();
            chunk.text_length = s.extraTexts[i].text.size();
        }
        png_set_text(s.png, s.info, s.extraChunks.data(), int(s.extraChunks.size()));
    }
    // Fast settings: the files are written often and read back by us.
    png_set_compression_level(s.png, 3);
    png_write_info(s.png, s.info);
    for (int y = 0; y < bitmap.height(); ++y) {
        // PNG stores straight alpha.
        straightAlphaRow(bitmap.row(y), s.row.data(), bitmap.width(), !opaque);
        png_write_row(s.png, s.row.data());
    }
    png_write_end(s.png, nullptr);
    return true;
}

} // namespace

std::optional<std::string> encodePng(const Bitmap& bitmap) { return encodePng(bitmap, {}); }

std::optional<std::string> encodePng(const Bitmap& bitmap, const std::vector<PngText>& texts) {
    auto state = std::make_unique<WriteState>();
    for (const auto& t : texts) {
        // libpng rejects keys outside 1..79 characters.
        if (t.key.empty() || t.key.size() > 79) return std::nullopt;
        state->extraTexts.push_back(t);
    }
    if (const auto& metadata = bitmap.metadata()) {
        state->exif = exifForOutput(*metadata, bitmap.width(), bitmap.height());
        state->xmp = xmpForOutput(metadata->xmp);
        state->icc = metadata->icc;
    }
    if (!runEncoder(*state, bitmap)) return std::nullopt;
    return std::move(state->out);
}

BitmapRef decodePng(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    auto state = std::make_unique<ReadState>();
    state->bytes = usableChunks(bytes);
    if (!runDecoder(*state, maxPixels, Stage::Pixels)) {
        setReason(reason, state->failure);
        return nullptr;
    }
    BitmapRef bitmap = std::move(state->bitmap);
    premultiplyAlpha(*bitmap);
    const int orientation = state->metadata ? state->metadata->orientation : 1;
    if (options.applyOrientation && orientation != 1) {
        bitmap = applyOrientation(*bitmap, orientation);
        if (!bitmap) {
            setReason(reason, "out of memory for the picture");
            return nullptr;
        }
    }
    if (options.keepMetadata && state->metadata && !state->metadata->empty()) bitmap->setMetadata(state->metadata);
    return bitmap;
}

std::vector<PngText> readPngText(std::string_view bytes) {
    auto state = std::make_unique<ReadState>();
    state->bytes = bytes;
    if (!runDecoder(*state, 0, Stage::Header)) return {};
    return std::move(state->texts);
}

std::optional<ImageInfo> readPngInfo(std::string_view bytes, std::string* reason) {
    auto state = std::make_unique<ReadState>();
    state->bytes = usableChunks(bytes);
    if (!runDecoder(*state, 0, Stage::Header)) {
        setReason(reason, state->failure);
        return std::nullopt;
    }
    ImageInfo info;
    info.format = ImageFormat::Png;
    info.width = int(png_get_image_width(state->png, state->info));
    info.height = int(png_get_image_height(state->png, state->info));
    info.metadata = state->metadata;
    info.orientation = state->metadata->orientation;
    return info;
}

} // namespace halvane
