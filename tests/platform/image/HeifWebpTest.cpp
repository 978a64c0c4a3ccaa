/*
 * Tests the HEIF and WebP paths of the image codec: format sniffing, header-only reads, full and
 * scaled decodes, orientation and alpha handling, and refusal of damaged or oversized input with a
 * reason. Helpers build inputs that the codec's own writers would not produce. These are HEICs
 * written straight through libheif with a container rotation or a thumbnail, a two-frame animated
 * WebP, and a HEIC whose sequence parameter set claims a different coded size. Tests that need a
 * HEIC encoder skip when canEncodeHeif reports none, but the WebP cases in the bad-input test
 * still run.
 */
#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#include "CodecTestSupport.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/Orientation.h"
#include "platform/image/Resample.h"
#include "platform/image/WebpCodec.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// A picture with the given EXIF attached, as a decoded photograph carries it.
BitmapRef photoWithExif(int width, int height, int orientation, const std::string& date) {
    auto bitmap = makePhoto(width, height);
    auto metadata = std::make_shared<ImageMetadata>();
    // makeExif builds the EXIF payload; the orientation and date given here are what readImageInfo
    // and decodeImage are later expected to report.
    metadata->exif = makeExif(orientation, date);
    bitmap->setMetadata(metadata);
    return bitmap;
}

// libheif writer callback: the user pointer is the std::string passed to heif_context_write, and
// each block libheif hands over is appended to it in order. It returns heif_error_Ok every time.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC written by libheif directly: stored as `bitmap`, with the container
// turning it by `orientation` and optionally a thumbnail of `thumbnailBox`.
std::string rawHeic(const Bitmap& bitmap, heif_orientation orientation, int thumbnailBox = 0) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    // An interleaved 8-bit RGB plane; the bitmap's fourth channel is not copied into it below.
    heif_image_create(bitmap.width(), bitmap.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, bitmap.width(), bitmap.height(), 8);
    int stride = 0;
    // Rows are addressed through the stride libheif returns, which can be larger than width * 3,
    // so each row starts at y * stride.
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            for (int c = 0; c < 3; ++c) plane[y * stride + x * 3 + c] = bitmap.pixel(x, y)[c];
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_image_handle* handle = nullptr;
    heif_context_encode_image(ctx, image, encoder, options, &handle);
    if (thumbnailBox > 0)
        heif_context_encode_thumbnail(ctx, image, handle, encoder, options, thumbnailBox, nullptr);
    std::string out;
    // Writer API version 1 with appendBytes; &out becomes the callback's user pointer.
    heif_writer writer{1, appendBytes};
    heif_context_write(ctx, &writer, &out);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// A two-frame animated WebP.
std::string animatedWebp(int width, int height) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // Each frame is a solid fill of a different colour, so the two frames differ and the file is
    // an animation.
    WebPAnimEncoder* enc = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    for (int frame = 0; frame < 2; ++frame) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureAlloc(&picture);
        for (int i = 0; i < width * height; ++i) picture.argb[i] = frame ? 0xFF00FF00u : 0xFFFF0000u;
        WebPAnimEncoderAdd(enc, &picture, frame * 100, &config);
        WebPPictureFree(&picture);
    }
    // The final call with a null picture at timestamp 200 ends the second frame, which started at
    // 100, and flushes the encoder.
    WebPAnimEncoderAdd(enc, nullptr, 200, nullptr);
    WebPData data{nullptr, 0};
    WebPAnimEncoderAssemble(enc, &data);
    // Copied out before WebPDataClear frees the assembled bytes.
    std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

// `heic` with the luma size in its sequence parameter set replaced by the
// given one (the NAL unit rewritten in place, the rest zero-filled).
std::string withCodedSize(std::string heic, uint32_t width, uint32_t height) {
    // Finds the hvcC box by its type name; box + 4 is the first byte of its configuration record,
    // where byte 22 holds the number of NAL arrays and the arrays start at byte 23. Returns an
    // empty string when there is no such box or no SPS, which the caller asserts against.
    const size_t box = heic.find("hvcC");
    if (box == std::string::npos) return {};
    size_t at = box + 4 + 23;
    const int arrays = uint8_t(heic[box + 4 + 22]);
    for (int a = 0; a < arrays; ++a) {
        // The low six bits of an array's first byte are the NAL unit type; the next two bytes,
        // big-endian, count its units.
        const int type = uint8_t(heic[at]) & 0x3F;
        const int count = (uint8_t(heic[at + 1]) << 8) | uint8_t(heic[at + 2]);
        at += 3;
        for (int n = 0; n < count; ++n) {
            const size_t length = (size_t(uint8_t(heic[at])) << 8) | uint8_t(heic[at + 1]);
            at += 2;
            // Type 33 is the sequence parameter set.
            if (type == 33) {
                std::vector<int> bits;
                // put appends the low n bits of v, most significant first.
                auto put = [&](uint32_t v, int n) {
                    for (int i = n - 1; i >= 0; --i) bits.push_back(int((v >> i) & 1));
                };
                // Unsigned exp-Golomb code: size - 1 zeros, then v + 1 in size bits. For v = 1, x
                // = 2 and size = 2, giving 0 then 10; for v = 16000, x = 16001 needs 14 bits, so
                // 27 bits in all.
                auto golomb = [&](uint32_t v) {
                    const uint32_t x = v + 1;
                    const int size = 32 - __builtin_clz(x);
                    put(0, size - 1);
                    put(x, size);
                };
                put(0, 4), put(0, 3), put(1, 1); // ids, no sub-layers
                for (int i = 0; i < 96; ++i) bits.push_back(i % 2); // profile and level, never three zero bytes
                // Parameter set id 0, chroma format 1, then the luma width and height. With 16000
                // x 16000 the bits total 8 + 96 + 1 + 3 + 27 + 27 = 162, filling 21 bytes after
                // the two-byte NAL header.
                golomb(0), golomb(1), golomb(width), golomb(height);
                // The new unit keeps the old length, so no box size or offset in the file needs
                // changing.
                std::string nal(length, '\0');
                // NAL header for type 33: the type sits above the first byte's lowest bit, and 33
                // << 1 = 0x42.
                nal[0] = char(0x42), nal[1] = char(0x01);
                for (size_t i = 0; i < bits.size(); ++i)
                    if (bits[i]) nal[2 + i / 8] = char(uint8_t(nal[2 + i / 8]) | (0x80 >> (i % 8)));
                heic.replace(at, length, nal);
                return heic;
            }
            at += length;
        }
    }
    return {};
}

bool heicWritable() { return canEncodeHeif(); }

} // namespace

// Both formats: sniffed by content, sized from the header alone, decoded close
// to what was encoded, dates read from their EXIF.
TEST(HeifWebp, RoundTripKeepsPixelsSizeAndDate) {
    if (!heicWritable()) GTEST_SKIP() << "no HEIC encoder on this system";
    // Orientation 1 keeps the stored and upright sizes equal, so 320 x 240 is expected from both
    // the header and the decode.
    const auto source = photoWithExif(320, 240, 1, "2021:06:05 04:03:02");
    for (ImageFormat format : {ImageFormat::Heif, ImageFormat::Webp}) {
        std::string reason;
        auto bytes = encodeImage(*source, format, 0.92, &reason);
        ASSERT_TRUE(bytes) << reason;
        EXPECT_EQ(sniffImageFormat(*bytes), format);
        auto info = readImageInfo(*bytes, &reason);
        ASSERT_TRUE(info) << reason;
        EXPECT_EQ(info->format, format);
        EXPECT_EQ(info->width, 320);
        EXPECT_EQ(info->height, 240);
        EXPECT_EQ(info->metadata->dateTimeOriginal, "2021:06:05 04:03:02");
        auto decoded = decodeImage(*bytes, &reason);
        ASSERT_TRUE(decoded) << reason;
        ASSERT_EQ(decoded->width(), 320);
        ASSERT_EQ(decoded->height(), 240);
        // Both encodes are lossy at 0.92, so closeness is a mean per-channel difference; the
        // format is printed on failure to tell the two loop passes apart.
        EXPECT_LT(meanAbsDifference(*source, *decoded), 3.0) << int(format);
        ASSERT_TRUE(decoded->metadata());
        EXPECT_EQ(decoded->metadata()->dateTimeOriginal, "2021:06:05 04:03:02");
    }
}

TEST(HeifWebp, HeifIsTurnedByItsContainerNotByExif) {
    if (!heicWritable()) GTEST_SKIP() << "no HEIC encoder on this system";
    const auto stored = makeCornerPicture(96, 64);
    // Stored landscape at 96 x 64, with a quarter turn clockwise recorded in the container.
    const std::string heic = rawHeic(*stored, heif_orientation_rotate_90_cw);
    auto info = readImageInfo(heic);
    ASSERT_TRUE(info);
    // The header already reports the turned size, 64 x 96, and orientation 1, so no further turn
    // is left for a caller to apply.
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 96);
    EXPECT_EQ(info->orientation, 1);
    auto decoded = decodeImage(heic);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 64);
    EXPECT_EQ(decoded->height(), 96);
    // A quarter turn clockwise puts the stored bottom-left at the top-left.
    auto upright = applyOrientation(*stored, 6);
    // EXIF orientation 6 is a quarter turn clockwise, the same turn as
    // heif_orientation_rotate_90_cw.
    EXPECT_LT(meanAbsDifference(*upright, *decoded), 6.0);

    // An EXIF orientation written by us into a HEIF is never applied twice.
    auto withTag = photoWithExif(96, 64, 6, "");
    auto bytes = encodeHeif(*withTag, 0.9, nullptr);
    ASSERT_TRUE(bytes);
    auto again = decodeImage(*bytes);
    ASSERT_TRUE(again);
    // The decoded width stays the stored 96, so the EXIF 6 did not turn the picture on decode.
    EXPECT_EQ(again->width(), 96);
}

TEST(HeifWebp, ThumbnailsAndScaledDecodes) {
    if (!heicWritable()) GTEST_SKIP() << "no HEIC encoder on this system";
    const auto photo = makePhoto(640, 480);
    // A 640 x 480 HEIC whose thumbnail fits a 160-pixel box, which makes it 160 x 120.
    const std::string heic = rawHeic(*photo, heif_orientation_normal, 160);
    // 160 x 120 meets minimums of 100 x 100, so the thumbnail is decoded instead of the full
    // picture; at 200 x 200 it falls short and the full 640 x 480 is decoded.
    auto thumb = decodeImage(heic, DecodeOptions{.minWidth = 100, .minHeight = 100});
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 160);
    EXPECT_EQ(thumb->height(), 120);
    auto full = decodeImage(heic, DecodeOptions{.minWidth = 200, .minHeight = 200});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 640);

    // Our own HEICs carry a thumbnail too.
    auto ours = encodeHeif(*photo, 0.9, nullptr);
    ASSERT_TRUE(ours);
    auto ourThumb = decodeImage(*ours, DecodeOptions{.minWidth = 100, .minHeight = 100});
    ASSERT_TRUE(ourThumb);
    // encodeHeif's thumbnail here is 320 x 240 and is compared with a resample of the source to
    // that size.
    EXPECT_EQ(ourThumb->width(), 320);
    EXPECT_EQ(ourThumb->height(), 240);
    EXPECT_LT(meanAbsDifference(*resample(*photo, 320, 240), *ourThumb), 6.0);

    const auto webp = encodeWebp(*photo, 0.9, nullptr);
    ASSERT_TRUE(webp);
    // WebP scales too: 160 x 120, a quarter of each side, still covers 150 x 100.
    auto quarter = decodeImage(*webp, DecodeOptions{.minWidth = 150, .minHeight = 100});
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->width(), 160);
    EXPECT_EQ(quarter->height(), 120);
}

TEST(HeifWebp, WebpFollowsExifOrientationAndKeepsAlphaPremultiplied) {
    // Lossless, so pixels can be checked exactly.
    const auto corner = makeCornerPicture(40, 30);
    uint8_t* uploaded = nullptr;
    // Written straight through libwebp as lossless RGBA with a stride of 40 * 4 bytes, bypassing
    // the codec's writer.
    const size_t size = WebPEncodeLosslessRGBA(corner->data(), 40, 30, 40 * 4, &uploaded);
    ASSERT_GT(size, 0u);
    std::string plain(reinterpret_cast<const char*>(uploaded), size);
    WebPFree(uploaded);
    auto decoded = decodeImage(plain);
    ASSERT_TRUE(decoded);
    // Lossless, so the decode must match exactly.
    EXPECT_EQ(meanAbsDifference(*corner, *decoded), 0.0);

    auto tagged = photoWithExif(40, 30, 6, "");
    auto bytes = encodeWebp(*tagged, 0.9, nullptr);
    ASSERT_TRUE(bytes);
    // Our own writer resets the tag; put orientation 6 back as a camera would.
    auto info = readImageInfo(*bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation, 1);
    WebPData whole{reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()};
    // copy_data = 1 makes the mux keep its own copy of the input bytes.
    WebPMux* mux = WebPMuxCreate(&whole, 1);
    const std::string exif6 = makeExif(6, "2020:01:01 00:00:00");
    WebPData chunk{reinterpret_cast<const uint8_t*>(exif6.data()), exif6.size()};
    // Replaces the EXIF chunk with one carrying orientation 6.
    ASSERT_EQ(WebPMuxSetChunk(mux, "EXIF", &chunk, 1), WEBP_MUX_OK);
    WebPData out{nullptr, 0};
    ASSERT_EQ(WebPMuxAssemble(mux, &out), WEBP_MUX_OK);
    std::string turned(reinterpret_cast<const char*>(out.bytes), out.size);
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    info = readImageInfo(turned);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation, 6);
    // Orientation 6 swaps the sides, so the upright width is the stored height, 30, and the decode
    // comes out as 30 x 40.
    EXPECT_EQ(info->uprightWidth(), 30);
    auto upright = decodeImage(turned);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 30);
    EXPECT_EQ(upright->height(), 40);

    // Half-transparent red decodes premultiplied.
    auto glass = Bitmap::create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = glass->pixel(x, y);
            p[0] = 128, p[3] = 128;
        }
    uint8_t* straight = nullptr;
    std::vector<uint8_t> rgba(4 * 4 * 4);
    // The same colour in straight alpha, as libwebp takes it: red 255, alpha 128, with a row
    // stride of 16 bytes for four pixels.
    for (int i = 0; i < 16; ++i) rgba[i * 4] = 255, rgba[i * 4 + 3] = 128;
    const size_t n = WebPEncodeLosslessRGBA(rgba.data(), 4, 4, 16, &straight);
    std::string half(reinterpret_cast<const char*>(straight), n);
    WebPFree(straight);
    auto glassDecoded = decodeImage(half);
    ASSERT_TRUE(glassDecoded);
    // Premultiplied on decode: 255 * 128 / 255 = 128.
    EXPECT_EQ(glassDecoded->pixel(1, 1)[0], 128);
    EXPECT_EQ(glassDecoded->pixel(1, 1)[3], 128);
    // And our writer stores it straight again.
    auto reencoded = encodeWebp(*glass, 1.0, nullptr);
    ASSERT_TRUE(reencoded);
    auto back = decodeImage(*reencoded);
    ASSERT_TRUE(back);
    // Red may move by rounding when it is converted to straight alpha and back; alpha must come
    // back exact.
    EXPECT_NEAR(back->pixel(1, 1)[0], 128, 3);
    EXPECT_EQ(back->pixel(1, 1)[3], 128);
}

TEST(HeifWebp, BadInputGivesNoPictureAndAReason) {
    // 200 x 150 = 30000 pixels, which the pixel-limit check at the end relies on.
    std::string webp = *encodeWebp(*makePhoto(200, 150), 0.9, nullptr);
    // Lossy VP8 data has no checksum; a broken frame header is what fails.
    std::string damaged = webp;
    // XOR with 0x5A changes every byte from 20 to 29.
    for (size_t i = 20; i < 30; ++i) damaged[i] = char(damaged[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
    // Each case must give a null picture and a reason containing its fragment.
    std::vector<Case> cases = {
        {"animated webp", animatedWebp(16, 16), "animation"},
        {"truncated webp", webp.substr(0, webp.size() / 2), "WebP"},
        {"webp header only", webp.substr(0, 16), "WebP"},
        {"webp with a broken frame header", damaged, "WebP"},
    };
    if (heicWritable()) {
        const std::string heic = *encodeHeif(*makePhoto(200, 150), 0.9, nullptr);
        cases.push_back({"truncated heic", heic.substr(0, heic.size() / 2), "HEIF"});
        cases.push_back({"heic type box only", heic.substr(0, 40), "HEIF"});
    }
    // Found by fuzzing: the header says 22080 x 40, the coded picture is 64 x 40.
    cases.push_back({"heic whose picture differs from its header",
                     readFile(std::string(HALVANE_TEST_DATA_DIR) + "/heif/size-differs-from-header.heic"),
                     "differs from its header"});
    // Also found by fuzzing: a thumbnail grid whose canvas claims 26224 x 31088
    // made libheif clear 5 GB before anything failed.
    {
        const std::string bomb =
            readFile(std::string(HALVANE_TEST_DATA_DIR) + "/heif/grid-canvas-larger-than-item.heic");
        std::string reason;
        // Minimums of 16 x 16 allow the small thumbnail grid to be chosen, so the grid is the path
        // exercised; it must fail with a reason naming the maximum image size.
        EXPECT_FALSE(decodeImage(bomb, DecodeOptions{.minWidth = 16, .minHeight = 16}, &reason));
        EXPECT_NE(reason.find("maximum image size"), std::string::npos) << reason;
    }
    if (heicWritable()) {
        // The decoder would size its buffers by the stream, not the header.
        const std::string heic = *encodeHeif(*makePhoto(64, 48), 0.9, nullptr);
        // A 64 x 48 picture whose SPS now claims 16000 x 16000, while the rest of the file still
        // describes 64 x 48.
        const std::string huge = withCodedSize(heic, 16000, 16000);
        ASSERT_FALSE(huge.empty());
        cases.push_back({"heic whose stream claims 16000 x 16000", huge, "larger than HEVC allows"});
    }
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(decodeImage(c.bytes, &reason), nullptr) << c.name;
        EXPECT_NE(reason.find(c.fragment), std::string::npos) << c.name << ": " << reason;
    }
    std::string reason;
    // readImageInfo refuses an animation too, not only decodeImage.
    EXPECT_FALSE(readImageInfo(animatedWebp(16, 16), &reason));
    EXPECT_NE(reason.find("animation"), std::string::npos) << reason;

    // The pixel limit holds before any decoding.
    std::vector<std::string> wholes = {webp};
    if (heicWritable()) wholes.push_back(*encodeHeif(*makePhoto(200, 150), 0.9, nullptr));
    for (const auto& bytes : wholes) {
        // 200 x 150 is exactly 30000 pixels: a limit of 29999 refuses and 30000 admits, so the
        // limit is inclusive.
        EXPECT_EQ(decodeImage(bytes, DecodeOptions{.maxPixels = 29999}, &reason), nullptr);
        EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
        EXPECT_TRUE(decodeImage(bytes, DecodeOptions{.maxPixels = 30000}));
    }
}
