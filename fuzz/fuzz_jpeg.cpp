// Feeds arbitrary bytes to the JPEG decoder (full size, scaled, DC-only,
// header only). Whatever decodes must survive being written again with its
// metadata and read back at the same size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/JpegCodec.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    readJpegInfo(bytes, &reason);

    DecodeOptions options;
    options.maxPixels = fuzz::kMaxPixels;
    BitmapRef full = decodeJpeg(bytes, options, fuzz::kMaxPixels, &reason);
    if (!full && reason.empty()) __builtin_trap(); // a failure always says why

    options.scaleDenominator = 8;
    BitmapRef eighth = decodeJpeg(bytes, options, fuzz::kMaxPixels, &reason);
    // The DC-only path gives libjpeg's 1/8 size whenever libjpeg decodes too.
    options.allowDcOnlyDecode = false;
    BitmapRef libjpegEighth = decodeJpeg(bytes, options, fuzz::kMaxPixels, &reason);
    if (eighth && libjpegEighth &&
        (eighth->width() != libjpegEighth->width() || eighth->height() != libjpegEighth->height()))
        __builtin_trap();

    if (full && int64_t(full->width()) * full->height() <= 65536) {
        auto again = encodeJpeg(*full, 0.5, &reason);
        if (!again) __builtin_trap();
        BitmapRef back = decodeImage(*again, &reason);
        if (!back || back->width() != full->width() || back->height() != full->height()) __builtin_trap();
    }
    return 0;
}
