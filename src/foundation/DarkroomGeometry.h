#pragma once

#include "foundation/Util.h"

namespace halvane {

// The darkroom's layout in points, in one place for the layer engine, the date
// stamp and the screens: the screen, the safe-area inset at the bottom, the
// film toolbar, and the bars along the bottom that the photograph sits above.
class DarkroomGeometry {
public:
    DarkroomGeometry(double screenWidth, double screenHeight, double inset, double filmToolbarHeight = 0.0);

    // The program's window as it is now: the screen model and the stored safe
    // inset.
    static DarkroomGeometry current(double filmToolbarHeight = 0.0);
    // The default window, 414 x 896 points without an inset, for callers that
    // show nothing (the command line): never the user's stored inset.
    static DarkroomGeometry defaultWindow(double filmToolbarHeight = 0.0);

    double screenWidth() const { return screenWidth_; }
    double screenHeight() const { return screenHeight_; }
    double inset() const { return inset_; }
    double filmToolbarHeight() const { return filmToolbarHeight_; }

    // Height of the toolbar host along the bottom: inset + 60 + 180 + 10,
    // truncated to whole points.
    int toolbarHostHeight() const;
    // Where the engine fits its display negative: the screen width, and the
    // height less the inset and the film bar with its buttons:
    // screen height - inset - (inset + 60 + 10 + film toolbar height).
    Util::Size displayFitBox() const;
    // Where the darkroom places the photograph: between 10 points below the
    // inset at the top and 10 points above the toolbar host.
    Util::Size imageViewBox() const;
    // The photograph's on-screen size: the picture fitted into imageViewBox.
    Util::Size imageViewSizeForPicture(double pictureWidth, double pictureHeight) const;

    bool operator==(const DarkroomGeometry&) const = default;

private:
    double screenWidth_;
    double screenHeight_;
    double inset_;
    double filmToolbarHeight_;
};

} // namespace halvane
