// halvane-filmgen: makes the film lookups and grain textures from the film
// data file, and puts the catalogue beside them.
//
//   halvane-filmgen --films films.ini --catalogue filmer.xml --out DIR
//
// Output is the same on every run and machine: fixed seeds, and no part of it
// depends on time or on how the work is spread over threads.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "filmgen/Catalogue.h"
#include "filmgen/FilmData.h"
#include "filmgen/FilmModel.h"
#include "filmgen/GrainModel.h"
#include "filmgen/GreyPng.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;
using namespace halvane::filmgen;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int usage() {
    std::fprintf(stderr, "usage: halvane-filmgen --films FILE --catalogue FILE --out DIR [--no-grain]\n");
    return 2;
}

// Every catalogue film needs a look and every look a catalogue film: a film
// without a lookup picture cannot be shown, a look without a film is dead data.
bool crossCheck(const FilmData& data, const std::vector<CatalogueFilm>& catalogue) {
    bool ok = true;
    std::set<int> catalogueIds;
    for (const CatalogueFilm& f : catalogue) {
        catalogueIds.insert(f.filmId);
        if (!data.find(f.filmId)) {
            Log::format("filmgen: catalogue film %d (%s %s) has no look in the film data", f.filmId,
                        f.manufacturer.c_str(), f.filmName.c_str());
            ok = false;
        }
        // "Original" is the photograph without a film, so it has no grain:
        // ISO 0, for which no texture is made. Every other film needs one.
        const bool original = f.filmId == 0;
        if (original ? f.iso != 0 : f.iso <= 0) {
            Log::format(original ? "filmgen: catalogue film %d (Original) must have ISO 0, without grain"
                                 : "filmgen: catalogue film %d has no ISO",
                        f.filmId);
            ok = false;
        }
    }
    for (const FilmLook& look : data.films)
        if (!catalogueIds.count(look.id)) {
            Log::format("filmgen: look %d (%s) is in no catalogue film", look.id, look.name.c_str());
            ok = false;
        }
    return ok;
}

bool writeGreyPng(const Bitmap& bitmap, const std::string& path) {
    std::string reason = "encoding failed";
    auto bytes = encodeGreyPng(bitmap);
    if (bytes && writeFileAtomically(path, *bytes, &reason)) return true;
    Log::format("filmgen: cannot write %s: %s", path.c_str(), reason.c_str());
    return false;
}

bool writePng(const Bitmap& bitmap, const std::string& path) {
    std::string reason;
    if (writeImageFile(bitmap, path, ImageFormat::Png, 1.0, &reason)) return true;
    Log::format("filmgen: cannot write %s: %s", path.c_str(), reason.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string filmsPath, cataloguePath, outDir;
    bool grain = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--films" && value(filmsPath)) continue;
        if (arg == "--catalogue" && value(cataloguePath)) continue;
        if (arg == "--out" && value(outDir)) continue;
        if (arg == "--no-grain") {
            grain = false;
            continue;
        }
        return usage();
    }
    if (filmsPath.empty() || cataloguePath.empty() || outDir.empty()) return usage();

    // The grain work frees and takes the same few large buffers again and
    // again; keep them in the heap instead of mapping fresh pages each time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    const auto start = Clock::now();
    std::string error;
    FilmData data;
    if (!readFilmData(filmsPath, data, &error)) {
        Log::format("filmgen: %s", error.c_str());
        return 1;
    }
    std::vector<CatalogueFilm> catalogue;
    if (!readCatalogue(cataloguePath, catalogue, &error)) {
        Log::format("filmgen: %s: %s", cataloguePath.c_str(), error.c_str());
        return 1;
    }
    if (!crossCheck(data, catalogue)) return 1;
    if (!makeDirectories(outDir, &error)) {
        Log::format("filmgen: cannot create %s: %s", outDir.c_str(), error.c_str());
        return 1;
    }

    bool ok = true;
    const auto lutStart = Clock::now();
    for (const FilmLook& look : data.films) {
        BitmapRef lut = makeLut(FilmModel(look));
        ok = lut && writePng(*lut, outDir + "/lut_" + std::to_string(look.id) + ".png") && ok;
    }
    const double lutSeconds = secondsSince(lutStart);

    const auto grainStart = Clock::now();
    const std::vector<int> isos = grainIsos(catalogue, data.grain.isoSteps);
    std::atomic<bool> grainOk{true};
    if (grain) {
        const int n = data.grain.textureSize;
#pragma omp parallel for schedule(dynamic, 1)
        for (int i = 0; i < int(isos.size()); ++i) {
            const int iso = isos[size_t(i)];
            const std::vector<float> field = grainField(data.grain, iso);
            const double strength = grainStrength(data.grain, iso);
            for (const GrainVariant& v : grainVariants()) {
                BitmapRef bitmap = v.percent == 100
                                       ? grainBitmap(field, n, strength)
                                       : grainBitmap(downsampleGrain(field, n, v.percent), n * v.percent / 100, strength);
                if (!bitmap || !writeGreyPng(*bitmap, outDir + "/" + grainFileName(iso, v.suffix))) grainOk = false;
            }
        }
    }
    const double grainSeconds = secondsSince(grainStart);

    auto catalogueText = readWholeFile(cataloguePath);
    if (!catalogueText || !writeFileAtomically(outDir + "/filmer.xml", *catalogueText, &error)) {
        Log::format("filmgen: cannot copy the catalogue to %s: %s", outDir.c_str(), error.c_str());
        ok = false;
    }
    ok = ok && grainOk;
    std::printf("filmgen: %zu lookups in %.2f s, %zu grain textures in %.2f s, %.2f s in all\n", data.films.size(),
                lutSeconds, grain ? isos.size() * grainVariants().size() : 0, grainSeconds, secondsSince(start));
    return ok ? 0 : 1;
}
