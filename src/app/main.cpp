// The desktop program: a window playing the phone's screen, started the way
// the application delegate starts the process.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

#include "camera/CameraViewController.h"
#include "platform/Paths.h"
#include "platform/qt/QtTranslator.h"
#include "platform/views/Window.h"
#include "shell/AppDelegate.h"
#include "shell/StartScreens.h"
#include "shell/ViewController.h"
#include "widgets/WidgetStyle.h"

namespace {

// Sees the first paint of the window's screen once it is done.
class HalvaneApplication : public QApplication {
public:
    using QApplication::QApplication;

    QElapsedTimer sinceMain;
    QWidget* watched = nullptr;
    bool reportStartup = false;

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
    QApplication::setDesktopFileName(QStringLiteral("halvane"));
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
    parser.addOption(reportStartup);
    parser.addPositionalArgument(QStringLiteral("PHOTO"), QStringLiteral("Photographs to open in the darkroom."),
                                 QStringLiteral("[PHOTO...]"));
    parser.process(app);

    QSize points = Window::defaultSize;
    if (parser.isSet(windowOption)) {
        const auto size = Window::parseSize(parser.value(windowOption));
        if (!size) {
            std::fprintf(stderr, "halvane: --window wants a size like 414x896, not \"%s\"\n",
                         qPrintable(parser.value(windowOption)));
            return 2;
        }
        points = *size;
    }

    std::vector<std::string> photos;
    for (const QString& photo : parser.positionalArguments())
        photos.push_back(QFileInfo(photo).absoluteFilePath().toStdString());
    if (!photos.empty()) {
        if (photos.size() > 1)
            std::printf("Opening %s in the darkroom; one photograph is opened at a time.\n", photos.front().c_str());
        AppDelegate::setPhotosToOpen(std::move(photos));
    }

    std::fflush(stdout);

    Window window(points);
    window.setWindowTitle(QStringLiteral("Halvane"));
    window.setFixedSize(points);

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
    app.reportStartup = parser.isSet(reportStartup);
    window.show();
    return app.exec();
}
