#include "foundation/DarkroomGeometry.h"

namespace halvane {

DarkroomGeometry::DarkroomGeometry(double screenWidth, double screenHeight, double inset, double filmToolbarHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight), inset_(inset), filmToolbarHeight_(filmToolbarHeight) {}

DarkroomGeometry DarkroomGeometry::current(double filmToolbarHeight) {
    return {Util::getScreenWidth(), Util::getScreenHeight(), Util::adjustForiPhoneX(), filmToolbarHeight};
}

DarkroomGeometry DarkroomGeometry::defaultWindow(double filmToolbarHeight) {
    const ScreenModel window;
    return {window.width, window.height, 0.0, filmToolbarHeight};
}

int DarkroomGeometry::toolbarHostHeight() const { return int(inset_ + 60.0 + 180.0 + 10.0); }

Util::Size DarkroomGeometry::displayFitBox() const {
    return {screenWidth_, screenHeight_ - inset_ - (inset_ + 60.0 + 10.0 + filmToolbarHeight_)};
}

Util::Size DarkroomGeometry::imageViewBox() const {
    const double above = inset_ + 10.0;
    const double below = double(toolbarHostHeight()) + 10.0;
    return {screenWidth_, screenHeight_ - above - below};
}

Util::Size DarkroomGeometry::imageViewSizeForPicture(double pictureWidth, double pictureHeight) const {
    return Util::getSizeThatFitsInCGSize({pictureWidth, pictureHeight}, imageViewBox());
}

} // namespace halvane
