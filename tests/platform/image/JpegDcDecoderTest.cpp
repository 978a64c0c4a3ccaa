// The DC-only 1/8 decode against libjpeg's own 1/8 decode of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/JpegDcDecoder.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;

namespace {

struct JpegKind {
    const char* name;
    int width, height;
    int lumaH = 2, lumaV = 2; // sampling of the first component; chroma 1 x 1
    bool grey = false;
    bool rgb = false; // stored as RGB, no colour transform
    int restartMcus = 0;
    bool progressive = false;
};

std::string writeJpeg(const JpegKind& k, const Bitmap& picture) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(k.width);
    c.image_height = JDIMENSION(k.height);
    c.input_components = k.grey ? 1 : 3;
    c.in_color_space = k.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (k.rgb) jpeg_set_colorspace(&c, JCS_RGB);
    if (!k.grey) {
        c.comp_info[0].h_samp_factor = k.lumaH;
        c.comp_info[0].v_samp_factor = k.lumaV;
    }
    c.restart_interval = unsigned(k.restartMcus);
    if (k.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(k.width) * 3);
    while (c.next_scanline < c.image_height) {
        const uint8_t* src = picture.row(int(c.next_scanline));
        for (int x = 0; x < k.width; ++x)
            for (int ch = 0; ch < (k.grey ? 1 : 3); ++ch) row[size_t(x) * (k.grey ? 1 : 3) + ch] = src[x * 4 + ch];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// A photograph with grain, so its scan is long enough for two threads.
BitmapRef grainyPhoto(int width, int height) {
    auto picture = makePhoto(width, height);
    uint32_t seed = 7;
    for (size_t i = 0; i < picture->byteCount(); ++i) {
        if (i % 4 == 3) continue;
        seed = seed * 1664525u + 1013904223u;
        picture->data()[i] = uint8_t(std::clamp(int(picture->data()[i]) + int(seed >> 27) - 16, 0, 255));
    }
    return picture;
}

struct Failure {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Runs the fast path alone on a file's first scan.
BitmapRef dcOnly(const std::string& jpeg) {
    jpeg_decompress_struct d{};
    Failure err{};
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1); };
    jpeg_create_decompress(&d);
    BitmapRef out;
    if (!setjmp(err.jump)) {
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), (unsigned long)jpeg.size());
        jpeg_read_header(&d, TRUE);
        out = decodeJpegDcOnly(d, d.src->next_input_byte, d.src->bytes_in_buffer);
    }
    jpeg_destroy_decompress(&d);
    return out;
}

BitmapRef libjpegEighth(const std::string& jpeg) {
    return decodeImage(jpeg, DecodeOptions{.scaleDenominator = 8, .allowDcOnlyDecode = false});
}

int maxDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (size_t i = 0; i < a.byteCount(); ++i) worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
    return worst;
}

} // namespace

TEST(JpegDcDecoder, MatchesLibjpegsEighthSizeDecode) {
    const JpegKind kinds[] = {
        {"4:2:0", 640, 480},
        {"4:2:2", 640, 480, 2, 1},
        {"4:4:0", 640, 480, 1, 2},
        {"4:4:4", 640, 480, 1, 1},
        {"grey", 640, 480, 1, 1, true},
        {"stored as RGB", 640, 480, 1, 1, false, true},
        {"restart every MCU", 640, 480, 2, 2, false, false, 1},
        {"restart every 7 MCUs, partial MCUs", 1001, 37, 1, 1, false, false, 7},
        {"4:2:0, partial MCUs", 1001, 737, 2, 2, false, false, 5},
        {"restart every 3 blocks, grey", 333, 65, 1, 1, true, false, 3},
        {"one pixel", 1, 1, 1, 1},
        // A progressive file's first scan holds the DC values, less their low bit.
        {"progressive 4:2:0", 640, 480, 2, 2, false, false, 0, true},
        {"progressive 4:4:4", 640, 480, 1, 1, false, false, 0, true},
        {"progressive grey", 640, 480, 1, 1, true, false, 0, true},
        {"progressive, restarts", 640, 480, 2, 2, false, false, 3, true},
        // Large enough to be read by two threads from both ends of the scan.
        {"two threads, 4:2:0", 2000, 1500},
        {"two threads, 4:4:4", 1600, 1200, 1, 1},
        {"two threads, grey", 2400, 1800, 1, 1, true},
        {"a few pixels", 17, 9, 1, 1},
    };
    for (const auto& k : kinds) {
        const bool twoThreads = std::string(k.name).rfind("two threads", 0) == 0;
        const auto picture = twoThreads ? grainyPhoto(k.width, k.height) : makePhoto(k.width, k.height);
        const std::string jpeg = writeJpeg(k, *picture);
        if (twoThreads) {
            ASSERT_GT(jpeg.size(), 400u * 1024) << k.name;
        }
        auto fast = dcOnly(jpeg);
        ASSERT_TRUE(fast) << k.name;
        auto reference = libjpegEighth(jpeg);
        ASSERT_TRUE(reference) << k.name;
        ASSERT_EQ(fast->width(), reference->width()) << k.name;
        ASSERT_EQ(fast->height(), reference->height()) << k.name;
        // Every block's DC value is the same (less a progressive file's last
        // bit). Subsampled chroma differs a little: libjpeg scales it up with
        // a 2 x 2 inverse DCT, we interpolate between the blocks' DC values.
        if (k.grey || k.rgb || (k.lumaH == 1 && k.lumaV == 1))
            EXPECT_LE(maxDifference(*fast, *reference), k.progressive ? 3 : 2) << k.name;
        else
            EXPECT_LT(meanAbsDifference(*fast, *reference), 2.0) << k.name;
        // The whole decode takes the fast path and still agrees.
        auto viaCodec = decodeImage(jpeg, DecodeOptions{.scaleDenominator = 8});
        ASSERT_TRUE(viaCodec) << k.name;
        EXPECT_EQ(maxDifference(*viaCodec, *fast), 0) << k.name;
    }
}

TEST(JpegDcDecoder, LeavesOtherAndDamagedFilesToLibjpeg) {
    const auto picture = makePhoto(320, 240);
    std::vector<uint8_t> inks(size_t(64) * 48 * 4, 40);
    const std::string cmyk = writeRawJpeg(64, 48, 4, inks);
    EXPECT_FALSE(dcOnly(cmyk));
    EXPECT_TRUE(decodeImage(cmyk, DecodeOptions{.scaleDenominator = 8})); // libjpeg's path

    const std::string plain = writeJpeg({"plain", 320, 240}, *picture);
    EXPECT_FALSE(dcOnly(plain.substr(0, plain.size() / 2))) << "truncated";
    const std::string restarted = writeJpeg({"restarts", 320, 240, 2, 2, false, false, 2}, *picture);
    std::string swapped = restarted;
    // RST0 and RST1 in the wrong order.
    const size_t first = swapped.find("\xFF\xD0");
    const size_t second = swapped.find("\xFF\xD1");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    std::swap(swapped[first + 1], swapped[second + 1]);
    EXPECT_FALSE(dcOnly(swapped)) << "restart markers out of order";
    std::string missing = restarted;
    missing.erase(first, 2);
    EXPECT_FALSE(dcOnly(missing)) << "a restart marker missing";
    // Found by fuzzing: a Huffman table with more codes than its lengths
    // allow (libjpeg refuses it only when it starts decoding).
    const std::string overfull = readFile(std::string(HALVANE_TEST_DATA_DIR) + "/jpeg/overfull-huffman-table.jpg");
    EXPECT_FALSE(dcOnly(overfull));
    std::string why;
    EXPECT_FALSE(decodeImage(overfull, DecodeOptions{.scaleDenominator = 8}, &why));
    EXPECT_FALSE(why.empty());
    // Whatever the fast path refuses, the codec still answers for.
    std::string reason;
    EXPECT_FALSE(decodeImage(plain.substr(0, plain.size() / 2), DecodeOptions{.scaleDenominator = 8}, &reason));
    EXPECT_NE(reason.find("truncated"), std::string::npos) << reason;
}
