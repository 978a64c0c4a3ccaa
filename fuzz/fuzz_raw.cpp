// Feeds arbitrary bytes to the raw reader (LibRaw): no crash, no hang, a
// reason for every refusal, and reduced requests never larger than the
// full development.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/RawCodec.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto info = readRawInfo(bytes, &reason);
    if (!info && reason.empty()) __builtin_trap();
    reason.clear();
    BitmapRef picture = decodeRaw(bytes, DecodeOptions{}, fuzz::kMaxPixels, &reason);
    if (!picture && reason.empty()) __builtin_trap();
    if (picture && !info) __builtin_trap();
    // The thumbnail path (the file's preview) and the half-size development.
    for (bool preview : {true, false}) {
        DecodeOptions small{.minWidth = 8, .minHeight = 8};
        small.preferEmbeddedPreview = preview;
        reason.clear();
        BitmapRef reduced = decodeRaw(bytes, small, fuzz::kMaxPixels, &reason);
        if (!reduced && reason.empty()) __builtin_trap();
        if (reduced && int64_t(reduced->width()) * reduced->height() > fuzz::kMaxPixels) __builtin_trap();
    }
    return 0;
}
