#include "filmgen/GreyPng.h"

#include <png.h>

#include <vector>

namespace halvane::filmgen {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush(png_structp) {}

} // namespace

std::optional<std::string> encodeGreyPng(const Bitmap& bitmap) {
    const int w = bitmap.width(), h = bitmap.height();
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = bitmap.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            if (p[0] != p[1] || p[1] != p[2] || p[3] != 255) return std::nullopt;
            grey[size_t(y) * size_t(w) + size_t(x)] = p[0];
        }
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::string out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &grey[size_t(y) * size_t(w)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace halvane::filmgen
