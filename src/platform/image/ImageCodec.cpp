/*
 * Routes pictures to the codec for their format, judged by content for bytes and by name and then
 * content for paths; decoding, info reading and encoding each switch on that format to the JPEG,
 * PNG, HEIF, WebP or raw functions. Paths are read whole into memory after a 64-byte sniff. Files
 * named as raw go first to the raw file calls instead, and fall back to content sniffing when
 * those report that the file is not raw. A process-wide pixel limit, settable at run time, applies
 * wherever a caller's options give none.
 */
#include "platform/image/ImageCodec.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/image/RawCodec.h"
#include "platform/image/WebpCodec.h"

namespace halvane {

namespace {

// Shared across threads; relaxed ordering is enough because nothing else is published along with
// it. The default is 200 million pixels.
std::atomic<int64_t> gMaxDecodePixels{int64_t(200) * 1000 * 1000};

// Files larger than this are not read into memory at all; the largest
// pictures we accept are far smaller.
constexpr int64_t kMaxFileBytes = int64_t(1) << 31;

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// One reason shared by every path that finds no known format.
const char* kNotAnImage = "not a JPEG, PNG, HEIF or WebP picture or a raw photograph";

// Enough of a file to tell its format (an ISO media file type box included).
constexpr size_t kSniffBytes = 64;

// Reads the file whole, but only after its first bytes show a picture, so a
// large file of another kind costs one small read.
std::optional<std::string> readPictureFile(const std::string& path, std::string* reason) {
    // Non-blocking: a FIFO in a picture's place must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The reason carries the errno text, read before anything else can change errno.
    if (fd < 0) {
        setReason(reason, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    // Closes fd on every return below, successful or not.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setReason(reason, path + " is not a regular file");
        return std::nullopt;
    }
    if (st.st_size == 0) {
        setReason(reason, "empty file");
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated, so a file over 2 GiB never costs memory.
    if (st.st_size > kMaxFileBytes) {
        setReason(reason, "file too large");
        return std::nullopt;
    }
    // The buffer is sized from fstat up front; readMore fills it from done onwards, retries on
    // EINTR, and returns false at end of file or on error.
    std::string bytes(size_t(st.st_size), '\0');
    size_t done = 0;
    auto readMore = [&](size_t want) {
        while (done < want) {
            const ssize_t n = ::read(fd, bytes.data() + done, want - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    };
    // A file shorter than 64 bytes is sniffed whole: a 40-byte file reads 40 bytes here.
    const size_t head = std::min<size_t>(bytes.size(), kSniffBytes);
    if (!readMore(head)) {
        setReason(reason, "cannot read " + path);
        return std::nullopt;
    }
    if (sniffImageFormat(std::string_view(bytes.data(), head)) == ImageFormat::Unknown) {
        setReason(reason, kNotAnImage);
        return std::nullopt;
    }
    // Continues after the sniffed head; a file that grew after fstat is cut at its earlier size.
    if (!readMore(bytes.size())) {
        // The file shrank while we read it: decode what there is.
        bytes.resize(done);
    }
    return bytes;
}

} // namespace

// The magic-number tests run first: JPEG needs FF D8 FF, PNG its eight-byte signature, and WebP
// RIFF at 0 and WEBP at 8. HEIF comes next, whose test calls into libheif, and raw comes last.
ImageFormat sniffImageFormat(std::string_view bytes) {
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF)
        return ImageFormat::Jpeg;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0)
        return ImageFormat::Webp;
    if (looksLikeHeif(bytes)) return ImageFormat::Heif;
    if (looksLikeRaw(bytes)) return ImageFormat::Raw;
    return ImageFormat::Unknown;
}

ImageFormat imageFormatForName(std::string_view name) {
    const auto dot = name.rfind('.');
    // Uses the last dot anywhere in the string and allows extensions of up to five characters:
    // "photo.jpeg" gives "jpeg", while ".jpg" and "x.abcdef" are Unknown.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 6) return ImageFormat::Unknown;
    std::string ext(name.substr(dot + 1));
    // Lowercased, so "IMG.HEIC" is treated like "img.heic".
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return ImageFormat::Jpeg;
    if (ext == "png") return ImageFormat::Png;
    if (ext == "heic" || ext == "heif" || ext == "hif") return ImageFormat::Heif;
    if (ext == "webp") return ImageFormat::Webp;
    if (isRawExtension(ext)) return ImageFormat::Raw;
    return ImageFormat::Unknown;
}

const char* fileExtensionFor(ImageFormat format) {
    switch (format) {
    case ImageFormat::Jpeg: return ".jpg";
    case ImageFormat::Png: return ".png";
    case ImageFormat::Heif: return ".heic";
    case ImageFormat::Webp: return ".webp";
    // Raw maps to ".dng", although encodeImage refuses raw output.
    case ImageFormat::Raw: return ".dng";
    case ImageFormat::Unknown: break;
    }
    // Unknown gives an empty extension.
    return "";
}

// Only JPEG and raw are listed.
bool decodesReduced(ImageFormat format) { return format == ImageFormat::Jpeg || format == ImageFormat::Raw; }

int64_t defaultMaxDecodePixels() { return gMaxDecodePixels.load(std::memory_order_relaxed); }

void setDefaultMaxDecodePixels(int64_t pixels) {
    // Zero or a negative value becomes 1, so this setter never turns the limit off.
    gMaxDecodePixels.store(pixels > 0 ? pixels : 1, std::memory_order_relaxed);
}

BitmapRef decodeImage(std::string_view bytes, std::string* reason) {
    return decodeImage(bytes, DecodeOptions{}, reason);
}

BitmapRef decodeImage(std::string_view bytes, const DecodeOptions& options, std::string* reason) {
    if (bytes.empty()) {
        setReason(reason, "empty file");
        return nullptr;
    }
    // A non-positive maxPixels in the options means the process-wide default.
    const int64_t maxPixels = options.maxPixels > 0 ? options.maxPixels : defaultMaxDecodePixels();
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::Jpeg:
        return decodeJpeg(bytes, options, maxPixels, reason);
    case ImageFormat::Png:
        return decodePng(bytes, options, maxPixels, reason);
    case ImageFormat::Heif:
        return decodeHeif(bytes, options, maxPixels, reason);
    case ImageFormat::Webp:
        return decodeWebp(bytes, options, maxPixels, reason);
    case ImageFormat::Raw:
        return decodeRaw(bytes, options, maxPixels, reason);
    case ImageFormat::Unknown:
        break;
    }
    setReason(reason, kNotAnImage);
    return nullptr;
}

BitmapRef decodeImageFile(const std::string& path, std::string* reason) {
    return decodeImageFile(path, DecodeOptions{}, reason);
}

BitmapRef decodeImageFile(const std::string& path, const DecodeOptions& options, std::string* reason) {
    // Decided by name, not content: a raw-named file is first handed to the raw decoder straight
    // from disk.
    if (imageFormatForName(path) == ImageFormat::Raw) {
        // LibRaw reads the file as it goes: no copy of a large file in memory.
        const int64_t maxPixels = options.maxPixels > 0 ? options.maxPixels : defaultMaxDecodePixels();
        std::string rawReason;
        if (BitmapRef picture = decodeRawFile(path, options, maxPixels, &rawReason)) return picture;
        // Named raw but something else inside: judged by content below.
        if (rawReason.find("not a raw file") == std::string::npos) {
            setReason(reason, rawReason);
            return nullptr;
        }
    }
    auto bytes = readPictureFile(path, reason);
    if (!bytes) return nullptr;
    return decodeImage(*bytes, options, reason);
}

std::optional<ImageInfo> readImageInfo(std::string_view bytes, std::string* reason) {
    if (bytes.empty()) {
        setReason(reason, "empty file");
        return std::nullopt;
    }
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::Jpeg:
        return readJpegInfo(bytes, reason);
    case ImageFormat::Png:
        return readPngInfo(bytes, reason);
    case ImageFormat::Heif:
        return readHeifInfo(bytes, reason);
    case ImageFormat::Webp:
        return readWebpInfo(bytes, reason);
    case ImageFormat::Raw:
        return readRawInfo(bytes, reason);
    case ImageFormat::Unknown:
        break;
    }
    setReason(reason, kNotAnImage);
    return std::nullopt;
}

std::optional<ImageInfo> readImageInfoFile(const std::string& path, std::string* reason) {
    // A raw file is large and its header points all over it: LibRaw reads
    // just what it needs.
    if (imageFormatForName(path) == ImageFormat::Raw) {
        std::string rawReason;
        if (auto info = readRawInfoFile(path, &rawReason)) return info;
        // Named raw but something else inside: judged by content below.
        if (rawReason.find("not a raw file") == std::string::npos) {
            setReason(reason, rawReason);
            return std::nullopt;
        }
    }
    // The header and metadata sit at the start, but a JPEG's APP markers may be
    // long; reading the whole file keeps this simple and correct.
    auto bytes = readPictureFile(path, reason);
    if (!bytes) return std::nullopt;
    return readImageInfo(*bytes, reason);
}

std::optional<std::string> encodeImage(const Bitmap& bitmap, ImageFormat format, double quality,
                                       std::string* reason) {
    std::optional<std::string> bytes;
    switch (format) {
    case ImageFormat::Jpeg:
        return encodeJpeg(bitmap, quality, reason);
    // encodePng takes no quality and gives no reason, so the reason is set here.
    case ImageFormat::Png:
        bytes = encodePng(bitmap);
        if (!bytes) setReason(reason, "PNG encoding failed");
        return bytes;
    case ImageFormat::Heif:
        return encodeHeif(bitmap, quality, reason);
    case ImageFormat::Webp:
        return encodeWebp(bitmap, quality, reason);
    case ImageFormat::Raw:
        setReason(reason, "raw photographs are developed, never written: choose JPEG, PNG, HEIF or WebP");
        return std::nullopt;
    case ImageFormat::Unknown:
        break;
    }
    setReason(reason, "no image format given");
    return std::nullopt;
}

bool writeImageFile(const Bitmap& bitmap, const std::string& path, ImageFormat format, double quality,
                    std::string* reason) {
    auto bytes = encodeImage(bitmap, format, quality, reason);
    if (!bytes) return false;
    // Nothing is written when encoding fails; otherwise the file goes through writeFileAtomically.
    return writeFileAtomically(path, *bytes, reason);
}

} // namespace halvane
