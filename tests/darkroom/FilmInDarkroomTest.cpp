// The film picker and the film controls inside the darkroom's real toolbar host.

#include "FilmPickerTestSupport.h"

#include "darkroom/DarkroomToolbarView.h"

#include <QDir>

#include <cstring>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Fixture {
    ManualAnimationClock clock;
    Window window;
    DarkroomToolbarView* host = nullptr;
    std::shared_ptr<CountingDisplay> display = std::make_shared<CountingDisplay>();

    Fixture()
    {
        loadPhotograph(display);
        window.rootView()->setBackgroundColor(QColor(60, 60, 60));
        const double h = DarkroomToolbarView::getToolbarHeight();
        // The toolbar is h points high and spans the 414-point width, ending at y 896.
        host = window.rootView()->addSubview(std::make_unique<DarkroomToolbarView>(QRectF(0, 896 - h, 414, h)));
        // Settling in the constructor means every test's first tap lands on views that are at
        // rest.
        settle();
    }
    void settle() { clock.advanceFrames(60, 1.0 / 30); }
    FilmGroupToolbar* picker() const { return host->filmToolbar(); }
    // Null while no group is open, which is why tests check it before use.
    FilmToolbar* strip() const { return host->filmToolbar()->filmToolbar(); }
    // The controls' ISO step, brought into the strip's window and tapped.
    void tapIso(int iso)
    {
        FilmControls* controls = host->filmControls();
        // Looks up the step's index, because the buttons are addressed by index rather than by ISO
        // value.
        for (int i = 0; i < int(FilmControls::isoSteps.size()); ++i)
            if (FilmControls::isoSteps[size_t(i)] == iso) {
                MyButton* button = controls->isoButton(i);
                // Scrolls the holder so the button's centre sits in the middle of a
                // stripWidth-wide view; for example, centre 500 with stripWidth 300 gives offset
                // 350, and the tap taken at the button's centre then falls inside the visible
                // part.
                controls->isoHolder()->setContentOffset({button->center().x() - FilmControls::stripWidth / 2, 0});
                tapView(window, button);
                return;
            }
        // Reached only when iso is not among isoSteps; the failure is recorded and the helper
        // returns.
        QFAIL("no such step");
    }
    // The host's part of the window as a picture among the film grabs.
    void saveBottom(const QString& name)
    {
        // Same folder rule as the grab tests: $HALVANE_GRAB_DIR if set, otherwise a folder in the
        // temporary folder.
        QString dir = qEnvironmentVariable("HALVANE_GRAB_DIR");
        if (dir.isEmpty())
            dir = QDir::temp().filePath("halvane-film-grabs");
        QDir().mkpath(dir);
        // The host's frame plus 20 points above it, copied out of a grab taken at scale 2.
        const QRectF area = host->frame().adjusted(0, -20, 0, 0);
        window.grabImage(2).copy(QRect((area.topLeft() * 2).toPoint(), (area.size() * 2).toSize()))
            .save(dir + "/" + name + ".png");
    }
    // Whether the view's middle is where a tap lands on it.
    bool reachable(const View* view) const
    {
        // Converts the centre to window points, which hitTest on the root view expects.
        const QPointF at = view->convertPointTo(view->bounds().center(), nullptr);
        View* hit = window.rootView()->hitTest(at);
        // A null hit or a hit on some unrelated view means a tap would not reach this view.
        return hit && (hit == view || hit->isDescendantOf(view));
    }
};

bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    // Null references never match, and sizes are compared before the bytes so memcmp only runs
    // when the dimensions agree.
    return a && b && a->width() == b->width() && a->height() == b->height()
        && std::memcmp(a->data(), b->data(), a->byteCount()) == 0;
}

} // namespace

class FilmInDarkroomTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpFilmTestProcess(); }
    void init() { resetCatalogue(); }
    void filmChosenAndGrainChangedThroughTheHost();
    void favouriteThroughTheHostShowsTheFavouritesGroup();
};

void FilmInDarkroomTest::filmChosenAndGrainChangedThroughTheHost()
{
    Fixture f;
    QVERIFY(f.reachable(f.picker()->colorButton()));
    tapView(f.window, f.picker()->colorButton());
    f.settle();
    QVERIFY(f.strip());
    // The display's picture count before the tap, handed to waitForPicture afterwards.
    int before = f.display->pictures;
    tapFilmBox(f.window, f.strip(), 1);
    // Choosing film 1 adds exactly one film layer and marks its box.
    QCOMPARE(int(filmLayers().size()), 1);
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(1));
    QVERIFY(waitForPicture(*f.display, before));
    // Kept so it can be compared with the picture shown after cancel.
    const BitmapRef picture = f.display->shown->sourceBitmap();
    auto layer = filmLayers().at(0);
    // The grain bitmap for the film's own ISO, kept for comparison after the ISO change and again
    // after cancel.
    const BitmapRef grain = layer->getGrainImage();
    f.settle();
    f.saveBottom("film-in-darkroom");

    MyButton* controls = f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag);
    QVERIFY(f.reachable(controls));
    tapView(f.window, controls);
    f.settle();
    // The controls button on the marked box opens the film controls setting of the host.
    QCOMPARE(f.host->openSetting(), DarkroomToolbarView::Setting::FilmControls);
    QVERIFY(f.reachable(f.host->filmControls()->favoriteButton()));
    QVERIFY(f.reachable(f.host->filmControlButtons()->cancelButton()));
    // Film 1 opens with ISO 400 marked.
    QCOMPARE(f.host->filmControls()->markedIso(), 400);
    f.saveBottom("film-controls-in-darkroom");

    before = f.display->pictures;
    f.tapIso(1600);
    QCOMPARE(FilmEngine::getInstance().getFilmWithId(1)->getChangedIso(), 1600);
    // A new ISO produces a grain bitmap with different bytes.
    QVERIFY(!samePixels(layer->getGrainImage(), grain));
    QVERIFY(waitForPicture(*f.display, before));

    before = f.display->pictures;
    tapView(f.window, f.host->filmControlButtons()->cancelButton());
    f.settle();
    // Cancel puts the changed ISO back to 0 and the grain back to the one captured before the
    // change.
    QCOMPARE(FilmEngine::getInstance().getFilmWithId(1)->getChangedIso(), 0);
    QCOMPARE(layer->getGrainImage(), grain);
    QVERIFY(waitForPicture(*f.display, before));
    // The shown picture's bytes match the picture from before the controls were opened.
    QVERIFY(samePixels(f.display->shown->sourceBitmap(), picture));
    QCOMPARE(f.host->openSetting(), DarkroomToolbarView::Setting::None);
    // Once the setting is closed, the strip's controls button can be reached by a tap again.
    QVERIFY(f.reachable(f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag)));
}

void FilmInDarkroomTest::favouriteThroughTheHostShowsTheFavouritesGroup()
{
    Fixture f;
    tapView(f.window, f.picker()->colorButton());
    f.settle();
    tapFilmBox(f.window, f.strip(), 2);
    f.settle();
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    f.settle();
    // The favourite is toggled in the controls, then kept with OK.
    tapView(f.window, f.host->filmControls()->favoriteButton());
    tapView(f.window, f.host->filmControlButtons()->okButton());
    f.settle();
    QVERIFY(FilmEngine::getInstance().getFilmWithId(2)->getFavorite());
    // The film button of the main bar sends the picker back to its groups.
    tapView(f.window, f.host->filmButton());
    f.settle();
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Main"));
    // A favourite now exists, so the favourites box is fully opaque and nothing covers it.
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 1.0);
    QVERIFY(f.reachable(f.picker()->favoriteButton()));
    tapView(f.window, f.picker()->favoriteButton());
    f.settle();
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Favorite"));
    // Tag 0 is the no-film box, and film 2 is the new favourite.
    QVERIFY(f.strip()->buttonWithTag(0) && f.strip()->buttonWithTag(2));
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(2));
}

QTEST_MAIN(FilmInDarkroomTest)
#include "FilmInDarkroomTest.moc"
