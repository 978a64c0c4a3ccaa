#include "camera/CameraPreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "film/FilmLook.h"
#include "foundation/Util.h"
#include "platform/qt/QtDispatch.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIFilter.h"
#include "platform/filters/CIImage.h"

namespace halvane {

namespace {
constexpr int kCubeDimension = 64;
const char* const kNoFilmLUT = "lut_0";
} // namespace

struct CameraPreviewRenderer::Core {
    std::mutex mutex;
    FilmRef film;
    std::string lutName = kNoFilmLUT;
    CIFilterRef cube;
    // The grain's ISO, read from the film on the thread that hands frames
    // over: the drawing thread never reads the film, which the film
    // controls change on the main thread.
    int iso = 0;
    uint64_t generation = 0;  // counts film choices and forced rebuilds

    // Touched by the thread drawing (one at a time).
    CIImageRef grain;
    uint64_t grainGeneration = ~uint64_t(0);
    int grainIso = -1, grainWidth = 0, grainHeight = 0;
    std::atomic<int> grainBuilds{0};
    BitmapRef outputs[2];
    int nextOutput = 0;
};

CameraPreviewRenderer::CameraPreviewRenderer() : core_(std::make_shared<Core>()) {
    core_->cube = FilmLook::filterWithLUT(kNoFilmLUT, kCubeDimension);
}

CameraPreviewRenderer::~CameraPreviewRenderer() { alive_.cancel(); }

void CameraPreviewRenderer::setFilm(FilmRef film) {
    const std::string name = film ? film->getLUTImageName() : std::string(kNoFilmLUT);
    CIFilterRef cube = FilmLook::filterWithLUT(name, kCubeDimension);
    const int iso = film ? film->getEffectiveIso() : 0;
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->film = std::move(film);
    core_->iso = iso;
    core_->lutName = name;
    core_->cube = std::move(cube);
    ++core_->generation;
}

FilmRef CameraPreviewRenderer::currentFilm() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->film;
}

std::string CameraPreviewRenderer::lutName() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->lutName;
}

void CameraPreviewRenderer::forceRebuildGrain() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->film) core_->iso = core_->film->getEffectiveIso();
    ++core_->generation;
}

int CameraPreviewRenderer::grainBuilds() const { return core_->grainBuilds.load(); }

void CameraPreviewRenderer::takeIsoFromFilm() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->film) core_->iso = core_->film->getEffectiveIso();
}

bool CameraPreviewRenderer::renderFrame(const CameraFrame& frame, Bitmap& out) {
    takeIsoFromFilm();
    return renderWith(*core_, frame, out);
}

bool CameraPreviewRenderer::renderWith(Core& core, const CameraFrame& frame, Bitmap& out) {
    if (!frame.data || frame.width <= 0 || frame.height <= 0 || out.width() != frame.width ||
        out.height() != frame.height)
        return false;
    FilmRef film;
    CIFilterRef cube;
    uint64_t generation;
    int iso;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        film = core.film;
        cube = core.cube;
        generation = core.generation;
        iso = core.iso;
    }
    if (!cube) return false;

    // The grain at the frame's size, once per film and ISO; none without a film.
    if (!film) {
        core.grain = nullptr;
    } else {
        if (!core.grain || core.grainGeneration != generation || core.grainIso != iso ||
            core.grainWidth != frame.width || core.grainHeight != frame.height) {
            core.grain = CIImage::imageWithCGImage(Util::createGrainImageWithSize(frame.width, frame.height, iso, 1.0));
            core.grainGeneration = generation;
            core.grainIso = iso;
            core.grainWidth = frame.width;
            core.grainHeight = frame.height;
            ++core.grainBuilds;
        }
    }

    const CIImageRef picture =
        CIImage::imageWithCVPixelBuffer(frame.data, frame.width, frame.height, frame.bytesPerRow, frame.owner);
    CIImageRef look;
    if (core.grain) {
        look = FilmLook::applyFilmLook(cube, picture, core.grain);
    } else {
        cube->setValue(picture, "inputImage");
        look = cube->outputImage();
    }
    if (!look) return false;

    // Straight into the reused output picture: nothing is allocated per frame.
    return CIContext::sharedContext()->renderInto(look, out);
}

void CameraPreviewRenderer::submit(const CameraFrame& frame) {
    if (!frame.data) return;
    takeIsoFromFilm();
    if (inFlight_) {
        // The newest frame waits; the one it replaces is never drawn.
        if (pending_) ++dropped_;
        pending_ = frame;
        return;
    }
    start(frame);
}

void CameraPreviewRenderer::start(const CameraFrame& frame) {
    inFlight_ = true;
    std::shared_ptr<Core> core = core_;
    BitmapRef& slot = core->outputs[core->nextOutput];
    if (!slot || slot->width() != frame.width || slot->height() != frame.height)
        slot = Bitmap::createUninitialized(frame.width, frame.height);
    BitmapRef out = slot;
    core->nextOutput ^= 1;
    CancelToken alive = alive_;
    Dispatch::async(WorkQueue::Camera, [this, core, frame, out, alive] {
        // Only the shared core is touched here: the renderer may be gone.
        const bool ok = out && renderWith(*core, frame, *out);
        Dispatch::main(alive, [this, ok, out, index = frame.index] {
            inFlight_ = false;
            if (ok) {
                ++rendered_;
                if (handler_) handler_(out, index);
            }
            if (pending_) {
                CameraFrame next = std::move(*pending_);
                pending_.reset();
                start(next);
            }
        });
    });
}

} // namespace halvane
