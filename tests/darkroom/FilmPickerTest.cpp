/*
 * Unit tests for the film picker: the group list of film packages, the strip of film boxes that a
 * group opens, and how taps, scrolling and the wheel act on both. The Fixture puts a PickerHost
 * over a window's root view, with a manual clock and a counting display that holds the photograph.
 * It never settles on its own, so each test advances the clock by exactly the slide or fade length
 * it wants to observe. Results are read from the picker's state, the film layers in the layer
 * engine, the display and notifications. init resets the catalogue so favourites and changed films
 * do not carry over between tests.
 */
#include "FilmPickerTestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "widgets/CircleView.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QWheelEvent>

#include <any>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Fixture {
    ManualAnimationClock clock;
    Window window;
    PickerHost* host = nullptr;
    std::shared_ptr<CountingDisplay> display = std::make_shared<CountingDisplay>();

    explicit Fixture(bool camera = false)
    {
        loadPhotograph(display);
        auto h = std::make_unique<PickerHost>(window.rootView()->bounds());
        h->camera = camera;
        // camera is set before the host is added to the window.
        host = window.rootView()->addSubview(std::move(h));
    }
    // The strip is null while no group is open.
    FilmGroupToolbar* picker() const { return host->picker; }
    FilmToolbar* strip() const { return host->picker->filmToolbar(); }
    // Opens a group by tapping its box and lets both slides finish.
    void openGroup(MyButton* groupButton)
    {
        tapView(window, groupButton);
        // Opening is two slides in a row: the group list leaves first, then the strip comes in,
        // and the extra 0.01 s makes sure the strip's slide has ended.
        clock.advance(FilmGroupToolbar::groupListSlideSeconds);
        clock.advance(FilmGroupToolbar::stripSlideSeconds + 0.01);
    }
    std::vector<int> stripTags() const
    {
        std::vector<int> tags;
        // Only button subviews count, in subview order, so the result holds the back button, the
        // film boxes and any controls button.
        for (View* view : strip()->mainGroupScroll()->subviews())
            if (qobject_cast<MyButton*>(view))
                tags.push_back(view->tag());
        return tags;
    }
};

// Back button, then the group's films maker by maker as the catalogue gives them.
std::vector<int> expectedTags(const std::string& package)
{
    // The back button comes first, then each maker's films in the order the catalogue gives them.
    std::vector<int> tags {FilmToolbar::backButtonTag};
    for (const auto& maker : FilmEngine::getInstance().getAllFilmsFromPackage(package))
        for (const FilmRef& film : maker)
            tags.push_back(film->getFilmId());
    return tags;
}

int countOf(const std::vector<int>& tags, int tag)
{
    // Counts how often a tag appears, which shows whether a button was moved rather than added.
    return int(std::count(tags.begin(), tags.end(), tag));
}

} // namespace

class FilmPickerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void heights();
    void groupList_data();
    void groupList();
    void groupOpensItsStripAndBackReturns();
    void backWithNoGroupOpenScrollsTheListHome();
    void choosingAFilmAddsTheFilmLayerAndMarksTheStrip();
    void originalInTheDarkroom();
    void originalTakesThePhotographWhenItArrives();
    void originalAndFilmsInTheCamera();
    void activeFilmScrolls_data();
    void activeFilmScrolls();
    void scrollPositionsAreKeptAndRestored();
    void controlsButtonAsksTheParent();
    void wheelTurnsTheStripsSideways();
};

void FilmPickerTest::initTestCase()
{
    setUpFilmTestProcess();
    // Fails early when the widget images cannot be found.
    QVERIFY2(!WidgetImages::imageNamed("select_color").isNull(), "resources not found");
    // Later tests need a catalogue of more than 20 films.
    QVERIFY(FilmEngine::getInstance().getAllFilms().size() > 20);
}

void FilmPickerTest::init()
{
    resetCatalogue();
}

void FilmPickerTest::heights()
{
    const QImage color = WidgetImages::imageNamed("select_color");
    // The expected height is the colour image's height in points plus 20; for example, 154 pixels
    // at ratio 2 gives 77 + 20 = 97.
    const int expected = int(color.height() / color.devicePixelRatio() + 20);
    QCOMPARE(expected, 97);
    QCOMPARE(FilmGroupToolbar::getToolbarHeight(), expected);
    QCOMPARE(FilmToolbar::getFilmToolbarHeight(), expected);
}

void FilmPickerTest::groupList_data()
{
    QTest::addColumn<int>("favouriteId");
    QTest::addColumn<double>("favouriteAlpha");
    QTest::addColumn<int>("firstShown");
    // With no favourite, the favourites box is transparent and the layout starts at the colour box
    // (index 1); with film 12 as a favourite, the box is opaque and the layout starts with it.
    QTest::newRow("no favourite") << -1 << 0.0 << 1;
    QTest::newRow("one favourite") << 12 << 1.0 << 0;
}

void FilmPickerTest::groupList()
{
    QFETCH(int, favouriteId);
    QFETCH(double, favouriteAlpha);
    QFETCH(int, firstShown);
    if (favouriteId >= 0)
        FilmEngine::getInstance().getFilmWithId(favouriteId)->setFavorite(true);
    Fixture f;
    FilmGroupToolbar* picker = f.picker();
    const MyButton* buttons[] = {picker->favoriteButton(), picker->colorButton(), picker->slideButton(),
        picker->bwButton(), picker->instantButton(), picker->infraredButton()};
    const char* packages[] = {"Favorite", "Color", "Slide", "Bw", "Instant", "Infrared"};
    // The six boxes, in order, carry their package names as metadata.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(buttons[i]->getMetaData(), std::string(packages[i]));

    QCOMPARE(picker->favoriteButton()->alpha(), favouriteAlpha);
    // The first shown box's centre is half its width plus 5 from the left, and each next centre is
    // the next box's width plus 5 further; with 80-point boxes that gives 45, 130, 215.
    double x = buttons[firstShown]->width() / 2 + 5;
    for (int i = firstShown; i < 6; ++i) {
        QCOMPARE(buttons[i]->center(), QPointF(x, picker->height() / 2));
        if (i + 1 < 6)
            x += buttons[i + 1]->width() + 5;
    }
    // The list scrolls up to 5 points past the last box.
    QCOMPARE(picker->mainGroupScroll()->contentSize().width(), picker->infraredButton()->frame().right() + 5);
    QCOMPARE(picker->getVisiblePackage(), std::string("Main"));
    QCOMPARE(picker->toolbar()->frame(), picker->bounds());
    QCOMPARE(picker->toolbar()->cornerRadius(), 4.0);
    QCOMPARE(picker->toolbar()->borderWidth(), 1.0);
    QCOMPARE(picker->toolbar()->shadowOpacity(), 0.1);
}

void FilmPickerTest::groupOpensItsStripAndBackReturns()
{
    Fixture f;
    FilmGroupToolbar* picker = f.picker();
    const double w = picker->width();
    const double shownY = picker->groupListShownCenterY();
    // The hidden list's centre lies below the picker: the safe-area adjustment, plus the picker's
    // height, plus 60, plus half the toolbar's height, plus 10.
    const double hiddenY = Util::adjustForiPhoneX() + picker->height() + 60 + picker->toolbar()->height() / 2 + 10;
    QCOMPARE(picker->groupListHiddenCenterY(), hiddenY);

    // The strip is created at once but starts one full width to the right, with its centre at w +
    // w/2.
    tapView(f.window, picker->slideButton());
    QVERIFY(f.strip());
    QCOMPARE(picker->getVisiblePackage(), std::string("Slide"));
    QCOMPARE(f.strip()->center().x(), w + w / 2);
    f.clock.advance(FilmGroupToolbar::groupListSlideSeconds);
    // The group list has reached its hidden centre.
    QCOMPARE(picker->toolbar()->presentedCenter().y(), hiddenY);
    // The strip has not moved during the list's slide; its own slide only begins afterwards.
    QCOMPARE(f.strip()->presentedCenter().x(), w + w / 2);
    f.clock.advance(FilmGroupToolbar::stripSlideSeconds + 0.01);
    // After its slide the strip is centred at w/2 and fills the picker.
    QCOMPARE(f.strip()->presentedCenter().x(), w / 2);
    QCOMPARE(f.stripTags(), expectedTags("Slide"));
    QCOMPARE(f.strip()->getPackage(), std::string("Slide"));
    QCOMPARE(f.strip()->backgroundColor(), WidgetStyle::almostWhite());

    // Another group replaces the strip rather than stacking a second one.
    picker->createPackage("Bw", false);
    QCOMPARE(picker->getVisiblePackage(), std::string("Bw"));
    QCOMPARE(f.stripTags(), expectedTags("Bw"));
    // Counts FilmToolbar subviews directly under the picker; exactly one must remain.
    int strips = 0;
    for (View* view : picker->subviews())
        strips += qobject_cast<FilmToolbar*>(view) ? 1 : 0;
    QCOMPARE(strips, 1);

    // A guarded pointer, so the old strip's destruction can still be observed after strip() stops
    // returning it.
    QPointer<FilmToolbar> leaving = f.strip();
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::backButtonTag));
    f.clock.advance(FilmGroupToolbar::stripSlideSeconds / 2);
    // Halfway through its slide back, the strip is still right of centre.
    QVERIFY(leaving->presentedCenter().x() > w / 2);
    f.clock.advance(FilmGroupToolbar::stripSlideSeconds / 2 + 0.01);
    QVERIFY(!f.strip());
    QCOMPARE(picker->getVisiblePackage(), std::string("Main"));
    // QTRY_VERIFY keeps processing events while it waits for the strip to be destroyed.
    QTRY_VERIFY(leaving.isNull());
    f.clock.advance(FilmGroupToolbar::groupListSlideSeconds + 0.01);
    // The list slides back to its shown centre only after the strip has left.
    QCOMPARE(picker->toolbar()->presentedCenter().y(), shownY);
}

void FilmPickerTest::backWithNoGroupOpenScrollsTheListHome()
{
    Fixture f;
    ScrollView* list = f.picker()->mainGroupScroll();
    // The list's content offset is what the picker reports as its slide position.
    list->setContentOffset({40, 0});
    QCOMPARE(f.picker()->getCurrentToolbarSlidePosition(), 40.0);
    // With no group open, going back scrolls the list to offset 0 instead of changing the package.
    f.picker()->removeFilmToolbarAndShowUsSelfAgain();
    f.clock.advanceFrames(60);
    QCOMPARE(list->contentOffset().x(), 0.0);
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Main"));
}

void FilmPickerTest::choosingAFilmAddsTheFilmLayerAndMarksTheStrip()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    QCOMPARE(f.stripTags(), expectedTags("Color"));
    // The films list leaves out the back button and the Original box, both of which expectedTags
    // includes.
    QCOMPARE(int(f.strip()->films().size()), int(expectedTags("Color").size()) - 2);  // no back, no "Original"
    QVERIFY(!f.strip()->markedTag());
    QVERIFY(filmLayers().empty());

    const int before = f.display->pictures;
    MyButton* portra = f.strip()->buttonWithTag(1);
    // Film boxes are push buttons that do not shrink.
    QCOMPARE(portra->getTypeOfButton(), MyButton::PushButton | MyButton::NoShrink);
    tapView(f.window, portra);
    QCOMPARE(int(filmLayers().size()), 1);
    QCOMPARE(filmLayers()[0]->getFilm()->getFilmId(), 1);
    // Choosing a film adds the layer without making it the working layer.
    QVERIFY(!LayerEngine::getInstance().getCurrentWorkingLayer());
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(1));
    QCOMPARE(f.strip()->currentFilm()->getFilmId(), 1);
    MyButton* controls = f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag);
    QVERIFY(controls);
    // The controls button sits on the chosen box's centre, starts transparent and reaches full
    // alpha after controlsFadeSeconds.
    QCOMPARE(controls->center(), portra->center());
    QCOMPARE(controls->presentedAlpha(), 0.0);
    f.clock.advance(FilmToolbar::controlsFadeSeconds);
    QCOMPARE(controls->presentedAlpha(), 1.0);
    // The dot sits under the box.
    CircleView* dot = nullptr;
    for (View* v : portra->subviews())
        if (auto* c = qobject_cast<CircleView*>(v))
            dot = c;
    QVERIFY(dot);
    // An 8 × 8 dot, centred horizontally and 5 points below the box's bottom edge.
    QCOMPARE(dot->center(), QPointF(portra->width() / 2, portra->height() + 5));
    QCOMPARE(dot->size(), QSizeF(8, 8));

    // The picture comes from the background renderer.
    QVERIFY(waitForPicture(*f.display, before));
    QVERIFY(f.display->shown);
    QCOMPARE(f.display->shown->extent().width, 120.0);

    // Another film reuses the layer and moves the marks.
    f.clock.advance(1.0);
    // One second later, so the earlier fade is over; choosing film 3 changes the same layer's film
    // and moves the marks, leaving a single controls button.
    tapFilmBox(f.window, f.strip(), 3);
    QCOMPARE(int(filmLayers().size()), 1);
    QCOMPARE(filmLayers()[0]->getFilm()->getFilmId(), 3);
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(3));
    QCOMPARE(countOf(f.stripTags(), FilmToolbar::controlsButtonTag), 1);
    QCOMPARE(f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag)->center(),
        f.strip()->buttonWithTag(3)->center());

    // Opened again, the strip shows the film in use with its dot alone.
    f.picker()->removeFilmToolbarAndShowUsSelfAgain();
    f.clock.advance(1.0);
    f.openGroup(f.picker()->colorButton());
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(3));
    // A reopened strip marks the film in use but shows no controls button until a box is tapped.
    QVERIFY(!f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    // A hidden film layer is not in use.
    LayerEngine::getInstance().setVisibility(false, filmLayers()[0]);
    f.picker()->createPackage("Color", false);
    // After the layer is hidden, the rebuilt strip marks nothing.
    QVERIFY(!f.strip()->markedTag());
}

void FilmPickerTest::originalInTheDarkroom()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    MyButton* original = f.strip()->buttonWithTag(FilmToolbar::originalTag);
    QVERIFY(original);
    // In the darkroom the Original box uses the film_0 image, compared by cache key.
    QCOMPARE(original->normalImage().cacheKey(), WidgetImages::imageNamed("film_0").cacheKey());
    ImageView* thumbnail = nullptr;
    Label* label = nullptr;
    for (View* v : original->subviews()) {
        if (auto* l = qobject_cast<Label*>(v))
            label = l;
        // The thumbnail is nested one level down, inside a subview of the box.
        for (View* inner : v->subviews())
            if (auto* image = qobject_cast<ImageView*>(inner))
                thumbnail = image;
    }
    QVERIFY(thumbnail);
    // An 83 × 73 thumbnail, centred horizontally and 2 points from the box's top.
    QCOMPARE(thumbnail->convertRectTo(thumbnail->bounds(), original), QRectF((original->width() - 83) / 2, 2, 83, 73));
    QVERIFY(!thumbnail->image().isNull());
    // The photograph (a ramp from red-blue to green) rather than the box's grey.
    const QImage shown = thumbnail->image();
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    // Green above 100 and red above 60 rule out the grey of the box image.
    QVERIFY2(middle.green() > 100 && middle.red() > 60, qPrintable(middle.name()));
    QVERIFY(label);
    QCOMPARE(label->text(), QString("Original"));
    QCOMPARE(label->textColor(), QColor(Qt::white));
    // The caption's centre sits at 85% of the box's height.
    QCOMPARE(label->center().y(), original->height() * 0.85);

    // "Original" is chosen like a film: id 0, the dot but no controls button.
    tapView(f.window, original);
    QCOMPARE(int(filmLayers().size()), 1);
    QCOMPARE(filmLayers()[0]->getFilm()->getFilmId(), 0);
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(0));
    QVERIFY(!f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
}

void FilmPickerTest::originalTakesThePhotographWhenItArrives()
{
    Fixture f;
    // Clears the photograph, so the box starts with no thumbnail.
    LayerEngine::getInstance().resetEverything();
    f.openGroup(f.picker()->colorButton());
    MyButton* original = f.strip()->buttonWithTag(FilmToolbar::originalTag);
    auto thumbnails = [&] {
        QList<ImageView*> found;
        for (View* v : original->subviews())
            for (View* inner : v->subviews())
                if (auto* image = qobject_cast<ImageView*>(inner))
                    found << image;
        return found;
    };
    QVERIFY(thumbnails().isEmpty());
    loadPhotograph(f.display);
    // The notification makes the box take the photograph that was just loaded.
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
    QCOMPARE(thumbnails().size(), 1);
    // Again (the full size replacing the first picture): still one, the newest.
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
    // The older thumbnail may be removed only later, so the count is polled while events run.
    QTRY_COMPARE(thumbnails().size(), 1);
    // The caption stays over the photograph.
    QVERIFY(qobject_cast<Label*>(original->subviews().back()));
}

void FilmPickerTest::originalAndFilmsInTheCamera()
{
    Fixture f(true);
    FilmRef announced;
    int announcements = 0;
    // Records each camera announcement and the film it carries; the lambda holds references to
    // these locals, so the observer is removed before they go out of scope.
    NotificationCenter::defaultCenter().addObserver(&f, "filmSelectedToUseInCamera", [&](const Notification& n) {
        ++announcements;
        announced = std::any_cast<FilmRef>(n.object);
    });
    f.openGroup(f.picker()->colorButton());
    MyButton* original = f.strip()->buttonWithTag(FilmToolbar::originalTag);
    // In camera mode the Original box shows the no-film image and no thumbnail, even after the
    // photograph notification.
    QCOMPARE(original->normalImage().cacheKey(), WidgetImages::imageNamed("film_no_film").cacheKey());
    for (View* v : original->subviews()) {
        // The box's own image view is the only image view allowed among its subviews.
        QVERIFY(!qobject_cast<ImageView*>(v) || v == original->imageView());
        QVERIFY(v->subviews().empty());
    }
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
    for (View* v : original->subviews())
        QVERIFY(v->subviews().empty());

    tapFilmBox(f.window, f.strip(), 2);
    QCOMPARE(announcements, 1);
    QVERIFY(announced);
    QCOMPARE(announced->getFilmId(), 2);
    // In the camera, a choice is announced instead of adding a film layer.
    QVERIFY(filmLayers().empty());
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(2));
    QVERIFY(f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));

    f.clock.advance(1.0);
    // Choosing Original announces film 0 and removes the controls button.
    tapFilmBox(f.window, f.strip(), FilmToolbar::originalTag);
    QCOMPARE(announcements, 2);
    QCOMPARE(announced->getFilmId(), 0);
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(0));
    QVERIFY(!f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    NotificationCenter::defaultCenter().removeObserver(&f);
}

void FilmPickerTest::activeFilmScrolls_data()
{
    QTest::addColumn<int>("filmId");
    QTest::addColumn<QString>("where");
    QTest::newRow("near the start") << 100 << "start";
    QTest::newRow("in the middle") << 12 << "middle";
    QTest::newRow("near the end") << 21 << "end";
}

void FilmPickerTest::activeFilmScrolls()
{
    QFETCH(int, filmId);
    QFETCH(QString, where);
    Fixture f;
    f.picker()->createPackage("Color", false);
    FilmToolbar* strip = f.strip();
    const double w = strip->mainGroupScroll()->width();
    const double content = strip->mainGroupScroll()->contentSize().width();
    QVERIFY(content > w);
    const double centre = strip->buttonWithTag(filmId)->center().x();
    strip->scrollFilmandMarkItAsActive(FilmEngine::getInstance().getFilmWithId(filmId));
    f.clock.advance(1.0);
    // The expected offset is 0 when centring would start before the content, content - w when it
    // would pass the end, and centre - w/2 otherwise; for example, w 400 and centre 900 give 700.
    const double expected = where == "start" ? 0.0 : where == "end" ? content - w : centre - w / 2;
    QCOMPARE(strip->getCurrentToolbarSlidePosition(), expected);
    // While a group is open, the picker reports the strip's offset.
    QCOMPARE(f.picker()->getCurrentToolbarSlidePosition(), expected);
    if (where == "end")
        QVERIFY(content < centre + w / 2);
    if (where == "start")
        QVERIFY(centre - w / 2 < 0);
}

void FilmPickerTest::scrollPositionsAreKeptAndRestored()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    // The hand moves the strip; the picker reports where it stands.
    const QPointF from = f.strip()->convertPointTo({300, 40}, nullptr);
    // Dragging 250 points left scrolls the strip forward, and the 240 frames let any deceleration
    // finish.
    dragOn(f.window, f.clock, from, from - QPointF(250, 0));
    f.clock.advanceFrames(240);
    const double slid = f.picker()->getCurrentToolbarSlidePosition();
    QVERIFY2(slid > 200, qPrintable(QString::number(slid)));
    QCOMPARE(slid, f.strip()->mainGroupScroll()->contentOffset().x());

    // Handed to another screen's picker, the state comes back at once.
    Window other;
    auto host = std::make_unique<PickerHost>(other.rootView()->bounds());
    PickerHost* second = other.rootView()->addSubview(std::move(host));
    // Restores film 12, the colour group and the offset without animation, so the strip is already
    // centred and the list already hidden.
    second->picker->setCurrentFilmButtonForFilm(12, "Color", slid);
    FilmToolbar* strip = second->picker->filmToolbar();
    QVERIFY(strip);
    QCOMPARE(second->picker->getVisiblePackage(), std::string("Color"));
    QCOMPARE(strip->presentedCenter().x(), second->picker->width() / 2);
    QCOMPARE(second->picker->toolbar()->presentedCenter().y(), second->picker->groupListHiddenCenterY());
    QCOMPARE(strip->markedTag(), std::optional<int>(12));
    // A restored strip shows no controls button.
    QVERIFY(!strip->buttonWithTag(FilmToolbar::controlsButtonTag));
    QCOMPARE(second->picker->getCurrentToolbarSlidePosition(), slid);
    // An offset beyond the strip stops at its end.
    second->picker->setCurrentFilmButtonForFilm(12, "Color", 1e6);
    QCOMPARE(second->picker->getCurrentToolbarSlidePosition(),
        second->picker->filmToolbar()->mainGroupScroll()->maximumContentOffset().x());

    // The group list's own position.
    Window third;
    auto list = std::make_unique<PickerHost>(third.rootView()->bounds());
    PickerHost* listHost = third.rootView()->addSubview(std::move(list));
    // With Main, the offset applies to the group list itself.
    listHost->picker->setCurrentFilmButtonForFilm(0, "Main", 30);
    QCOMPARE(listHost->picker->getVisiblePackage(), std::string("Main"));
    QCOMPARE(listHost->picker->getCurrentToolbarSlidePosition(), 30.0);
}

void FilmPickerTest::controlsButtonAsksTheParent()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    tapFilmBox(f.window, f.strip(), 5);
    f.clock.advance(1.0);
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    // The host counts calls to show its controls: one tap gives one call.
    QCOMPARE(f.host->showCalls, 1);
    const DarkroomLayerRef working = LayerEngine::getInstance().getCurrentWorkingLayer();
    QVERIFY(working);
    QCOMPARE(working->getLayerType(), int(kLayerFilm));
    // The working layer is the film layer, now in edit mode.
    QVERIFY(working->isEditMode());

    // With the parent gone the picker asks nobody.
    f.host->hideFilmControllerAndShowFilmToolbar();
    // A picker gets the host as its parent; the host is then taken out and destroyed, leaving the
    // picker without a parent.
    auto orphan = std::make_unique<FilmGroupToolbar>(QRectF(0, 0, 300, 97));
    orphan->setParent(f.host);
    f.host->takeFromSuperview().reset();
    QVERIFY(!orphan->parent());
    // The test passes when this call returns with no parent to ask.
    orphan->showFilmControls();
}

void FilmPickerTest::wheelTurnsTheStripsSideways()
{
    Fixture f;
    auto wheelDown = [&](const View* over) {
        const QPointF at = over->convertPointTo(over->bounds().center(), nullptr);
        QWidget* vp = f.window.viewport();
        // One wheel notch down: an angle delta of -120 on the vertical axis and no pixel delta.
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    wheelDown(f.picker()->colorButton());
    // A vertical wheel over the group list moves it sideways to a positive offset.
    QVERIFY(f.picker()->getCurrentToolbarSlidePosition() > 0);
    f.openGroup(f.picker()->colorButton());
    const double before = f.picker()->getCurrentToolbarSlidePosition();
    wheelDown(f.strip()->buttonWithTag(100));
    // Over the strip, the wheel moves it further than where opening the group left it.
    QVERIFY(f.picker()->getCurrentToolbarSlidePosition() > before);
}

QTEST_MAIN(FilmPickerTest)
#include "FilmPickerTest.moc"
