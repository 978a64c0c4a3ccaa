#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image/ImageCodec.h"

namespace halvane {

// libjpeg-turbo behind the calls of ImageCodec.h; most callers want those.

// From this quality on a JPEG keeps its chroma at full resolution (4:4:4);
// below it the colour is halved both ways (4:2:0) for smaller files.
constexpr double kFullChromaQuality = 0.9;
// `maxPixels` here is already resolved (never 0).
BitmapRef decodeJpeg(std::string_view bytes, const DecodeOptions& options, int64_t maxPixels, std::string* reason);
std::optional<ImageInfo> readJpegInfo(std::string_view bytes, std::string* reason);

// The 1/n scale (1, 2, 4 or 8) a decode with these options uses for a JPEG of
// this stored size and orientation.
int jpegScaleDenominator(int width, int height, int orientation, const DecodeOptions& options);

// Decodes a JPEG a few rows at a time, at full size and as stored (no
// orientation applied), optionally only a rectangle of it: rows above the
// rectangle are skipped and rows below it never decoded, and columns outside
// it are left out where the file allows. The pixels are those of a whole
// decode. Not thread-safe; one picture per reader.
class JpegRowReader {
public:
    JpegRowReader();
    ~JpegRowReader();
    JpegRowReader(const JpegRowReader&) = delete;
    JpegRowReader& operator=(const JpegRowReader&) = delete;

    // Reads the header; `bytes` must outlive the reader. False with a reason
    // for damage or a picture over `maxPixels` (0 = defaultMaxDecodePixels()).
    bool open(std::string_view bytes, int64_t maxPixels, std::string* reason);
    // The same from a file, read a piece at a time as the rows are decoded.
    bool openFile(const std::string& path, int64_t maxPixels, std::string* reason);
    // Stored size and the source's metadata (orientation included).
    int width() const { return width_; }
    int height() const { return height_; }
    const ImageMetadataRef& metadata() const { return metadata_; }

    // Starts decoding the rectangle (top-left origin, inside the picture).
    bool start(int x, int y, int width, int height, std::string* reason);
    // The next `count` rows of the rectangle as premultiplied RGBA, `rowBytes`
    // apart. False for damaged or missing data.
    bool read(uint8_t* rows, size_t rowBytes, int count, std::string* reason);

    struct State;

private:
    std::unique_ptr<State> state_;
    int width_ = 0, height_ = 0;
    ImageMetadataRef metadata_;
};

// Encodes a JPEG a few rows at a time; the bytes are those encodeJpeg gives
// for the same picture, quality and metadata.
class JpegRowWriter {
public:
    JpegRowWriter();
    ~JpegRowWriter();
    JpegRowWriter(const JpegRowWriter&) = delete;
    JpegRowWriter& operator=(const JpegRowWriter&) = delete;

    // Quality 0.0..1.0 as for encodeJpeg; metadata may be null. `drained`:
    // the caller takes the bytes as they come (drain), so the writer's buffer
    // starts small instead of with room for the whole file.
    bool start(int width, int height, double quality, const ImageMetadata* metadata, std::string* reason,
               bool drained = false);
    // The next `count` rows of premultiplied RGBA, `rowBytes` apart.
    bool write(const uint8_t* rows, size_t rowBytes, int count, std::string* reason);
    // The bytes encoded since the last drain, so a caller can write them out
    // as they come and the writer holds little; valid until the next call.
    std::string_view drain();
    // The file's bytes (since the last drain) once every row is written,
    // held by the writer.
    std::optional<std::string_view> finish(std::string* reason);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace halvane
