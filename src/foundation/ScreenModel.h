#pragma once

namespace halvane {

// The screen the program lays itself out on. On the desktop the main window
// plays the phone screen: its size in points (logical pixels), its device pixel
// ratio as scale and native scale, and the safe-area inset it reports. The
// program sets it from its window; tests set it directly.
struct ScreenModel {
    double width = 414.0;
    double height = 896.0;
    double scale = 1.0;
    double nativeScale = 1.0;
    double safeInset = 0.0;

    bool operator==(const ScreenModel&) const = default;
};

} // namespace halvane
