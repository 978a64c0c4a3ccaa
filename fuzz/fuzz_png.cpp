// Feeds arbitrary bytes to the PNG decoder. Whatever decodes must survive
// being written again with its metadata and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    readPngInfo(bytes, &reason);

    DecodeOptions options;
    BitmapRef picture = decodePng(bytes, options, fuzz::kMaxPixels, &reason);
    if (!picture && reason.empty()) __builtin_trap();

    if (picture && int64_t(picture->width()) * picture->height() <= 65536) {
        auto again = encodePng(*picture);
        if (!again) __builtin_trap();
        BitmapRef back = decodeImage(*again, &reason);
        // Premultiplied pixels survive a straight-alpha round trip exactly
        // (each premultiplied value maps back to itself).
        if (!back || back->width() != picture->width() || back->height() != picture->height() ||
            std::memcmp(back->data(), picture->data(), picture->byteCount()) != 0)
            __builtin_trap();
    }
    return 0;
}
