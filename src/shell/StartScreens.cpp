/*
 * Maps each start screen kind to a name and to the program's own view, and fills in whichever
 * factories a caller left empty. withStandardScreens works on a copy, so factories the caller gave
 * are kept and only empty ones get the standard ones; the camera factory stays as given.
 */
#include "shell/StartScreens.h"

#include "platform/views/View.h"
#include "shell/AllowCameraAccessView.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/MainEditorialView.h"
#include "shell/MainView.h"

namespace halvane {

const char* StartScreens::name(Kind kind) {
    switch (kind) {
    case Kind::PhotoAccess: return "photo library access page";
    case Kind::Main: return "photo screen";
    case Kind::Editorial: return "article start screen";
    }
    return "start screen";
}

std::unique_ptr<View> StartScreens::standardStartScreen(Kind kind, const QRectF& bounds) {
    switch (kind) {
    case Kind::PhotoAccess: return std::make_unique<AllowPhotoFolderAccessView>(bounds);
    case Kind::Main: return std::make_unique<MainView>(bounds);
    case Kind::Editorial: return std::make_unique<MainEditorialView>(bounds);
    }
    // Reached only by a value outside the three kinds; the editorial screen is then the fallback.
    return std::make_unique<MainEditorialView>(bounds);
}

std::unique_ptr<View> StartScreens::standardCameraAccessView(const QRectF& bounds) {
    return std::make_unique<AllowCameraAccessView>(bounds);
}

StartScreens StartScreens::withStandardScreens() const {
    StartScreens screens = *this;
    if (!screens.startScreen) screens.startScreen = &StartScreens::standardStartScreen;
    if (!screens.cameraAccessView) screens.cameraAccessView = &StartScreens::standardCameraAccessView;
    return screens;
}

} // namespace halvane
