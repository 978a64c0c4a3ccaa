#include "platform/image/JpegCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/image/JpegDcDecoder.h"
#include "platform/image/Orientation.h"
#include "platform/image/PixelLimit.h"

namespace halvane {

namespace {

// Progressive files with absurd numbers of scans make the decoder spin on a
// few bytes of input; real files have about ten.
constexpr int kMaxProgressiveScans = 500;

constexpr char kExifPrefix[] = "Exif\0\0";            // 6 bytes
constexpr char kXmpPrefix[] = "http://ns.adobe.com/xap/1.0/"; // then a NUL
constexpr size_t kXmpPrefixSize = sizeof(kXmpPrefix);  // with the NUL
constexpr size_t kMaxMarkerPayload = 65533;

// libjpeg reports fatal errors through error_exit, which by default calls
// exit(); we jump back instead. Warnings that mean lost or damaged image data
// are treated as errors, so a truncated file gives no picture rather than a
// grey-filled one.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool reachedEnd; // the input ran out (libjpeg then supplies an end marker)
};

[[noreturn]] void failWithMessage(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void errorExit(j_common_ptr cinfo) { failWithMessage(cinfo); }

bool harmlessWarning(int code) {
    switch (code) {
    case JWRN_EXTRANEOUS_DATA: // stray bytes between markers, common in camera files
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC: // the profile is dropped, the pixels are fine
        return true;
    default:
        return false;
    }
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return; // trace messages
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        // Running out of input is not yet damage: the decoder reads ahead,
        // so a file missing only its end marker lands here too. If image data
        // is really missing, the entropy decoder then reports
        // JWRN_HIT_MARKER, which fails.
        err->reachedEnd = true;
    } else if (!harmlessWarning(cinfo->err->msg_code)) {
        failWithMessage(cinfo);
    }
    cinfo->err->num_warnings++;
}

void outputNothing(j_common_ptr) {}

struct ScanLimit {
    jpeg_progress_mgr pub;
};

void checkScanCount(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > kMaxProgressiveScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof(err->message), "more than %d progressive scans", kMaxProgressiveScans);
        std::longjmp(err->jump, 1);
    }
}

void installErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputNothing;
    err.message[0] = '\0';
    err.reachedEnd = false;
}

bool hasPrefix(const jpeg_saved_marker_ptr m, const char* prefix, size_t size) {
    return m->data_length >= size && std::memcmp(m->data, prefix, size) == 0;
}

// Reads EXIF and XMP from the saved APP1 markers and the ICC profile from the
// APP2 chain. Called between libjpeg calls, never across a longjmp.
ImageMetadataRef collectMetadata(j_decompress_ptr cinfo, bool withIcc) {
    auto metadata = std::make_shared<ImageMetadata>();
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (metadata->exif.empty() && hasPrefix(m, kExifPrefix, 6))
            metadata->exif.assign(reinterpret_cast<const char*>(m->data) + 6, m->data_length - 6);
        else if (metadata->xmp.empty() && hasPrefix(m, kXmpPrefix, kXmpPrefixSize))
            metadata->xmp.assign(reinterpret_cast<const char*>(m->data) + kXmpPrefixSize,
                                 m->data_length - kXmpPrefixSize);
    }
    if (withIcc) {
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(cinfo, &icc, &iccSize) && icc) {
            metadata->icc.assign(reinterpret_cast<const char*>(icc), iccSize);
        }
        std::free(icc);
    }
    parseExifFields(*metadata);
    return metadata;
}

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// Everything the decode keeps across a longjmp lives here, outside the frame
// that calls setjmp, so no destructor is skipped and no value is lost.
struct DecodeState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanLimit progress{};
    ImageMetadataRef metadata;
    BitmapRef bitmap;
    std::vector<JSAMPROW> rows;
    std::string failure;
    bool created = false;

    ~DecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

inline void cmykPixelToRgba(uint8_t* q, bool adobeInverted) {
    // Adobe writes CMYK inverted (0 = full ink); plain CMYK is not.
    unsigned c = q[0], m = q[1], y = q[2], k = q[3];
    if (!adobeInverted) {
        c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
    }
    q[0] = uint8_t((c * k + 127) / 255);
    q[1] = uint8_t((m * k + 127) / 255);
    q[2] = uint8_t((y * k + 127) / 255);
    q[3] = 255;
}

void cmykToRgba(Bitmap& bitmap, bool adobeInverted) {
    const int64_t count = int64_t(bitmap.width()) * bitmap.height();
    uint8_t* p = bitmap.data();
#pragma omp parallel for schedule(static) if (count > (1 << 18))
    for (int64_t i = 0; i < count; ++i) cmykPixelToRgba(p + i * 4, adobeInverted);
}

enum class Stage { Header, Pixels };

// Runs libjpeg up to the header (Stage::Header) or through all scanlines.
// Returns false with state.failure set. Only trivially destructible locals.
bool runDecoder(DecodeState& s, std::string_view bytes, const DecodeOptions& options, int64_t maxPixels,
                Stage stage, jpeg_source_mgr* source = nullptr) {
    installErrorManager(s.err);
    s.cinfo.err = &s.err.pub;
    if (setjmp(s.err.jump)) {
        s.failure = std::string(s.err.reachedEnd ? "JPEG: truncated file: " : "JPEG: ") + s.err.message;
        s.bitmap.reset();
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.progress.pub.progress_monitor = checkScanCount;
    s.cinfo.progress = &s.progress.pub;
    if (source) s.cinfo.src = source;
    else jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (options.keepMetadata) jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
    s.metadata = collectMetadata(&s.cinfo, options.keepMetadata);
    if (stage == Stage::Header) return true;

    const int64_t fullPixels = int64_t(s.cinfo.image_width) * s.cinfo.image_height;
    if (auto refusal = pixelLimitRefusal(s.cinfo.image_width, s.cinfo.image_height, maxPixels); !refusal.empty()) {
        s.failure = refusal;
        return false;
    }

    const int orientation = options.applyOrientation ? s.metadata->orientation : 1;
    const int denom = jpegScaleDenominator(int(s.cinfo.image_width), int(s.cinfo.image_height), orientation, options);
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = unsigned(denom);
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // Bounds libjpeg's own buffers (a progressive file keeps all coefficients):
    // beyond this it fails instead of taking more memory.
    s.cinfo.mem->max_memory_to_use = long(std::min<int64_t>(fullPixels * 8 + (64 << 20), int64_t(1) << 40));

    if (denom == 8 && !cmyk && options.allowDcOnlyDecode) {
        s.bitmap = decodeJpegDcOnly(s.cinfo, s.cinfo.src->next_input_byte, s.cinfo.src->bytes_in_buffer);
        if (s.bitmap) {
            jpeg_abort_decompress(&s.cinfo);
            return true;
        }
    }
    jpeg_start_decompress(&s.cinfo);
    if (s.err.reachedEnd && s.cinfo.progressive_mode && s.cinfo.coef_bits) {
        // A progressive file cut between two scans decodes without a single
        // damaged scan, just blurrier; the coefficients never refined show it.
        for (int c = 0; c < s.cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (s.cinfo.coef_bits[c][k] != 0) {
                    s.failure = "JPEG: truncated file: scans missing";
                    s.bitmap.reset();
                    return false;
                }
    }
    s.bitmap = Bitmap::createUninitialized(int(s.cinfo.output_width), int(s.cinfo.output_height));
    if (!s.bitmap) {
        s.failure = "out of memory for the picture";
        return false;
    }
    s.rows.resize(s.cinfo.output_height);
    for (JDIMENSION y = 0; y < s.cinfo.output_height; ++y) s.rows[y] = s.bitmap->row(int(y));
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const JDIMENSION read = jpeg_read_scanlines(&s.cinfo, s.rows.data() + s.cinfo.output_scanline,
                                                    s.cinfo.output_height - s.cinfo.output_scanline);
        if (read == 0) {
            s.failure = "JPEG: no more data";
            s.bitmap.reset();
            return false;
        }
    }
    if (cmyk) cmykToRgba(*s.bitmap, s.cinfo.saw_Adobe_marker);
    // All rows are in; whatever follows the last scan (normally just EOI) is
    // not needed, so a file missing only its end marker still decodes.
    jpeg_abort_decompress(&s.cinfo);
    return true;
}

// libjpeg's scaled output size: ceil(size / denom).
int scaledSize(int size, int denom) { return (size + denom - 1) / denom; }

} // namespace

int jpegScaleDenominator(int width, int height, int orientation, const DecodeOptions& options) {
    if (options.scaleDenominator == 2 || options.scaleDenominator == 4 || options.scaleDenominator == 8)
        return options.scaleDenominator;
    if (options.scaleDenominator == 1) return 1;
    if (options.minWidth <= 0 && options.minHeight <= 0) return 1;
    const bool swap = orientation >= 5 && orientation <= 8;
    const int uprightW = swap ? height : width;
    const int uprightH = swap ? width : height;
    for (int denom : {8, 4, 2}) {
        if (scaledSize(uprightW, denom) >= options.minWidth && scaledSize(uprightH, denom) >= options.minHeight)
            return denom;
    }
    return 1;
}

BitmapRef decodeJpeg(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason) {
    auto state = std::make_unique<DecodeState>();
    if (!runDecoder(*state, bytes, options, maxPixels, Stage::Pixels)) {
        setReason(reason, state->failure);
        return nullptr;
    }
    BitmapRef bitmap = std::move(state->bitmap);
    const int orientation = state->metadata->orientation;
    if (options.applyOrientation && orientation != 1) {
        bitmap = applyOrientation(*bitmap, orientation);
        if (!bitmap) {
            setReason(reason, "out of memory for the picture");
            return nullptr;
        }
    }
    if (options.keepMetadata && !state->metadata->empty()) bitmap->setMetadata(state->metadata);
    return bitmap;
}

std::optional<ImageInfo> readJpegInfo(std::string_view bytes, std::string* reason) {
    auto state = std::make_unique<DecodeState>();
    DecodeOptions options;
    if (!runDecoder(*state, bytes, options, 0, Stage::Header)) {
        setReason(reason, state->failure);
        return std::nullopt;
    }
    ImageInfo info;
    info.format = ImageFormat::Jpeg;
    info.width = int(state->cinfo.image_width);
    info.height = int(state->cinfo.image_height);
    info.orientation = state->metadata->orientation;
    info.metadata = state->metadata;
    return info;
}

// --- decoding a few rows at a time ----------------------------------------

// Reads a file a piece at a time, so a picture being decoded by rows never has
// its whole file in memory.
struct FileSource {
    jpeg_source_mgr pub{};
    int fd = -1;
    std::vector<JOCTET> buffer;
    bool started = false;

    static void init(j_decompress_ptr cinfo) { self(cinfo).started = true; }
    static boolean fill(j_decompress_ptr cinfo) {
        FileSource& s = self(cinfo);
        ssize_t n = 0;
        do {
            n = ::read(s.fd, s.buffer.data(), s.buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            // As libjpeg's own sources do: warn, then a fake end of image.
            WARNMS(cinfo, JWRN_JPEG_EOF);
            s.buffer[0] = 0xFF;
            s.buffer[1] = JPEG_EOI;
            n = 2;
        }
        s.pub.next_input_byte = s.buffer.data();
        s.pub.bytes_in_buffer = size_t(n);
        s.started = false;
        return TRUE;
    }
    static void skip(j_decompress_ptr cinfo, long count) {
        FileSource& s = self(cinfo);
        if (count <= 0) return;
        while (count > long(s.pub.bytes_in_buffer)) {
            count -= long(s.pub.bytes_in_buffer);
            fill(cinfo);
        }
        s.pub.next_input_byte += size_t(count);
        s.pub.bytes_in_buffer -= size_t(count);
    }
    static void term(j_decompress_ptr) {}
    static FileSource& self(j_decompress_ptr cinfo) { return *reinterpret_cast<FileSource*>(cinfo->src); }

    explicit FileSource(int descriptor) : fd(descriptor), buffer(size_t(1) << 16) {
        pub.init_source = init;
        pub.fill_input_buffer = fill;
        pub.skip_input_data = skip;
        pub.resync_to_restart = jpeg_resync_to_restart;
        pub.term_source = term;
    }
    ~FileSource() {
        if (fd >= 0) ::close(fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
};

struct JpegRowReader::State : DecodeState {
    std::unique_ptr<FileSource> file;
    std::vector<uint8_t> scratch; // rows as decoded, before the columns are cut
    int64_t maxPixels = 0;
    int left = 0;                 // first kept column within a decoded row
    int columns = 0;              // kept columns
    int rowsLeft = 0;             // rows of the rectangle still to come
    bool cmyk = false;
    bool started = false;

    ~State() {
        // Before the file source goes.
        if (created) jpeg_destroy_decompress(&cinfo);
        created = false;
    }
};

JpegRowReader::JpegRowReader() : state_(std::make_unique<State>()) {}
JpegRowReader::~JpegRowReader() = default;

namespace {

std::string failureText(const ErrorManager& err) {
    return std::string(err.reachedEnd ? "JPEG: truncated file: " : "JPEG: ") + err.message;
}

} // namespace

bool JpegRowReader::openFile(const std::string& path, int64_t maxPixels, std::string* reason) {
    State& s = *state_;
    if (s.created || s.file) {
        setReason(reason, "JPEG: the reader is already open");
        return false;
    }
    // Non-blocking, and regular files only: a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setReason(reason, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setReason(reason, path + " is not a regular file");
        return false;
    }
    s.file = std::make_unique<FileSource>(fd);
    return open({}, maxPixels, reason);
}

bool JpegRowReader::open(std::string_view bytes, int64_t maxPixels, std::string* reason) {
    State& s = *state_;
    if (s.created) {
        setReason(reason, "JPEG: the reader is already open");
        return false;
    }
    s.maxPixels = maxPixels > 0 ? maxPixels : defaultMaxDecodePixels();
    DecodeOptions options;
    if (!runDecoder(s, bytes, options, s.maxPixels, Stage::Header, s.file ? &s.file->pub : nullptr)) {
        setReason(reason, s.failure);
        return false;
    }
    if (auto refusal = pixelLimitRefusal(s.cinfo.image_width, s.cinfo.image_height, s.maxPixels); !refusal.empty()) {
        setReason(reason, refusal);
        return false;
    }
    width_ = int(s.cinfo.image_width);
    height_ = int(s.cinfo.image_height);
    metadata_ = s.metadata;
    return true;
}

bool JpegRowReader::start(int x, int y, int width, int height, std::string* reason) {
    State& s = *state_;
    if (!s.created || s.started || x < 0 || y < 0 || width <= 0 || height <= 0 || x + int64_t(width) > width_ ||
        y + int64_t(height) > height_) {
        setReason(reason, "JPEG: no such rectangle to decode");
        return false;
    }
    s.started = true;
    if (setjmp(s.err.jump)) {
        setReason(reason, failureText(s.err));
        return false;
    }
    s.cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = s.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 1;
    const int64_t fullPixels = int64_t(width_) * height_;
    s.cinfo.mem->max_memory_to_use = long(std::min<int64_t>(fullPixels * 8 + (64 << 20), int64_t(1) << 40));
    jpeg_start_decompress(&s.cinfo);
    if (s.err.reachedEnd && s.cinfo.progressive_mode && s.cinfo.coef_bits) {
        for (int c = 0; c < s.cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (s.cinfo.coef_bits[c][k] != 0) {
                    setReason(reason, "JPEG: truncated file: scans missing");
                    return false;
                }
    }
    // The decoder upsamples colour from neighbouring samples, and a cut
    // column or row has no neighbour outside: a margin of one block row or
    // column keeps the kept pixels exactly those of a whole decode.
    const int blockW = s.cinfo.max_h_samp_factor * DCTSIZE, blockH = s.cinfo.max_v_samp_factor * DCTSIZE;
    s.left = x;
    if (x > 0 || width < width_) {
        JDIMENSION from = JDIMENSION(std::max(0, x - blockW));
        JDIMENSION span = JDIMENSION(std::min(width_, x + width + blockW)) - from;
        jpeg_crop_scanline(&s.cinfo, &from, &span);
        s.left = x - int(from);
    }
    s.columns = width;
    s.scratch.resize(size_t(s.cinfo.output_width) * 4);
    if (y > 0) {
        const int target = std::max(0, y - 2 * blockH) / blockH * blockH;
        if (target > 0) jpeg_skip_scanlines(&s.cinfo, JDIMENSION(target));
        JSAMPROW row = s.scratch.data();
        while (int(s.cinfo.output_scanline) < y)
            if (jpeg_read_scanlines(&s.cinfo, &row, 1) == 0) {
                setReason(reason, "JPEG: no more data");
                return false;
            }
    }
    s.rowsLeft = height;
    return true;
}

bool JpegRowReader::read(uint8_t* rows, size_t rowBytes, int count, std::string* reason) {
    State& s = *state_;
    if (!s.started || count < 0 || count > s.rowsLeft) {
        setReason(reason, "JPEG: no such rows to decode");
        return false;
    }
    if (setjmp(s.err.jump)) {
        s.rowsLeft = 0;
        setReason(reason, failureText(s.err));
        return false;
    }
    const bool direct = s.left == 0 && int(s.cinfo.output_width) == s.columns;
    for (int i = 0; i < count; ++i) {
        uint8_t* out = rows + size_t(i) * rowBytes;
        JSAMPROW row = direct ? out : s.scratch.data();
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) == 0) {
            s.rowsLeft = 0;
            setReason(reason, "JPEG: no more data");
            return false;
        }
        if (!direct) std::memcpy(out, s.scratch.data() + size_t(s.left) * 4, size_t(s.columns) * 4);
    }
    s.rowsLeft -= count;
    if (s.cmyk) {
        for (int i = 0; i < count; ++i) {
            uint8_t* q = rows + size_t(i) * rowBytes;
            for (int x = 0; x < s.columns; ++x, q += 4) cmykPixelToRgba(q, s.cinfo.saw_Adobe_marker);
        }
    }
    // Whatever follows the last row (normally just EOI) is not needed.
    if (s.rowsLeft == 0) jpeg_abort_decompress(&s.cinfo);
    return true;
}

// --- encoding -------------------------------------------------------------

// The encoded bytes in one buffer that grows in place: libjpeg's own memory
// destination copies everything into a new buffer each time it doubles.
struct GrowingDestination {
    jpeg_destination_mgr pub{};
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    size_t size = 0; // bytes before the free space handed to libjpeg

    static GrowingDestination& self(j_compress_ptr cinfo) {
        return *reinterpret_cast<GrowingDestination*>(cinfo->dest);
    }
    bool grow(size_t wanted) {
        // Large blocks are remapped rather than copied by realloc.
        auto* more = static_cast<unsigned char*>(std::realloc(buffer, wanted));
        if (!more) return false;
        buffer = more;
        capacity = wanted;
        return true;
    }
    static void init(j_compress_ptr cinfo) {
        GrowingDestination& d = self(cinfo);
        d.pub.next_output_byte = d.buffer;
        d.pub.free_in_buffer = d.capacity;
        d.size = 0;
    }
    static boolean empty(j_compress_ptr cinfo) {
        GrowingDestination& d = self(cinfo);
        // libjpeg calls this with the whole free space used up.
        const size_t used = d.capacity;
        if (!d.grow(d.capacity * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
        d.pub.next_output_byte = d.buffer + used;
        d.pub.free_in_buffer = d.capacity - used;
        return TRUE;
    }
    static void term(j_compress_ptr cinfo) {
        GrowingDestination& d = self(cinfo);
        d.size = d.capacity - d.pub.free_in_buffer;
    }

    ~GrowingDestination() { std::free(buffer); }
};

struct JpegRowWriter::State {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    GrowingDestination destination;
    std::vector<JSAMPROW> rows;
    std::string exif; // "Exif\0\0" + block, prepared before compressing
    std::string xmp;  // prefix + packet
    std::string icc;
    bool created = false;
    bool failed = false;

    ~State() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

JpegRowWriter::JpegRowWriter() : state_(std::make_unique<State>()) {}
JpegRowWriter::~JpegRowWriter() = default;

bool JpegRowWriter::start(int width, int height, double quality, const ImageMetadata* metadata, std::string* reason,
                          bool drained) {
    State& s = *state_;
    if (s.created || width <= 0 || height <= 0) {
        setReason(reason, "JPEG: nothing to encode");
        return false;
    }
    if (!(quality >= 0.0)) quality = 0.0; // also catches NaN
    const int q = std::clamp(int(quality * 100.0 + 0.5), 1, 100);
    if (metadata) {
        const std::string exif = exifForOutput(*metadata, width, height);
        if (!exif.empty() && exif.size() + 6 <= kMaxMarkerPayload) s.exif = std::string(kExifPrefix, 6) + exif;
        const std::string xmp = xmpForOutput(metadata->xmp);
        if (!xmp.empty() && xmp.size() + kXmpPrefixSize <= kMaxMarkerPayload)
            s.xmp = std::string(kXmpPrefix, kXmpPrefixSize) + xmp;
        s.icc = metadata->icc;
    }
    installErrorManager(s.err);
    s.cinfo.err = &s.err.pub;
    if (setjmp(s.err.jump)) {
        s.failed = true;
        setReason(reason, std::string("JPEG: ") + s.err.message);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    s.created = true;
    // Room for a detailed picture at a high quality from the start (pages
    // never written are never taken), or for a few bands when drained.
    const int64_t room = drained ? int64_t(1) << 20 : std::max<int64_t>(int64_t(1) << 16, int64_t(width) * height / 2);
    if (!s.destination.grow(size_t(room))) {
        s.failed = true;
        setReason(reason, "JPEG: out of memory");
        return false;
    }
    s.destination.pub.init_destination = GrowingDestination::init;
    s.destination.pub.empty_output_buffer = GrowingDestination::empty;
    s.destination.pub.term_destination = GrowingDestination::term;
    s.cinfo.dest = &s.destination.pub;
    s.cinfo.image_width = JDIMENSION(width);
    s.cinfo.image_height = JDIMENSION(height);
    s.cinfo.input_components = 4;
    // Premultiplied RGBA with alpha ignored is the picture over black.
    s.cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, q, TRUE);
    // At the high qualities kept for finished pictures, chroma at full
    // resolution: halved chroma smears the date stamp's digits and coloured
    // edges far beyond what the quality promises.
    if (quality >= kFullChromaQuality)
        for (int c = 0; c < s.cinfo.num_components; ++c)
            s.cinfo.comp_info[c].h_samp_factor = s.cinfo.comp_info[c].v_samp_factor = 1;
    // An Exif file starts with its APP1; JFIF's APP0 would only duplicate it.
    if (!s.exif.empty()) s.cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&s.cinfo, TRUE);
    if (!s.exif.empty())
        jpeg_write_marker(&s.cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(s.exif.data()),
                          unsigned(s.exif.size()));
    if (!s.xmp.empty())
        jpeg_write_marker(&s.cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(s.xmp.data()),
                          unsigned(s.xmp.size()));
    if (!s.icc.empty())
        jpeg_write_icc_profile(&s.cinfo, reinterpret_cast<const JOCTET*>(s.icc.data()), unsigned(s.icc.size()));
    return true;
}

bool JpegRowWriter::write(const uint8_t* rows, size_t rowBytes, int count, std::string* reason) {
    State& s = *state_;
    if (!s.created || s.failed || count < 0 || s.cinfo.next_scanline + JDIMENSION(count) > s.cinfo.image_height) {
        setReason(reason, "JPEG: no such rows to encode");
        return false;
    }
    s.rows.resize(size_t(count));
    for (int i = 0; i < count; ++i) s.rows[size_t(i)] = const_cast<JSAMPROW>(rows + size_t(i) * rowBytes);
    if (setjmp(s.err.jump)) {
        s.failed = true;
        setReason(reason, std::string("JPEG: ") + s.err.message);
        return false;
    }
    JDIMENSION done = 0;
    while (done < JDIMENSION(count)) done += jpeg_write_scanlines(&s.cinfo, s.rows.data() + done, JDIMENSION(count) - done);
    return true;
}

std::string_view JpegRowWriter::drain() {
    State& s = *state_;
    if (!s.created || s.failed) return {};
    GrowingDestination& d = s.destination;
    const size_t used = d.capacity - d.pub.free_in_buffer;
    // libjpeg keeps no pointer into the buffer between calls but these two.
    d.pub.next_output_byte = d.buffer;
    d.pub.free_in_buffer = d.capacity;
    return std::string_view(reinterpret_cast<const char*>(d.buffer), used);
}

std::optional<std::string_view> JpegRowWriter::finish(std::string* reason) {
    State& s = *state_;
    if (!s.created || s.failed || s.cinfo.next_scanline != s.cinfo.image_height) {
        setReason(reason, "JPEG: the picture is not complete");
        return std::nullopt;
    }
    if (setjmp(s.err.jump)) {
        s.failed = true;
        setReason(reason, std::string("JPEG: ") + s.err.message);
        return std::nullopt;
    }
    jpeg_finish_compress(&s.cinfo);
    return std::string_view(reinterpret_cast<const char*>(s.destination.buffer), s.destination.size);
}

std::optional<std::string> encodeJpeg(const Bitmap& bitmap, double quality, std::string* reason) {
    JpegRowWriter writer;
    if (!writer.start(bitmap.width(), bitmap.height(), quality, bitmap.metadata().get(), reason) ||
        !writer.write(bitmap.data(), bitmap.rowBytes(), bitmap.height(), reason))
        return std::nullopt;
    std::optional<std::string_view> bytes = writer.finish(reason);
    if (!bytes) return std::nullopt;
    return std::string(*bytes);
}

} // namespace halvane
