#pragma once

#include <QPointer>
#include <QWidget>

namespace halvane {

// The photo library and camera access questions as desktop dialogs: the
// library asks allow / choose another folder / don't allow, the camera allow
// / don't allow. The answers are kept by the authorisation classes.
class DesktopPrompts {
public:
    // Installs both prompts; dialogs open over `parent` (may be null).
    static void install(QWidget* parent);
};

} // namespace halvane
