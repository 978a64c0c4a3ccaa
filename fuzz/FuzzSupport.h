#pragma once

// What every fuzz target shares: silence (each refusal logs a line) and a
// pixel limit that keeps a run inside the fuzzer's memory limit; the codecs'
// own bomb checks are tested on their own.
#include <cstdint>
#include <string>

#include "platform/Log.h"

namespace halvane::fuzz {
constexpr int64_t kMaxPixels = 4'000'000;
} // namespace halvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    halvane::Log::setSink([](const std::string&) {});
    return 0;
}
