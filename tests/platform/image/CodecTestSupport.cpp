#include "CodecTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <exiv2/exiv2.hpp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace halvane::test {

BitmapRef makePhoto(int width, int height) {
    auto b = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(x * 255 / std::max(1, width - 1));
            p[1] = uint8_t(y * 255 / std::max(1, height - 1));
            p[2] = uint8_t(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.05));
            p[3] = 255;
        }
    return b;
}

double meanAbsDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.byteCount(); ++i) sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
    return sum / double(a.byteCount());
}

namespace {
void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flush(png_structp) {}
} // namespace

std::string writeRawPng(const RawPng& raw) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng refused the test picture");
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, png_uint_32(raw.width), png_uint_32(raw.height), raw.bitDepth, raw.colorType,
                 raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < raw.palette.size(); i += 3)
        palette.push_back(png_color{raw.palette[i], raw.palette[i + 1], raw.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 trnsColor{};
    if (raw.trnsGrey >= 0) trnsColor.gray = png_uint_16(raw.trnsGrey);
    if (raw.trnsRgb.size() == 3) {
        trnsColor.red = png_uint_16(raw.trnsRgb[0]);
        trnsColor.green = png_uint_16(raw.trnsRgb[1]);
        trnsColor.blue = png_uint_16(raw.trnsRgb[2]);
    }
    if (!raw.trnsAlpha.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(raw.trnsAlpha.data()), int(raw.trnsAlpha.size()), nullptr);
    else if (raw.trnsGrey >= 0 || raw.trnsRgb.size() == 3)
        png_set_tRNS(png, info, nullptr, 0, &trnsColor);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const auto& row : raw.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
std::string bigEndian32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
} // namespace

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return bigEndian32(uint32_t(data.size())) + body + bigEndian32(uint32_t(crc));
}

std::string insertAfterIhdr(const std::string& png, const std::string& chunk) {
    const size_t afterIhdr = 8 + 8 + 13 + 4;
    return png.substr(0, afterIhdr) + chunk + png.substr(afterIhdr);
}

std::string withExif(const std::string& jpeg, int orientation, const std::string& dateTimeOriginal) {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.data()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    if (!dateTimeOriginal.empty()) exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal;
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf buffer = io.read(long(io.size()));
    io.close();
    return std::string(reinterpret_cast<const char*>(buffer.pData_), size_t(buffer.size_));
}

std::string writeRawJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                         bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

BitmapRef makeCornerPicture(int width, int height) {
    auto b = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x >> 8) | (y >> 8) << 4);
            p[3] = 255;
        }
    return b;
}

} // namespace halvane::test
