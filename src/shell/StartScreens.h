#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace halvane {

class View;
class PresentedController;

// The screens the root controller starts on or opens. The program's own
// screens unless others are given (tests give their own).
struct StartScreens {
    enum class Kind { PhotoAccess, Main, Editorial };

    // A start screen of the kind, sized to `bounds`.
    std::function<std::unique_ptr<View>(Kind kind, const QRectF& bounds)> startScreen;
    // The page that asks for camera access, sized to `bounds`.
    std::function<std::unique_ptr<View>(const QRectF& bounds)> cameraAccessView;
    // The camera, presented full-screen over the root.
    std::function<std::unique_ptr<PresentedController>()> camera;

    static const char* name(Kind kind);
    // The program's screens: the article screen, the photo screen and the
    // photo access page; the camera access page.
    static std::unique_ptr<View> standardStartScreen(Kind kind, const QRectF& bounds);
    static std::unique_ptr<View> standardCameraAccessView(const QRectF& bounds);
    // These screens with every one not given filled in with the program's own
    // (the camera has none yet).
    StartScreens withStandardScreens() const;
};

} // namespace halvane
