#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace halvane {

class View;
class PresentedController;

// The screens the root controller starts on or opens, made by the screens'
// own code. Where a screen is not given, the root shows a plain page that
// says it is not there yet.
struct StartScreens {
    enum class Kind { PhotoAccess, Main, Editorial };

    // A start screen of the kind, sized to `bounds`.
    std::function<std::unique_ptr<View>(Kind kind, const QRectF& bounds)> startScreen;
    // The page that asks for camera access, sized to `bounds`.
    std::function<std::unique_ptr<View>(const QRectF& bounds)> cameraAccessView;
    // The camera, presented full-screen over the root.
    std::function<std::unique_ptr<PresentedController>()> camera;

    static const char* name(Kind kind);
    // The page shown in place of a screen that is not built yet.
    static std::unique_ptr<View> notBuiltYet(const QString& what, const QRectF& bounds);
    // What notBuiltYet says for a start screen of the kind.
    static QString notBuiltYetText(Kind kind);
};

} // namespace halvane
