#pragma once

#include <memory>

namespace halvane {

class View;

// A full-screen controller shown over the root screen (the camera). The
// root controller keeps it while it is up; a presented controller may in
// turn present another.
class PresentedController {
public:
    virtual ~PresentedController();

    // Its screen, made once when it is presented; the root shows it over
    // everything, owns it while it is up and deletes it on dismissal.
    virtual std::unique_ptr<View> loadView() = 0;
    // True for the camera while picked films and textures go to its preview.
    virtual bool usesFilmSelectorToManipulateCameraImage() const { return false; }

    PresentedController* presentedViewController() const { return m_presented.get(); }
    void present(std::unique_ptr<PresentedController> controller);
    std::unique_ptr<PresentedController> takePresented();

private:
    std::unique_ptr<PresentedController> m_presented;
};

} // namespace halvane
