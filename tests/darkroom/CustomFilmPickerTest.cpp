// The photographer's own looks in the darkroom: imported from the film
// controls, shown under Custom in the strip, removed from their box.
#include "FilmPickerTestSupport.h"

#include "darkroom/LookImportPrompts.h"
#include "film/CustomFilms.h"
#include "film/FilmLook.h"
#include "film/LutExport.h"
#include "platform/AtomicFile.h"
#include "platform/views/Label.h"
#include "widgets/WidgetImages.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTemporaryDir>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Notice {
    std::string text, detail;
};

// The prompts answered by the test, and what they were asked or told.
struct Answers {
    // Left empty, the import prompt replies with no choice, which the code under test takes as a
    // cancelled import; the "cancelled" data row relies on this.
    std::optional<LookImportChoice> choice;
    // This is the reply given to every confirmation question; tests flip it between steps to
    // exercise both answers.
    bool confirm = true;
    int imports = 0;
    std::vector<std::string> questions;
    std::vector<Notice> notices;

    // The constructor installs the three prompt hooks capturing this, so each test must build its
    // Answers before anything can ask or notify. Because it is declared before the Fixture, it is
    // destroyed after it.
    Answers()
    {
        LookImportPrompts::setImportPrompt([this](LookImportPrompts::ImportReply reply) {
            ++imports;
            reply(choice);
        });
        LookImportPrompts::setConfirmPrompt([this](const std::string& text, const std::string&, auto reply) {
            questions.push_back(text);
            reply(confirm);
        });
        LookImportPrompts::setNotice([this](const std::string& text, const std::string& detail) {
            notices.push_back({text, detail});
        });
    }
    // Clearing the hooks keeps later tests from calling lambdas that hold a pointer to a destroyed
    // Answers.
    ~Answers()
    {
        LookImportPrompts::setImportPrompt({});
        LookImportPrompts::setConfirmPrompt({});
        LookImportPrompts::setNotice({});
    }
};

struct Fixture {
    ManualAnimationClock clock;
    Window window;
    PickerHost* host = nullptr;
    // The display counts the pictures it receives; waitForPicture compares against a count read
    // before the tap.
    std::shared_ptr<CountingDisplay> display = std::make_shared<CountingDisplay>();

    Fixture()
    {
        // The photograph is loaded into the display before the host exists, so the picker opens
        // with a negative to develop.
        loadPhotograph(display);
        host = window.rootView()->addSubview(std::make_unique<PickerHost>(window.rootView()->bounds()));
    }
    FilmToolbar* strip() const { return host->picker->filmToolbar(); }
    // Sixty frames at 1/30 s run two seconds of animation on the manual clock, long enough for
    // strip slides and fades to finish.
    void settle() { clock.advanceFrames(60, 1.0 / 30); }
    void openColor()
    {
        tapView(window, host->picker->colorButton());
        settle();
    }
    // The controls button is left out, so tag lists from before and after stay comparable whether
    // or not it is currently laid over the strip.
    std::vector<int> stripTags() const
    {
        std::vector<int> tags;
        for (View* view : strip()->mainGroupScroll()->subviews())
            if (qobject_cast<MyButton*>(view) && view->tag() != FilmToolbar::controlsButtonTag)
                tags.push_back(view->tag());
        return tags;
    }
    // Held past the long press, then let go; the question comes after.
    void longPress(int tag)
    {
        MyButton* box = strip()->buttonWithTag(tag);
        QVERIFY(box);
        const QPointF at = box->convertPointTo(box->bounds().center(), nullptr);
        sendMouse(window, QEvent::MouseButtonPress, at);
        // The manual clock is moved a tenth of a second past the long-press threshold, so the hold
        // is counted as long before the release arrives.
        clock.advance(MyButton::longPressSeconds + 0.1);
        sendMouse(window, QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
    }
    void rightClick(int tag)
    {
        MyButton* box = strip()->buttonWithTag(tag);
        QVERIFY(box);
        const QPointF at = box->convertPointTo(box->bounds().center(), nullptr);
        // The right click is sent straight to the viewport with its global position mapped from
        // it, which skips the left-button helpers the other taps use.
        QWidget* vp = window.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
            Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
        QCoreApplication::processEvents();
    }
};

// A function-local static gives one temporary folder for the whole run, so the cube written by
// triXCube is reused by later tests and rows.
QTemporaryDir& lookFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Tri-X's lookup written as another program's .cube file.
std::string triXCube()
{
    const std::string path = lookFolder().filePath("trix.cube").toStdString();
    // The cube is generated only on first use; later calls just return the existing path.
    if (!fileExists(path)) {
        // The same size, 64, is passed to the filter and to cubeFileText, so the written
        // LUT_3D_SIZE matches the data taken from "inputCubeData".
        CIFilterRef filter = FilmLook::filterWithLUT("lut_80", 64);
        const auto cube = std::get<CIFloatData>(filter->valueForKey("inputCubeData"));
        writeFileAtomically(path, cubeFileText(*cube, 64, "Tri-X"));
    }
    return path;
}

LookImportChoice choice(const std::string& path, const std::string& name, const std::string& package = "Color")
{
    LookImportChoice c;
    c.path = path;
    c.request.name = name;
    c.request.package = package;
    // Every choice asks for ISO 200, which the import test reads back from the new film.
    c.request.iso = 200;
    return c;
}

std::vector<FilmRef> customFilms()
{
    std::vector<FilmRef> films;
    for (const FilmRef& film : FilmEngine::getInstance().getAllFilms())
        if (CustomFilms::isCustom(film))
            films.push_back(film);
    return films;
}

// The first custom film with that exact name is returned, or nullptr when there is none; the
// import test polls on that null.
FilmRef customNamed(const std::string& name)
{
    for (const FilmRef& film : customFilms())
        if (film->getFilmName() == name)
            return film;
    return nullptr;
}

} // namespace

class CustomFilmPickerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void theControlsOfferTheIsosAFilmCanHave();
    void importButtonSitsLeftOfTheIsoStrip();
    void importedLookJoinsTheStripUnderCustomAndDevelops();
    void refusedImportsAreToldAndAddNothing_data();
    void refusedImportsAreToldAndAddNothing();
    void longPressOrRightClickRemovesAfterAsking();
    void aFilmInUseIsNotRemoved();
    void boxesReadInBothModes_data();
    void boxesReadInBothModes();
};

void CustomFilmPickerTest::initTestCase()
{
    setUpFilmTestProcess();
    QVERIFY2(!WidgetImages::imageNamed("film_custom_color").isNull(), "resources not found");
}

void CustomFilmPickerTest::init()
{
    resetCatalogue();
    // Custom films left by an earlier test are removed after the catalogue reset, so each test
    // starts with no custom boxes in the strip.
    for (const FilmRef& film : customFilms())
        CustomFilms::removeCustomFilm(film->getFilmId(), nullptr);
    LayerEngine::getInstance().resetEverything();
}

void CustomFilmPickerTest::theControlsOfferTheIsosAFilmCanHave()
{
    const std::vector<int> steps(FilmControls::isoSteps.begin(), FilmControls::isoSteps.end());
    QCOMPARE(CustomFilms::offeredIsos(), steps);
}

void CustomFilmPickerTest::importButtonSitsLeftOfTheIsoStrip()
{
    Window window;
    auto* controls = window.rootView()->addSubview(std::make_unique<FilmControls>(QRectF(0, 700, 414, 65)));
    MyButton* button = controls->importButton();
    QVERIFY(button);
    QVERIFY(button->frame().left() >= 5);
    QVERIFY(button->frame().right() <= controls->isoHolder()->frame().left());
    // The button takes the full 65-point height given to the controls.
    QCOMPARE(button->frame().height(), 65.0);
    Label* caption = nullptr;
    for (View* view : button->subviews())
        if (auto* label = qobject_cast<Label*>(view); label && label != button->label())
            caption = label;
    QVERIFY(caption);
    QCOMPARE(caption->text(), QString("IMPORT LOOK…"));
    // The caption is centred three quarters down the button: 0.75 × 65 = 48.75.
    QCOMPARE(caption->center().y(), 0.75 * 65);
    // The measured width of the caption text must fit within the button, so the label is not
    // clipped.
    QVERIFY(QFontMetricsF(caption->font()).horizontalAdvance(caption->text()) <= button->width());
}

void CustomFilmPickerTest::importedLookJoinsTheStripUnderCustomAndDevelops()
{
    Answers answers;
    answers.choice = choice(triXCube(), "Studio Grey");
    Fixture f;
    f.openColor();
    const std::vector<int> before = f.stripTags();
    tapFilmBox(f.window, f.strip(), 1);
    f.settle();
    // The film is chosen first, then the controls button is tapped; the import button lives in the
    // controls that this tap opens.
    tapView(f.window, f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    f.settle();
    QVERIFY(f.host->controls);

    tapView(f.window, f.host->controls->importButton());
    // The import finishes asynchronously after the prompt replies, so the test polls until the
    // film appears.
    QTRY_VERIFY(customNamed("Studio Grey"));
    const FilmRef film = customNamed("Studio Grey");
    QCOMPARE(answers.imports, 1);
    QCOMPARE(film->getIso(), 200);
    QCOMPARE(int(answers.notices.size()), 1);
    QVERIFY(answers.notices[0].text.find("Studio Grey") != std::string::npos);
    QVERIFY(answers.notices[0].detail.find("Custom in Color") != std::string::npos);

    // Right after Original, with the group's box; the rest as before, Portra still marked.
    std::vector<int> expected = before;
    // In this fixture, index 2 is where the new box belongs.
    expected.insert(expected.begin() + 2, film->getFilmId());
    QCOMPARE(f.stripTags(), expected);
    MyButton* box = f.strip()->buttonWithTag(film->getFilmId());
    QCOMPARE(box->normalImage().cacheKey(), WidgetImages::imageNamed("film_custom_color").cacheKey());
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(1));

    // Chosen like any film, it develops the photograph.
    tapView(f.window, f.host->buttons->okButton());
    f.settle();
    const int pictures = f.display->pictures;
    tapFilmBox(f.window, f.strip(), film->getFilmId());
    // The picture count taken just before the tap shows that a new picture arrived because of this
    // choice.
    QVERIFY(waitForPicture(*f.display, pictures));
    QVERIFY(f.display->shown);
    QCOMPARE(filmLayers().at(0)->getFilm(), film);
}

void CustomFilmPickerTest::refusedImportsAreToldAndAddNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    // Each row gives the file and name to choose, and substrings expected in the notice text and
    // detail. An empty file means the prompt is cancelled and no notice is expected.
    QTest::newRow("not a lookup") << "notes.txt" << "Notes" << "not a look" << "no LUT_3D_SIZE";
    QTest::newRow("missing file") << "gone.cube" << "Gone" << "not a look" << "cannot open";
    // "trix" stands for the generated cube, so only the name, already used by a built-in film, can
    // cause the refusal.
    QTest::newRow("taken name") << "trix" << "Portra 400" << "not imported" << "already exists";
    QTest::newRow("cancelled") << "" << "" << "" << "";
}

void CustomFilmPickerTest::refusedImportsAreToldAndAddNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    // This plain-text file is rewritten for every row, so the "not a lookup" row points at a real
    // file that has no cube header.
    writeFileAtomically(lookFolder().filePath("notes.txt").toStdString(), "Remember the lens cap.\n");
    Answers answers;
    if (!file.isEmpty()) {
        const std::string path = file == "trix" ? triXCube() : lookFolder().filePath(file).toStdString();
        answers.choice = choice(path, name.toStdString());
    }
    // The catalogue XML is captured before the import so the test can show that a refused import
    // leaves it byte for byte unchanged.
    const std::string catalogue = FilmEngine::getInstance().getXML();
    Fixture f;
    f.openColor();
    const std::vector<int> before = f.stripTags();
    bool finished = false;
    // On every row the completion handler must receive a null film; `finished` lets the test wait
    // for the asynchronous end.
    LookImportPrompts::importLook([&](const FilmRef& film) {
        QVERIFY(!film);
        finished = true;
    });
    QTRY_VERIFY(finished);
    QCOMPARE(FilmEngine::getInstance().getXML(), catalogue);
    QCOMPARE(f.stripTags(), before);
    if (text.isEmpty()) {
        QVERIFY(answers.notices.empty());
        return;
    }
    QCOMPARE(int(answers.notices.size()), 1);
    QVERIFY2(QString::fromStdString(answers.notices[0].text).contains(text), answers.notices[0].text.c_str());
    QVERIFY2(QString::fromStdString(answers.notices[0].detail).contains(detail), answers.notices[0].detail.c_str());
}

void CustomFilmPickerTest::longPressOrRightClickRemovesAfterAsking()
{
    Answers answers;
    std::string error;
    CustomFilms::Request request;
    request.name = "Keep Or Not";
    // The film is added directly through CustomFilms, so no import prompt or notice is involved
    // before the removal steps.
    const FilmRef film = CustomFilms::addCustomFilm(Util::imageForDeviceWithName("lut_0"), request, &error);
    QVERIFY2(film, error.c_str());
    Fixture f;
    f.openColor();
    QVERIFY(f.strip()->buttonWithTag(film->getFilmId()));

    // Asked, and kept on "no"; the long press chose nothing.
    answers.confirm = false;
    f.longPress(film->getFilmId());
    QTRY_COMPARE(int(answers.questions.size()), 1);
    QVERIFY(answers.questions[0].find("Keep Or Not") != std::string::npos);
    QVERIFY(FilmEngine::getInstance().getFilmWithId(film->getFilmId()));
    // No film layer exists, so the long press opened the question without also choosing the film.
    QVERIFY(filmLayers().empty());

    // A right click is the second way in; answered "no" again, it must leave the box in the strip.
    f.rightClick(film->getFilmId());
    QTRY_COMPARE(int(answers.questions.size()), 2);
    QVERIFY(f.strip()->buttonWithTag(film->getFilmId()));

    // Removed on "yes": gone from the catalogue, the saved catalogue and the strip.
    answers.confirm = true;
    // The strip's slide offset is recorded so the test can show that removing a box does not
    // scroll the strip.
    const double offset = f.strip()->getCurrentToolbarSlidePosition();
    f.longPress(film->getFilmId());
    QTRY_VERIFY(!FilmEngine::getInstance().getFilmWithId(film->getFilmId()));
    QVERIFY(!f.strip()->buttonWithTag(film->getFilmId()));
    QCOMPARE(f.strip()->getCurrentToolbarSlidePosition(), offset);
    QVERIFY(FilmEngine::getInstance().getXML().find("Keep Or Not") == std::string::npos);
    // A successful removal reports nothing; only refusals use the notice hook.
    QVERIFY(answers.notices.empty());
    // A plain tap on a built-in film asks nothing.
    tapFilmBox(f.window, f.strip(), 1);
    QCoreApplication::processEvents();
    // The count stays at three, the third being the long press answered "yes", so the tap on film
    // 1 added no question.
    QCOMPARE(int(answers.questions.size()), 3);
}

void CustomFilmPickerTest::aFilmInUseIsNotRemoved()
{
    Answers answers;
    std::string error;
    CustomFilms::Request request;
    request.name = "Busy Look";
    const FilmRef film = CustomFilms::addCustomFilm(Util::imageForDeviceWithName("lut_0"), request, &error);
    QVERIFY2(film, error.c_str());
    Fixture f;
    f.openColor();
    tapFilmBox(f.window, f.strip(), film->getFilmId());
    f.settle();
    QCOMPARE(filmLayers().at(0)->getFilm(), film);
    // The group opened again: the box shows its dot, without the controls
    // button laid over it.
    f.host->picker->createPackage("Color", false);
    f.settle();
    QCOMPARE(f.strip()->markedTag(), std::optional<int>(film->getFilmId()));
    QVERIFY(!f.strip()->buttonWithTag(FilmToolbar::controlsButtonTag));
    f.longPress(film->getFilmId());
    // Removing a film in use raises a notice instead of the confirmation question, and the film
    // stays in the catalogue.
    QTRY_COMPARE(int(answers.notices.size()), 1);
    QVERIFY(answers.notices[0].text.find("in use") != std::string::npos);
    QVERIFY(answers.questions.empty());
    QVERIFY(FilmEngine::getInstance().getFilmWithId(film->getFilmId()));
}

void CustomFilmPickerTest::boxesReadInBothModes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The strip with a custom box of each group, grabbed: the names print dark
// on the light card in either mode.
void CustomFilmPickerTest::boxesReadInBothModes()
{
    QFETCH(bool, dark);
    Util::setDarkMode(dark);
    std::string error;
    CustomFilms::Request request;
    request.name = "Warm Look";
    const FilmRef colour = CustomFilms::addCustomFilm(Util::imageForDeviceWithName("lut_0"), request, &error);
    request.name = "Grey Look";
    // The request is reused; only the name and group change, so the second film goes into the Bw
    // group.
    request.package = "Bw";
    const FilmRef grey = CustomFilms::addCustomFilm(Util::imageForDeviceWithName("lut_0"), request, &error);
    QVERIFY2(colour && grey, error.c_str());
    Fixture f;
    // Each group is opened in turn, and its own custom box is checked for the matching group
    // image.
    for (const auto& [package, film] : {std::pair {std::string("Color"), colour}, {std::string("Bw"), grey}}) {
        f.host->picker->createPackage(package, false);
        f.settle();
        MyButton* box = f.strip()->buttonWithTag(film->getFilmId());
        QVERIFY(box);
        QCOMPARE(box->normalImage().cacheKey(),
            WidgetImages::imageNamed(package == "Bw" ? "film_custom_bw" : "film_custom_color").cacheKey());
        const QRectF area = box->convertRectTo(box->bounds(), nullptr);
        // The window is grabbed at scale 2, so the box rectangle in window points is doubled to
        // crop the right pixels.
        const QImage image = f.window.grabImage(2.0).copy(QRectF(area.topLeft() * 2, area.size() * 2).toRect());
        // Grabs go to the directory named in HALVANE_GRAB_DIR, or to a folder under the system
        // temp directory; mkpath creates it when needed.
        QDir grabs(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::temp().filePath("halvane-film-grabs")));
        grabs.mkpath(".");
        image.save(grabs.filePath(QString("custom-box-%1-%2.png")
                                             .arg(QString::fromStdString(package))
                                             .arg(dark ? "dark" : "light")));
        // The name band (0.92 of the height): dark ink on a light card.
        int ink = 0, card = 0;
        for (int x = 0; x < image.width(); ++x) {
            // One row is sampled at 92 % of the cropped height, through the name band.
            const QColor c = image.pixelColor(x, int(image.height() * 0.92));
            // A pixel with lightness below 90 counts as ink and one above 200 counts as card. For
            // a 200-pixel-wide crop, the check needs more than 5 ink pixels and more than 100 card
            // pixels.
            ink += c.lightness() < 90 ? 1 : 0;
            card += c.lightness() > 200 ? 1 : 0;
        }
        QVERIFY2(ink > 5 && card > image.width() / 2, qPrintable(QString("%1 ink, %2 card").arg(ink).arg(card)));
    }
    // Dark mode is switched back off so the next row and later tests start in light mode.
    Util::setDarkMode(false);
}

QTEST_MAIN(CustomFilmPickerTest)
#include "CustomFilmPickerTest.moc"
