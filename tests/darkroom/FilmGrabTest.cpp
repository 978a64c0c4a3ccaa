/*
 * Renders the film picker and the film controls in light and dark mode, saves each render as a PNG
 * and checks sample pixels against the widget style's colours. Each test builds a Fixture, which
 * loads the photograph into a counting display and puts a PickerHost on a grey root view. The test
 * then runs two seconds of frames on the manual clock and grabs the picker's area at twice the
 * point scale. Sample points are given in the grab's own points, so a window point must first have
 * the grab's top-left subtracted.
 */
#include "FilmPickerTestSupport.h"

#include "widgets/WidgetStyle.h"

#include <QDir>

using namespace halvane;
using namespace halvane::test;

namespace {

// Where the pictures go: $HALVANE_GRAB_DIR, else a folder in the temporary folder.
QString grabFolder()
{
    // An unset or empty variable falls back to the temporary folder; mkpath also creates any
    // missing parent folders and does nothing when the folder already exists.
    QString dir = qEnvironmentVariable("HALVANE_GRAB_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("halvane-film-grabs");
    QDir().mkpath(dir);
    return dir;
}

constexpr double grabScale = 2.0;

// The window's picture inside the rectangle (points), saved under the name.
QImage grabRegion(Window& window, const QRectF& points, const QString& name)
{
    const QImage whole = window.grabImage(grabScale);
    // Points become pixels by multiplying by grabScale: a rectangle at (10, 20) of size 100 × 50
    // points is copied as pixels (20, 40) of size 200 × 100.
    const QRect pixels((points.topLeft() * grabScale).toPoint(), (points.size() * grabScale).toSize());
    QImage part = whole.copy(pixels);
    // Resetting the ratio makes the copy's pixel coordinates literal, which at() relies on when it
    // scales points itself.
    part.setDevicePixelRatio(1.0);
    part.save(grabFolder() + "/" + name + ".png");
    return part;
}

QColor at(const QImage& image, QPointF points)
{
    // Samples the pixel under a point of a grab; for example, point (99.5, 8) reads pixel (199,
    // 16).
    return image.pixelColor((points * grabScale).toPoint());
}

bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    // Alpha is ignored; each of red, green and blue may differ by at most the tolerance.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

int countPixels(const QImage& image, const std::function<bool(const QColor&)>& match)
{
    // Visits every pixel once, so the result is the number of matching pixels in the whole image.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

struct Fixture {
    // Declared first, so the clock is destroyed after the window and its views.
    ManualAnimationClock clock;
    Window window;
    PickerHost* host = nullptr;
    std::shared_ptr<CountingDisplay> display = std::make_shared<CountingDisplay>();

    explicit Fixture(bool camera = false)
    {
        loadPhotograph(display);
        window.rootView()->setBackgroundColor(QColor(60, 60, 60));
        // The host fills the root view; camera is set right after, before any frame runs.
        host = window.rootView()->addSubview(std::make_unique<PickerHost>(window.rootView()->bounds()));
        host->camera = camera;
    }
    // Sixty frames of 1/30 s, which is two seconds of animation time.
    void settle() { clock.advanceFrames(60, 1.0 / 30); }
    // Grows the picker's frame by 5 points on every side, so the picker's edge lies 5 points
    // inside the grab.
    QRectF pickerArea() const { return host->picker->frame().adjusted(-5, -5, 5, 5); }
};

} // namespace

class FilmGrabTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Favourites set by one test are cleared before the next.
    void init() { resetCatalogue(); }
    // Dark mode is turned off after every row so the next test starts in light mode.
    void cleanup() { Util::setDarkMode(false); }
    void groupBar_data();
    void groupBar();
    void filmStrip();
    void favouritesStripInTheCamera();
    void controls_data();
    void controls();
};

void FilmGrabTest::initTestCase()
{
    setUpFilmTestProcess();
}

void FilmGrabTest::groupBar_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void FilmGrabTest::groupBar()
{
    QFETCH(bool, dark);
    Util::setDarkMode(dark);
    // A favourite makes the favourites box visible, so the bar starts with it.
    FilmEngine::getInstance().getFilmWithId(3)->setFavorite(true);
    Fixture f;
    f.settle();
    const QImage bar = grabRegion(f.window, f.pickerArea(), dark ? "film-group-bar-dark" : "film-group-bar");
    // The panel is almost white between the boxes and under them.
    const QPointF gap(5 + 5 + 87 + 2.5, 5 + 3);
    // The gap point is 5 points of grab margin plus 5 + 87 + 2.5 into the bar, which is (99.5, 8)
    // in grab points.
    QVERIFY2(near(at(bar, gap), WidgetStyle::almostWhite()), qPrintable(at(bar, gap).name()));
    // The favourites box shows its red heart.
    const int red = countPixels(bar.copy(QRect(QPoint(10, 10) * int(grabScale), QSize(87, 77) * int(grabScale))),
        [](const QColor& c) { return c.red() > 180 && c.green() < 110 && c.blue() < 110; });
    // The crop starts 10 points into the grab and is 87 × 77 points, or 174 × 154 pixels; more
    // than 200 strongly red pixels in it count as the heart.
    QVERIFY2(red > 200, qPrintable(QString::number(red)));
}

void FilmGrabTest::filmStrip()
{
    Fixture f;
    tapView(f.window, f.host->picker->colorButton());
    f.settle();
    FilmToolbar* strip = f.host->picker->filmToolbar();
    // Film 100 sits near the start of the colour strip, so choosing it leaves the strip at slide
    // position 0.
    tapFilmBox(f.window, strip, 100);
    f.settle();
    QVERIFY(waitForPicture(*f.display, 0));
    QCOMPARE(strip->getCurrentToolbarSlidePosition(), 0.0);
    const QImage image = grabRegion(f.window, f.pickerArea(), "film-strip-color");
    // The dot under the active box is dark on the panel.
    MyButton* active = strip->buttonWithTag(100);
    // Five points under the active box's bottom edge, converted to window points and then into
    // grab points by removing the picker area's top-left.
    const QPointF dot = active->convertPointTo({active->width() / 2, active->height() + 5}, nullptr)
        - f.pickerArea().topLeft();
    // The looser tolerance of 40 applies only to the dot; the point 20 points to its right must
    // match the panel colour within 12.
    QVERIFY2(near(at(image, dot), WidgetStyle::almostBlack(), 40), qPrintable(at(image, dot).name()));
    const QPointF beside = dot + QPointF(20, 0);
    QVERIFY2(near(at(image, beside), WidgetStyle::almostWhite()), qPrintable(at(image, beside).name()));
}

void FilmGrabTest::favouritesStripInTheCamera()
{
    // Two favourites give the favourites strip films besides the no-film box.
    FilmEngine::getInstance().getFilmWithId(40)->setFavorite(true);
    FilmEngine::getInstance().getFilmWithId(9)->setFavorite(true);
    // Passing true puts the host in camera mode.
    Fixture f(true);
    tapView(f.window, f.host->picker->favoriteButton());
    f.settle();
    const QImage image = grabRegion(f.window, f.pickerArea(), "film-strip-favourites-camera");
    // The no-film box of the camera is dark where the darkroom shows the photograph.
    MyButton* original = f.host->picker->filmToolbar()->buttonWithTag(FilmToolbar::originalTag);
    // The point (10, 10) inside the no-film box, mapped into grab points; a lightness below 100
    // out of 255 counts as dark.
    const QPointF inside = original->convertPointTo({10, 10}, nullptr) - f.pickerArea().topLeft();
    QVERIFY2(at(image, inside).lightness() < 100, qPrintable(at(image, inside).name()));
}

void FilmGrabTest::controls_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void FilmGrabTest::controls()
{
    QFETCH(bool, dark);
    Util::setDarkMode(dark);
    Fixture f;
    // A film layer must exist before the controls are shown.
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerFilm, "1");
    f.host->showFilmControls();
    f.settle();
    // The grab runs from 5 points above the controls' top down to y 896, across a width of 414
    // points.
    const double top = f.host->controls->frame().top();
    const QImage image =
        grabRegion(f.window, QRectF(0, top - 5, 414, 896 - top + 5), dark ? "film-controls-dark" : "film-controls");
    // The film's own ISO (400) is written in blue and is the middle step.
    const int blue = countPixels(image, [](const QColor& c) { return c.blue() > 180 && c.red() < 80; });
    // More than 20 pixels with strong blue and little red count as the blue ISO label.
    QVERIFY2(blue > 20, qPrintable(QString::number(blue)));
    // In grab points, x 207 is the middle of the 414-point width, and y is 5 of margin plus 32.5
    // plus 5, which gives 42.5.
    const QPointF dot(414 / 2.0, 5 + 65 / 2.0 + 5);
    QVERIFY2(near(at(image, dot), WidgetStyle::almostBlack(), 40), qPrintable(at(image, dot).name()));
}

QTEST_MAIN(FilmGrabTest)
#include "FilmGrabTest.moc"
