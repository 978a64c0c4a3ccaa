// The main screen's stock-image page: arriving by the wheel, the keys, a drag
// or its caption starts the first load; the captions take one to their page;
// a page that cannot be had says why instead of staying blank. Against a
// loopback server only.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>

#include "content/ContentNetwork.h"
#include "content/LocalHttpServer.h"
#include "content/PixabayParser.h"
#include "content/PixabayView.h"
#include "content/QtUrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "platform/Localization.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Window.h"
#include "shell/MainView.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

// Key written into every configuration that configure sets up; the tests never read it back.
const std::string kKey = "12345678-0123456789abcdef012345678";

// Builds a JSON search answer with `count` hits whose ids start at 700 and whose picture addresses
// point back at the given server's base. For example, count 3 gives ids 700, 701 and 702, with
// preview and web-format paths /thumb/0.png to /thumb/2.png and large paths /large/0.png to
// /large/2.png.
std::string answerWithHits(const test::LocalHttpServer& server, int count) {
    nlohmann::json hits = nlohmann::json::array();
    // Each hit gives the same web-format size, 640 by 427, so every hit has a fixed shape.
    for (int n = 0; n < count; ++n)
        hits.push_back({{"id", 700 + n},
                        {"previewURL", server.base() + "/thumb/" + std::to_string(n) + ".png"},
                        {"webformatURL", server.base() + "/thumb/" + std::to_string(n) + ".png"},
                        {"largeImageURL", server.base() + "/large/" + std::to_string(n) + ".png"},
                        {"webformatWidth", 640},
                        {"webformatHeight", 427}});
    // The hits sit under a single "hits" key, as in the stock service's answer shape.
    return nlohmann::json{{"hits", hits}}.dump();
}

// Points the parser's default environment and the content network at one shared fetcher, with the
// host captured here. It must run again whenever the server is replaced, because the old host
// stays in the environment.
void configure(const std::string& host) {
    auto fetcher = std::make_shared<QtUrlFetcher>();
    PixabayParser::Environment environment;
    environment.configuration.pixabayHost = host;
    environment.configuration.pixabayKey = kKey;
    environment.fetcher = fetcher;
    PixabayParser::setDefaultEnvironment(environment);
    ContentNetwork::setFetcher(fetcher);
    // A fresh response cache each time, so a configuration does not carry answers over from an
    // earlier one.
    ContentNetwork::setCache(std::make_shared<UrlResponseCache>(""));
}

} // namespace

// Each slot gets a fresh home folder, loopback server and manual clock from init. It builds the
// window itself through openMain, after any server answers are set, and cleanup takes everything
// down again.
class StockPageArrivalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<test::LocalHttpServer> server;
    // Animation time moves only through run and arrive, in steps of 1/60 s.
    std::unique_ptr<ManualAnimationClock> clock;
    std::unique_ptr<Window> window;
    // Owned by the window's root view; cleared in cleanup before the window goes.
    MainView* main = nullptr;

    // Advances the clock one 1/60 s frame at a time and pumps events for a millisecond after each
    // frame, so run(1.0) gives about 60 frames.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            pumpFor(0.001);
        }
    }
    // Makes the screenshot folder and fills the root view with a new MainView. It then shows the
    // window and lets 0.3 s of frames pass before any input is sent.
    void openMain() {
        QDir().mkpath(QDir::temp().filePath("halvane-compose-grabs"));
        window = std::make_unique<Window>();
        main = window->rootView()->addSubview(std::make_unique<MainView>(window->rootView()->bounds()));
        window->show();
        run(0.3);
    }
    // Sends one gesture toward the stock page at a point 300 pixels in and 250 pixels above the
    // window's bottom, then one frame. The string must be one of the four data-row values; any
    // other string sends nothing but still runs the frame.
    void arrive(const QString& input) {
        const QPointF over(300, window->height() - 250.0);
        if (input == "wheel") {
            // The wheel event goes to the viewport widget, with the point also mapped to global
            // coordinates.
            QWidget* vp = window->viewport();
            // One notch sideways (Shift turns the wheel sideways).
            QWheelEvent e(over, vp->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
            // sendEvent delivers at once, so the page has seen the notch before the frame below.
            QApplication::sendEvent(vp, &e);
        } else if (input == "keys") {
            // Ctrl+Right is sent to the window rather than to the viewport.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
            QApplication::sendEvent(window.get(), &press);
        } else if (input == "drag") {
            // Ten moves of 25 pixels each to the left, one frame apart, so the press ends 250
            // pixels to the left where the release happens.
            pressAt(*window, over);
            for (int i = 1; i <= 10; ++i) {
                clock->advance(1.0 / 60);
                moveAt(*window, over - QPointF(25.0 * i, 0));
            }
            releaseAt(*window, over - QPointF(250, 0));
        } else if (input == "caption") {
            // Taps the middle of the logo button, converted to window coordinates by passing
            // nullptr as the target view.
            MyButton* logo = main->pixabayLogo();
            tapAt(*window, logo->convertPointTo(logo->bounds().center(), nullptr));
        }
        // The first frame of the way there.
        clock->advance(1.0 / 60);
        pumpFor(0.001);
    }

private slots:
    // Runs once for the whole binary, before any init.
    void initTestCase() { installProgramServices(); }
    void init() {
        home = std::make_unique<TempHome>();
        server = std::make_unique<test::LocalHttpServer>();
        clock = std::make_unique<ManualAnimationClock>();
        // Must come after the server is made, since configure reads its base address.
        configure(server->base());
    }
    // The main pointer is cleared and the window destroyed first. Then the global parser and
    // network hooks are emptied, and only after that the server, clock and home go, so no slot's
    // settings reach the next.
    void cleanup() {
        main = nullptr;
        window.reset();
        PixabayParser::setDefaultEnvironment({});
        ContentNetwork::setFetcher(nullptr);
        ContentNetwork::setCache(nullptr);
        server.reset();
        clock.reset();
        home.reset();
    }

    // Each row's string selects one branch of arrive.
    void arrivingStartsTheFirstLoad_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("the wheel") << "wheel";
        QTest::newRow("Ctrl+Right") << "keys";
        QTest::newRow("a drag") << "drag";
        QTest::newRow("the caption") << "caption";
    }
    void arrivingStartsTheFirstLoad() {
        QFETCH(QString, input);
        // The search path is answered with six hits before the window exists, so the first load
        // can find them.
        server->answer("/api/", {200, answerWithHits(*server, 6), {{"Content-Type", "application/json"}}, 0});
        openMain();
        PixabayView* page = main->pixabayView();
        QVERIFY(page && page->isEnabled());
        // Nothing may have loaded before the gesture.
        QVERIFY(!page->parsedInitialEditorial());
        arrive(input);
        // The main scroll has already moved right after one frame.
        QVERIFY(main->scroll()->contentOffset().x() > 0);
        // Started at the first step, however far it went.
        QVERIFY(page->parsedInitialEditorial());
        run(1.0);
        // pumpUntil returns false if six objects never arrive, which fails the check.
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 6; }));
        // Page 1 is the stock page; the photo label brings back page 0.
        QCOMPARE(main->currentPage(), 1);
        QVERIFY(!page->pageNotice());
        // One screenshot per input, named after the row's string.
        window->savePng(QDir::temp().filePath("halvane-compose-grabs/stock-page-" + input + ".png"));
        // The other caption takes one back.
        tapAt(*window, main->photoLabel()->convertPointTo(main->photoLabel()->bounds().center(), nullptr));
        run(1.0);
        QCOMPARE(main->currentPage(), 0);
    }

    // Two columns: how the server misbehaves and the exact notice expected. Only the unreachable
    // case expects the uppercased "No internet" text; the other three share one sentence.
    void aPageThatCannotBeHadSaysWhy_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("notice");
        // Translated when the rows are made, so the expectation follows the current language.
        const QString noInternet = QString::fromStdString(localized("No internet")).toUpper();
        const QString unusable = QString::fromStdString(localized("The free photos could not be loaded."));
        QTest::newRow("network unreachable") << "unreachable" << noInternet;
        QTest::newRow("a malformed answer") << "malformed" << unusable;
        QTest::newRow("an HTTP error") << "error" << unusable;
        QTest::newRow("redirected") << "redirected" << unusable;
    }
    void aPageThatCannotBeHadSaysWhy() {
        QFETCH(QString, answer);
        QFETCH(QString, notice);
        // The server is destroyed and the setup is configured again with its old address, which no
        // longer has a listener.
        if (answer == "unreachable") {
            // Nothing listens there.
            const std::string base = server->base();
            server.reset();
            configure(base);
        } else if (answer == "malformed") {
            // A 200 answer whose JSON stops midway through the first hit.
            server->answer("/api/", {200, "{\"hits\": [ {\"id\": 1,", {}, 0});
        } else if (answer == "error") {
            // A 503 status with a plain-text body.
            server->answer("/api/", {503, "busy", {}, 0});
        } else {
            // A redirect to a non-HTTP scheme, expected to count as unusable.
            server->answer("/api/", {302, "", {{"Location", "ftp://elsewhere.example/api/"}}, 0});
        }
        openMain();
        PixabayView* page = main->pixabayView();
        // Every case arrives by Ctrl+Right.
        arrive("keys");
        run(1.0);
        // Waits for fetching to end so the notice is checked against the final state.
        QVERIFY(pumpUntil([&] { return !page->isFetching(); }));
        QVERIFY(page->pixabayObjects().empty());
        QVERIFY(page->pageNotice());
        QCOMPARE(page->pageNotice()->text(), notice);
        // The notice is fully opaque, not partway through a fade.
        QCOMPARE(page->pageNotice()->alpha(), 1.0);
        window->savePng(QDir::temp().filePath("halvane-compose-grabs/stock-notice-" + answer + ".png"));

        // A search says the same.
        page->textFieldDidChange(QStringLiteral("snow"));
        page->search();
        // The notice is checked right after search returns, while the request is still out.
        QVERIFY(!page->pageNotice()); // gone while it asks
        QVERIFY(pumpUntil([&] { return !page->isFetching(); }));
        QVERIFY(page->pageNotice());
        QCOMPARE(page->pageNotice()->text(), notice);

        // Once the service answers, the notice goes and the pictures come.
        if (!server) {
            server = std::make_unique<test::LocalHttpServer>();
            configure(server->base());
        }
        // Three hits this time, under a different query than the failed search.
        server->answer("/api/", {200, answerWithHits(*server, 3), {{"Content-Type", "application/json"}}, 0});
        page->textFieldDidChange(QStringLiteral("snow field"));
        page->search();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == 3; }));
        QVERIFY(!page->pageNotice());
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(StockPageArrivalTest)
#include "StockPageArrivalTest.moc"
