// Photo library: listing a large library, and thumbnails with and without the
// shared thumbnail cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/StateFile.h"

namespace {

using namespace halvane;
namespace fs = std::filesystem;

// A home of its own for the library benchmarks, so the user's Pictures,
// caches and state are never touched; the environment is put back after.
class BenchHome {
public:
    BenchHome() {
        char tmpl[] = "/tmp/halvane-librarybench-XXXXXX";
        folder_ = ::mkdtemp(tmpl);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    ~BenchHome() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const std::string& folder() const { return folder_; }

    // Points the environment here for one benchmark.
    void enter() {
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder_ + "/.cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ + "/.config").c_str(), 1);
        Paths::setDocumentsFolder("");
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
        fs::create_directories(root);
        LibraryAuthorization::setPrompt(
            [root](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, root}); });
        LibraryAuthorization::requestAuthorization({});
        LibraryAuthorization::setPrompt({});
    }

private:
    std::string folder_;
    std::map<std::string, std::optional<std::string>> saved_;
};

BenchHome& home() {
    static BenchHome h;
    return h;
}

std::string smallJpeg(int i) {
    auto bitmap = Bitmap::create(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = uint8_t(i * 7 + x);
            p[1] = uint8_t(i * 13 + y);
            p[2] = uint8_t(x + y);
            p[3] = 255;
        }
    char date[32];
    std::snprintf(date, sizeof(date), "20%02d:%02d:%02d %02d:%02d:%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28,
                  i % 24, i % 60, (i * 7) % 60);
    auto metadata = std::make_shared<ImageMetadata>();
    metadata->exif = makeExif(1, date);
    bitmap->setMetadata(metadata);
    return encodeJpeg(*bitmap, 0.85).value_or("");
}

// 10,000 small dated JPEGs in 100 albums, made once.
const std::string& library10k() {
    static std::string root = [] {
        const std::string r = home().folder() + "/Pictures10k";
        for (int i = 0; i < 10000; ++i) {
            const std::string folder = r + "/Album " + std::to_string(i % 100);
            if (i < 100) fs::create_directories(folder);
            FILE* f = std::fopen((folder + "/IMG_" + std::to_string(i) + ".jpg").c_str(), "wb");
            const std::string bytes = smallJpeg(i);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return r;
    }();
    return root;
}

// A 6000 x 4000 photograph-like JPEG (smooth light with fine luminance grain,
// about 5.7 MB at quality 0.92, as a camera's fine JPEG), made once.
const std::string& photo24mp() {
    static std::string root = [] {
        const std::string r = home().folder() + "/Pictures24";
        fs::create_directories(r);
        auto bitmap = Bitmap::create(6000, 4000);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> grain(-6, 6);
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x) {
                uint8_t* p = bitmap->pixel(x, y);
                const int n = grain(rng);
                p[0] = uint8_t(std::clamp(60 + x / 40 + n, 0, 255));
                p[1] = uint8_t(std::clamp(90 + y / 30 + n, 0, 255));
                p[2] = uint8_t(std::clamp(140 + ((x ^ y) & 31) + n, 0, 255));
                p[3] = 255;
            }
        auto metadata = std::make_shared<ImageMetadata>();
        metadata->exif = makeExif(1, "2024:06:01 12:00:00");
        bitmap->setMetadata(metadata);
        const std::string bytes = encodeJpeg(*bitmap, 0.92).value_or("");
        FILE* f = std::fopen((r + "/big.jpg").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return r;
    }();
    return root;
}

const PhotoAlbum kAllPhotos(PhotoAlbum::Kind::SmartAlbum, PhotoAlbum::Subtype::AllPhotos, "All Photos", "");

// Listing and sorting All Photos of 10,000 pictures. Cold: a fresh library
// object that reads every header; warm: the same object listing again.
void BM_LibraryList10k(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    home().enter();
    const std::string root = library10k();
    home().grant(root);
    std::unique_ptr<PhotoLibrary> library;
    if (warm) {
        library = std::make_unique<PhotoLibrary>(root);
        library->fetchAssets(kAllPhotos);
    }
    size_t count = 0;
    for (auto _ : state) {
        if (!warm) library = std::make_unique<PhotoLibrary>(root);
        auto assets = library->fetchAssets(kAllPhotos);
        count = assets.size();
        benchmark::DoNotOptimize(assets.data());
        if (!warm) {
            state.PauseTiming();
            library.reset();
            state.ResumeTiming();
        }
    }
    if (count != 10000) state.SkipWithError("the library did not list 10,000 pictures");
    library.reset();
    home().leave();
}
BENCHMARK(BM_LibraryList10k)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 200 x 200 thumbnail of a 24 MP JPEG with no cached thumbnail: from the
// request to the picture on the main queue, as a grid cell waits for it (the
// cache file is written after the picture went out, outside the timing).
void BM_Thumbnail24MP(benchmark::State& state) {
    home().enter();
    const std::string root = photo24mp();
    home().grant(root);
    PhotoLibrary library(root);
    ImageManager manager(library);
    auto asset = library.fetchAsset("big.jpg");
    const std::string cached =
        manager.thumbnailCache().thumbnailPath(ThumbnailCache::uriForPath(asset->path()), ThumbnailCache::Size::Large);
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
    auto loop = std::dynamic_pointer_cast<RunLoop>(Dispatch::backend());
    if (!loop) {
        state.SkipWithError("needs the plain run loop as the main queue");
        home().leave();
        return;
    }
    loop->adoptCurrentThread();
    for (auto _ : state) {
        state.PauseTiming();
        manager.waitForDone();
        fs::remove(cached);
        state.ResumeTiming();
        BitmapRef image;
        bool done = false;
        manager.requestImage(*asset, 200, 200, ImageContentMode::AspectFit, options,
                             [&](BitmapRef result, const ImageResultInfo&) {
                                 image = result;
                                 done = true;
                             });
        loop->runUntil([&] { return done; }, 10.0);
        if (!image || image->width() != 200) state.SkipWithError("no thumbnail");
    }
    manager.waitForDone();
    if (!fs::exists(cached)) state.SkipWithError("the thumbnail was not cached");
    home().leave();
}
BENCHMARK(BM_Thumbnail24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same thumbnail again, from the cache.
void BM_ThumbnailCached(benchmark::State& state) {
    home().enter();
    const std::string root = photo24mp();
    home().grant(root);
    PhotoLibrary library(root);
    ImageManager manager(library);
    auto asset = library.fetchAsset("big.jpg");
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
    manager.image(*asset, 200, 200, ImageContentMode::AspectFit, options);
    for (auto _ : state) {
        auto image = manager.image(*asset, 200, 200, ImageContentMode::AspectFit, options);
        if (!image || image->width() != 200) state.SkipWithError("no thumbnail");
    }
    home().leave();
}
BENCHMARK(BM_ThumbnailCached)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
