#pragma once

#include <functional>

namespace halvane {

// Decodes the darkroom's bars' pictures on the library queue, at the lowest
// priority, so the first darkroom opened does not decode them on the
// window's thread.
// `done` runs on the worker once they are decoded.
void warmDarkroomIcons(std::function<void()> done = {});

} // namespace halvane
