#pragma once

// What the stored-edit tests share: a home and a photo library of their own
// with the build's resources, the film catalogue, the darkroom's save path
// run on the core, and the command-line darkroom run in-process.

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "app/develop/DevelopRun.h"
#include "film/FilmEngine.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "layers/LayerEngine.h"
#include "photos/PhotoTestSupport.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "print/DevelopmentJob.h"

namespace halvane::test {

class EditsTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        Settings::reloadInstanceForTesting();
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
        FilmEngine::getInstance().loadAndInitAllFilms();
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        PhotoLibraryTest::TearDown();
    }

    // The exit code of halvane-develop with these arguments (quietly).
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "-q");
        std::string error;
        auto options = parseDevelopOptions(args, &error);
        if (!options) {
            err_ << error;
            return 2;
        }
        return runDevelop(*options, out_, err_);
    }

    // The film controls' choice of ISO for a film, kept in the catalogue.
    static void chooseIso(int filmId, int iso) {
        FilmRef film = FilmEngine::getInstance().getFilmWithId(filmId);
        ASSERT_TRUE(film);
        film->setChangedIso(iso);
        FilmEngine::getInstance().saveFilmAfterChangingToFavoriteOrNot();
    }

    // The darkroom's save: the engine's stack as a print, developed at full
    // resolution on a job of its own, stamped as the default window shows it.
    static BitmapRef developAsTheDarkroom(const Print& print, const BitmapRef& negative,
                                          const std::string& dateText = {}) {
        Development::Options options;
        options.metadata = negative->metadata();
        options.postProgress = false;
        if (!dateText.empty()) {
            options.dateText = dateText;
            options.dateView = DarkroomViewGeometry::forPicture(negative->width(), negative->height(),
                                                                DarkroomGeometry::defaultWindow());
        }
        std::optional<DevelopmentJob::Outcome> outcome;
        auto job = DevelopmentJob::start(print, negative, options, {},
                                         [&](const DevelopmentJob::Outcome& o) { outcome = o; });
        EXPECT_TRUE(runEventsUntil([&] { return outcome.has_value(); }, 60.0));
        if (!outcome) return nullptr;
        EXPECT_TRUE(outcome->picture) << outcome->error;
        return outcome->picture;
    }

    TempDir work_;
    std::ostringstream out_, err_;
};

// A picture with detail in every channel, so grain and colour show.
inline BitmapRef scene(int w, int h) {
    auto bitmap = Bitmap::createUninitialized(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = uint8_t(40 + x * 170 / w), p[1] = uint8_t(60 + y * 150 / h), p[2] = uint8_t(90 + (x ^ y) % 80);
            p[3] = 255;
        }
    return bitmap;
}

inline bool samePixels(const BitmapRef& a, const BitmapRef& b) {
    return a && b && a->width() == b->width() && a->height() == b->height() &&
           std::equal(a->data(), a->data() + a->byteCount(), b->data());
}

// The largest difference of any channel of any pixel in the rectangle.
inline int largestDifference(const Bitmap& a, const Bitmap& b, int x0, int y0, int x1, int y1) {
    int worst = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
    return worst;
}

} // namespace halvane::test
