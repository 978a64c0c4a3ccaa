#pragma once

#include <functional>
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
    // Its screen is on show (after loadView, and again whenever what covered it goes).
    virtual void viewDidAppear() {}
    // True for the camera while picked films and textures go to its preview.
    virtual bool usesFilmSelectorToManipulateCameraImage() const { return false; }

    PresentedController* presentedViewController() const { return m_presented.get(); }
    void present(std::unique_ptr<PresentedController> controller);
    std::unique_ptr<PresentedController> takePresented();

    // The presenter says how to take this controller away again.
    void setDismissHandler(std::function<void()> handler) { m_dismiss = std::move(handler); }
    // Asks the presenter to take this controller away once the current event
    // is done (the controller is deleted then, so not from under its caller).
    void dismissViewController();

private:
    std::unique_ptr<PresentedController> m_presented;
    std::function<void()> m_dismiss;
};

} // namespace halvane
