/*
 * Reads the orientation and capture date out of a raw EXIF block with Exiv2, turns that date into
 * local time, and prepares EXIF and XMP to travel with a re-encoded, upright picture. Every Exiv2
 * parse goes through decodeExif, and encodeExif writes a block back in a given byte order. Each
 * public function catches Exiv2 exceptions and falls back to defaults or an empty string instead
 * of throwing. parseExifFields fills the fields that dateTaken later reads; writers call
 * exifForOutput and xmpForOutput.
 */
#include "platform/image/ImageMetadata.h"

#include <exiv2/exiv2.hpp>

#include <ctime>
#include <mutex>

namespace halvane {

namespace {

// Exiv2 writes its warnings to standard error; bad metadata is normal input
// for us and is handled by the callers.
void quietExiv2() {
    // The once_flag mutes Exiv2 a single time, even when several threads decode at once.
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

bool decodeExif(const std::string& block, Exiv2::ExifData& data, Exiv2::ByteOrder& order) {
    quietExiv2();
    // Fewer than 8 bytes cannot hold a TIFF header, and the upper bound of 0xFFFFFF keeps the size
    // well inside the uint32_t passed on.
    if (block.size() < 8 || block.size() > 0xFFFFFFu) return false;
    try {
        order = Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                          uint32_t(block.size()));
        // The byte order is handed back so exifForOutput re-encodes in the source's own order.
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
    // Reset before parsing, so a missing or unreadable block leaves 1 and an empty date rather
    // than stale values.
    metadata.orientation = 1;
    metadata.dateTimeOriginal.clear();
    Exiv2::ExifData data;
    Exiv2::ByteOrder order;
    if (!decodeExif(metadata.exif, data, order)) return;
    try {
        auto it = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != data.end() && it->count() > 0) {
            const long value = it->toLong();
            // Values outside 1..8 are ignored and orientation stays 1.
            if (value >= 1 && value <= 8) metadata.orientation = int(value);
        }
        it = data.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (it != data.end()) {
            std::string date = it->toString();
            while (!date.empty() && (date.back() == '\0' || date.back() == ' ')) date.pop_back();
            metadata.dateTimeOriginal = date;
        }
    } catch (...) {
        // Both fields revert together, so a block that fails partway leaves no half-read result.
        metadata.orientation = 1;
        metadata.dateTimeOriginal.clear();
    }
}

std::optional<std::chrono::system_clock::time_point> parseExifDate(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
    // Exactly "dddd:dd:dd dd:dd:dd".
    static constexpr std::string_view shape = "0000:00:00 00:00:00";
    if (text.size() != shape.size()) return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '0' in the shape stands for any digit, and every other character must match exactly:
        // "2021-07-04 18:30:05" fails at index 4.
        if (shape[i] == '0' ? !digit : text[i] != shape[i]) return std::nullopt;
    }
    auto number = [&](size_t at, size_t digits) {
        int value = 0;
        for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The unset date is all zeros, which fails here with every other
    // impossible field.
    if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // Day 31 passes for every month, and mktime normalises it: 2021:02:31 becomes 3 March. A
    // second of 60 admits a leap second.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving was in force at that local time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

std::optional<std::chrono::system_clock::time_point> dateTaken(const ImageMetadata* metadata) {
    if (!metadata) return std::nullopt;
    return parseExifDate(metadata->dateTimeOriginal);
}

std::string exifForOutput(const ImageMetadata& metadata, int width, int height) {
    Exiv2::ExifData data;
    Exiv2::ByteOrder order;
    if (!decodeExif(metadata.exif, data, order)) return {};
    try {
        // The embedded thumbnail shows the old, unrotated pixels, so it is erased.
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
        // A fresh block is always written little-endian.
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
    // The search restarts one character past each hit, so every occurrence is visited, attribute
    // or element.
    for (size_t pos = out.find(key); pos != std::string::npos; pos = out.find(key, pos + 1)) {
        size_t i = pos + key.size();
        while (i < out.size() && isSpace(out[i])) ++i;
        if (i < out.size() && out[i] == '=') {
            ++i;
            while (i < out.size() && isSpace(out[i])) ++i;
            // Only a quoted attribute value is rewritten; an unquoted one is skipped.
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
        // Any run of digits becomes "1": ="6" gives ="1", and "12" also gives "1".
        if (digits > i) out.replace(i, digits - i, "1");
    }
    return out;
}

} // namespace halvane
