/*
 * Builds small little-endian DNG files in memory for the raw codec tests, plus helpers that make a
 * reference picture and measure how far a development strays from it. makeDng turns an RGBA
 * picture into a 16-bit RGGB mosaic, fills Ifd objects whose tag maps hold every value already
 * encoded as bytes, and hands them to layout. layout first sizes each IFD and its out-of-line
 * values to learn all offsets. It then writes the header, the IFDs with their values, the raw
 * strip and the preview strip in that order. Pointer entries are placeholders resolved only inside
 * layout, so every IFD must be complete before it is called.
 */
#include "raw/DngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace halvane::test {

namespace {

// TIFF field types.
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

// One IFD entry waiting for layout: its data is written inline in the entry when it fits in four
// bytes, and after the IFD's entry table otherwise.
struct Entry {
    uint16_t type = kLong;
    uint32_t count = 0;
    std::string data; // little-endian values
    // -1 marks an ordinary value; anything else makes layout overwrite data with the resolved
    // offset.
    int pointsTo = -1; // a LONG holding the offset of another IFD (by index) or of the pixel data (-2, -3)
};

// Least significant byte first, matching the "II" byte order the header declares.
void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Entries are keyed by tag in a std::map, so layout emits them in ascending tag order and setting
// a tag twice keeps only the last value.
class Ifd {
public:
    void shorts(uint16_t tag, std::vector<uint16_t> values) {
        // The count is the number of values, not of bytes: three SHORTs give count 3 and six data
        // bytes.
        Entry e{kShort, uint32_t(values.size()), {}, -1};
        for (uint16_t v : values) put16(e.data, v);
        entries_[tag] = e;
    }
    void longs(uint16_t tag, std::vector<uint32_t> values) {
        Entry e{kLong, uint32_t(values.size()), {}, -1};
        for (uint32_t v : values) put32(e.data, v);
        entries_[tag] = e;
    }
    void bytes(uint16_t tag, std::vector<uint8_t> values) {
        Entry e{kByte, uint32_t(values.size()), std::string(values.begin(), values.end()), -1};
        entries_[tag] = e;
    }
    void ascii(uint16_t tag, const std::string& text) {
        // The count includes the terminating NUL, so an empty string still has count 1.
        Entry e{kAscii, uint32_t(text.size() + 1), text + '\0', -1};
        entries_[tag] = e;
    }
    void rationals(uint16_t tag, const std::vector<double>& values, bool isSigned) {
        Entry e{isSigned ? kSRational : kRational, uint32_t(values.size()), {}, -1};
        for (double v : values) {
            // Each value becomes a fraction over a fixed 1000000, keeping six decimals: -1.5371385
            // gives -1537139/1000000, with the negative numerator stored as its two's complement.
            const int32_t n = int32_t(std::lround(v * 1000000.0));
            put32(e.data, uint32_t(n));
            put32(e.data, 1000000u);
        }
        entries_[tag] = e;
    }
    // A LONG whose value is filled in at layout: the offset of IFD `index`,
    // or of strip -2 (raw data) or -3 (preview).
    void pointer(uint16_t tag, int target) {
        // Four zero bytes keep the entry inline during the sizing pass; layout replaces them with
        // the real offset.
        Entry e{kLong, 1, std::string(4, '\0'), target};
        entries_[tag] = e;
    }

    std::map<uint16_t, Entry> entries_;
};

// Lays out the IFDs, their out-of-line values, then the strips.
std::string layout(std::vector<Ifd>& ifds, const std::string& rawStrip, const std::string& previewStrip,
                   const std::vector<int>& chain) {
    // Sizes first: each IFD is 2 + 12n + 4 bytes, followed by its long values.
    std::vector<uint32_t> ifdOffset(ifds.size());
    // The header takes the first 8 bytes, so the first IFD starts there.
    uint32_t at = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
        ifdOffset[i] = at;
        // The entry count, 12 bytes per entry and the next-IFD link: three entries make 2 + 36 + 4
        // = 42 bytes.
        at += 2 + 12 * uint32_t(ifds[i].entries_.size()) + 4;
        // Out-of-line values are padded to an even length, as the writing loop does, so every
        // later offset stays even.
        for (auto& [tag, e] : ifds[i].entries_)
            if (e.data.size() > 4) at += uint32_t(e.data.size() + (e.data.size() & 1));
    }
    // Both strips follow the last IFD's values; the preview starts right where the raw mosaic
    // ends.
    const uint32_t rawOffset = at;
    const uint32_t previewOffset = rawOffset + uint32_t(rawStrip.size());

    // TIFF header: byte-order mark, the value 42, then the first IFD's offset.
    std::string out = "II";
    put16(out, 42);
    put32(out, ifdOffset[0]);
    for (size_t i = 0; i < ifds.size(); ++i) {
        std::string values;
        // Start of this IFD's value area; it must equal what the sizing pass counted, or every
        // stored offset would be wrong.
        uint32_t valueAt = ifdOffset[i] + 2 + 12 * uint32_t(ifds[i].entries_.size()) + 4;
        put16(out, uint16_t(ifds[i].entries_.size()));
        for (auto& [tag, e] : ifds[i].entries_) {
            // Pointers are resolved here, which is why the IFDs are taken by non-const reference.
            if (e.pointsTo != -1) {
                e.data.clear();
                put32(e.data, e.pointsTo == -2 ? rawOffset : e.pointsTo == -3 ? previewOffset : ifdOffset[e.pointsTo]);
            }
            put16(out, tag);
            put16(out, e.type);
            put32(out, e.count);
            // Short data is zero-padded to four bytes, so a single SHORT sits in the first two
            // bytes of the value field.
            if (e.data.size() <= 4) {
                std::string inline4 = e.data;
                inline4.resize(4, '\0');
                out += inline4;
            } else {
                // Each out-of-line value is stored at the area's start plus the bytes already
                // queued before it.
                put32(out, valueAt + uint32_t(values.size()));
                values += e.data;
                if (e.data.size() & 1) values.push_back('\0');
            }
        }
        // Only IFDs of the main chain link onwards.
        const auto link = std::find(chain.begin(), chain.end(), int(i));
        // The next-IFD link is the following chain member's offset, or 0 for the chain's last
        // member and for every IFD outside it; with the chain {0} each IFD writes 0.
        put32(out, link != chain.end() && link + 1 != chain.end() ? ifdOffset[size_t(*(link + 1))] : 0);
        out += values;
    }
    // Appended in the order rawOffset and previewOffset assumed.
    out += rawStrip;
    out += previewStrip;
    return out;
}

// sRGB decoding to linear light in 0..1: 0 gives 0, 255 gives 1, and 128 gives about 0.2158.
double toLinear(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// XYZ (D65) to linear sRGB: the colour matrix of a sensor that sees sRGB.
const std::vector<double> kXyzToSrgb = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                        0.0415560, 0.0556434,  -0.2040259, 1.0572252};

} // namespace

std::string makeDng(const Bitmap& picture, const DngOptions& o) {
    const int width = picture.width(), height = picture.height();
    // The mosaic: RGGB, linear light, scaled by the sensor's response.
    std::string raw;
    // Two bytes for each 16-bit sample.
    raw.reserve(size_t(width) * size_t(height) * 2);
    const double range = o.whiteLevel - o.blackLevel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            // Even rows alternate red and green, odd rows green and blue, the same 0,1,1,2 pattern
            // the file declares.
            const int c = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
            // Four bytes per RGBA pixel; c picks the one channel this photosite keeps.
            const double v = toLinear(row[size_t(x) * 4 + size_t(c)]) * o.sensorResponse[size_t(c)];
            // With black 512, white 4095 and response 1, grey 128 becomes 512 + 0.2158 × 3583,
            // about 1285; the clamp keeps a response above 1 from passing the white level.
            put16(raw, uint16_t(std::clamp<long>(std::lround(o.blackLevel + v * range), 0, o.whiteLevel)));
        }
    }
    std::array<double, 3> neutral = o.asShotNeutral;
    // The default all-zero AsShotNeutral means unset, so the file states the sensor's own
    // response.
    if (neutral[0] <= 0) neutral = o.sensorResponse;

    const bool withPreview = !o.previewJpeg.empty();
    std::vector<Ifd> ifds(withPreview ? 3 : 2);
    Ifd& main = ifds[0];
    // Without a preview the raw data shares IFD 0 with the file-wide tags.
    Ifd& rawIfd = withPreview ? ifds[1] : ifds[0];
    // The EXIF IFD is always the last one, which the pointer below relies on.
    Ifd& exif = ifds.back();

    // What describes the whole file goes in the first IFD.
    main.ascii(271, o.make);
    main.ascii(272, o.model);
    main.shorts(274, {uint16_t(o.orientation)});
    if (!o.dateTimeOriginal.empty()) main.ascii(306, o.dateTimeOriginal);
    main.bytes(50706, {1, 4, 0, 0});
    main.bytes(50707, {1, 1, 0, 0});
    main.ascii(50708, o.make + " " + o.model);
    main.rationals(50721, kXyzToSrgb, true);
    main.rationals(50728, {neutral[0], neutral[1], neutral[2]}, false);
    main.shorts(50778, {21}); // D65
    main.pointer(34665, int(ifds.size()) - 1);

    // Only the declared dimensions change; the strip is still the mosaic of the real picture.
    const uint32_t w = uint32_t(o.claimedWidth > 0 ? o.claimedWidth : width);
    const uint32_t h = uint32_t(o.claimedHeight > 0 ? o.claimedHeight : height);
    rawIfd.longs(254, {0});
    rawIfd.longs(256, {w});
    rawIfd.longs(257, {h});
    rawIfd.shorts(258, {16});
    rawIfd.shorts(259, {1});
    rawIfd.shorts(262, {32803}); // colour filter array
    rawIfd.pointer(273, -2);
    rawIfd.shorts(277, {1});
    // The whole mosaic is one strip, so rows per strip equals the height.
    rawIfd.longs(278, {h});
    rawIfd.longs(279, {uint32_t(raw.size())});
    rawIfd.shorts(284, {1});
    rawIfd.shorts(33421, {2, 2});
    // A 2×2 repeat whose colours match the index chosen per photosite above.
    rawIfd.bytes(33422, {0, 1, 1, 2});
    rawIfd.bytes(50710, {0, 1, 2});
    rawIfd.shorts(50711, {1});
    rawIfd.longs(50714, {uint32_t(o.blackLevel)});
    rawIfd.longs(50717, {uint32_t(o.whiteLevel)});

    // With a preview, IFD 0 describes the JPEG and links to the raw IFD through tag 330.
    if (withPreview) {
        main.longs(254, {1}); // a reduced picture
        main.longs(256, {uint32_t(o.previewWidth)});
        main.longs(257, {uint32_t(o.previewHeight)});
        main.shorts(258, {8, 8, 8});
        main.shorts(259, {7}); // JPEG
        main.shorts(262, {6}); // YCbCr
        main.pointer(273, -3);
        main.shorts(277, {3});
        main.longs(278, {uint32_t(o.previewHeight)});
        main.longs(279, {uint32_t(o.previewJpeg.size())});
        main.pointer(330, 1); // the raw picture
    }

    // The EXIF date is always written, as zeros when none was given.
    exif.ascii(36867, o.dateTimeOriginal.empty() ? std::string("0000:00:00 00:00:00") : o.dateTimeOriginal);
    // Only IFD 0 is in the main chain; the raw and EXIF IFDs are reached through their pointers.
    return layout(ifds, raw, o.previewJpeg, {0});
}

BitmapRef knownPicture(int width, int height) {
    auto picture = Bitmap::createUninitialized(width, height);
    const double pi = 3.14159265358979;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture->pixel(x, y);
            // Each axis runs from 0 at the first pixel to 1 at the last.
            const double fx = double(x) / (width - 1), fy = double(y) / (height - 1);
            // The middle quarter of each axis is flat grey: for 96×64 that is x 36..59 and y
            // 24..39.
            const bool grey = fx > 0.375 && fx < 0.625 && fy > 0.375 && fy < 0.625;
            // Red climbs from 40 to 210 across the width, green from 40 to 210 down the height,
            // and blue swings between 50 and 170.
            p[0] = grey ? 128 : uint8_t(std::lround(40 + 170 * fx));
            p[1] = grey ? 128 : uint8_t(std::lround(40 + 170 * fy));
            p[2] = grey ? 128 : uint8_t(std::lround(110 + 60 * std::sin(2 * pi * fx) * std::cos(pi * fy)));
            p[3] = 255;
        }
    return picture;
}

double meanDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
    // Divided by the number of channel samples, so the result stays in 0..255.
    return sum / (3.0 * a.width() * a.height());
}

std::array<double, 3> averageColour(const Bitmap& picture, int x0, int y0, int width, int height) {
    std::array<double, 3> sum{0, 0, 0};
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            for (int c = 0; c < 3; ++c) sum[size_t(c)] += picture.pixel(x, y)[c];
    // Each channel is divided by the rectangle's pixel count.
    for (double& s : sum) s /= double(width) * height;
    return sum;
}

} // namespace halvane::test
