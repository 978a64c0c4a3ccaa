#include "BenchSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace halvane::bench {

BitmapRef cameraLikePhoto(int width, int height) {
    BitmapRef b = Bitmap::createUninitialized(width, height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b->row(y);
        uint32_t seed = uint32_t(y) * 2654435761u + 12345u;
        for (int x = 0; x < width; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 24) / 255.0 * 10.0 - 5.0;
            const double u = x / double(width), v = y / double(height);
            const double shape = 40.0 * std::sin(u * 7.0 + std::cos(v * 5.0) * 2.0) * std::cos(v * 4.0);
            const double texture = 12.0 * std::sin(x * 0.9) * std::sin(y * 0.7) * (u > 0.5 ? 1.0 : 0.2);
            auto clamp = [](double c) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
            p[0] = clamp(90 + 120 * u + shape + texture + noise);
            p[1] = clamp(70 + 100 * v + shape * 0.5 + texture + noise);
            p[2] = clamp(160 - 90 * v + texture * 0.5 + noise);
            p[3] = 255;
        }
    }
    return b;
}

bool pumpEventsUntil(const std::function<bool()>& done, double seconds, double tickSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    QTimer tick;
    tick.start(int(std::lround(tickSeconds * 1000)));
    QEventLoop loop;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace halvane::bench
