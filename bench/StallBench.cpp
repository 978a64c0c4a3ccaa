#include <atomic>
// How long the window stands still at most while work runs elsewhere: the
// stall watch times every main-thread event and main-queue task, and these
// benchmarks report the longest one.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "BenchSupport.h"
#include "content/ContentNetwork.h"
#include "content/LocalHttpServer.h"
#include "content/PixabayCell.h"
#include "content/PixabayParser.h"
#include "content/PixabayView.h"
#include "content/QtUrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomIcons.h"
#include "darkroom/DarkroomView.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/StallWatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/SaveDestination.h"
#include "print/save/PhotoAlbumSaver.h"

using namespace halvane;

namespace {

// Runs `action` as one main-queue task, as an input event would run it, then
// the event loop until `done`.
bool runTask(std::function<void()> action, const std::function<bool()>& done, double seconds = 120.0) {
    bool ran = false;
    Dispatch::main([&] {
        action();
        ran = true;
    });
    return bench::pumpEventsUntil([&] { return ran && done(); }, seconds);
}

} // namespace

// The stock-image page with 12 thumbnails that a loopback server answers
// after 6 s each: the longest stretch the main thread was busy from opening
// the page until every thumbnail is shown.
void BM_StallSlowThumbnails(benchmark::State& state) {
    bench::TemporaryHome home;
    auto previous = Dispatch::backend();
    QtDispatchBackend::install();
    constexpr int kHits = 12;
    test::LocalHttpServer server;
    nlohmann::json hits = nlohmann::json::array();
    BitmapRef thumb = bench::cameraLikePhoto(150, 100);
    const std::string png = *encodePng(*thumb);
    for (int n = 0; n < kHits; ++n) {
        const std::string path = "/thumb/" + std::to_string(n) + ".png";
        hits.push_back({{"id", 700 + n},
                        {"previewURL", server.base() + path},
                        {"webformatURL", server.base() + path},
                        {"largeImageURL", server.base() + path},
                        {"webformatWidth", 150},
                        {"webformatHeight", 100}});
        test::LocalHttpServer::Answer slow;
        slow.body = png;
        slow.headers = {{"Content-Type", "image/png"}};
        slow.delaySeconds = 6.0;
        server.answer(path, slow);
    }
    server.answer("/api/", {200, nlohmann::json{{"hits", hits}}.dump(), {{"Content-Type", "application/json"}}, 0});
    auto fetcher = std::make_shared<QtUrlFetcher>();
    PixabayParser::Environment environment;
    environment.configuration.pixabayHost = server.base();
    environment.configuration.pixabayKey = "12345678-0123456789abcdef012345678";
    environment.fetcher = fetcher;
    PixabayParser::setDefaultEnvironment(environment);
    ContentNetwork::setFetcher(fetcher);

    double longest = 0.0;
    std::string what;
    for (auto _ : state) {
        // A cache of its own each round, so every thumbnail is asked for.
        QTemporaryDir cacheDir;
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(cacheDir.path().toStdString()));
        Window window(Window::defaultSize);
        auto* page = window.rootView()->addSubview(std::make_unique<PixabayView>(window.rootView()->bounds()));
        page->initGraphics();
        window.show();
        StallWatch::instance().reset();
        const auto start = std::chrono::steady_clock::now();
        page->parseInitialEditorialImages();
        CollectionView* grid = page->mediaCollectionView();
        const bool shown = bench::pumpEventsUntil(
            [&] {
                if (page->pixabayObjects().size() != size_t(kHits)) return false;
                grid->layoutIfNeeded();
                const auto visible = grid->indexesForVisibleItems();
                if (visible.empty()) return false;
                for (int i : visible) {
                    auto* cell = qobject_cast<PixabayCell*>(grid->cellForItem(i));
                    if (!cell || cell->getImage().isNull()) return false;
                }
                return true;
            },
            30.0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) {
            state.SkipWithError("the thumbnails never came");
            break;
        }
        if (StallWatch::instance().longestMs() > longest) {
            longest = StallWatch::instance().longestMs();
            what = StallWatch::instance().longestWhat();
        }
    }
    state.counters["longest_main_ms"] = longest;
    state.SetLabel(what);
    PixabayParser::setDefaultEnvironment({});
    ContentNetwork::setFetcher(nullptr);
    ContentNetwork::setCache(nullptr);
    Dispatch::setBackend(previous);
}
BENCHMARK(BM_StallSlowThumbnails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// A 24 MP photograph opened in the darkroom, a film, a light leak and dust
// picked, a slider moved and a copy saved, each step a main-queue task as the
// input would run it: the longest single main-thread task or event.
void BM_StallDarkroomJourney24MP(benchmark::State& state) {
    bench::TemporaryHome home;
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(true);
    auto previous = Dispatch::backend();
    QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
    const std::string root = home.path() + "/Pictures";
    std::filesystem::create_directories(root);
    bench::grantLibraryAccess(root);
    auto library = std::make_shared<PhotoLibrary>(root);
    PhotoAlbumSaver::installLibraryAlbum(library);
    const std::string photo = home.path() + "/24mp.jpg";
    std::ofstream(photo, std::ios::binary) << encodeJpeg(*bench::cameraLikePhoto(6000, 4000), 0.92).value_or("");

    // As the program does at its start, long before the darkroom opens.
    std::atomic<bool> iconsWarm{false};
    warmDarkroomIcons([&] { iconsWarm = true; });
    bench::pumpEventsUntil([&] { return iconsWarm.load(); });

    ManualAnimationClock clock;
    LayerEngine& engine = LayerEngine::getInstance();
    auto rendered = [&] { return engine.getRenderer() && !engine.getRenderer()->isBusy(); };
    double longest = 0.0;
    std::string what;
    for (auto _ : state) {
        Window window(Window::defaultSize);
        window.show();
        DarkroomView* darkroom = nullptr;
        StallWatch::instance().reset();
        const auto start = std::chrono::steady_clock::now();
        bool ok = runTask(
            [&] {
                DarkroomView::openPhotoFile(window.rootView(), photo,
                                            [&](DarkroomView* opened, const std::string&) { darkroom = opened; });
            },
            [&] {
                clock.advance(1.0 / 60);
                return darkroom && darkroom->imageView() && darkroom->imageView()->pictureCount() > 0 &&
                       !darkroom->isLoadingFullSize() && rendered();
            });
        DarkroomLayerRef dust;
        const std::pair<int, const char*> picks[] = {{kLayerFilm, "1"}, {kLayerLightLeak, "2"}, {kLayerDust, "3"}};
        for (const auto& [type, data] : picks) {
            ok = ok && runTask(
                           [&, type = type, data = data] {
                               auto layer = engine.createOrReuseLayerOfType(type, data);
                               engine.useAnyChangesInCurrentEditingLayer();
                               engine.remakeTargetChain();
                               if (type == kLayerDust) dust = layer;
                           },
                           rendered);
        }
        ok = ok && dust && runTask(
                               [&] {
                                   dust->setFilterValue(0.4);
                                   engine.remakeTargetChain();
                               },
                               rendered);
        ok = ok && runTask([&] { darkroom->saveImageToDestination(kSaveCopy); },
                           [&] {
                               clock.advance(1.0 / 60);
                               return !darkroom->isSaving();
                           },
                           600.0);
        library->waitForWorker();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok || !darkroom->lastSaveError().empty()) {
            state.SkipWithError("the journey did not finish");
            break;
        }
        if (StallWatch::instance().longestMs() > longest) {
            longest = StallWatch::instance().longestMs();
            what = StallWatch::instance().longestWhat();
        }
        engine.resetEverything();
        bench::pumpEventsUntil(rendered, 10.0);
    }
    state.counters["longest_main_ms"] = longest;
    state.SetLabel(what);
    engine.setRenderer(nullptr);
    LibraryAuthorization::reset();
    Dispatch::setBackend(previous);
}
BENCHMARK(BM_StallDarkroomJourney24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
