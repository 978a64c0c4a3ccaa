// The desktop program: a window playing the phone's screen, started the way
// the application delegate starts the process.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <utility>

#include "camera/CameraViewController.h"
#include "film/FilmEngine.h"
#include "platform/Localization.h"
#include "platform/Paths.h"
#include "platform/WorkerPool.h"
#include "platform/qt/QtTranslator.h"
#include "platform/views/Window.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopState.h"
#include "shell/PhotoOpenQueue.h"
#include "shell/SingleInstance.h"
#include "shell/StartScreens.h"
#include "shell/ViewController.h"
#include "widgets/WidgetStyle.h"

// The desktop file's name, set by the packaging with the files that carry it.
#ifndef HALVANE_APP_ID
#error "HALVANE_APP_ID is defined in packaging/CMakeLists.txt"
#endif

namespace {

// Sees the first paint of the window's screen once it is done.
class HalvaneApplication : public QApplication {
public:
    using QApplication::QApplication;

    QElapsedTimer sinceMain;
    QWidget* watched = nullptr;
    bool reportStartup = false;
    std::function<void()> afterFirstFrame;

    bool notify(QObject* receiver, QEvent* event) override {
        const bool firstPaint = watched && receiver == watched && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (firstPaint) {
            watched = nullptr;
            if (reportStartup)
            {
                std::printf("Start to first frame: %.1f ms\n", sinceMain.nsecsElapsed() / 1e6);
                std::fflush(stdout);
            }
            if (afterFirstFrame) std::exchange(afterFirstFrame, nullptr)();
        }
        return result;
    }
};

QIcon applicationIcon() {
    QIcon icon;
    for (const char* name : {"Icon-App-29x29.png", "Icon-App-29x29@2x.png", "Icon-App-29x29@3x.png",
                             "Launch_ikon@2x.png", "Launch_ikon@3x.png"}) {
        const std::string path = halvane::Paths::resourcePath(name);
        if (!path.empty()) icon.addFile(QString::fromStdString(path));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    using namespace halvane;

    HalvaneApplication app(argc, argv);
    app.sinceMain = sinceMain;
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Halvane"));
    QApplication::setApplicationVersion(QString::fromStdString(Paths::version()));
    QApplication::setDesktopFileName(QStringLiteral(HALVANE_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    QtTranslator::installForDesktop();
    WidgetStyle::installLanguageFonts();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes digital photographs look as if they were shot on film."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption windowOption(QStringLiteral("window"),
                                    QStringLiteral("The screen's size in points, WxH (default 414x896)."),
                                    QStringLiteral("WxH"));
    QCommandLineOption virtualCamera(QStringLiteral("virtual-camera"),
                                     QStringLiteral("Use the built-in virtual camera instead of a real one."));
    QCommandLineOption reportStartup(QStringLiteral("report-startup"),
                                     QStringLiteral("Print the time from start to the window's first frame."));
    parser.addOption(windowOption);
    parser.addOption(virtualCamera);
    QCommandLineOption checkInstall(QStringLiteral("check-install"),
                                    QStringLiteral("Start, say where the resources were found, and quit after the "
                                                   "first frame; exit code 1 when they are missing."));
    parser.addOption(reportStartup);
    parser.addOption(checkInstall);
    parser.addPositionalArgument(QStringLiteral("PHOTO"), QStringLiteral("Photographs to open in the darkroom."),
                                 QStringLiteral("[PHOTO...]"));
    parser.process(app);

    // The size it had last time, unless told otherwise.
    QSize points = DesktopState::windowSize().value_or(Window::defaultSize);
    const bool maximized = DesktopState::windowMaximized();
    if (parser.isSet(windowOption)) {
        const auto size = Window::parseSize(parser.value(windowOption));
        if (!size) {
            std::fprintf(stderr, "halvane: --window wants a size like 414x896, not \"%s\"\n",
                         qPrintable(parser.value(windowOption)));
            return 2;
        }
        points = *size;
        if (points.width() < Window::minimumPointSize.width() || points.height() < Window::minimumPointSize.height())
            std::fprintf(stderr, "halvane: the window is at least %dx%d; %dx%d is used\n",
                         Window::minimumPointSize.width(), Window::minimumPointSize.height(),
                         std::max(points.width(), Window::minimumPointSize.width()),
                         std::max(points.height(), Window::minimumPointSize.height()));
    }
    points = points.expandedTo(Window::minimumPointSize);

    // Paths, or file: addresses as some launchers pass them.
    QStringList photoPaths;
    for (const QString& photo : parser.positionalArguments()) {
        const QUrl url(photo);
        photoPaths.push_back(QFileInfo(url.isLocalFile() ? url.toLocalFile() : photo).absoluteFilePath());
    }

    // One program per user: a later start hands its photographs to the running
    // one and ends. The installation check always runs on its own.
    const bool checking = parser.isSet(checkInstall);
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (!checking && instance.start(photoPaths) == SingleInstance::Role::Secondary) {
        std::printf("Halvane is already running; the photographs were handed to it.\n");
        return 0;
    }

    std::vector<std::string> photos;
    for (const QString& photo : photoPaths) photos.push_back(photo.toStdString());
    AppDelegate::setPhotosToOpen(std::move(photos));

    std::fflush(stdout);

    Window window(points);
    window.setWindowTitle(QStringLiteral("Halvane"));
    if (!checking) DesktopState::restoreWindowPosition(window);

    AppDelegate::installDesktopServices(&window);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&delegate](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
    });

    // The camera: the machine's, or the virtual one where it has none or when asked.
    StartScreens screens;
    const bool forceVirtualCamera = parser.isSet(virtualCamera);
    screens.camera = [forceVirtualCamera]() -> std::unique_ptr<PresentedController> {
        CameraViewController::Options options;
        options.forceVirtualCamera = forceVirtualCamera;
        return std::make_unique<CameraViewController>(std::move(options));
    };
    ViewController root(window, std::move(screens));
    app.watched = window.viewport();
    app.reportStartup = parser.isSet(reportStartup) || checking;
    QObject::connect(&instance, &SingleInstance::filesArrived, &root,
                     [&window, &root](const QStringList& files, const QStringList& refused) {
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.raise();
                         window.activateWindow();
                         std::vector<std::string> paths, unreadable;
                         for (const QString& path : files) paths.push_back(path.toStdString());
                         for (const QString& path : refused) unreadable.push_back(path.toStdString());
                         root.photoQueue().handOver(paths, unreadable);
                     });
    if (checking) {
        app.afterFirstFrame = [] {
            const std::string resources = Paths::resourceFolder();
            const size_t films = FilmEngine::getInstance().getAllFilms().size();
            const bool pictures = !Paths::resourcePath("Launch_ikon@2x.png").empty();
            std::printf("Resources: %s\nFilms: %zu\nPictures: %s\nDesktop file: %s.desktop\n", resources.c_str(), films,
                        pictures ? "found" : "missing", qPrintable(QGuiApplication::desktopFileName()));
            std::fflush(stdout);
            QCoreApplication::exit(films > 0 && pictures ? 0 : 1);
        };
    } else {
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                         [&window] { DesktopState::saveWindow(window, window.pointSize()); });
    }
    if (maximized && !checking && !parser.isSet(windowOption)) window.showMaximized();
    else window.show();
    const int code = app.exec();
    // No work of ours may run on while the program's objects and statics go.
    WorkerQueues::process().stop();
    return code;
}
