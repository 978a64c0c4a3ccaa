// The photo grid over a library of 10,000 photographs: one frame of steady
// scrolling with the thumbnails at hand (layout plus paint), and the first
// screenful of thumbnails painted after the screen is shown, cold (a fresh
// library object and an empty thumbnail folder) and warm.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>
#include <cstdio>

#include "BenchSupport.h"
#include "platform/Paths.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/LayoutQueue.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/CameraRollCell.h"
#include "shell/CameraRollView.h"

namespace {

using namespace halvane;
namespace fs = std::filesystem;

// A home of its own, so the user's Pictures, caches and state are never
// touched; the environment is put back after each benchmark.
class GridHome {
public:
    GridHome() {
        char tmpl[] = "/tmp/halvane-gridbench-XXXXXX";
        folder_ = ::mkdtemp(tmpl);
    }
    ~GridHome() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const std::string& folder() const { return folder_; }
    void enter() {
        saved_.clear();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder_ + "/.cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ + "/.config").c_str(), 1);
        Paths::setDocumentsFolder("");
        QtDispatchBackend::install();
    }
    void leave() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        Paths::setDocumentsFolder("");
    }
    void grant(const std::string& root) {
        LibraryAuthorization::reset();
        LibraryAuthorization::setPrompt(
            [root](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, root}); });
        LibraryAuthorization::requestAuthorization({});
        LibraryAuthorization::setPrompt({});
    }

private:
    std::string folder_;
    std::map<std::string, std::optional<std::string>> saved_;
};

GridHome& home() {
    static GridHome h;
    return h;
}

// 10,000 small JPEGs in 100 albums, in four shapes, one minute apart, made once.
const std::string& library10k() {
    static std::string root = [] {
        const std::string r = home().folder() + "/Pictures";
        const QSize shapes[] = {{96, 64}, {64, 96}, {80, 80}, {64, 112}};
        for (int i = 0; i < 10000; ++i) {
            const std::string folder = r + "/Album " + std::to_string(i % 100);
            if (i < 100) fs::create_directories(folder);
            const std::string path = folder + "/IMG_" + std::to_string(i) + ".jpg";
            QImage image(shapes[i % 4], QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
            image.save(QString::fromStdString(path), "JPEG", 85);
            struct timeval times[2];
            times[0].tv_sec = times[1].tv_sec = 1600000000 + 60L * i;
            times[0].tv_usec = times[1].tv_usec = 0;
            ::utimes(path.c_str(), times);
        }
        return r;
    }();
    return root;
}

// The grid where the main screen puts it, in a window of the default size.
struct GridScreen {
    GridScreen(const std::shared_ptr<PhotoLibrary>& library, ImageManager& images) : window(Window::defaultSize) {
        const QSize s = Window::defaultSize;
        auto view = std::make_unique<CameraRollView>(QRectF(0, 60, s.width(), s.height() - 120), library, &images);
        grid = window.rootView()->addSubview(std::move(view));
        window.rootView()->setBackgroundColor(QColor(0xee, 0xee, 0xee));
    }
    bool screenfulShown() const {
        CollectionView* c = grid->negativeCollectionView();
        const std::vector<int> visible = c->indexesForVisibleItems();
        if (visible.empty()) return false;
        for (int index : visible) {
            auto* cell = static_cast<CameraRollCell*>(c->cellForItem(index));
            if (!cell || (cell->getImage().isNull() && !cell->isShowingEmptyTile())) return false;
        }
        return true;
    }
    void paint(QImage& frame) {
        LayoutQueue::flush();
        QPainter painter(&frame);
        painter.setRenderHints(window.renderHints());
        const QRectF area(QPointF(0, 0), QSizeF(window.pointSize()));
        window.scene()->render(&painter, area, area);
    }
    Window window;
    CameraRollView* grid = nullptr;
};

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

bool runUntil(const std::function<bool()>& done, double deadlineSeconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadlineSeconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (!done()) QThread::usleep(200);
    }
    return true;
}

// One frame of scrolling at about 1,800 points a second through a stretch of
// 10,000 photographs whose thumbnails were shown before: the offset moves,
// cells are reused and filled, and the window is painted (at scale 2).
void BM_GridScrollFrame(benchmark::State& state) {
    home().enter();
    const std::string root = library10k();
    home().grant(root);
    {
        ManualAnimationClock clock;
        auto library = std::make_shared<PhotoLibrary>(root);
        ImageManager images(*library, ThumbnailCache(home().folder() + "/.cache/thumbnails"));
        GridScreen screen(library, images);
        screen.grid->startWithADefaultFolder();
        // The listing comes from the library queue.
        bench::pumpEventsUntil([&] { return !screen.grid->isListing(); });
        CollectionView* c = screen.grid->negativeCollectionView();
        if (c->numberOfItems() != 10000) state.SkipWithError("the grid did not list 10,000 photographs");
        // Show a stretch of about 1,200 photographs once, so their thumbnails are at hand.
        const double start = 20000, span = 40000, step = 30;
        for (double y = start; y <= start + span; y += c->height() / 2) {
            c->setContentOffset(QPointF(0, y));
            runUntil([&] { return screen.screenfulShown(); }, 30);
        }
        QImage frame(QSize(414 * 2, 896 * 2), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        double y = start;
        double direction = 1;
        std::vector<double> frames;
        QElapsedTimer timer;
        for (auto _ : state) {
            timer.start();
            y += direction * step;
            if (y > start + span || y < start) direction = -direction;
            c->setContentOffset(QPointF(0, y));
            clock.advance(1.0 / 60);
            screen.paint(frame);
            benchmark::DoNotOptimize(frame.constBits());
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
        state.counters["rss_MiB"] = residentMiB();
        state.counters["cells"] = c->cellCount();
        state.counters["thumbnails_MiB"] = double(screen.grid->thumbnailMemoryBytes()) / (1024 * 1024);
        state.counters["requests"] = screen.grid->thumbnailRequestsStarted();
        images.waitForDone();
    }
    home().leave();
}
BENCHMARK(BM_GridScrollFrame)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Memory after listing 10,000 photographs and scrolling from the first to the
// last, a screen at a time, each screenful shown: the decoded thumbnails kept
// stay within the grid's byte limit.
void BM_GridScrollEndToEnd10k(benchmark::State& state) {
    home().enter();
    const std::string root = library10k();
    home().grant(root);
    {
        ManualAnimationClock clock;
        auto library = std::make_shared<PhotoLibrary>(root);
        ImageManager images(*library, ThumbnailCache(home().folder() + "/.cache/thumbnails"));
        for (auto _ : state) {
            GridScreen screen(library, images);
            screen.grid->startWithADefaultFolder();
            CollectionView* c = screen.grid->negativeCollectionView();
            const double end = c->maximumContentOffset().y();
            bool shown = true;
            for (double y = 0; y <= end + 1; y += c->height() - 90) {
                c->setContentOffset(QPointF(0, std::min(y, end)));
                shown = runUntil([&] { return screen.screenfulShown(); }, 30) && shown;
            }
            if (!shown) state.SkipWithError("a screenful did not arrive");
            state.counters["thumbnails_MiB"] = double(screen.grid->thumbnailMemoryBytes()) / (1024 * 1024);
            state.counters["limit_MiB"] = double(CameraRollView::thumbnailMemoryLimit) / (1024 * 1024);
            state.counters["rss_MiB"] = residentMiB();
            images.waitForDone();
        }
    }
    home().leave();
}
BENCHMARK(BM_GridScrollEndToEnd10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// From showing the photo screen's grid to its first screenful of thumbnails
// painted. Cold: a new library object (every header read) and an empty
// thumbnail folder; warm: the library listed and the thumbnails stored before.
void BM_GridFirstScreen10k(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    home().enter();
    const std::string root = library10k();
    home().grant(root);
    {
        ManualAnimationClock clock;
        std::shared_ptr<PhotoLibrary> library;
        std::unique_ptr<ImageManager> images;
        int round = 0;
        const auto fresh = [&] {
            images.reset();
            library = std::make_shared<PhotoLibrary>(root);
            images = std::make_unique<ImageManager>(
                *library, ThumbnailCache(home().folder() + "/.cache/thumbs-" + std::to_string(round++)));
        };
        if (warm) {
            fresh();
            GridScreen screen(library, *images);
            screen.grid->startWithADefaultFolder();
            runUntil([&] { return screen.screenfulShown(); }, 60);
            images->waitForDone();
        }
        QImage frame(QSize(414 * 2, 896 * 2), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        bool shown = true;
        for (auto _ : state) {
            if (!warm) {
                state.PauseTiming();
                fresh();
                state.ResumeTiming();
            }
            GridScreen screen(library, *images);
            screen.grid->startWithADefaultFolder();
            shown = runUntil([&] { return screen.screenfulShown(); }, 60) && shown;
            screen.paint(frame);
            benchmark::DoNotOptimize(frame.constBits());
            state.PauseTiming();
            images->waitForDone();
            state.ResumeTiming();
        }
        if (!shown) state.SkipWithError("the first screenful did not arrive");
        images.reset();
        library.reset();
    }
    home().leave();
}
BENCHMARK(BM_GridFirstScreen10k)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
