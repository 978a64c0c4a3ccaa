#include "platform/image/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace halvane {

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

bool isOpaque(const Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> encodePng(const Bitmap& bitmap) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::string out;
    const bool opaque = isOpaque(bitmap);
    const int channels = opaque ? 3 : 4;
    std::vector<uint8_t> row(size_t(bitmap.width()) * channels);

    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_IHDR(png, info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast settings: the files are written often and read back by us.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* src = bitmap.row(y);
        uint8_t* dst = row.data();
        for (int x = 0; x < bitmap.width(); ++x, src += 4) {
            const unsigned a = src[3];
            if (opaque) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst += 3;
                continue;
            }
            // PNG stores straight alpha.
            for (int c = 0; c < 3; ++c)
                dst[c] = a == 0 ? 0 : uint8_t(std::min(255u, (src[c] * 255u + a / 2) / a));
            dst[3] = uint8_t(a);
            dst += 4;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace halvane
