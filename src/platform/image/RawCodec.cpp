#include "platform/image/RawCodec.h"

#include <libraw/libraw.h>

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/image/ImageMetadata.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/Orientation.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

constexpr std::string_view kNotRaw = "raw photograph: not a raw file";

constexpr const char* kRawExtensions[] = {"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
                                          "orf", "rw2", "rwl", "raf", "pef", "srw", "x3f", "3fr", "fff",
                                          "iiq", "mos", "mef", "mrw", "erf", "kdc", "dcr", "k25"};

// The parts of a raw file LibRaw reads to identify it are far smaller than
// this; a preview larger than this is not one we want for a thumbnail.
constexpr int64_t kMaxPreviewBytes = int64_t(64) << 20;

// A preview whose shape differs more than this from the photograph's is
// letterboxed or cropped: not a stand-in for it.
constexpr double kPreviewAspectTolerance = 0.02;

struct RawFree {
    void operator()(LibRaw* raw) const { delete raw; }
};
using Processor = std::unique_ptr<LibRaw, RawFree>;

Processor makeProcessor() {
    // LibRaw's own handlers print to stderr; failures come back as codes.
    auto* raw = new (std::nothrow) LibRaw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    return Processor(raw);
}

std::string describe(int code) {
    switch (code) {
    case LIBRAW_FILE_UNSUPPORTED:
        return "not a raw photograph this program can read (unsupported camera or file)";
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
        return "the file holds no raw picture";
    case LIBRAW_UNSUFFICIENT_MEMORY:
        return "out of memory for the picture";
    case LIBRAW_DATA_ERROR:
    case LIBRAW_IO_ERROR:
        return "the file is damaged or cut short";
    case LIBRAW_TOO_BIG:
        return "picture too large";
    case LIBRAW_CANCELLED_BY_CALLBACK:
        return "cancelled";
    default:
        return LibRaw::strerror(code);
    }
}

bool failed(int code, std::string* reason) {
    if (code == LIBRAW_SUCCESS) return false;
    setReason(reason, "raw photograph: " + describe(code));
    return true;
}

// LibRaw's flip (bit 4 transposes, bit 2 turns upside down, bit 1 mirrors)
// as an EXIF orientation code.
int orientationForFlip(int flip) {
    switch (flip & 7) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 4: return 5;
    case 5: return 8;
    case 6: return 6;
    case 7: return 7;
    default: return 1;
    }
}

// Reads a file through pread for LibRaw, so only what it asks for is read and
// a FIFO or device in a photograph's place is refused before anything waits.
// Small reads (LibRaw parses and decodes a few bytes at a time) come from a
// window of the file held here.
class FileStream : public LibRaw_abstract_datastream {
public:
    FileStream(int fd, int64_t size) : fd_(fd), size_(size), window_(kWindow) {}

    int valid() override { return fd_ >= 0; }
    int read(void* data, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const int64_t want = int64_t(std::min<uint64_t>(uint64_t(size) * count, uint64_t(INT64_MAX / 2)));
        return int(readAt(data, want) / int64_t(size));
    }
    int seek(INT64 offset, int whence) override {
        int64_t target = offset;
        if (whence == SEEK_CUR) target = position_ + offset;
        else if (whence == SEEK_END) target = size_ + offset;
        position_ = std::clamp<int64_t>(target, 0, size_);
        return 0;
    }
    INT64 tell() override { return position_; }
    INT64 size() override { return size_; }
    int get_char() override {
        if (position_ >= windowStart_ && position_ < windowStart_ + windowLength_)
            return uint8_t(window_[size_t(position_++ - windowStart_)]);
        unsigned char c = 0;
        return readAt(&c, 1) == 1 ? int(c) : -1;
    }
    char* gets(char* out, int size) override {
        if (size <= 0) return nullptr;
        int n = 0;
        while (n < size - 1) {
            const int c = get_char();
            if (c < 0) break;
            out[n++] = char(c);
            if (c == '\n') break;
        }
        if (n == 0) return nullptr;
        out[n] = '\0';
        return out;
    }
    int scanf_one(const char* format, void* value) override {
        // LibRaw reads single numbers this way (a few old formats): a word at a time.
        char word[64];
        int n = 0;
        int c = get_char();
        while (c >= 0 && std::isspace(c)) c = get_char();
        while (c >= 0 && !std::isspace(c) && n < int(sizeof(word)) - 1) {
            word[n++] = char(c);
            c = get_char();
        }
        word[n] = '\0';
        return n > 0 ? std::sscanf(word, format, value) : EOF;
    }
    int eof() override { return position_ >= size_; }
    void* make_jas_stream() override { return nullptr; } // JPEG 2000 raw data is not read this way

private:
    static constexpr size_t kWindow = 256 * 1024;

    int64_t readAt(void* data, int64_t want) {
        auto* out = static_cast<char*>(data);
        int64_t done = 0;
        while (done < want && position_ < size_) {
            if (position_ >= windowStart_ && position_ < windowStart_ + windowLength_) {
                const int64_t n = std::min(want - done, windowStart_ + windowLength_ - position_);
                std::memcpy(out + done, window_.data() + (position_ - windowStart_), size_t(n));
                done += n;
                position_ += n;
                continue;
            }
            const bool large = want - done >= int64_t(kWindow);
            char* target = large ? out + done : window_.data();
            const size_t ask = size_t(std::min<int64_t>(large ? want - done : int64_t(kWindow), size_ - position_));
            const ssize_t n = ::pread(fd_, target, ask, off_t(position_));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (large) {
                done += n;
                position_ += n;
            } else {
                windowStart_ = position_;
                windowLength_ = n;
            }
        }
        return done;
    }

    int fd_;
    int64_t size_;
    int64_t position_ = 0;
    std::vector<char> window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};

// A regular file opened for LibRaw; nothing, with a reason, for anything else.
struct OpenFile {
    int fd = -1;
    int64_t size = 0;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

bool openRawFile(const std::string& path, OpenFile& file, std::string* reason) {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) {
        setReason(reason, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setReason(reason, path + " is not a regular file");
        return false;
    }
    if (st.st_size == 0) {
        setReason(reason, "empty file");
        return false;
    }
    char head[64];
    const ssize_t got = ::pread(file.fd, head, sizeof head, 0);
    if (got <= 0 || !looksLikeRaw(std::string_view(head, size_t(got)))) {
        setReason(reason, std::string(kNotRaw));
        return false;
    }
    file.size = int64_t(st.st_size);
    return true;
}

std::string exifDate(time_t when) {
    if (when <= 0) return {};
    std::tm tm{};
    if (!localtime_r(&when, &tm)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &tm);
    return text;
}

Exiv2::URational rational(double value, uint32_t denominator) {
    return {uint32_t(std::lround(std::clamp(value, 0.0, 4.0e9 / denominator) * denominator)), denominator};
}

// An EXIF block holding what the camera wrote that a developed picture
// should carry on: camera, date, exposure.
ImageMetadataRef metadataOf(const LibRaw& raw, int orientation) {
    auto metadata = std::make_shared<ImageMetadata>();
    const auto& id = raw.imgdata.idata;
    const auto& other = raw.imgdata.other;
    try {
        Exiv2::ExifData data;
        auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
        if (const std::string make = text(id.make, sizeof id.make); !make.empty()) data["Exif.Image.Make"] = make;
        if (const std::string model = text(id.model, sizeof id.model); !model.empty())
            data["Exif.Image.Model"] = model;
        if (const std::string artist = text(other.artist, sizeof other.artist); !artist.empty())
            data["Exif.Image.Artist"] = artist;
        data["Exif.Image.Orientation"] = uint16_t(orientation);
        if (const std::string date = exifDate(other.timestamp); !date.empty()) {
            data["Exif.Image.DateTime"] = date;
            data["Exif.Photo.DateTimeOriginal"] = date;
        }
        if (other.iso_speed >= 1 && other.iso_speed < 65535)
            data["Exif.Photo.ISOSpeedRatings"] = uint16_t(std::lround(other.iso_speed));
        if (other.shutter > 0 && other.shutter < 3600) {
            data["Exif.Photo.ExposureTime"] =
                other.shutter < 1 ? Exiv2::URational(1, uint32_t(std::lround(1.0 / other.shutter)))
                                  : rational(other.shutter, 10);
        }
        if (other.aperture > 0 && other.aperture < 1000) data["Exif.Photo.FNumber"] = rational(other.aperture, 10);
        if (other.focal_len > 0 && other.focal_len < 100000)
            data["Exif.Photo.FocalLength"] = rational(other.focal_len, 10);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        metadata->exif.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    } catch (const std::exception&) {
        metadata->exif.clear();
    }
    parseExifFields(*metadata);
    metadata->orientation = orientation;
    return metadata;
}

// Opens the file in `raw` and checks what it claims before any pixel memory
// is taken; the bytes must outlive the processor.
bool openBytes(LibRaw& raw, std::string_view bytes, std::string* reason) {
    if (!looksLikeRaw(bytes)) {
        setReason(reason, std::string(kNotRaw));
        return false;
    }
    // LibRaw only reads the buffer.
    if (failed(raw.open_buffer(const_cast<char*>(bytes.data()), bytes.size()), reason)) return false;
    return true;
}

bool hasPicture(const LibRaw& raw, std::string* reason) {
    const auto& s = raw.imgdata.sizes;
    if (s.raw_width == 0 || s.raw_height == 0 || s.width == 0 || s.height == 0) {
        setReason(reason, "raw photograph: the file holds no raw picture");
        return false;
    }
    return true;
}

bool withinLimit(const LibRaw& raw, int64_t maxPixels, std::string* reason) {
    const auto& s = raw.imgdata.sizes;
    // The sensor's whole area is read, margins included; the picture is what is kept.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{s.raw_width, s.raw_height}, {s.width, s.height}}) {
        if (auto refusal = pixelLimitRefusal(w, h, maxPixels); !refusal.empty()) {
            setReason(reason, refusal);
            return false;
        }
    }
    return true;
}

// The developed picture's stored size (before orientation), as the full
// development gives it.
std::pair<int, int> developedSize(LibRaw& raw) {
    const int flip = raw.imgdata.sizes.flip;
    raw.imgdata.params.half_size = 0;
    raw.imgdata.params.user_flip = 0;
    raw.imgdata.params.use_fuji_rotate = 1;
    raw.adjust_sizes_info_only();
    raw.imgdata.sizes.flip = flip;
    return {raw.imgdata.sizes.iwidth, raw.imgdata.sizes.iheight};
}

ImageInfo infoOf(LibRaw& raw) {
    const int orientation = orientationForFlip(raw.imgdata.sizes.flip);
    ImageInfo info;
    info.format = ImageFormat::Raw;
    info.orientation = orientation;
    info.metadata = metadataOf(raw, orientation);
    const auto [w, h] = developedSize(raw);
    info.width = w;
    info.height = h;
    return info;
}

BitmapRef fromRgb(const uint8_t* data, int width, int height, int colors, size_t available) {
    if (width <= 0 || height <= 0 || (colors != 1 && colors != 3)) return nullptr;
    if (size_t(width) * size_t(height) * size_t(colors) > available) return nullptr;
    auto bitmap = Bitmap::createUninitialized(width, height);
    if (!bitmap) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = data + size_t(y) * size_t(width) * size_t(colors);
        uint8_t* out = bitmap->row(y);
        for (int x = 0; x < width; ++x, in += colors, out += 4) {
            out[0] = in[0];
            out[1] = in[colors == 3 ? 1 : 0];
            out[2] = in[colors == 3 ? 2 : 0];
            out[3] = 255;
        }
    }
    return bitmap;
}

// The file's own preview as stored (not turned), when it is at least
// minWidth x minHeight (stored terms) and has the photograph's shape.
BitmapRef embeddedPreview(LibRaw& raw, int minWidth, int minHeight, double aspect, int64_t maxPixels) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return nullptr;
    const auto& t = raw.imgdata.thumbnail;
    if (!t.thumb || t.tlength == 0 || int64_t(t.tlength) > kMaxPreviewBytes) return nullptr;
    BitmapRef preview;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
        DecodeOptions options;
        options.minWidth = minWidth;
        options.minHeight = minHeight;
        options.applyOrientation = false;
        options.keepMetadata = false;
        std::string ignored;
        preview = decodeJpeg(std::string_view(t.thumb, t.tlength), options, maxPixels, &ignored);
    } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        if (!pixelLimitRefusal(t.twidth, t.theight, maxPixels).empty()) return nullptr;
        preview = fromRgb(reinterpret_cast<const uint8_t*>(t.thumb), t.twidth, t.theight, t.tcolors, t.tlength);
    }
    if (!preview || preview->width() < minWidth || preview->height() < minHeight) return nullptr;
    const double shape = double(preview->width()) / preview->height();
    if (std::abs(shape - aspect) > kPreviewAspectTolerance * aspect) return nullptr;
    return preview;
}

// sRGB's transfer curve over 16-bit linear values.
const std::array<uint8_t, 65536>& srgbCurve() {
    static const std::array<uint8_t, 65536> curve = [] {
        std::array<uint8_t, 65536> table{};
        for (int i = 0; i < 65536; ++i) {
            const double v = i / 65535.0;
            const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
            table[size_t(i)] = uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255.0));
        }
        return table;
    }();
    return curve;
}

// The half-size development of an unpacked Bayer mosaic, done here rather
// than by LibRaw's whole pipeline (which would copy the picture four times
// on one core): each 2 x 2 block gives one pixel from its red, its two greens
// averaged and its blue, with LibRaw's black and white levels, the camera's
// white balance and its matrix to sRGB, as the full development uses them.
BitmapRef developHalf(LibRaw& raw, int64_t maxPixels, std::string* reason) {
    const auto& s = raw.imgdata.sizes;
    const auto& c = raw.imgdata.color;
    const uint16_t* mosaic = raw.imgdata.rawdata.raw_image;
    if (!mosaic || s.raw_pitch < 2 * s.raw_width || s.top_margin + s.height > s.raw_height ||
        s.left_margin + s.width > s.raw_width)
        return nullptr;
    const int width = s.width / 2, height = s.height / 2;
    if (width <= 0 || height <= 0) return nullptr;
    if (auto refusal = pixelLimitRefusal(width, height, maxPixels); !refusal.empty()) {
        setReason(reason, refusal);
        return nullptr;
    }
    // Which colour each place of the 2 x 2 block holds (0 red, 1 green, 2 blue;
    // LibRaw's 3 is the second green). The pattern repeats every two rows
    // and columns only for a plain Bayer mosaic.
    int colour[2][2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) colour[y][x] = raw.COLOR(y, x);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (raw.COLOR(y, x) != colour[y & 1][x & 1]) return nullptr;
    int count[4] = {0, 0, 0, 0};
    for (auto& row : colour)
        for (int& k : row) ++count[k == 3 ? 1 : k];
    if (count[0] != 1 || count[1] != 2 || count[2] != 1) return nullptr;

    // Levels per place of the block, LibRaw's per-channel and patterned blacks included.
    float black[2][2], scale[2][2];
    const double white = c.maximum;
    float multiplier[3];
    const float* mul = (c.cam_mul[0] > 0 && c.cam_mul[1] > 0 && c.cam_mul[2] > 0) ? c.cam_mul : c.pre_mul;
    if (mul[0] <= 0 || mul[1] <= 0 || mul[2] <= 0) return nullptr;
    const float least = std::min({mul[0], mul[1], mul[2]});
    for (int k = 0; k < 3; ++k) multiplier[k] = mul[k] / least;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int k = colour[y][x];
            double b = double(c.black) + c.cblack[k];
            if (c.cblack[4] > 0 && c.cblack[5] > 0 && c.cblack[4] * c.cblack[5] <= 4096 - 6)
                b += c.cblack[6 + (y % c.cblack[4]) * c.cblack[5] + x % c.cblack[5]];
            if (white <= b + 1) return nullptr;
            black[y][x] = float(b);
            scale[y][x] = float(multiplier[k == 3 ? 1 : k] / (white - b));
        }
    float matrix[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) matrix[i][k] = c.rgb_cam[i][k];

    auto bitmap = Bitmap::createUninitialized(width, height);
    if (!bitmap) {
        setReason(reason, "out of memory for the picture");
        return nullptr;
    }
    const auto& curve = srgbCurve();
    const size_t pitch = s.raw_pitch / 2;
    // Where in the block red, the two greens and blue lie.
    int place[4][2]; // red, green, green, blue: {dy, dx}
    for (int y = 0, greens = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int k = colour[y][x];
            const int slot = k == 0 ? 0 : k == 2 ? 3 : 1 + greens++;
            place[slot][0] = y;
            place[slot][1] = x;
        }
    float blackOf[4], scaleOf[4];
    for (int i = 0; i < 4; ++i) {
        blackOf[i] = black[place[i][0]][place[i][1]];
        scaleOf[i] = scale[place[i][0]][place[i][1]] * (i == 1 || i == 2 ? 0.5f : 1.0f);
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint16_t* rows[2] = {mosaic + (size_t(s.top_margin) + 2 * size_t(y)) * pitch + s.left_margin,
                                   mosaic + (size_t(s.top_margin) + 2 * size_t(y) + 1) * pitch + s.left_margin};
        const uint16_t* r = rows[place[0][0]] + place[0][1];
        const uint16_t* g1 = rows[place[1][0]] + place[1][1];
        const uint16_t* g2 = rows[place[2][0]] + place[2][1];
        const uint16_t* b = rows[place[3][0]] + place[3][1];
        uint8_t* out = bitmap->row(y);
        for (int x = 0; x < width; ++x, out += 4) {
            // Each sample clipped at the sensor's white, as LibRaw scales.
            const size_t at = 2 * size_t(x);
            const float cr = std::clamp((float(r[at]) - blackOf[0]) * scaleOf[0], 0.0f, 1.0f);
            const float cg = std::clamp((float(g1[at]) - blackOf[1]) * scaleOf[1], 0.0f, 0.5f) +
                             std::clamp((float(g2[at]) - blackOf[2]) * scaleOf[2], 0.0f, 0.5f);
            const float cb = std::clamp((float(b[at]) - blackOf[3]) * scaleOf[3], 0.0f, 1.0f);
            for (int i = 0; i < 3; ++i) {
                const float v = matrix[i][0] * cr + matrix[i][1] * cg + matrix[i][2] * cb;
                out[i] = curve[size_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f)];
            }
            out[3] = 255;
        }
    }
    return bitmap;
}

BitmapRef develop(LibRaw& raw, bool half, int64_t maxPixels, std::string* reason) {
    auto& p = raw.imgdata.params;
    p.half_size = half ? 1 : 0;
    p.use_camera_wb = 1;
    p.use_auto_wb = 0;
    p.use_camera_matrix = 1;
    p.output_color = 1; // sRGB
    p.output_bps = 8;
    p.user_flip = 0;    // turned by the caller, as for every other format
    p.use_fuji_rotate = 1;
    p.no_auto_bright = 1; // as exposed, not stretched to the brightest pixels
    p.gamm[0] = 1.0 / 2.4;
    p.gamm[1] = 12.92;
    p.user_qual = 3; // AHD
    if (failed(raw.unpack(), reason)) return nullptr;
    if (half) {
        std::string why;
        if (BitmapRef picture = developHalf(raw, maxPixels, &why)) return picture;
        if (!why.empty()) {
            setReason(reason, why);
            return nullptr;
        }
        // Another layout: LibRaw's own half-size pipeline.
    }
    if (failed(raw.dcraw_process(), reason)) return nullptr;
    int code = LIBRAW_SUCCESS;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&code);
    if (!image) {
        failed(code == LIBRAW_SUCCESS ? LIBRAW_UNSUFFICIENT_MEMORY : code, reason);
        return nullptr;
    }
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(image,
                                                                                      LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8) {
        setReason(reason, "raw photograph: the development gave no picture");
        return nullptr;
    }
    if (auto refusal = pixelLimitRefusal(image->width, image->height, maxPixels); !refusal.empty()) {
        setReason(reason, refusal);
        return nullptr;
    }
    BitmapRef bitmap = fromRgb(image->data, image->width, image->height, image->colors, image->data_size);
    if (!bitmap) setReason(reason, "out of memory for the picture");
    return bitmap;
}

} // namespace

bool isRawExtension(std::string_view extension) {
    return std::any_of(std::begin(kRawExtensions), std::end(kRawExtensions),
                       [&](const char* e) { return extension == e; });
}

bool looksLikeRaw(std::string_view b) {
    auto starts = [&](std::string_view magic, size_t at = 0) {
        return b.size() >= at + magic.size() && b.compare(at, magic.size(), magic) == 0;
    };
    using namespace std::string_view_literals;
    return starts("II*\0"sv) || starts("MM\0*"sv) ||          // TIFF: DNG, CR2, NEF, ARW, PEF, SRW, ...
           starts("IIRO"sv) || starts("IIRS"sv) || starts("MMOR"sv) || // Olympus
           starts("IIU\0"sv) ||                                // Panasonic
           starts("FUJIFILMCCD-RAW"sv) ||                      // Fujifilm
           starts("\0MRM"sv) ||                                // Minolta
           starts("FOVb"sv) ||                                 // Sigma
           (starts("II\x1a\0\0\0HEAPCCDR"sv)) ||               // Canon CRW
           (starts("ftypcrx "sv, 4));                          // Canon CR3
}

std::optional<ImageInfo> readRawInfo(std::string_view bytes, std::string* reason) {
    Processor raw = makeProcessor();
    if (!raw) {
        setReason(reason, "raw photograph: out of memory");
        return std::nullopt;
    }
    if (!openBytes(*raw, bytes, reason) || !hasPicture(*raw, reason)) return std::nullopt;
    return infoOf(*raw);
}

std::optional<ImageInfo> readRawInfoFile(const std::string& path, std::string* reason) {
    OpenFile file;
    if (!openRawFile(path, file, reason)) return std::nullopt;
    FileStream stream(file.fd, file.size); // outlives the processor
    Processor raw = makeProcessor();
    if (!raw) {
        setReason(reason, "raw photograph: out of memory");
        return std::nullopt;
    }
    if (failed(raw->open_datastream(&stream), reason) || !hasPicture(*raw, reason)) return std::nullopt;
    return infoOf(*raw);
}

namespace {

// The decode of an opened raw file, as decodeRaw says.
BitmapRef decodeOpened(LibRaw& raw, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    if (!hasPicture(raw, reason) || !withinLimit(raw, maxPixels, reason)) return nullptr;
    const int orientation = orientationForFlip(raw.imgdata.sizes.flip);
    ImageMetadataRef metadata = metadataOf(raw, orientation);

    // What is asked for, in stored terms.
    const bool turned = orientation >= 5;
    const int minWidth = std::max(0, turned ? options.minHeight : options.minWidth);
    const int minHeight = std::max(0, turned ? options.minWidth : options.minHeight);
    const bool reduced = minWidth > 0 || minHeight > 0;
    const int width = raw.imgdata.sizes.width, height = raw.imgdata.sizes.height;

    BitmapRef picture;
    if (reduced && options.preferEmbeddedPreview)
        picture = embeddedPreview(raw, minWidth, minHeight, double(width) * raw.imgdata.sizes.pixel_aspect / height,
                                  maxPixels);
    if (!picture) {
        // Only a Bayer mosaic halves cleanly (filters below 1000 are LibRaw's
        // codes for other layouts).
        const bool half = reduced && width / 2 >= minWidth && height / 2 >= minHeight &&
                          raw.imgdata.idata.filters > 1000;
        picture = develop(raw, half, maxPixels, reason);
    }
    if (!picture) return nullptr;
    if (options.applyOrientation && orientation != 1) {
        picture = applyOrientation(*picture, orientation);
        if (!picture) {
            setReason(reason, "out of memory for the picture");
            return nullptr;
        }
    }
    picture->setMetadata(options.keepMetadata ? std::move(metadata) : nullptr);
    return picture;
}

} // namespace

BitmapRef decodeRaw(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    Processor raw = makeProcessor();
    if (!raw) {
        setReason(reason, "raw photograph: out of memory");
        return nullptr;
    }
    if (!openBytes(*raw, bytes, reason)) return nullptr;
    return decodeOpened(*raw, options, maxPixels, reason);
}

BitmapRef decodeRawFile(const std::string& path, const DecodeOptions& options, int64_t maxPixels,
                        std::string* reason) {
    OpenFile file;
    if (!openRawFile(path, file, reason)) return nullptr;
    FileStream stream(file.fd, file.size);
    Processor raw = makeProcessor();
    if (!raw) {
        setReason(reason, "raw photograph: out of memory");
        return nullptr;
    }
    if (failed(raw->open_datastream(&stream), reason)) return nullptr;
    return decodeOpened(*raw, options, maxPixels, reason);
}

} // namespace halvane
