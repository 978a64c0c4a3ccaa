/*
 * Provides shared fixtures for the benchmarks. It makes a synthetic picture, runs the Qt event
 * loop until a condition holds, and points the home and XDG variables at a temporary folder,
 * restoring them afterwards. It grants photo library access by answering the authorization prompt,
 * locates the built resources and loads the film catalogue, and builds a print from a private
 * LayerEngine. TemporaryHome and useBuiltResources change process-wide state: the environment,
 * Settings, Paths and the FilmEngine singleton. grantLibraryAccess depends on pumpEventsUntil for
 * its reply to arrive.
 */
#include "BenchSupport.h"

#include <QEventLoop>
#include <cstdlib>
#include <filesystem>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "layers/DarkroomLayer.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/photos/LibraryAuthorization.h"
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace halvane::bench {

BitmapRef cameraLikePhoto(int width, int height) {
    BitmapRef b = Bitmap::createUninitialized(width, height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* p = b->row(y);
        // The seed depends only on y, so each row's noise is the same whatever thread runs it and
        // however many threads there are.
        uint32_t seed = uint32_t(y) * 2654435761u + 12345u;
        for (int x = 0; x < width; ++x, p += 4) {
            // A linear congruential step, wrapping modulo 2^32 through unsigned overflow.
            seed = seed * 1664525u + 1013904223u;
            // The top 8 bits give 0..255, mapped to -5..+5. For example, 255 gives +5.0 and 0
            // gives -5.0.
            const double noise = double(seed >> 24) / 255.0 * 10.0 - 5.0;
            const double u = x / double(width), v = y / double(height);
            const double shape = 40.0 * std::sin(u * 7.0 + std::cos(v * 5.0) * 2.0) * std::cos(v * 4.0);
            // Fine texture is full strength only on the right half (u > 0.5) and a fifth of that
            // on the left, so one half is busy and the other calm.
            const double texture = 12.0 * std::sin(x * 0.9) * std::sin(y * 0.7) * (u > 0.5 ? 1.0 : 0.2);
            // Rounds and clamps to 0..255. For example, 300.4 gives 255, -3 gives 0 and 127.5
            // gives 128.
            auto clamp = [](double c) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
            p[0] = clamp(90 + 120 * u + shape + texture + noise);
            p[1] = clamp(70 + 100 * v + shape * 0.5 + texture + noise);
            p[2] = clamp(160 - 90 * v + texture * 0.5 + noise);
            p[3] = 255;
        }
    }
    return b;
}

bool pumpEventsUntil(const std::function<bool()>& done, double seconds, double tickSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    QTimer tick;
    // The timer only wakes WaitForMoreEvents, so that done and the deadline are checked at least
    // once a tick even when nothing else happens. A tick of 0.02 s gives 20 ms.
    tick.start(int(std::lround(tickSeconds * 1000)));
    QEventLoop loop;
    while (!done()) {
        // The deadline is checked only between event batches, so a timeout can come up to a tick
        // late, or later if handling an event takes long.
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // If done already holds on entry, this returns at once without processing any events.
    return true;
}

namespace {
const char* const kHomeKeys[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

TemporaryHome::TemporaryHome() {
    // Only variables that are set are saved; unset ones stay empty so the destructor can unset
    // them again.
    for (int i = 0; i < 4; ++i)
        if (const char* value = std::getenv(kHomeKeys[i])) saved_[i] = value;
    // dir_ is built before the constructor body runs, so the temporary folder exists here.
    const std::string home = path();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    Paths::setDocumentsFolder("");
    // Settings is reloaded after the variables change, so it reads from the temporary home.
    Settings::reloadInstanceForTesting();
}

// Restores every saved variable and unsets the rest, then reloads Settings so later code sees the
// earlier home; dir_ and its folder go after this body.
TemporaryHome::~TemporaryHome() {
    for (int i = 0; i < 4; ++i) {
        if (saved_[i]) ::setenv(kHomeKeys[i], saved_[i]->c_str(), 1);
        else ::unsetenv(kHomeKeys[i]);
    }
    Paths::setDocumentsFolder("");
    Settings::reloadInstanceForTesting();
}

void grantLibraryAccess(const std::string& root) {
    LibraryAuthorization::reset();
    // The prompt answers at once with ChooseFolder and root, as a user picking that folder would;
    // root is captured by value because the prompt outlives this call.
    LibraryAuthorization::setPrompt([root](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, root}); });
    bool granted = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { granted = true; });
    // granted is set whatever status arrives; the wait ends on that or after 10 seconds, and the
    // function returns either way.
    pumpEventsUntil([&] { return granted; }, 10.0);
}

bool useBuiltResources() {
    namespace fs = std::filesystem;
    // The folder is found relative to this source file's location at compile time: its parent's
    // parent, then build/resources.
    const std::string resources = (fs::path(__FILE__).parent_path().parent_path() / "build" / "resources").string();
    // Each of the five files must exist; if any is missing this returns false before Paths or the
    // film catalogue are touched.
    for (const char* name : {"filmer.xml", "lut_1.png", "grain_400.png", "light_leak_3.png", "dust_2.jpg"})
        if (!fs::exists(resources + "/" + name)) return false;
    // The resource folder is set before the catalogue is loaded and grain is switched on.
    Paths::setResourceFolder(resources);
    FilmEngine::getInstance().loadAndInitAllFilms();
    FilmLook::setGrainEnabled(true);
    return true;
}

PrintRef filmPrint(bool sixLayers) {
    // A local engine rather than the shared instance, so the program's LayerEngine is left alone.
    LayerEngine planner;
    planner.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
    planner.addNegativeWithoutFitting(Bitmap::create(96, 64));
    // A negative value, which is the default, leaves the layer's filter value as created.
    auto add = [&](int type, const std::string& data, double value = -1) {
        DarkroomLayerRef layer = planner.createOrReuseLayerOfType(type, data);
        if (value >= 0) layer->setFilterValue(value);
        layer->resetEveryTempVariable();
    };
    add(kLayerFilm, "1");
    if (sixLayers) {
        add(kLayerLightLeak, "3", 0.7);
        add(kLayerDust, "2", 1.0);
        add(kLayerExposure, "", 0.3);
        add(kLayerContrast, "", 1.2);
        add(kLayerVignette, "", 1.0);
    }
    auto print = std::make_shared<Print>();
    // Only the planner's layer information goes into the print; the planner itself ends with this
    // function.
    print->getLayerInformationArray() = planner.getAllLayersInformation();
    return print;
}

} // namespace halvane::bench
