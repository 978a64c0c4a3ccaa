/*
 * Runs the program's start-up and a few process-wide hooks. didFinishLaunchingWithOptions runs its
 * steps in a fixed order and names each one to an optional test observer before it starts; the
 * first-run step and its statistics request happen only while the settings say the first-run
 * values are not yet set. applicationDidBecomeActive rereads custom looks and posts changeTopImage
 * after a delay. installDesktopServices binds dispatch, album saving and the access prompts. The
 * command-line photo list lives in a function-local static that any caller can read.
 */
#include "shell/AppDelegate.h"

#include "content/EditorialManager.h"
#include "content/PixabayParser.h"
#include "darkroom/DarkroomIcons.h"
#include "darkroom/TexturePickerToolbar.h"
#include "film/CustomFilms.h"
#include "film/FilmEngine.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/qt/QtDispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TemporaryFiles.h"
#include "platform/photos/ContentEditingOutput.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "print/save/PhotoAlbumSaver.h"
#include "shell/DesktopPrompts.h"
#include "foundation/NotificationNames.h"
#include "widgets/PresentedController.h"
#include "shell/ServerLog.h"
#include "shell/UrlCache.h"
#include "shell/ViewController.h"

namespace halvane {

namespace {
std::vector<std::string>& launchPhotos() {
    static std::vector<std::string> photos;
    return photos;
}
} // namespace

void AppDelegate::setPhotosToOpen(std::vector<std::string> paths) { launchPhotos() = std::move(paths); }
const std::vector<std::string>& AppDelegate::photosToOpen() { return launchPhotos(); }

void AppDelegate::step(const char* name) {
    if (m_stepObserver) m_stepObserver(name);
}

bool AppDelegate::didFinishLaunchingWithOptions() {
    // The texture pickers show the no-film picture on "Original" over the camera.
    TexturePickerToolbar::setCameraVisibleQuery(&AppDelegate::isCameraViewControllerVisible);
    step("urlCache");
    UrlCache::install();

    step("analytics");
    MyAnalytics::initAnalytics();

    step("settings");
    Settings& settings = Settings::getInstance();
    // Setting the initial values last means a run that stops earlier in this block repeats the
    // first-run event and request next time.
    if (!settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun()) {
        step("firstRun");
        MyAnalytics::logEvent("STARTED_FIRST_TIME");
        addNewUserToMyServerForStatistics();
        settings.setInitialValuesTheFirstTimeTheProgramIsRun();
    }

    step("folders");
    Util::createDirectory("editorial");
    // What a killed run of ours left half-written.
    removeStaleTemporaries(Paths::documentsFolder(), isTemporaryName, kStaleTemporarySeconds);
    ContentEditingOutput::removeLeftovers();
    // Stock answers are asked again each day; yesterday's are only weight.
    PixabayParser::removeOldAnswers(Paths::documentsFolder());

    step("articles");
    EditorialManager::getInstance().loadIncludedEditorialFromApp();

    step("films");
    FilmEngine::getInstance().loadAndInitAllFilms();

    // Before anyone opens the darkroom.
    warmDarkroomIcons();

    step("launchCounter");
    MyAnalytics::logEvent("STARTED");
    // The counter goes up after the films load, so a start that fails earlier is not counted.
    settings.increaseHowManyTimesAppHasBeenStarted();
    return true;
}

void AppDelegate::applicationDidBecomeActive() {
    // Looks added or removed on the command line meanwhile.
    CustomFilms::refreshFromDisk();
    // The post comes 0.1 s later rather than straight away.
    Dispatch::after(0.1, [] { NotificationCenter::defaultCenter().post(notification::changeTopImage); });
}

void AppDelegate::changeTopImage() { NotificationCenter::defaultCenter().post(notification::changeTopImage); }

void AppDelegate::addNewUserToMyServerForStatistics() { ServerLog::callHalvaneServerWithValue(1); }

bool AppDelegate::isCameraViewControllerVisible() {
    ViewController* root = ViewController::keyRootViewController();
    if (!root) return false;
    PresentedController* front = root->presentedViewController();
    if (!front) return false;
    while (front->presentedViewController()) front = front->presentedViewController();
    return front->usesFilmSelectorToManipulateCameraImage();
}

void AppDelegate::installDesktopServices(QWidget* dialogParent) {
    // Binds the main queue first, then album saving to the shared library, then the dialogs.
    QtDispatchBackend::install();
    PhotoAlbumSaver::installLibraryAlbum(PhotoLibrary::sharedLibrary());
    DesktopPrompts::install(dialogParent);
}

} // namespace halvane
