// Feeds arbitrary bytes to the HEIF reader: no crash, no hang, a reason for
// every refusal, and a decoded picture the size its header gave.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto info = readHeifInfo(bytes, &reason);
    BitmapRef picture = decodeHeif(bytes, DecodeOptions{}, fuzz::kMaxPixels, &reason);
    if (!picture && reason.empty()) __builtin_trap();
    if (picture && (!info || info->width != picture->width() || info->height != picture->height()))
        __builtin_trap();
    // A thumbnail request must never give more than the full picture.
    BitmapRef small = decodeHeif(bytes, DecodeOptions{.minWidth = 16, .minHeight = 16}, fuzz::kMaxPixels, &reason);
    if (small && picture && int64_t(small->width()) * small->height() > int64_t(picture->width()) * picture->height())
        __builtin_trap();
    return 0;
}
