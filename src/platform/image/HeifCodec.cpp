/*
 * Decodes, inspects and encodes HEIC still pictures through libheif, with unique_ptr deleters
 * tying each libheif object to a scope. Decoding opens the primary picture and checks its header
 * size against the pixel limit. It then walks the meta, iprp and ipco boxes itself and reads every
 * HEVC sequence parameter set, so an oversized coded picture is refused before any decoder runs.
 * After that it may swap in an embedded thumbnail, decodes to interleaved RGBA and copies the rows
 * into a Bitmap. Info reading stops once the primary handle is open, either from memory or through
 * a pread-based reader; encoding builds an RGB or RGBA image, adds a thumbnail, ICC, EXIF and XMP,
 * and serializes into a string.
 */
#include "platform/image/HeifCodec.h"

#include <libheif/heif.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/Alpha.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

// Every failure path reports through this, so callers that only need the result may pass a null
// reason.
void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// The longer side of the thumbnail written into every HEIC we make.
constexpr int kThumbnailBox = 320;

// Each deleter hands its object to the matching libheif release call, so every early return below
// frees whatever was already allocated.
struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFree {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using Image = std::unique_ptr<heif_image, ImageFree>;
using Encoder = std::unique_ptr<heif_encoder, EncoderFree>;

// Turns a libheif error into true plus a reason such as "HEIF: cannot read the file: <message>",
// so callers can write if (failed(...)) return; a null message becomes "unknown error".
bool failed(const heif_error& error, const char* what, std::string* reason) {
    if (error.code == heif_error_Ok) return false;
    setReason(reason, std::string("HEIF: ") + what + ": " + (error.message ? error.message : "unknown error"));
    return true;
}

// The file's primary picture; the bytes must outlive the context.
bool openPrimary(std::string_view bytes, Context& context, Handle& handle, std::string* reason) {
    // The brand check comes first, so libheif never parses bytes of another format;
    // sniffImageFormat relies on the same test.
    if (!looksLikeHeif(bytes)) {
        setReason(reason, "HEIF: not a HEIC picture");
        return false;
    }
    context.reset(heif_context_alloc());
    if (!context) {
        setReason(reason, "HEIF: out of memory");
        return false;
    }
    // The context keeps pointing into the caller's buffer instead of copying it, which is what
    // ties the lifetime of bytes to the context.
    if (failed(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr),
               "cannot read the file", reason))
        return false;
    heif_image_handle* primary = nullptr;
    if (failed(heif_context_get_primary_image_handle(context.get(), &primary), "no primary picture", reason))
        return false;
    // handle takes ownership only on success; on any earlier failure the caller is left with at
    // most a context for its unique_ptr to free.
    handle.reset(primary);
    return true;
}

// Reads a file through pread so libheif can skip what it does not need.
struct FileReader {
    // fd is borrowed and never closed here; size is the fstat size taken once; position is the
    // cursor that libheif moves through seek and read, since pread leaves the descriptor's own
    // offset untouched.
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;

    static int64_t getPosition(void* self) { return static_cast<FileReader*>(self)->position; }
    // Fills all size bytes or fails: after a short read it continues from where that read stopped,
    // it retries on EINTR, and an error or end of file returns 1; position advances only by the
    // bytes actually read.
    static int read(void* data, size_t size, void* self) {
        auto* r = static_cast<FileReader*>(self);
        auto* out = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::pread(r->fd, out, size, off_t(r->position));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 1;
            out += n;
            size -= size_t(n);
            r->position += n;
        }
        return 0;
    }
    static int seek(int64_t position, void* self) {
        auto* r = static_cast<FileReader*>(self);
        // A position past the recorded size is refused, but seeking exactly to the end is allowed:
        // with size 1000, seek(1000) succeeds and seek(1001) returns 1.
        if (position < 0 || position > r->size) return 1;
        r->position = position;
        return 0;
    }
    // The whole file exists from the start, so any target within the fstat size is reported
    // reached and any larger one as beyond end of file; libheif never has to wait.
    static heif_reader_grow_status waitForFileSize(int64_t target, void* self) {
        return target <= static_cast<FileReader*>(self)->size ? heif_reader_grow_status_size_reached
                                                              : heif_reader_grow_status_size_beyond_eof;
    }
};

// --- the coded size, before any decoder sees the stream --------------------
//
// The HEVC decoder sizes its buffers by the stream's own sequence parameter
// set, whatever the container claims: a file of a few bytes can make it take
// gigabytes. So every sequence parameter set in the item properties is read
// first and checked against what HEVC allows at its highest level.

constexpr int64_t kMaxHevcLumaSamples = 35651584; // MaxLumaPs of level 6.2
// Both limits are checked: a picture can fit on each side yet exceed the area, e.g. 16888 x 2112
// is 35667456 samples, more than kMaxHevcLumaSamples.
constexpr int64_t kMaxHevcSide = 16888;           // sqrt(8 * MaxLumaPs)

// Reads four bytes starting at at as one unsigned big-endian value; its callers in forEachBox
// check that those bytes fit before calling.
uint32_t bigEndian32(std::string_view b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// Calls `visit(type, body)` for each box in `data`, up to the first whose
// header does not fit; libheif judges the structure itself.
template <typename Visit>
void forEachBox(std::string_view data, Visit&& visit) {
    size_t at = 0;
    while (at + 8 <= data.size()) {
        uint64_t size = bigEndian32(data, at);
        size_t header = 8;
        // A size of 1 means a 64-bit size follows the type field, which makes the header 16 bytes.
        if (size == 1) {
            if (at + 16 > data.size()) return;
            size = (uint64_t(bigEndian32(data, at + 8)) << 32) | bigEndian32(data, at + 12);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // A box smaller than its own header, or larger than what remains, ends the walk; comparing
        // against data.size() - at avoids computing at + size.
        if (size < header || size > data.size() - at) return;
        // The type is the four bytes after the size field, and the body leaves the header out: a
        // 24-byte box at offset 0 with an 8-byte header gives bytes 8 to 23.
        visit(data.substr(at + 4, 4), data.substr(at + header, size_t(size) - header));
        at += size_t(size);
    }
}

// Exp-Golomb reader over a NAL unit's payload with emulation bytes removed.
class RbspReader {
public:
    // Drops each 0x03 that follows two or more zero bytes, so 00 00 03 01 becomes 00 00 01; zeros
    // is reset after a dropped byte, so 00 00 03 00 00 03 loses both threes.
    explicit RbspReader(std::string_view nal) {
        int zeros = 0;
        for (char ch : nal) {
            const uint8_t b = uint8_t(ch);
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            bytes_.push_back(b);
        }
    }
    // Reads n bits, most significant first; when the data runs out it returns false with out only
    // partly filled.
    bool bits(int n, uint32_t& out) {
        out = 0;
        for (int i = 0; i < n; ++i) {
            if (position_ >= bytes_.size() * 8) return false;
            out = (out << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1);
            ++position_;
        }
        return true;
    }
    // Advances without reading; the position may pass the end, and then this call and every later
    // bits call return false.
    bool skip(size_t n) {
        position_ += n;
        return position_ <= bytes_.size() * 8;
    }
    // Unsigned Exp-Golomb: count the zero bits up to the first one, then read that many more bits.
    // For example, 00101 gives leading 2 and rest 1, so (1 << 2) - 1 + 1 = 4. More than 31 leading
    // zeros is refused, which keeps the result within 32 bits.
    bool golomb(uint32_t& out) {
        int leading = 0;
        uint32_t bit = 0;
        while (true) {
            if (!bits(1, bit)) return false;
            if (bit) break;
            if (++leading > 31) return false;
        }
        uint32_t rest = 0;
        if (!bits(leading, rest)) return false;
        out = uint32_t((uint64_t(1) << leading) - 1 + rest);
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// The luma size a sequence parameter set NAL unit gives; false when it cannot
// be read.
bool spsSize(std::string_view nal, uint32_t& width, uint32_t& height) {
    // Needs the two-byte NAL unit header plus at least one payload byte.
    if (nal.size() < 3) return false;
    RbspReader r(nal.substr(2)); // after the NAL unit header
    uint32_t v = 0, maxSubLayersMinus1 = 0;
    // These are the video parameter set id, the sub-layer count and the temporal-id-nesting flag;
    // only the count is kept, because it decides how much of the profile, tier and level data
    // follows.
    if (!r.bits(4, v) || !r.bits(3, maxSubLayersMinus1) || !r.bits(1, v)) return false;
    if (!r.skip(88 + 8)) return false; // general profile and level
    // Three bits limit maxSubLayersMinus1 to 7, so these vectors stay small and 8 -
    // maxSubLayersMinus1 below is at least 1.
    std::vector<uint32_t> profilePresent(maxSubLayersMinus1), levelPresent(maxSubLayersMinus1);
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i)
        if (!r.bits(1, profilePresent[i]) || !r.bits(1, levelPresent[i])) return false;
    // The flag pairs are padded to eight pairs with two reserved bits each: with
    // maxSubLayersMinus1 = 3, six flag bits are read and then 2 * (8 - 3) = 10 bits are skipped.
    if (maxSubLayersMinus1 > 0 && !r.skip(2 * (8 - maxSubLayersMinus1))) return false;
    // A sub-layer carries 88 bits of profile and 8 bits of level only when the matching flag was
    // set.
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i)
        if ((profilePresent[i] && !r.skip(88)) || (levelPresent[i] && !r.skip(8))) return false;
    uint32_t id = 0, chroma = 0;
    // After the parameter set id and the chroma format, a chroma format of 3 adds a
    // separate-colour-plane flag before the width and height.
    if (!r.golomb(id) || !r.golomb(chroma)) return false;
    if (chroma == 3 && !r.bits(1, v)) return false;
    // These are the coded luma width and height, before any conformance cropping.
    return r.golomb(width) && r.golomb(height);
}

// False, with a reason, when a coded picture in the file is larger than HEVC
// allows or its parameters cannot be read.
bool codedSizesAllowed(std::string_view bytes, std::string* reason) {
    // ok is both the result and the guard that keeps only the first failure's reason; any later
    // failures are still visited but change nothing.
    bool ok = true;
    auto fail = [&](const std::string& why) {
        if (ok) setReason(reason, "HEIF: " + why);
        ok = false;
    };
    // Walks one hvcC body, bounds-checking every read against config before making it.
    auto checkConfig = [&](std::string_view config) {
        // HEVCDecoderConfigurationRecord: 22 bytes, then arrays of NAL units.
        if (config.size() < 23) return fail("damaged decoder configuration");
        size_t at = 23;
        // Byte 22 is the number of NAL unit arrays; each array is a one-byte type, a 16-bit count,
        // and count entries that each hold a 16-bit length followed by the unit itself.
        for (int array = 0, arrays = uint8_t(config[22]); array < arrays; ++array) {
            if (at + 3 > config.size()) return fail("damaged decoder configuration");
            // The low six bits hold the NAL unit type; the top two bits are flags.
            const int type = uint8_t(config[at]) & 0x3F;
            const int count = (uint8_t(config[at + 1]) << 8) | uint8_t(config[at + 2]);
            at += 3;
            for (int n = 0; n < count; ++n) {
                if (at + 2 > config.size()) return fail("damaged decoder configuration");
                const size_t length = (size_t(uint8_t(config[at])) << 8) | uint8_t(config[at + 1]);
                at += 2;
                if (at + length > config.size()) return fail("damaged decoder configuration");
                if (type == 33) { // sequence parameter set
                    uint32_t w = 0, h = 0;
                    if (!spsSize(config.substr(at, length), w, h)) return fail("unreadable sequence parameters");
                    if (w > kMaxHevcSide || h > kMaxHevcSide || int64_t(w) * h > kMaxHevcLumaSamples)
                        return fail("coded picture of " + std::to_string(w) + " x " + std::to_string(h) +
                                    " is larger than HEVC allows");
                }
                // Units of every other type are stepped over without being parsed.
                at += length;
            }
        }
    };
    // Follows the path meta, iprp, ipco, hvcC, visiting every box of each kind, so every hvcC
    // property found there is checked, whichever item it belongs to.
    forEachBox(bytes, [&](std::string_view type, std::string_view body) {
        // A meta body too short to hold its version and flags is passed over.
        if (type != "meta" || body.size() < 4) return;
        forEachBox(body.substr(4), [&](std::string_view t, std::string_view b) { // after version and flags
            if (t != "iprp") return;
            forEachBox(b, [&](std::string_view t2, std::string_view b2) {
                if (t2 != "ipco") return;
                forEachBox(b2, [&](std::string_view t3, std::string_view b3) {
                    if (t3 == "hvcC") checkConfig(b3);
                });
            });
        });
    });
    // A file with no hvcC property in that path passes.
    return ok;
}

// Looks at only the first eight blocks of the given type, and returns the first one whose content
// type matches (when one is asked for), whose size is between 1 byte and 64 MiB and which reads
// without error; otherwise it returns an empty string.
std::string metadataBlock(const heif_image_handle* handle, const char* type, const char* contentType) {
    heif_item_id ids[8];
    const int n = heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids, 8);
    for (int i = 0; i < n; ++i) {
        if (contentType) {
            const char* ct = heif_image_handle_get_metadata_content_type(handle, ids[i]);
            if (!ct || std::strcmp(ct, contentType) != 0) continue;
        }
        const size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
        if (size == 0 || size > (size_t(64) << 20)) continue;
        std::string block(size, '\0');
        if (heif_image_handle_get_metadata(handle, ids[i], block.data()).code != heif_error_Ok) continue;
        return block;
    }
    return {};
}

ImageMetadataRef collectMetadata(const heif_image_handle* handle, bool withProfiles) {
    auto metadata = std::make_shared<ImageMetadata>();
    // The EXIF item starts with the offset of the TIFF header behind it.
    std::string exif = metadataBlock(handle, "Exif", nullptr);
    // Needs more than the four offset bytes; an offset of 0 takes everything from byte 4, while an
    // offset reaching past the end leaves exif empty and parseExifFields still runs.
    if (exif.size() > 4) {
        const uint32_t offset = (uint32_t(uint8_t(exif[0])) << 24) | (uint32_t(uint8_t(exif[1])) << 16) |
                                (uint32_t(uint8_t(exif[2])) << 8) | uint32_t(uint8_t(exif[3]));
        if (offset < exif.size() - 4) metadata->exif = exif.substr(4 + offset);
        parseExifFields(*metadata);
    }
    // libheif applies the container's own rotation; the EXIF tag is not to be
    // applied on top of it.
    metadata->orientation = 1;
    // XMP and the ICC profile are fetched only when profiles are asked for; an ICC profile of 16
    // MiB or more is left out.
    if (withProfiles) {
        metadata->xmp = metadataBlock(handle, "mime", "application/rdf+xml");
        const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
        if (iccSize > 0 && iccSize < (size_t(16) << 20)) {
            std::string icc(iccSize, '\0');
            if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
                metadata->icc = std::move(icc);
        }
    }
    return metadata;
}

// The smallest embedded thumbnail at least minWidth x minHeight, if any.
Handle suitableThumbnail(const heif_image_handle* primary, const DecodeOptions& options) {
    // When no minimum is given, the full picture is decoded.
    if (options.minWidth <= 0 && options.minHeight <= 0) return nullptr;
    const int n = heif_image_handle_get_number_of_thumbnails(primary);
    if (n <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(n));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), n);
    Handle best;
    for (heif_item_id id : ids) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &t).code != heif_error_Ok) continue;
        Handle thumb(t);
        const int w = heif_image_handle_get_width(t);
        const int h = heif_image_handle_get_height(t);
        // With a minimum of 200 x 200, a 160 x 120 thumbnail is passed over and a 320 x 240 one
        // qualifies.
        if (w < options.minWidth || h < options.minHeight) continue;
        // A thumbnail is only worth it when smaller than the picture.
        if (int64_t(w) * h >= int64_t(heif_image_handle_get_width(primary)) * heif_image_handle_get_height(primary))
            continue;
        // Among the qualifying thumbnails the one with the fewest pixels wins; a thumbnail that is
        // not chosen is released by its Handle when its iteration ends.
        if (!best || int64_t(w) * h < int64_t(heif_image_handle_get_width(best.get())) *
                                          heif_image_handle_get_height(best.get()))
            best = std::move(thumb);
    }
    return best;
}

// Sizes are upright already: libheif applies the container's rotation.
ImageInfo infoOf(const heif_image_handle* primary) {
    ImageInfo info;
    info.format = ImageFormat::Heif;
    info.width = heif_image_handle_get_width(primary);
    info.height = heif_image_handle_get_height(primary);
    info.orientation = 1;
    // Profiles are not fetched here, so the info carries EXIF-derived fields but no XMP or ICC.
    info.metadata = collectMetadata(primary, false);
    return info;
}

// The heif_writer callback: appends each chunk to the std::string passed as userdata and reports
// success every time.
heif_error appendToString(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

// Only the first box is examined: it must be ftyp, and its major brand at offset 8 must be in
// kBrands; compatible brands later in the box are not consulted. Input of fewer than 12 bytes is
// never taken as HEIF.
bool looksLikeHeif(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.compare(4, 4, "ftyp") != 0) return false;
    // HEVC still pictures and the generic image brands; AVIF and video
    // brands are not pictures this program takes.
    static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "mif1", "msf1"};
    const std::string_view brand = bytes.substr(8, 4);
    if (std::none_of(std::begin(kBrands), std::end(kBrands), [&](const char* b) { return brand == b; })) return false;
    // libheif has the last word: a file whose brand matches but which libheif cannot read is
    // refused here.
    const auto result = heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    return result == heif_filetype_yes_supported;
}

BitmapRef decodeHeif(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    Context context;
    Handle primary;
    if (!openPrimary(bytes, context, primary, reason)) return nullptr;
    const int width = heif_image_handle_get_width(primary.get());
    const int height = heif_image_handle_get_height(primary.get());
    // The header's size is checked before anything that costs memory.
    if (width <= 0 || height <= 0) {
        setReason(reason, "HEIF: no pixels");
        return nullptr;
    }
    if (auto refusal = pixelLimitRefusal(width, height, maxPixels); !refusal.empty()) {
        setReason(reason, refusal);
        return nullptr;
    }
    // Scans the whole buffer rather than just the picture chosen below, so an oversized hvcC fails
    // the file even when a thumbnail would have been decoded.
    if (!codedSizesAllowed(bytes, reason)) return nullptr;
    Handle thumbnail = suitableThumbnail(primary.get(), options);
    // From here on, source is what gets decoded and measured; metadata still comes from the
    // primary.
    const heif_image_handle* source = thumbnail ? thumbnail.get() : primary.get();
    // A grid's own description may claim a far larger canvas than the item
    // says; libheif sizes its buffer by that unless told the most to allow.
    // Coded pictures are padded to whole coding blocks and may be cropped, so
    // some room is left.
    const int sourceSide = std::max(heif_image_handle_get_width(source), heif_image_handle_get_height(source));
    // For example, a 4032 x 3024 source allows 8064, and a 160 x 120 thumbnail still allows 1024.
    heif_context_set_maximum_image_size_limit(context.get(), std::max(2 * sourceSide, 1024));

    heif_image* decoded = nullptr;
    // Asks for 8-bit interleaved RGBA, which the row copy below copies as it is.
    if (failed(heif_decode_image(source, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr),
               "cannot decode the picture", reason))
        return nullptr;
    Image image(decoded);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0) {
        setReason(reason, "HEIF: the decoder gave no pixels");
        return nullptr;
    }
    if (w != heif_image_handle_get_width(source) || h != heif_image_handle_get_height(source)) {
        // A damaged file: everything else goes by the size the header gives.
        setReason(reason, "HEIF: the picture's size differs from its header");
        return nullptr;
    }
    auto bitmap = Bitmap::createUninitialized(w, h);
    if (!bitmap) {
        setReason(reason, "out of memory for the picture");
        return nullptr;
    }
    // Copies rowBytes for each row, leaving out any padding that the decoder's stride adds beyond
    // it.
    for (int y = 0; y < h; ++y) std::memcpy(bitmap->row(y), plane + size_t(stride) * size_t(y), bitmap->rowBytes());
    // Straight alpha from the decoder is premultiplied; output that is already premultiplied, and
    // pictures without alpha, are left as they are.
    if (heif_image_handle_has_alpha_channel(source) && !heif_image_is_premultiplied_alpha(decoded))
        premultiplyAlpha(*bitmap);
    // Metadata, with XMP and ICC, comes from the primary even when a thumbnail was decoded, and is
    // attached only when something was found.
    if (options.keepMetadata) {
        auto metadata = collectMetadata(primary.get(), true);
        if (!metadata->empty()) bitmap->setMetadata(std::move(metadata));
    }
    return bitmap;
}

// Stops once the primary handle is open; no pixels are decoded.
std::optional<ImageInfo> readHeifInfo(std::string_view bytes, std::string* reason) {
    Context context;
    Handle primary;
    if (!openPrimary(bytes, context, primary, reason)) return std::nullopt;
    return infoOf(primary.get());
}

std::optional<ImageInfo> readHeifInfoFromFile(int fd, std::string* reason) {
    struct stat st {};
    // Only regular files go on, so a pipe or a device never reaches pread.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setReason(reason, "HEIF: not a regular file");
        return std::nullopt;
    }
    // The first 64 bytes decide the format before libheif is set up; a shorter file is sniffed on
    // whatever it holds.
    char head[64];
    const ssize_t got = ::pread(fd, head, sizeof(head), 0);
    if (got <= 0 || !looksLikeHeif(std::string_view(head, size_t(got)))) {
        setReason(reason, "HEIF: not a HEIC picture");
        return std::nullopt;
    }
    // context is declared after file, so it is destroyed before the reader state it was handed.
    FileReader file{fd, int64_t(st.st_size), 0};
    heif_reader reader{};
    // Version 1 of the reader interface; each of the four callbacks receives &file as its
    // userdata.
    reader.reader_api_version = 1;
    reader.get_position = FileReader::getPosition;
    reader.read = FileReader::read;
    reader.seek = FileReader::seek;
    reader.wait_for_file_size = FileReader::waitForFileSize;
    Context context(heif_context_alloc());
    if (!context) {
        setReason(reason, "HEIF: out of memory");
        return std::nullopt;
    }
    if (failed(heif_context_read_from_reader(context.get(), &reader, &file, nullptr), "cannot read the file", reason))
        return std::nullopt;
    heif_image_handle* primary = nullptr;
    if (failed(heif_context_get_primary_image_handle(context.get(), &primary), "no primary picture", reason))
        return std::nullopt;
    // Held only so the primary handle is released on return; infoOf reads through the raw pointer.
    Handle handle(primary);
    return infoOf(primary);
}

// Asks libheif whether an HEVC encoder is present; no context is needed for this.
bool canEncodeHeif() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

std::optional<std::string> encodeHeif(const Bitmap& bitmap, double quality, std::string* reason) {
    Context context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context || failed(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
                           "no HEIC encoder on this system", reason))
        return std::nullopt;
    Encoder encoder(rawEncoder);
    // quality becomes 1 to 100, rounding half up: 0.85 gives 85.5, which truncates to 85; 0.0 is
    // raised to 1, and anything above 1.0 is capped at 100.
    const int q = std::clamp(int(quality * 100.0 + 0.5), 1, 100);
    heif_encoder_set_lossy_quality(encoder.get(), q);

    // An opaque bitmap is written without an alpha channel, which chooses three-byte RGB over RGBA
    // below.
    const bool opaque = isOpaque(bitmap);
    heif_image* rawImage = nullptr;
    if (failed(heif_image_create(bitmap.width(), bitmap.height(), heif_colorspace_RGB,
                                 opaque ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA, &rawImage),
               "cannot create the picture", reason))
        return std::nullopt;
    Image image(rawImage);
    // A single 8-bit interleaved plane holds every channel.
    if (failed(heif_image_add_plane(rawImage, heif_channel_interleaved, bitmap.width(), bitmap.height(), 8),
               "cannot create the picture", reason))
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(rawImage, heif_channel_interleaved, &stride);
    // Each row is written at the plane's own stride; !opaque matches the chroma chosen for the
    // image above.
    for (int y = 0; y < bitmap.height(); ++y)
        straightAlphaRow(bitmap.row(y), plane + size_t(stride) * size_t(y), bitmap.width(), !opaque);

    const auto& metadata = bitmap.metadata();
    // The profile is attached before encoding, so it goes out with the encoded item.
    if (metadata && !metadata->icc.empty())
        heif_image_set_raw_color_profile(rawImage, "prof", metadata->icc.data(), metadata->icc.size());

    heif_image_handle* rawHandle = nullptr;
    if (failed(heif_context_encode_image(context.get(), rawImage, encoder.get(), nullptr, &rawHandle),
               "cannot encode the picture", reason))
        return std::nullopt;
    // handle owns the encoded primary item. The thumbnail and the EXIF and XMP blocks below all
    // attach to it. A 4000 x 3000 picture gets a thumbnail fitted to 320 pixels, while one of 320
    // pixels or less on its longer side gets none.
    Handle handle(rawHandle);
    // A small picture inside, as cameras write it, so a grid never has to
    // decode the whole one; a failure here only costs speed later.
    if (std::max(bitmap.width(), bitmap.height()) > kThumbnailBox)
        heif_context_encode_thumbnail(context.get(), rawImage, handle.get(), encoder.get(), nullptr, kThumbnailBox,
                                      nullptr);
    if (metadata) {
        // EXIF is rebuilt for the output size; an empty result adds no EXIF item.
        const std::string exif = exifForOutput(*metadata, bitmap.width(), bitmap.height());
        if (!exif.empty()) heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), int(exif.size()));
        if (!metadata->xmp.empty()) {
            const std::string xmp = xmpForOutput(metadata->xmp);
            heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.data(), int(xmp.size()));
        }
    }
    std::string out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendToString;
    // Nothing reaches out until this call, after every item and block above has been added to the
    // context.
    if (failed(heif_context_write(context.get(), &writer, &out), "cannot write the file", reason))
        return std::nullopt;
    return out;
}

} // namespace halvane
