#pragma once

// Shared by the film picker and film controls tests (header only, so the
// other darkroom test programs do not carry it).

#include "darkroom/FilmControlButtons.h"
#include "darkroom/FilmControls.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmPickerParent.h"
#include "darkroom/FilmToolbar.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/ImageDisplay.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace halvane::test {

// The screen the picker sits in, as the darkroom's toolbar host or the
// camera screen would hold it: the picker above, and the film controls with
// their bar made when the picker asks for them.
class PickerHost : public View, public FilmPickerParent {
public:
    static constexpr double pickerTop = 700;

    explicit PickerHost(const QRectF& frame)
        : View(frame)
    {
        auto picker = std::make_unique<FilmGroupToolbar>(
            QRectF(5, pickerTop, frame.width() - 10, FilmGroupToolbar::getToolbarHeight()));
        picker->setParent(this);
        this->picker = addSubview(std::move(picker));
    }

    void showFilmControls() override
    {
        ++showCalls;
        const double w = width();
        const double barHeight = FilmControlButtons::getToolbarHeight();
        // The controls sit directly above their bar.
        auto controls = std::make_unique<FilmControls>(QRectF(0, 0, w, 65));
        controls->setCenter({w / 2, height() - barHeight - 65 / 2.0});
        this->controls = addSubview(std::move(controls));
        auto buttons = std::make_unique<FilmControlButtons>(QRectF(0, height() - barHeight, w, barHeight));
        buttons->setParent(this);
        this->buttons = addSubview(std::move(buttons));
        this->buttons->setLayerName();
        this->controls->updateInformation();
        this->buttons->updateInformation();
        picker->setHidden(true);
    }

    void hideFilmControllerAndShowFilmToolbar() override
    {
        ++hideCalls;
        if (controls)
            controls->removeFromSuperview();
        if (buttons)
            buttons->removeFromSuperview();
        controls = nullptr;
        buttons = nullptr;
        picker->setHidden(false);
    }

    bool isLiveCameraVisible() const override { return camera; }

    FilmGroupToolbar* picker = nullptr;
    QPointer<FilmControls> controls;
    QPointer<FilmControlButtons> buttons;
    bool camera = false;
    int showCalls = 0;
    int hideCalls = 0;
};

// Counts the pictures the engine hands over.
class CountingDisplay : public ImageDisplay {
public:
    void setImage(const CIImageRef& image) override
    {
        shown = image;
        ++pictures;
    }
    CIImageRef shown;
    int pictures = 0;
};

// Process-wide set-up: documents in a temporary folder (the catalogue and the
// settings are written there), the build's resources and catalogue, the main
// queue on Qt's event loop, the darkroom's engine with its background renderer.
inline QTemporaryDir& documentsFolder()
{
    static QTemporaryDir dir;
    return dir;
}

inline void setUpFilmTestProcess()
{
    Paths::setDocumentsFolder(documentsFolder().path().toStdString());
    Util::setScreenModel(ScreenModel());
    Util::setDarkMode(false);
    static auto dispatch = QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
    LayerEngine::getInstance().setRenderer(DarkroomRenderer::create());
}

// Every film back to the catalogue's state: no favourites, no chosen ISO.
inline void resetCatalogue()
{
    for (const FilmRef& film : FilmEngine::getInstance().getAllFilms()) {
        film->setFavorite(false);
        film->setChangedIso(0);
    }
}

// A photograph of 120 x 80 pixels with a colour ramp, as the engine's only
// picture, shown on `display`.
inline void loadPhotograph(const std::shared_ptr<CountingDisplay>& display)
{
    LayerEngine& engine = LayerEngine::getInstance();
    engine.resetEverything();
    engine.setImageView(display);
    BitmapRef photo = Bitmap::create(120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            uint8_t* p = photo->pixel(x, y);
            p[0] = uint8_t(40 + x);
            p[1] = uint8_t(60 + 2 * y);
            p[2] = uint8_t(200 - x);
            p[3] = 255;
        }
    engine.setDisplayFitBox({120, 80});
    engine.addNegativeToLayerEngine(photo);
}

// Waits for the background renderer to deliver the newest picture.
inline bool waitForPicture(const CountingDisplay& display, int before)
{
    const std::shared_ptr<DarkroomRenderer>& renderer = LayerEngine::getInstance().getRenderer();
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (display.pictures > before && !(renderer && renderer->isBusy()))
            return true;
    }
    return false;
}

inline std::vector<std::shared_ptr<DarkroomFilmLayer>> filmLayers()
{
    std::vector<std::shared_ptr<DarkroomFilmLayer>> found;
    LayerEngine& engine = LayerEngine::getInstance();
    for (int i = 0; i < engine.getNumberOfLayers(); ++i)
        if (auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(engine.getLayerAtPosition(i)))
            found.push_back(film);
    return found;
}

// Real mouse events on the window, at window points.
inline void sendMouse(Window& window, QEvent::Type type, QPointF at)
{
    QWidget* vp = window.viewport();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

inline void tapAt(Window& window, QPointF at)
{
    sendMouse(window, QEvent::MouseButtonPress, at);
    sendMouse(window, QEvent::MouseButtonRelease, at);
}

// Taps the middle of a view as it is drawn now.
inline void tapView(Window& window, const View* view)
{
    tapAt(window, view->convertPointTo(view->bounds().center(), nullptr));
}

// Taps a box of the film strip, bringing it into sight first as the hand would.
inline void tapFilmBox(Window& window, FilmToolbar* strip, int tag)
{
    MyButton* button = strip->buttonWithTag(tag);
    QVERIFY2(button, qPrintable(QString("no box %1").arg(tag)));
    const ScrollView* scroll = strip->mainGroupScroll();
    const double x = button->center().x() - scroll->contentOffset().x();
    if (x - button->width() / 2 < 0 || x + button->width() / 2 > scroll->width())
        strip->adjustToolbarContentOffset(button->center().x() - scroll->width() / 2);
    tapView(window, button);
}

// A drag from one point to another in steps, each a frame of the clock apart.
inline void dragOn(Window& window, ManualAnimationClock& clock, QPointF from, QPointF to, int steps = 10)
{
    sendMouse(window, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
        clock.advance(1.0 / 60);
        sendMouse(window, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    }
    clock.advance(0.5);
    sendMouse(window, QEvent::MouseButtonRelease, to);
}

} // namespace halvane::test
