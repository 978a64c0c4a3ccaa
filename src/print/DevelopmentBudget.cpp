#include "print/DevelopmentBudget.h"

#include <atomic>
#include <unistd.h>

namespace halvane::DevelopmentBudget {

namespace {

// Measured on a 24 MP photograph through 64 layers: under four RGBA
// buffers of the picture's size besides the caches; six leaves room.
constexpr int64_t kPictureBuffers = 6;
constexpr int64_t kBytesPerPixel = 4;
// The texture caches' own bounds (sources and sized textures).
constexpr int64_t kCacheBytes = int64_t(352) << 20;

std::atomic<int64_t> gBudget{0};

int64_t machineHalf() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return int64_t(4) << 30;
    return int64_t(pages) * pageSize / 2;
}

int64_t megabytes(int64_t bytes) { return (bytes + (int64_t(1) << 20) - 1) >> 20; }

} // namespace

int64_t estimateWholeBytes(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return kCacheBytes;
    return width * height * kBytesPerPixel * kPictureBuffers + kCacheBytes;
}

int64_t budgetBytes() {
    const int64_t set = gBudget.load();
    return set > 0 ? set : machineHalf();
}

void setBudgetBytes(int64_t bytes) { gBudget.store(bytes > 0 ? bytes : 0); }

std::string refusal(int64_t width, int64_t height) {
    const int64_t needed = estimateWholeBytes(width, height);
    const int64_t budget = budgetBytes();
    if (needed <= budget) return {};
    return "developing a " + std::to_string(width) + " x " + std::to_string(height) + " picture takes about " +
           std::to_string(megabytes(needed)) + " MB of memory, more than the " + std::to_string(megabytes(budget)) +
           " MB it may use here";
}

} // namespace halvane::DevelopmentBudget
