// Feeds arbitrary bytes to the WebP reader. Whatever decodes must agree with
// its header and survive being written again with its metadata.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/WebpCodec.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto info = readWebpInfo(bytes, &reason);

    BitmapRef picture = decodeWebp(bytes, DecodeOptions{}, fuzz::kMaxPixels, &reason);
    if (!picture && reason.empty()) __builtin_trap();
    if (picture && (!info || info->uprightWidth() != picture->width() || info->uprightHeight() != picture->height()))
        __builtin_trap();

    if (picture && int64_t(picture->width()) * picture->height() <= 65536) {
        auto again = encodeWebp(*picture, 0.5, &reason);
        if (!again) __builtin_trap();
        auto back = readWebpInfo(*again, &reason);
        if (!back || back->width != picture->width() || back->height != picture->height()) __builtin_trap();
    }
    return 0;
}
