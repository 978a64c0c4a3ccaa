#pragma once

// Helpers shared by the benchmark files.

#include <functional>

#include "platform/image/Bitmap.h"

namespace halvane::bench {

// A camera-like picture: gradients, broad shapes, fine texture and noise,
// so codecs and filters see real detail.
BitmapRef cameraLikePhoto(int width, int height);

// Runs the event loop until the condition holds or the time is up, sleeping
// while nothing happens (a spinning loop would take a core from the work
// being measured). The condition is asked at least every `tickSeconds`.
bool pumpEventsUntil(const std::function<bool()>& done, double seconds = 120.0, double tickSeconds = 0.02);

} // namespace halvane::bench
