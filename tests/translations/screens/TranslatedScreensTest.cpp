// The screens in English, Swedish and Chinese: each is grabbed to PNG
// (HALVANE_GRAB_DIR, else the build's grabs/translations folder) and no
// translated text may be cut off or run out of its box.
#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <functional>

#include "PhotoBrowserSupport.h"
#include "ToolbarTestSupport.h"
#include "TsFile.h"
#include "content/EditorialManager.h"
#include "content/UrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/SavedPopupView.h"
#include "darkroom/ToolsToolbar.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/qt/QtTranslator.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "shell/AllowCameraAccessView.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/MainEditorialView.h"
#include "shell/MainView.h"
#include "shell/SettingsView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::test;
using namespace halvane::toolbartest;

namespace {

// Every fetch fails at once with an error, so the start screen is built without touching the
// network.
class NoNetwork : public ImmediateUrlFetcher {
public:
    FetchResult fetch(const FetchRequest&) override {
        FetchResult result;
        result.error = "no network in tests";
        return result;
    }
};

// mkpath creates any missing parent folders and does nothing if the folder exists.
QString grabFolder() {
    const QString dir = qEnvironmentVariable("HALVANE_GRAB_DIR", QStringLiteral(HALVANE_BUILD_DIR "/grabs/translations"));
    QDir().mkpath(dir);
    return dir;
}

// The texts a screen may show in a language: the table's translations (and
// their upper case), or the English keys.
QSet<QString> shownTexts(const std::string& language) {
    QSet<QString> texts;
    const std::string file = language == "en" ? "sv" : language;
    texts::TsFile ts;
    if (!texts::readTsFile(std::string(HALVANE_SOURCE_DIR) + "/translations/halvane_" + file + ".ts", ts)) return texts;
    for (const texts::TsMessage& m : ts.messages) {
        if (!m.finished()) continue;
        const QString text = QString::fromStdString(language == "en" ? m.source : m.translation);
        texts.insert(text);
        texts.insert(text.toUpper());
    }
    return texts;
}

// Any hidden or fully transparent ancestor hides the view, so text on hidden pages is not judged.
bool visible(const View* view) {
    for (const View* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.0) return false;
    return true;
}

// WrapAtWordBoundaryOrAnywhere breaks a word wider than the box instead of letting it overflow, so
// the count is the lines the text really needs.
int wrappedLines(const QString& text, const QFont& font, double width) {
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each createLine takes as much text as fits in width; the loop ends when the paragraph is
        // used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        // An empty paragraph gets no line from the layout but still takes one on screen: "a\n\nb"
        // counts 1 + 1 + 1 = 3.
        lines += paragraph.isEmpty() ? 1 : 0;
    }
    return lines;
}

// Translated texts on the screen that are cut off or taller than their box.
QStringList problemsIn(const View* root, const QSet<QString>& texts) {
    QStringList problems;
    std::function<void(const View*)> walk = [&](const View* view) {
        if (!visible(view)) return;
        if (auto* label = qobject_cast<const Label*>(view); label && texts.contains(label->text())) {
            const QFontMetricsF metrics(label->font());
            const double width = label->bounds().width(), height = label->bounds().height();
            const QStringList lines = label->text().split(QLatin1Char('\n'));
            // A single-line label cannot wrap, so each explicit line must fit the width; the half
            // point allows for rounding.
            if (label->numberOfLines() == 1) {
                for (const QString& line : lines)
                    if (metrics.horizontalAdvance(line) > width + 0.5)
                        problems << QStringLiteral("cut off (%1 wide in %2): %3")
                                        .arg(metrics.horizontalAdvance(line), 0, 'f', 1)
                                        .arg(width)
                                        .arg(label->text());
            } else {
                const int needed = wrappedLines(label->text(), label->font(), width);
                // numberOfLines 0 means no limit, treated as 1000.
                const int allowed = label->numberOfLines() > 0 ? label->numberOfLines() : 1000;
                // Three lines at a spacing of 16 need 48 points, so a 40-high label fails even
                // when its line limit allows three.
                if (needed > allowed || needed * metrics.lineSpacing() > height + 0.5)
                    problems << QStringLiteral("%1 lines in %2 x %3: %4").arg(needed).arg(width).arg(height).arg(label->text());
            }
        }
        if (auto* text = qobject_cast<const TextView*>(view); text && texts.contains(text->text())) {
            // The height of 1e6 leaves the height open, so fits is the height the text needs at
            // the view's width.
            const QSizeF fits = text->sizeThatFits(QSizeF(text->bounds().width(), 1e6));
            if (fits.height() > text->bounds().height() + 0.5)
                problems << QStringLiteral("needs %1 of %2 high: %3").arg(fits.height()).arg(text->bounds().height()).arg(text->text());
        }
        // Children are walked even under a matching label, so text nested inside another view is
        // still checked.
        for (const View* child : view->subviews()) walk(child);
    };
    walk(root);
    return problems;
}

} // namespace

// Qt data-driven test: screens runs once per row of screens_data, and init and cleanup wrap each
// run.
class TranslatedScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installServices(); }
    void init();
    void cleanup();

    void screens_data();
    void screens();
    void chineseTextIsDrawnWithTheSimplifiedChineseFace();

private:
    void check(const View* root, const QString& name);

    // Set per row by screens; problems_ collects the problems of every screen in the row so one
    // failure lists them all.
    std::string language_;
    QSet<QString> texts_;
    QStringList problems_;
};

// Light mode and no inset give every row the same layout.
void TranslatedScreensTest::init() {
    Util::setDarkMode(false);
    Settings::getInstance().setInsetHeight(0);
}

// Clears the translator so that the next row or test starts in English.
void TranslatedScreensTest::cleanup() {
    setTranslator({});
    setChosenLanguage("");
    Util::setDarkMode(false);
}

void TranslatedScreensTest::check(const View* root, const QString& name) {
    const QStringList found = problemsIn(root, texts_);
    for (const QString& p : found) problems_ << name + ": " + p;
}

void TranslatedScreensTest::screens_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Swedish") << QStringLiteral("sv");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN");
}

void TranslatedScreensTest::screens() {
    QFETCH(QString, language);
    language_ = language.toStdString();
    // The install must give back the requested language; a fallback to English would quietly test
    // English three times.
    QCOMPARE(QtTranslator::install(language_, HALVANE_RESOURCE_DIR "/translations"), language_);
    // Follows install so that the fonts match the language just installed.
    WidgetStyle::installLanguageFonts();
    texts_ = shownTexts(language_);
    QVERIFY(!texts_.isEmpty());
    problems_.clear();
    // For example "<grabs>/sv-" prefixes "start.png".
    const QString out = grabFolder() + "/" + language + "-";

    {
        TemporaryLibrary lib;
        ManualAnimationClock clock;
        // Every third photo is portrait (200 × 300); the rest are landscape.
        for (int i = 0; i < 12; ++i)
            lib.addPhoto("p" + std::to_string(i) + ".jpg", i, i % 3 ? 300 : 200, i % 3 ? 200 : 300, 1000 + i);

        // The start screen: articles and their toolbar.
        {
            EditorialManager::Options options;
            options.fetcher = std::make_shared<NoNetwork>();
            options.cache = std::make_shared<UrlResponseCache>("");
            auto articles = EditorialManager::create(options);
            Window window;
            window.show();
            View* root = window.rootView();
            root->addSubview(std::make_unique<MainEditorialView>(root->bounds(), articles.get(), lib.sharedLibrary(), &lib.images()));
            // Advancing the clock lets the opening animations finish before the grab.
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "start.png", 2.0));
            check(root, QStringLiteral("start screen"));
        }
        // The photo screen, with the stock-image hint.
        {
            Settings::getInstance().setDateWhenAppWasStartedForTheFirstTime();
            Window window;
            window.show();
            View* root = window.rootView();
            auto* screen = root->addSubview(std::make_unique<MainView>(root->bounds(), lib.sharedLibrary(), &lib.images()));
            clock.advance(0.5);
            // The condition is never true, so this just waits 0.3 seconds.
            waitUntil([] { return false; }, 0.3);
            screen->showToastBarForPixabayView();
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "photos.png", 2.0));
            check(root, QStringLiteral("photo screen"));
        }
        // Settings.
        {
            Window window;
            window.show();
            View* root = window.rootView();
            auto* sheet = root->addSubview(std::make_unique<SettingsView>(SettingsView::Style::Light, root->bounds()));
            // The grab waits for the sheet's snapshot.
            sheet->addGraphics();
            waitUntil([&] { return sheet->hasSnapshot(); });
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "settings.png", 2.0));
            check(root, QStringLiteral("settings"));
        }
        // The access pages, asked and refused.
        {
            Window window;
            window.show();
            View* root = window.rootView();
            auto* page = root->addSubview(std::make_unique<AllowPhotoFolderAccessView>(root->bounds(), lib.sharedLibrary()));
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "photo-access.png", 2.0));
            check(root, QStringLiteral("photo access"));
            // Resetting authorization makes the next request ask again, and the stored answer
            // refuses it.
            TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::DontAllow));
            LibraryAuthorization::reset();
            page->askPermissionsToPhotoLibrary();
            QVERIFY(waitUntil([&] { return page->isShowingRefusedState(); }));
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "photo-access-refused.png", 2.0));
            check(root, QStringLiteral("photo access refused"));
        }
        {
            Window window;
            window.show();
            View* root = window.rootView();
            auto* screen = root->addSubview(std::make_unique<MainView>(root->bounds(), lib.sharedLibrary(), &lib.images()));
            // The refusal from the block above is still in force, so this block depends on running
            // after it.
            QVERIFY(screen->hasUserDeclinePermissionsToPhotoLibrary());
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "photos-refused.png", 2.0));
            check(root, QStringLiteral("photo screen refused"));
        }
        {
            Window window;
            window.show();
            View* root = window.rootView();
            root->addSubview(std::make_unique<AllowCameraAccessView>(root->bounds()));
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "camera-access.png", 2.0));
            check(root, QStringLiteral("camera access"));
        }
        {
            // Refused before: the page says how to allow it.
            CameraAuthorization::setPrompt([](std::function<void(bool)> reply) { reply(false); });
            CameraAuthorization::reset();
            bool answered = false;
            CameraAuthorization::requestAccess([&](bool) { answered = true; });
            QVERIFY(waitUntil([&] { return answered; }));
            Window window;
            window.show();
            View* root = window.rootView();
            root->addSubview(std::make_unique<AllowCameraAccessView>(root->bounds()));
            clock.advance(1.0);
            QVERIFY(window.savePng(out + "camera-access-refused.png", 2.0));
            check(root, QStringLiteral("camera access refused"));
            CameraAuthorization::setPrompt({});
            CameraAuthorization::reset();
        }
    }

    // The darkroom's bars.
    {
        ToolbarScene s;
        DarkroomToolbarView* host = s.host;
        auto grab = [&](const char* name) {
            // Each grab settles the scene first, then saves and checks the whole window.
            s.settle();
            QVERIFY(s.window.savePng(out + "darkroom-" + name + ".png", 2.0));
            check(s.window.rootView(), QStringLiteral("darkroom %1").arg(QLatin1String(name)));
        };
        grab("film");
        s.tap(host->toolsButton());
        grab("tools");
        s.tap(host->toolsToolbar()->buttonForLayerType(kLayerExposure));
        grab("exposure");
        s.key(Qt::Key_Return);
        host->showCropView();
        grab("crop");
        // Without the darkroom's overlay here, the crop bar's own cancel closes it.
        s.tap(host->cropToolbarButtons()->cancelButton());
        s.settle();
        host->lightLeakButtonPressed();
        grab("lightleak");
        host->dustButtonPressed();
        grab("dust");
        host->bokehButtonPressed();
        grab("bokeh");
        // The film controls as the hand opens them: a film from the picker,
        // then the controls button over it.
        s.tap(host->filmButton());
        s.settle();
        host->filmToolbar()->createPackage("Color", false);
        s.settle();
        FilmToolbar* strip = host->filmToolbar()->filmToolbar();
        QVERIFY(strip);
        // Centring the strip on the film with tag 1 keeps the tap on the button.
        MyButton* portra = strip->buttonWithTag(1);
        QVERIFY(portra);
        strip->adjustToolbarContentOffset(portra->center().x() - strip->width() / 2);
        s.settle();
        s.tap(portra);
        s.settle();
        // The controls button appears only after a film is picked.
        QVERIFY(strip->buttonWithTag(FilmToolbar::controlsButtonTag));
        s.tap(strip->buttonWithTag(FilmToolbar::controlsButtonTag));
        grab("film-controls");
        s.key(Qt::Key_Escape);
        host->showSavingDialog();
        grab("save");
        auto* popup = s.window.rootView()->addSubview(std::make_unique<SavedPopupView>(s.window.rootView()->bounds()));
        popup->animateIn();
        grab("saved");
        // Detaches the renderer, lets pending work drain, then resets the engine so later tests
        // start from a clean engine.
        LayerEngine::getInstance().setRenderer(nullptr);
        pumpUntil([] { return false; }, 0.05);
        LayerEngine::getInstance().resetEverything();
    }

    // Every problem from every screen of the row is reported in one failure.
    QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));
}

// The face that actually draws the characters, as Qt lays them out.
QStringList facesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    return faces;
}

void TranslatedScreensTest::chineseTextIsDrawnWithTheSimplifiedChineseFace() {
    const QString chinese = QStringLiteral("设置直");
    QCOMPARE(QtTranslator::install("sv", HALVANE_RESOURCE_DIR "/translations"), std::string("sv"));
    // With Swedish installed the Chinese family is not among Roboto's families, so adding it must
    // come from installing zh_CN.
    QVERIFY(!WidgetStyle::fontWithName("Roboto", 12).families().contains(QLatin1String(WidgetStyle::chineseFamily)));
    QCOMPARE(QtTranslator::install("zh_CN", HALVANE_RESOURCE_DIR "/translations"), std::string("zh_CN"));
    // Each of these fonts must hand the Chinese characters to the Chinese face alone, not to a
    // system fallback.
    for (const char* name : {"Roboto", "HelveticaNeue-Thin", "Arial-BoldMT", "Quicksand-Regular"})
        QCOMPARE(facesDrawing(chinese, WidgetStyle::fontWithName(name, 12)), QStringList{QLatin1String(WidgetStyle::chineseFamily)});
    // Latin text keeps its own face.
    QCOMPARE(facesDrawing(QStringLiteral("Film"), WidgetStyle::fontWithName("Roboto", 12)), QStringList{QStringLiteral("Roboto")});
    // Dialogs and labels without a font of their own.
    WidgetStyle::installLanguageFonts();
    // After installLanguageFonts the default font falls back to the Chinese face too.
    QCOMPARE(facesDrawing(chinese, QFont()), QStringList{QLatin1String(WidgetStyle::chineseFamily)});
}

QTEST_MAIN(TranslatedScreensTest)
#include "TranslatedScreensTest.moc"
