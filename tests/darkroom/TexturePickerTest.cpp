// The texture pickers: their strips, a pick, the mark, "Original", hidden
// layers, the controls button and its slider, and the photograph on
// "Original".

#include "ToolbarTestSupport.h"

#include <QDir>
#include <QtTest>

#include "darkroom/BokehSlider.h"
#include "darkroom/BokehSliderButtons.h"
#include "darkroom/BokehToolbar.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DustSlider.h"
#include "darkroom/DustSliderButtons.h"
#include "darkroom/DustToolbar.h"
#include "darkroom/LightLeakSlider.h"
#include "darkroom/LightLeakSliderButtons.h"
#include "darkroom/LightLeakToolbar.h"
#include "darkroom/ToolbarSlider.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "foundation/Util.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"

using namespace halvane;
using namespace halvane::toolbartest;
using Bar = DarkroomToolbarView::Bar;
using Setting = DarkroomToolbarView::Setting;

namespace {

// Uses HALVANE_GRAB_DIR when that variable is set, otherwise a halvane-texture-grabs folder in the
// system temp directory; mkpath creates it if missing and does nothing if it already exists.
QString grabFolder()
{
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-texture-grabs");
    QDir().mkpath(dir);
    return dir;
}

// One picker of the host, by kind: 0 light leak, 1 dust, 2 bokeh.
struct Picker {
    TexturePickerToolbar* strip;
    MyButton* mainButton;
    Bar bar;
    Setting setting;
    // The slider and its button bar are kept as their base types so the three kinds can be driven
    // by the same test code.
    ToolbarSlider* slider;
    ToolbarSliderButtons* buttons;
};

// Any kind other than 0 or 1 falls to the default branch and yields the bokeh picker.
Picker pickerOf(DarkroomToolbarView* host, int kind)
{
    switch (kind) {
    case 0:
        return {host->lightLeakToolbar(), host->lightLeakButton(), Bar::LightLeak, Setting::LightLeak,
            static_cast<ToolbarSlider*>(host->lightLeakSlider()),
            static_cast<ToolbarSliderButtons*>(host->lightLeakSliderButtons())};
    case 1:
        return {host->dustToolbar(), host->dustButton(), Bar::Dust, Setting::Dust,
            static_cast<ToolbarSlider*>(host->dustSlider()),
            static_cast<ToolbarSliderButtons*>(host->dustSliderButtons())};
    default:
        return {host->bokehToolbar(), host->bokehButton(), Bar::Bokeh, Setting::Bokeh,
            static_cast<ToolbarSlider*>(host->bokehSlider()),
            static_cast<ToolbarSliderButtons*>(host->bokehSliderButtons())};
    }
}

// Scans every position in the layer engine and keeps the layers that cast to texture layers of the
// given type; the vector is empty when there are none.
std::vector<std::shared_ptr<DarkroomTextureLayer>> texturesOfType(int type)
{
    std::vector<std::shared_ptr<DarkroomTextureLayer>> found;
    LayerEngine& engine = LayerEngine::getInstance();
    for (int i = 0; i < engine.getNumberOfLayers(); ++i)
        if (auto layer = std::dynamic_pointer_cast<DarkroomTextureLayer>(engine.getLayerAtPosition(i));
            layer && layer->getLayerType() == type)
            found.push_back(layer);
    return found;
}

// Entries carrying a dot.
int dotCount(const TexturePickerToolbar* strip)
{
    // Only the children of each strip entry are searched, one level down, for a CircleView.
    int dots = 0;
    for (View* view : strip->strip()->subviews())
        for (View* inner : view->subviews())
            if (qobject_cast<CircleView*>(inner))
                ++dots;
    return dots;
}

int controlsButtons(const TexturePickerToolbar* strip)
{
    int count = 0;
    // Counts the strip's direct subviews that carry the controls button tag.
    for (View* view : strip->strip()->subviews())
        if (view->tag() == TexturePickerToolbar::controlsButtonTag)
            ++count;
    return count;
}

// Taps an entry where it is on screen, scrolling the strip to it first.
void tapEntry(ToolbarScene& s, TexturePickerToolbar* strip, int tag)
{
    MyButton* entry = strip->entryWithTag(tag);
    QVERIFY(entry);
    // The largest offset the strip can scroll to, or 0 when the content is no wider than the
    // strip.
    const double most = std::max(0.0, strip->strip()->contentSize().width() - strip->width());
    // Centres the entry and clamps into the scrollable range; for example a 404-wide strip with
    // 1500 of content and an entry centred at 900 gets offset 698, while an entry centred at 100
    // gets 0.
    strip->strip()->setContentOffset({std::clamp(entry->center().x() - strip->width() / 2, 0.0, most), 0});
    s.tap(entry);
}

// Shared data for the tests that run once per picker kind, numbered as pickerOf numbers them.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("light leak") << 0;
    QTest::newRow("dust") << 1;
    QTest::newRow("bokeh") << 2;
}

} // namespace

class TexturePickerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installServices(); }
    // Clears the camera-visible query after every test, since
    // originalShowsThePhotographOrTheNoFilmPicture sets one through this static setter that would
    // otherwise stay in force for later tests.
    void cleanup() { TexturePickerToolbar::setCameraVisibleQuery({}); }

    void stripLayout_data();
    void stripLayout();
    void withoutALayerTheMarkIsOnOriginal_data() { addKinds(); }
    void withoutALayerTheMarkIsOnOriginal();
    void pickingPutsTheTextureInAndMarksIt_data() { addKinds(); }
    void pickingPutsTheTextureInAndMarksIt();
    void originalMakesOrReusesANumberZeroLayer();
    void aHiddenLayerDoesNotCount();
    void theLastEntryScrollsTheStripToItsEnd();
    void controlsOpenTheSliderCancelRestoresOkKeeps_data() { addKinds(); }
    void controlsOpenTheSliderCancelRestoresOkKeeps();
    void originalShowsThePhotographOrTheNoFilmPicture();
    void grabPickers();
    void grabPickerDark();
};

// Entry counts include the "Original" entry at tag 0, so light leak's 22 means thumbnails numbered
// 1 to 21; thumbnail is a pattern whose %1 is the tag.
void TexturePickerTest::stripLayout_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("thumbnail");
    QTest::addColumn<QString>("name");
    QTest::newRow("light leak") << 0 << 22 << "light_leak_thumbnail_%1" << "Light Leak";
    QTest::newRow("dust") << 1 << 10 << "dust_thumbnail_%1" << "Dust & Scratch";
    QTest::newRow("bokeh") << 2 << 17 << "bokeh_thumbnail_%1" << "Bokeh";
}

void TexturePickerTest::stripLayout()
{
    QFETCH(int, kind);
    QFETCH(int, entries);
    QFETCH(QString, thumbnail);
    QFETCH(QString, name);
    ToolbarScene s;
    TexturePickerToolbar* strip = pickerOf(s.host, kind).strip;
    QVERIFY(strip);
    QCOMPARE(strip->entryCount(), entries);
    const QImage first = WidgetImages::imageNamed(thumbnail.arg(1).toStdString());
    // The strip is as tall as the first thumbnail in points, its pixel height divided by the
    // device pixel ratio, plus 20, and sits 5 in from the left with 10 taken off the host's width
    // truncated to a whole number.
    QCOMPARE(strip->height(), first.height() / first.devicePixelRatio() + 20);
    QCOMPARE(strip->frame().x(), 5.0);
    QCOMPARE(strip->width(), double(int(s.host->width())) - 10);

    double right = 0;
    for (int tag = 0; tag < entries; ++tag) {
        MyButton* entry = strip->entryWithTag(tag);
        QVERIFY2(entry, qPrintable(QString("entry %1").arg(tag)));
        QCOMPARE(entry->getTypeOfButton(), 24);
        // Entries run left to right with a 5-point gap before each, so each centre is the previous
        // entry's right edge plus 5 plus half its own width; the first starts at 5.
        QCOMPARE(entry->center().x(), right + 5 + entry->width() / 2);
        QCOMPARE(entry->center().y(), strip->height() / 2);
        right = entry->frame().right();
        // Tag 0 must be the Original button with the film_0 image; its labels are not checked.
        if (tag == 0) {
            QCOMPARE(entry, strip->originalButton());
            QCOMPARE(entry->getNormalImageName(), std::string("film_0"));
            continue;
        }
        QCOMPARE(QString::fromStdString(entry->getNormalImageName()), thumbnail.arg(tag));
        QStringList texts;
        for (View* inner : entry->subviews())
            if (auto* label = qobject_cast<Label*>(inner))
                texts << label->text();
        // Each numbered entry carries exactly two labels, the kind's name and then "# n" for its
        // tag, in that order.
        QCOMPARE(texts, (QStringList {name, QString("# %1").arg(tag)}));
    }
    // The scrollable width ends 5 past the last entry's right edge.
    QCOMPARE(strip->strip()->contentSize().width(), right + 5);
}

void TexturePickerTest::withoutALayerTheMarkIsOnOriginal()
{
    QFETCH(int, kind);
    ToolbarScene s;
    const Picker p = pickerOf(s.host, kind);
    s.tap(p.mainButton);
    s.settle();
    QCOMPARE(s.host->currentToolbar(), p.bar);
    QCOMPARE(p.strip->center().y(), s.host->shownCenterY(p.strip));
    QCOMPARE(p.strip->markedTag(), 0);
    QCOMPARE(controlsButtons(p.strip), 0);
    // With the picker up, the covered height is kInset + 60 for the main bar, a 10-point margin
    // and the strip's height.
    QCOMPARE(s.host->getCurrentToolBarTotalHeight(), kInset + 60 + 10 + p.strip->height());
}

void TexturePickerTest::pickingPutsTheTextureInAndMarksIt()
{
    QFETCH(int, kind);
    ToolbarScene s;
    const Picker p = pickerOf(s.host, kind);
    // The layer type comes from the strip's own kind description, so each row checks its own
    // kind's layers.
    const int type = p.strip->kind().layerType;
    s.tap(p.mainButton);
    s.settle();

    tapEntry(s, p.strip, 5);
    auto layers = texturesOfType(type);
    QCOMPARE(int(layers.size()), 1);
    QCOMPARE(layers[0]->getTextureId(), 5);
    QCOMPARE(LayerEngine::getInstance().getCurrentWorkingLayer(), std::static_pointer_cast<DarkroomLayer>(layers[0]));
    QCOMPARE(p.strip->markedTag(), 5);
    MyButton* controls = p.strip->controlsButton();
    QVERIFY(controls);
    QCOMPARE(controls->center(), p.strip->entryWithTag(5)->center());
    QCOMPARE(controls->getNormalImageName(), std::string(p.strip->kind().controls));
    // The controls button sits over the picked entry's centre with full model alpha, while its
    // drawn alpha is still near 0 because its fade-in has not yet been given clock time.
    QCOMPARE(controls->alpha(), 1.0);
    QVERIFY(controls->presentedAlpha() < 0.01);
    QVERIFY(s.waitForPicture());
    QVERIFY(!samePixels(s.shown(), s.photo));
    // A copy of the picture with texture 5 is kept to compare with the next pick's picture.
    const BitmapRef withFive = s.shown()->clone();

    // Another pick: one layer, the new number, one dot, the old button fades away.
    tapEntry(s, p.strip, kind == 1 ? 8 : 12);
    // Dust has only 10 entries, tags 0 to 9, so it takes 8 where the other kinds take 12.
    const int second = kind == 1 ? 8 : 12;
    layers = texturesOfType(type);
    QCOMPARE(int(layers.size()), 1);
    QCOMPARE(layers[0]->getTextureId(), second);
    QCOMPARE(p.strip->markedTag(), second);
    QCOMPARE(dotCount(p.strip), 1);
    QCOMPARE(controlsButtons(p.strip), 1);
    QCOMPARE(p.strip->controlsButton()->center(), p.strip->entryWithTag(second)->center());
    QVERIFY(p.strip->strip()->subviews().size() > size_t(p.strip->entryCount() + 1)); // the old one, fading
    s.settle();
    // Settling finishes the fade, and delivering the pending deferred deletions removes the old
    // button, leaving exactly the entries plus one controls button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(int(p.strip->strip()->subviews().size()), p.strip->entryCount() + 1);
    QVERIFY(s.waitForPicture());
    QVERIFY(!samePixels(s.shown(), withFive));
    // The picture must differ from the texture-5 one and equal what s.headlessRender() gives.
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

// Tapping "Original" still puts a light-leak layer in, with texture number 0 and no controls
// button; the picture may be the unchanged photo or whatever the headless render gives. Going to 7
// and back to 0 must leave that single layer at 0 rather than add another.
void TexturePickerTest::originalMakesOrReusesANumberZeroLayer()
{
    ToolbarScene s;
    LightLeakToolbar* strip = s.host->lightLeakToolbar();
    s.tap(s.host->lightLeakButton());
    s.settle();
    tapEntry(s, strip, 0);
    auto layers = texturesOfType(kLayerLightLeak);
    QCOMPARE(int(layers.size()), 1);
    QCOMPARE(layers[0]->getTextureId(), 0);
    QCOMPARE(strip->markedTag(), 0);
    QVERIFY(!strip->controlsButton());
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.photo) || samePixels(s.shown(), s.headlessRender()));

    tapEntry(s, strip, 7);
    tapEntry(s, strip, 0);
    layers = texturesOfType(kLayerLightLeak);
    QCOMPARE(int(layers.size()), 1);
    QCOMPARE(layers[0]->getTextureId(), 0);
    QCOMPARE(strip->markedTag(), 0);
    QCOMPARE(controlsButtons(strip), 0);
}

void TexturePickerTest::aHiddenLayerDoesNotCount()
{
    ToolbarScene s;
    DustToolbar* strip = s.host->dustToolbar();
    s.tap(s.host->dustButton());
    s.settle();
    tapEntry(s, strip, 3);
    QCOMPARE(strip->markedTag(), 3);
    // Hides the dust layer without removing it, then asks the strip to rescan; a hidden layer is
    // treated like no layer, so the mark goes back to Original and no controls button remains.
    LayerEngine::getInstance().setVisibility(false, texturesOfType(kLayerDust).front());
    strip->scrollDustandMarkItAsActive();
    QCOMPARE(strip->markedTag(), 0);
    QCOMPARE(controlsButtons(strip), 0);
}

// tapEntry scrolls before tapping; the checks after settling show where the strip itself ends up
// on a pick: the last entry puts it at its end, offset content minus width, entry 1 at offset 0,
// and entry 10 at its centre minus half the strip width.
void TexturePickerTest::theLastEntryScrollsTheStripToItsEnd()
{
    ToolbarScene s;
    LightLeakToolbar* strip = s.host->lightLeakToolbar();
    s.tap(s.host->lightLeakButton());
    s.settle();
    tapEntry(s, strip, 21);
    s.settle();
    const double content = strip->lightLeakToolbarScroll()->contentSize().width();
    QCOMPARE(strip->lightLeakToolbarScroll()->contentOffset().x(), content - strip->width());
    tapEntry(s, strip, 1);
    s.settle();
    QCOMPARE(strip->lightLeakToolbarScroll()->contentOffset().x(), 0.0);
    // A middle entry ends up in the middle.
    tapEntry(s, strip, 10);
    s.settle();
    const double centre = strip->entryWithTag(10)->center().x();
    QCOMPARE(strip->lightLeakToolbarScroll()->contentOffset().x(), centre - strip->width() / 2);
}

void TexturePickerTest::controlsOpenTheSliderCancelRestoresOkKeeps()
{
    QFETCH(int, kind);
    ToolbarScene s;
    const Picker p = pickerOf(s.host, kind);
    const int type = p.strip->kind().layerType;
    s.tap(p.mainButton);
    s.settle();
    tapEntry(s, p.strip, 4);
    s.settle();
    QVERIFY(s.waitForPicture());
    // The full-strength picture is copied so that cancel can be shown to bring it back pixel for
    // pixel.
    const BitmapRef full = s.shown()->clone();

    // The controls button opens this kind's slider over its button bar.
    s.screen->calls.clear();
    // The call log was cleared just before, so the search for hideButtonsInTop sees only calls
    // made by this tap.
    s.tap(p.strip->controlsButton());
    s.settle();
    QCOMPARE(s.host->openSetting(), p.setting);
    // The slider sits directly on its button bar at the host's bottom, while the picker strip has
    // gone below the host.
    QCOMPARE(p.slider->center().y(), s.host->height() - p.slider->height() / 2 - p.buttons->height());
    QVERIFY(p.strip->center().y() > s.host->height());
    QVERIFY(std::find(s.screen->calls.begin(), s.screen->calls.end(), "hideButtonsInTop") != s.screen->calls.end());
    auto layer = texturesOfType(type).front();
    // A freshly picked texture starts at filter value 1.0.
    QCOMPARE(layer->getFilterValue(), 1.0);

    // The slider sets the strength; the picture follows.
    QVERIFY(s.key(Qt::Key_Left, Qt::ShiftModifier));
    QVERIFY(s.key(Qt::Key_Left, Qt::ShiftModifier));
    // After two shifted Left presses the value must lie strictly between 0 and 1 and the picture
    // must change.
    const double weaker = layer->getFilterValue();
    QVERIFY(weaker < 1.0 && weaker > 0.0);
    QVERIFY(s.waitForPicture());
    QVERIFY(!samePixels(s.shown(), full));

    // Cancel: full strength again, the texture stays, the picker comes back marked.
    s.tap(p.buttons->cancelButton());
    s.settle();
    QCOMPARE(s.host->openSetting(), Setting::None);
    QCOMPARE(s.host->currentToolbar(), p.bar);
    QCOMPARE(int(texturesOfType(type).size()), 1);
    QCOMPARE(layer->getFilterValue(), 1.0);
    QCOMPARE(layer->getTextureId(), 4);
    QCOMPARE(p.strip->markedTag(), 4);
    QVERIFY(p.strip->controlsButton());
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), full));

    // OK keeps a changed strength.
    s.tap(p.strip->controlsButton());
    s.settle();
    QVERIFY(s.key(Qt::Key_Left, Qt::ShiftModifier));
    const double kept = layer->getFilterValue();
    // One press is enough here; OK then keeps that value and leaves the layer out of edit mode.
    QVERIFY(kept < 1.0);
    s.tap(p.buttons->okButton());
    s.settle();
    QCOMPARE(layer->getFilterValue(), kept);
    QVERIFY(!layer->isEditMode());
    QCOMPARE(p.strip->markedTag(), 4);
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

void TexturePickerTest::originalShowsThePhotographOrTheNoFilmPicture()
{
    // From the photo library: the photograph arrives on "Original".
    {
        ToolbarScene s;
        LightLeakToolbar* strip = s.host->lightLeakToolbar();
        QVERIFY(strip->originalButton());
        QVERIFY(!strip->originalThumbnail());
        NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
        QVERIFY(pumpUntil([&] { return strip->originalThumbnail() != nullptr; }));
        View* thumbnail = strip->originalThumbnail();
        QCOMPARE(thumbnail->superview(), static_cast<View*>(strip->originalButton()));
        QCOMPARE(thumbnail->center().x(), strip->originalButton()->width() / 2);
        // The thumbnail is centred across the Original button in an 83 by 73 box.
        QCOMPARE(thumbnail->size(), QSizeF(83, 73));
        auto* picture = qobject_cast<ImageView*>(thumbnail->subviews().front());
        QVERIFY(picture);
        // Portrait 300 x 400 scaled to cover 83 x 73: 83 wide.
        QCOMPARE(picture->image().deviceIndependentSize().width(), 83.0);
        // Covering takes the larger scale, 83/300 ≈ 0.277 against 73/400 ≈ 0.183, so the height
        // comes to about 111, at least 73.
        QVERIFY(picture->image().deviceIndependentSize().height() >= 73.0);
        // A second notification replaces it rather than stacking.
        NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
        // Waits for a different thumbnail view, then counts the Original button's subviews whose
        // first child is an ImageView: exactly one means the old thumbnail was taken out.
        QVERIFY(pumpUntil([&] { return strip->originalThumbnail() && strip->originalThumbnail() != thumbnail; }));
        int thumbnails = 0;
        for (View* inner : strip->originalButton()->subviews())
            if (!inner->subviews().empty() && qobject_cast<ImageView*>(inner->subviews().front()))
                ++thumbnails;
        QCOMPARE(thumbnails, 1);
    }
    // Over the camera: the no-film picture, which never takes the photograph.
    TexturePickerToolbar::setCameraVisibleQuery([] { return true; });
    // The query is set before the scene is built, and strips built under it must have no Original
    // button and a no-film image on entry 0.
    ToolbarScene s;
    for (TexturePickerToolbar* strip : std::initializer_list<TexturePickerToolbar*> {
             s.host->lightLeakToolbar(), s.host->dustToolbar(), s.host->bokehToolbar()}) {
        QVERIFY(!strip->originalButton());
        QCOMPARE(strip->entryWithTag(0)->getNormalImageName(), std::string("film_no_film"));
    }
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
    // The predicate is never true, so this only lets 0.2 seconds of events run before checking
    // that no thumbnail arrived.
    pumpUntil([] { return false; }, 0.2);
    QVERIFY(!s.host->lightLeakToolbar()->originalThumbnail());
}

void TexturePickerTest::grabPickers()
{
    // Writes one picture per picker kind into the grab folder at scale 2, after picking entry 2 in
    // each.
    const QString out = grabFolder();
    ToolbarScene s;
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
    const char* names[] = {"light_leak", "dust", "bokeh"};
    for (int kind = 0; kind < 3; ++kind) {
        const Picker p = pickerOf(s.host, kind);
        s.tap(p.mainButton);
        s.settle();
        tapEntry(s, p.strip, 2);
        s.settle();
        QVERIFY(s.waitForPicture());
        // Waits up to 5 seconds for the Original thumbnail without failing if it never comes, then
        // scrolls back to the start so the Original entry is in the picture.
        pumpUntil([&] { return p.strip->originalThumbnail() != nullptr; }, 5);
        p.strip->strip()->setContentOffset({0, 0});
        QVERIFY(s.window.savePng(out + QString("/picker_%1.png").arg(names[kind]), 2.0));
    }
    qInfo("picker grabs in %s", qPrintable(out));
}

void TexturePickerTest::grabPickerDark()
{
    // Dark mode is set before the scene is built and cleared only after the scene is destroyed at
    // the end of the inner block.
    Util::setDarkMode(true);
    {
        ToolbarScene s;
        s.tap(s.host->lightLeakButton());
        s.settle();
        tapEntry(s, s.host->lightLeakToolbar(), 3);
        s.settle();
        // In dark mode the controls button uses the light-leak controls image with a _dark suffix.
        QCOMPARE(s.host->lightLeakToolbar()->controlsButton()->getNormalImageName(),
            std::string("light_leak_controls_dark"));
        QVERIFY(s.waitForPicture());
        QImage image = s.window.grabImage(2.0);
        // Crops the host's band from a grab at scale 2: its top in points times 2, 828 pixels wide
        // for the 414-point host, and twice its height.
        const QRect rect = QRectF(QPointF(0, s.host->frame().top() * 2), QSizeF(828, s.host->height() * 2)).toRect();
        QVERIFY(image.copy(rect).save(grabFolder() + "/picker_light_leak_dark.png"));
    }
    Util::setDarkMode(false);
}

QTEST_MAIN(TexturePickerTest)
#include "TexturePickerTest.moc"
