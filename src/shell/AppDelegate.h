#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace halvane {

// Starts the process: the URL cache, the analytics facade, the settings with
// the first-run values and the first-start statistics request, the folders,
// the film catalogue and the launch counter, in that order. The window and
// its root controller come after.
class AppDelegate {
public:
    // Runs the start-up sequence; always true.
    bool didFinishLaunchingWithOptions();
    // 0.1 s later, changeTopImage.
    void applicationDidBecomeActive();
    void changeTopImage();
    void addNewUserToMyServerForStatistics();

    // True when the front-most controller over the root screen is the camera
    // with the film look on its preview: picked films go to the camera then.
    static bool isCameraViewControllerVisible();

    // Binds the platform to the desktop program: the main queue to Qt's event
    // loop, saved pictures to the library's album, and the library and camera
    // access questions to dialogs over `dialogParent` (may be null).
    static void installDesktopServices(QWidget* dialogParent);

    // Photographs named on the command line, kept for the darkroom to open.
    static void setPhotosToOpen(std::vector<std::string> paths);
    static const std::vector<std::string>& photosToOpen();

    // Tests: hears the name of each start-up step as it begins.
    void setStepObserverForTesting(std::function<void(const std::string&)> observer)
    {
        m_stepObserver = std::move(observer);
    }

private:
    void step(const char* name);
    std::function<void(const std::string&)> m_stepObserver;
};

} // namespace halvane
