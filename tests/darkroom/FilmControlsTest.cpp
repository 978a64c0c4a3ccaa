/*
 * Qt tests of the film controls panel that opens from the film picker. A Fixture builds a window
 * holding a PickerHost and a counting display with a photograph loaded, and it drives the UI with
 * taps and a manual animation clock. The tests check the panel's geometry, which ISO step is
 * marked and coloured, and how favourites and ISO choices are written at once to the saved
 * catalogue. They also check how OK keeps those changes and Cancel puts them back, and how the
 * picker's groups follow the favourite state.
 */
#include "FilmPickerTestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/views/Label.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QFile>
#include <QFontMetricsF>

#include <cstring>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Fixture {
    // Animations advance only when settle() steps this clock, so each layout check sees a known
    // frame.
    ManualAnimationClock clock;
    Window window;
    PickerHost* host = nullptr;
    std::shared_ptr<CountingDisplay> display = std::make_shared<CountingDisplay>();

    Fixture()
    {
        // The photograph is loaded before the host is created, so the picker opens over a picture
        // that the display can count.
        loadPhotograph(display);
        host = window.rootView()->addSubview(std::make_unique<PickerHost>(window.rootView()->bounds()));
    }
    FilmGroupToolbar* picker() const { return host->picker; }
    FilmToolbar* strip() const { return host->picker->filmToolbar(); }
    // Lets chained animations run to their ends.
    void settle() { clock.advanceFrames(60, 1.0 / 30); }
    void openGroup(MyButton* groupButton)
    {
        tapView(window, groupButton);
        settle();
    }
    // Chooses the film in the open strip and opens its controls through the
    // controls button.
    void chooseAndOpenControls(int filmId)
    {
        tapFilmBox(window, strip(), filmId);
        settle();
        // The controls button is looked up again after the tap, because choosing a film can
        // rebuild the strip.
        tapView(window, strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
        settle();
    }
    // Taps an ISO step after bringing it into the strip's window.
    void tapIso(int iso)
    {
        FilmControls* controls = host->controls;
        for (int i = 0; i < int(FilmControls::isoSteps.size()); ++i) {
            if (FilmControls::isoSteps[size_t(i)] != iso)
                continue;
            MyButton* button = controls->isoButton(i);
            // The button's centre is scrolled to the middle of the visible strip so the tap lands
            // on it. With a 225-wide strip, a button centred at 472.5 gives an offset of 360.
            controls->isoHolder()->setContentOffset({button->center().x() - FilmControls::stripWidth / 2, 0});
            tapView(window, button);
            return;
        }
        // This is reached only when the step is not in isoSteps, and it fails the running case.
        QFAIL("no such step");
    }
    std::vector<int> stripTags() const
    {
        std::vector<int> tags;
        for (View* view : strip()->mainGroupScroll()->subviews())
            if (qobject_cast<MyButton*>(view) && view->tag() != FilmToolbar::controlsButtonTag)
                tags.push_back(view->tag());
        return tags;
    }
};

QString savedCatalogue()
{
    QFile file(QString::fromStdString(Paths::documentsFolder() + "/filmer.xml"));
    // A missing catalogue file yields an empty string, so savedLine then finds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString savedLine(int filmId)
{
    const QString text = savedCatalogue();
    const QString key = QString("filmid=\"%1\"").arg(filmId);
    for (const QString& line : text.split('\n'))
        if (line.contains(key))
            return line;
    return {};
}

BitmapRef shownPixels(const CountingDisplay& display)
{
    return display.shown ? display.shown->sourceBitmap() : nullptr;
}

bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    // The bytes are compared only after the sizes match, so memcmp never reads past the smaller
    // bitmap.
    return a && b && a->width() == b->width() && a->height() == b->height()
        && std::memcmp(a->data(), b->data(), a->byteCount()) == 0;
}

} // namespace

class FilmControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layout();
    void information_data();
    void information();
    void favouritesAddAndRemoveThroughTheControls();
    void favouritesStripFollowsWhileOpen();
    void cancelPutsTheFavouriteBack();
    void isoStepChangesTheGrainAndCancelRestoresIt();
    void okKeepsTheChosenIso();
};

void FilmControlsTest::initTestCase()
{
    // Process-wide setup runs once, before any case. The resource check below stops the whole run
    // early when the images were not found.
    setUpFilmTestProcess();
    QVERIFY2(!WidgetImages::imageNamed("iso_mask").isNull(), "resources not found");
}

void FilmControlsTest::init()
{
    // Every case starts from the default catalogue, which is also written to disk, so savedLine
    // never reads a previous case's file.
    resetCatalogue();
    FilmEngine::getInstance().saveXML();
}

void FilmControlsTest::layout()
{
    Window window;
    auto* controls = window.rootView()->addSubview(std::make_unique<FilmControls>(QRectF(0, 700, 414, 65)));
    const double w = 414;
    const double h = 65;
    ScrollView* strip = controls->isoHolder();
    // With a 414-wide panel, the 225-wide strip starts at x = 94.5.
    QCOMPARE(strip->frame(), QRectF((w - 225) / 2, 0, 225, h));
    // The content width is 20 steps of 45 plus 90 of padding at each end: 900 + 180 = 1080.
    QCOMPARE(strip->contentSize().width(), 1080.0);
    QCOMPARE(int(FilmControls::isoSteps.size()), 20);
    // 250 is not a step. A film whose own ISO is 250 therefore has nothing to mark.
    QVERIFY(std::find(FilmControls::isoSteps.begin(), FilmControls::isoSteps.end(), 250) == FilmControls::isoSteps.end());
    for (int i = 0; i < 20; ++i) {
        MyButton* b = controls->isoButton(i);
        // Step i is centred at 112.5 + 45·i. Step 0 sits at 112.5, so at zero offset it lies in
        // the middle of the strip.
        QCOMPARE(b->center(), QPointF(90 + 22.5 + 45 * i, h / 2));
        QCOMPARE(b->size(), QSizeF(45, h));
        QCOMPARE(b->tag(), i);
        QCOMPARE(b->getText(), QString::number(FilmControls::isoSteps[size_t(i)]));
        QCOMPARE(b->getTypeOfButton(), int(MyButton::Toggle));
        QCOMPARE(b->label()->center(), QPointF(22.5, 0.45 * h));
    }
    MyButton* favourite = controls->favoriteButton();
    QCOMPARE(favourite->center(), QPointF(w - favourite->width() / 2 - 7.5, 0.4 * h));
    QCOMPARE(favourite->getTypeOfButton(), int(MyButton::Toggle));
    QCOMPARE(favourite->normalImage().cacheKey(), WidgetImages::imageNamed("favorite_tiny_not_selected").cacheKey());
    QCOMPARE(favourite->selectedImage().cacheKey(), WidgetImages::imageNamed("favorite_tiny").cacheKey());
    QStringList captions;
    for (View* v : controls->subviews())
        if (auto* label = qobject_cast<Label*>(v)) {
            captions << label->text();
            QCOMPARE(label->center().y(), 0.75 * h);
            // The text whole on the panel.
            const double textWidth = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            QVERIFY(label->width() >= textWidth);
            // Each caption must fit whole on the panel, with at least 5 points to spare on either
            // side.
            QVERIFY(label->center().x() - textWidth / 2 >= 5 && label->center().x() + textWidth / 2 <= w - 5);
        }
    QCOMPARE(captions, QStringList({"ISO", "FAVORITE"}));
}

void FilmControlsTest::information_data()
{
    QTest::addColumn<int>("filmId");
    QTest::addColumn<int>("changedIso");
    QTest::addColumn<bool>("favourite");
    QTest::addColumn<int>("marked");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("inMiddle");
    // The columns are: marked, the step shown selected; blue, the step coloured as the film's own
    // ISO; inMiddle, the step scrolled to the strip's centre.
    QTest::addColumn<int>("layerIso"); // a reopened edit's own; 0: the layer takes the catalogue's
    QTest::newRow("own ISO") << 1 << 0 << false << 400 << 400 << 400 << 0;
    QTest::newRow("chosen ISO, own stays blue") << 1 << 1600 << true << 1600 << 400 << 1600 << 0;
    QTest::newRow("another film") << 100 << 0 << false << 160 << 160 << 160 << 0;
    // When the own ISO is not a step, no step is marked or coloured, yet the strip still scrolls
    // to the step given in inMiddle.
    QTest::newRow("own ISO 250 not a step") << 85 << 0 << false << 0 << 0 << 200 << 0;
    QTest::newRow("own ISO 3000 not a step") << 66 << 0 << false << 0 << 0 << 3200 << 0;
    // The layer's own ISO of 100 decides the marked and centred step, while the own ISO of 400
    // stays blue.
    QTest::newRow("reopened edit's ISO over the catalogue's") << 1 << 1600 << false << 100 << 400 << 100 << 100;
}

void FilmControlsTest::information()
{
    QFETCH(int, filmId);
    QFETCH(int, changedIso);
    QFETCH(bool, favourite);
    QFETCH(int, marked);
    QFETCH(int, blue);
    QFETCH(int, inMiddle);
    QFETCH(int, layerIso);
    FilmRef film = FilmEngine::getInstance().getFilmWithId(filmId);
    // The catalogue state is set before the Fixture is built, so the picker and controls read it
    // on creation.
    film->setChangedIso(changedIso);
    film->setFavorite(favourite);
    Fixture f;
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerFilm, std::to_string(filmId));
    if (layerIso)
        std::dynamic_pointer_cast<DarkroomFilmLayer>(LayerEngine::getInstance().getCurrentWorkingLayer())->setIso(layerIso);
    f.host->showFilmControls();
    f.settle();
    FilmControls* controls = f.host->controls;
    QCOMPARE(controls->favoriteButton()->getSelected(), favourite);
    QCOMPARE(controls->markedIso(), marked);
    for (int i = 0; i < 20; ++i) {
        const int step = FilmControls::isoSteps[size_t(i)];
        const QColor expected = step == blue ? FilmControls::nativeIsoColor() : WidgetStyle::almostBlack();
        QCOMPARE(controls->isoButton(i)->label()->textColor(), expected);
        if (step == inMiddle)
            QCOMPARE(controls->isoHolder()->contentOffset().x(), controls->isoButton(i)->center().x() - 112.5);
    }
    QCOMPARE(f.host->buttons->getOriginalFavoritValue(), favourite);
    // The original values kept for Cancel come from the catalogue film, not the layer. In the last
    // row, that gives 1600 even though the layer shows 100.
    QCOMPARE(f.host->buttons->getOriginalIso(), changedIso);
    QCOMPARE(f.host->buttons->layerLabel()->text(),
        QString::fromStdString(LayerEngine::getInstance().getCurrentWorkingLayer()->getLayerName()).toUpper());
}

void FilmControlsTest::favouritesAddAndRemoveThroughTheControls()
{
    Fixture f;
    // The favourites group button stays hidden while no film is a favourite.
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 0.0);
    f.openGroup(f.picker()->colorButton());
    f.chooseAndOpenControls(1);
    QCOMPARE(f.host->showCalls, 1);
    QVERIFY(f.host->controls);

    // Marked as favourite: saved, and the group list shows favourites first.
    tapView(f.window, f.host->controls->favoriteButton());
    FilmRef portra = FilmEngine::getInstance().getFilmWithId(1);
    QVERIFY(portra->getFavorite());
    // The favourite is saved as soon as it is tapped, before OK is pressed.
    QVERIFY2(savedLine(1).contains("favorite=\"YES\""), qPrintable(savedLine(1)));
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 1.0);
    // Once shown, the favourites button takes the first slot, 5 points in, and the colour button
    // moves right by its own width plus 5.
    QCOMPARE(f.picker()->favoriteButton()->center().x(), f.picker()->favoriteButton()->width() / 2 + 5);
    QCOMPARE(f.picker()->colorButton()->center().x(),
        f.picker()->favoriteButton()->center().x() + f.picker()->colorButton()->width() + 5);
    tapView(f.window, f.host->buttons->okButton());
    QCOMPARE(f.host->hideCalls, 1);
    QVERIFY(portra->getFavorite());

    // The favourites group: the "Original" pseudo-film first, then the favourite.
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::backButtonTag));
    f.settle();
    f.openGroup(f.picker()->favoriteButton());
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Favorite"));
    // The tags are the back button, the "Original" pseudo-film (0), and then the favourite film.
    QCOMPARE(f.stripTags(), std::vector<int>({FilmToolbar::backButtonTag, 0, 1}));
    // The pseudo-film is not among the strip's films, so only the favourite counts.
    QCOMPARE(int(f.strip()->films().size()), 1);

    // The last favourite taken away there sends the picker back to its groups.
    f.chooseAndOpenControls(1);
    tapView(f.window, f.host->controls->favoriteButton());
    QVERIFY(!portra->getFavorite());
    QVERIFY2(savedLine(1).contains("favorite=\"NO\""), qPrintable(savedLine(1)));
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 0.0);
    tapView(f.window, f.host->buttons->okButton());
    f.settle();
    // Removing the last favourite empties the favourites group, so after OK the picker returns to
    // the main groups with the group list shown.
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Main"));
    QCOMPARE(f.picker()->toolbar()->presentedCenter().y(), f.picker()->groupListShownCenterY());
    QCOMPARE(f.picker()->colorButton()->center().x(), f.picker()->colorButton()->width() / 2 + 5);
}

void FilmControlsTest::favouritesStripFollowsWhileOpen()
{
    FilmEngine::getInstance().getFilmWithId(9)->setFavorite(true);
    Fixture f;
    f.openGroup(f.picker()->favoriteButton());
    QCOMPARE(f.stripTags(), std::vector<int>({FilmToolbar::backButtonTag, 0, 9}));
    // Another film becomes a favourite elsewhere (the camera's controls).
    FilmEngine::getInstance().getFilmWithId(4)->setFavorite(true);
    NotificationCenter::defaultCenter().post("filmHasChangedFavorite");
    // The favourites strip is rebuilt on the notification, with film 4 placed before film 9.
    QCOMPARE(f.stripTags(), std::vector<int>({FilmToolbar::backButtonTag, 0, 4, 9}));
    QCOMPARE(f.picker()->getVisiblePackage(), std::string("Favorite"));
    // Other groups do not rebuild.
    f.picker()->createPackage("Color", false);
    MyButton* first = f.strip()->buttonWithTag(1);
    NotificationCenter::defaultCenter().post("filmHasChangedFavorite");
    QCOMPARE(f.strip()->buttonWithTag(1), first);
}

void FilmControlsTest::cancelPutsTheFavouriteBack()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    f.chooseAndOpenControls(8);
    tapView(f.window, f.host->controls->favoriteButton());
    FilmRef film = FilmEngine::getInstance().getFilmWithId(8);
    QVERIFY(film->getFavorite());
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 1.0);
    tapView(f.window, f.host->buttons->cancelButton());
    // Cancel both clears the favourite and writes the cleared value to the catalogue.
    QVERIFY(!film->getFavorite());
    QVERIFY2(savedLine(8).contains("favorite=\"NO\""), qPrintable(savedLine(8)));
    QCOMPARE(f.picker()->favoriteButton()->alpha(), 0.0);
    QCOMPARE(f.host->hideCalls, 1);
    // Cancel keeps the film layer.
    QCOMPARE(int(filmLayers().size()), 1);
    QCOMPARE(filmLayers()[0]->getFilm()->getFilmId(), 8);
}

void FilmControlsTest::isoStepChangesTheGrainAndCancelRestoresIt()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    int before = f.display->pictures;
    tapFilmBox(f.window, f.strip(), 1);
    // The picture count taken before the tap lets the wait detect the new render of film 1.
    QVERIFY(waitForPicture(*f.display, before));
    const BitmapRef picture = shownPixels(*f.display);
    QVERIFY(picture);
    auto layer = filmLayers().at(0);
    const BitmapRef grain = layer->getGrainImage();
    QVERIFY(grain);
    f.settle();
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    f.settle();
    QCOMPARE(f.host->controls->markedIso(), 400);

    before = f.display->pictures;
    f.tapIso(3200);
    FilmRef film = FilmEngine::getInstance().getFilmWithId(1);
    QCOMPARE(film->getChangedIso(), 3200);
    QCOMPARE(f.host->controls->markedIso(), 3200);
    QVERIFY2(savedLine(1).contains("changediso=\"3200\""), qPrintable(savedLine(1)));
    // A new ISO builds a new grain image whose pixels differ, and the rendered picture changes
    // with it.
    QVERIFY(layer->getGrainImage() != grain);
    QVERIFY(!samePixels(layer->getGrainImage(), grain));
    QVERIFY(waitForPicture(*f.display, before));
    QVERIFY(!samePixels(shownPixels(*f.display), picture));

    before = f.display->pictures;
    tapView(f.window, f.host->buttons->cancelButton());
    QCOMPARE(film->getChangedIso(), 0);
    QVERIFY2(savedLine(1).contains("changediso=\"0\""), qPrintable(savedLine(1)));
    // Cancel brings back the same grain object, not an equal copy. The same layer stays current,
    // and the first picture is shown again.
    QCOMPARE(layer->getGrainImage(), grain);
    QCOMPARE(LayerEngine::getInstance().getCurrentWorkingLayer(), DarkroomLayerRef(layer));
    QVERIFY(waitForPicture(*f.display, before));
    QVERIFY(samePixels(shownPixels(*f.display), picture));
    QCOMPARE(f.host->hideCalls, 1);
    QVERIFY(!f.host->controls);
}

void FilmControlsTest::okKeepsTheChosenIso()
{
    Fixture f;
    f.openGroup(f.picker()->colorButton());
    f.chooseAndOpenControls(12);
    auto layer = filmLayers().at(0);
    const BitmapRef grain = layer->getGrainImage();
    f.tapIso(800);
    tapView(f.window, f.host->buttons->okButton());
    QCOMPARE(FilmEngine::getInstance().getFilmWithId(12)->getChangedIso(), 800);
    QVERIFY2(savedLine(12).contains("changediso=\"800\""), qPrintable(savedLine(12)));
    QCOMPARE(int(filmLayers().size()), 1);
    // OK leaves the layer out of edit mode while keeping the new grain.
    QVERIFY(!layer->isEditMode());
    QVERIFY(layer->getGrainImage() != grain);
    QCOMPARE(f.host->hideCalls, 1);
    // Opened again, the controls start from the chosen step.
    f.host->showFilmControls();
    QCOMPARE(f.host->controls->markedIso(), 800);
}

// QTEST_MAIN builds the application object that the Window and the event pumping need.
QTEST_MAIN(FilmControlsTest)
#include "FilmControlsTest.moc"
