#include "TextureSet.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "Bokeh.h"
#include "Dust.h"
#include "LightLeak.h"
#include "Random.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"

namespace halvane::texturegen {

namespace {

constexpr double kJpegQuality = 0.92;

uint64_t kindSalt(TextureKind kind) {
    switch (kind) {
    case TextureKind::LightLeak: return 0x11ea4;
    case TextureKind::Dust: return 0xd057;
    case TextureKind::Bokeh: return 0xb0ce;
    }
    return 0;
}

bool writeBitmap(const Bitmap& bitmap, const std::string& path, bool jpeg, std::string* error) {
    std::string reason;
    std::optional<std::string> bytes = jpeg ? encodeJpeg(bitmap, kJpegQuality, &reason) : encodePng(bitmap);
    if (!bytes) {
        *error = path + ": could not encode" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    if (!writeFileAtomically(path, *bytes, &reason)) {
        *error = path + ": " + reason;
        return false;
    }
    return true;
}

struct Job {
    const TextureFamily* family;
    int number;
};

} // namespace

const std::vector<TextureFamily>& textureFamilies() {
    static const std::vector<TextureFamily> kFamilies = {
        {TextureKind::LightLeak, "light_leak", "png", lightLeakCount(), 2400, 1600},
        {TextureKind::Dust, "dust", "jpg", dustCount(), 4000, 2667},
        {TextureKind::Bokeh, "bokeh", "jpg", bokehCount(), 4000, 2667},
    };
    return kFamilies;
}

std::string textureFileName(const TextureFamily& family, int number) {
    return family.name + "_" + std::to_string(number) + "." + family.extension;
}

std::string thumbnailFileName(const TextureFamily& family, int number, int scale) {
    std::string name = family.name + "_thumbnail_" + std::to_string(number);
    if (scale != 1) {
        name += '@';
        name += std::to_string(scale);
        name += 'x';
    }
    return name + ".png";
}

FloatImage renderTexture(TextureKind kind, int number, int width, int height) {
    switch (kind) {
    case TextureKind::LightLeak: return renderLightLeak(number, width, height);
    case TextureKind::Dust: return renderDust(number, width, height);
    case TextureKind::Bokeh: return renderBokeh(number, width, height);
    }
    return FloatImage(width, height, 3);
}

BitmapRef textureBitmap(TextureKind kind, int number, const FloatImage& texture) {
    // Only the lossless light leaks keep the dither; JPEG's own quantisation
    // would spend bytes on it for nothing.
    return toBitmap(texture, kind == TextureKind::LightLeak, hashCombine(kindSalt(kind), uint64_t(number)));
}

BitmapRef makeThumbnail(TextureKind kind, const FloatImage& texture, int width, int height) {
    // Dust specks are far smaller than a thumbnail pixel; keep them visible.
    FloatImage small = coverDownscale(texture, width, height, kind == TextureKind::Dust);
    FloatImage shown(width, height, 3);
    for (int c = 0; c < 3; ++c) {
        const float* t = small.plane(small.channels() == 1 ? 0 : c);
        float* out = shown.plane(c);
        for (size_t i = 0; i < shown.planeSize(); ++i)
            out[i] = 1.0f - (1.0f - kThumbnailGrey) * (1.0f - std::clamp(t[i], 0.0f, 1.0f));
    }
    return toBitmap(shown, false);
}

bool generateTextures(const std::string& folder, const GenerateOptions& options, std::string* error) {
    std::string reason;
    if (!makeDirectories(folder, &reason)) {
        if (error) *error = folder + ": " + reason;
        return false;
    }
    // Large files first so the workers finish together.
    std::vector<Job> jobs;
    for (const TextureFamily& family : textureFamilies())
        for (int n = 0; n <= family.count; ++n) jobs.push_back({&family, n});
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return int64_t(a.family->width) * a.family->height > int64_t(b.family->width) * b.family->height;
    });

    std::vector<std::string> failures(jobs.size());
    const int threads = options.threads > 0 ? options.threads : omp_get_max_threads();
    auto started = std::chrono::steady_clock::now();
    // Each job is self-contained and seeded by its own name, so how the jobs are
    // spread over threads cannot change a single byte.
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (size_t j = 0; j < jobs.size(); ++j) {
        const TextureFamily& family = *jobs[j].family;
        const int number = jobs[j].number;
        const int width = std::max(1, int(std::lround(family.width * options.scale)));
        const int height = std::max(1, int(std::lround(family.height * options.scale)));
        FloatImage texture = renderTexture(family.kind, number, width, height);
        BitmapRef bitmap = textureBitmap(family.kind, number, texture);
        std::string failure;
        if (!bitmap) {
            failures[j] = textureFileName(family, number) + ": no memory for the picture";
            continue;
        }
        if (!writeBitmap(*bitmap, folder + "/" + textureFileName(family, number), family.extension == "jpg",
                         &failure)) {
            failures[j] = failure;
            continue;
        }
        bitmap.reset();
        if (number == 0) continue; // the "Original" entry shows the photograph, not a thumbnail
        // The smaller thumbnails are reduced from the 3x one: one pass over the large texture.
        FloatImage reduced = coverDownscale(texture, kThumbnailWidth * 3, kThumbnailHeight * 3,
                                            family.kind == TextureKind::Dust);
        for (int scale : {1, 2, 3}) {
            BitmapRef thumbnail = makeThumbnail(family.kind, reduced, kThumbnailWidth * scale, kThumbnailHeight * scale);
            if (!thumbnail ||
                !writeBitmap(*thumbnail, folder + "/" + thumbnailFileName(family, number, scale), false, &failure)) {
                failures[j] = failure.empty() ? thumbnailFileName(family, number, scale) + ": failed" : failure;
                break;
            }
        }
    }

    std::string all;
    for (const std::string& f : failures)
        if (!f.empty()) all += (all.empty() ? "" : "\n") + f;
    if (options.verbose) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%zu textures written to %s in %.1f s on %d thread(s)\n", jobs.size(), folder.c_str(), seconds,
                    threads);
    }
    if (!all.empty()) {
        if (error) *error = all;
        return false;
    }
    return true;
}

} // namespace halvane::texturegen
