#include "platform/image/ImageMetadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace halvane {

namespace {

// Exiv2 writes its warnings to standard error; bad metadata is normal input
// for us and is handled by the callers.
void quietExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

bool decodeExif(const std::string& block, Exiv2::ExifData& data, Exiv2::ByteOrder& order) {
    quietExiv2();
    if (block.size() < 8 || block.size() > 0xFFFFFFu) return false;
    try {
        order = Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                          uint32_t(block.size()));
        return order != Exiv2::invalidByteOrder;
    } catch (...) {
        return false;
    }
}

std::string encodeExif(const Exiv2::ExifData& data, Exiv2::ByteOrder order) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, order, data);
    return std::string(blob.begin(), blob.end());
}

} // namespace

void parseExifFields(ImageMetadata& metadata) {
    metadata.orientation = 1;
    metadata.dateTimeOriginal.clear();
    Exiv2::ExifData data;
    Exiv2::ByteOrder order;
    if (!decodeExif(metadata.exif, data, order)) return;
    try {
        auto it = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != data.end() && it->count() > 0) {
            const long value = it->toLong();
            if (value >= 1 && value <= 8) metadata.orientation = int(value);
        }
        it = data.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (it != data.end()) {
            std::string date = it->toString();
            while (!date.empty() && (date.back() == '\0' || date.back() == ' ')) date.pop_back();
            metadata.dateTimeOriginal = date;
        }
    } catch (...) {
        metadata.orientation = 1;
        metadata.dateTimeOriginal.clear();
    }
}

std::string exifForOutput(const ImageMetadata& metadata, int width, int height) {
    Exiv2::ExifData data;
    Exiv2::ByteOrder order;
    if (!decodeExif(metadata.exif, data, order)) return {};
    try {
        Exiv2::ExifThumb(data).erase();
        data["Exif.Image.Orientation"] = uint16_t(1);
        if (width > 0 && height > 0) {
            data["Exif.Photo.PixelXDimension"] = uint32_t(width);
            data["Exif.Photo.PixelYDimension"] = uint32_t(height);
        }
        return encodeExif(data, order);
    } catch (...) {
        return {};
    }
}

std::string makeExif(int orientation, const std::string& dateTimeOriginal) {
    quietExiv2();
    try {
        Exiv2::ExifData data;
        data["Exif.Image.Orientation"] = uint16_t(orientation);
        if (!dateTimeOriginal.empty()) data["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal;
        return encodeExif(data, Exiv2::littleEndian);
    } catch (...) {
        return {};
    }
}

std::string xmpForOutput(const std::string& xmp) {
    // Attribute form tiff:Orientation="6" and element form <tiff:Orientation>6</...>.
    static const std::string key = "tiff:Orientation";
    std::string out = xmp;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t pos = out.find(key); pos != std::string::npos; pos = out.find(key, pos + 1)) {
        size_t i = pos + key.size();
        while (i < out.size() && isSpace(out[i])) ++i;
        if (i < out.size() && out[i] == '=') {
            ++i;
            while (i < out.size() && isSpace(out[i])) ++i;
            if (i >= out.size() || (out[i] != '"' && out[i] != '\'')) continue;
            ++i;
        } else if (i < out.size() && out[i] == '>') {
            ++i;
        } else {
            continue;
        }
        while (i < out.size() && isSpace(out[i])) ++i;
        size_t digits = i;
        while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
        if (digits > i) out.replace(i, digits - i, "1");
    }
    return out;
}

} // namespace halvane
