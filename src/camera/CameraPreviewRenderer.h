#pragma once

#include <atomic>
#include "platform/CancelToken.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/CaptureDevice.h"
#include "film/Film.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// The live film look: each camera frame through the camera film's colour cube
// and its grain overlay ("lut_0" and no grain while no film is chosen). The
// grain is built once per film and ISO at the frame's size. Frames are drawn
// on a background thread into two reused pictures; while one is drawn, only
// the newest frame waits and older ones are dropped. Results come on the main
// queue. Called on the main thread.
class CameraPreviewRenderer {
public:
    // A drawn frame: RGBA8 premultiplied, rows from the top. The picture is
    // drawn over again after the next result, so use it before then.
    using ResultHandler = std::function<void(const BitmapRef& image, int64_t frameIndex)>;

    CameraPreviewRenderer();
    ~CameraPreviewRenderer();
    CameraPreviewRenderer(const CameraPreviewRenderer&) = delete;
    CameraPreviewRenderer& operator=(const CameraPreviewRenderer&) = delete;

    // The film for the camera; null goes back to "lut_0" without grain. The
    // next frame builds the new grain.
    void setFilm(FilmRef film);
    FilmRef currentFilm() const;
    // The look picture in use ("lut_<id>").
    std::string lutName() const;
    // Drops the grain so that the next frame builds it again (after the
    // film's ISO was changed).
    void forceRebuildGrain();

    void setResultHandler(ResultHandler handler) { handler_ = std::move(handler); }
    // Hands a frame over; its buffer is held until it is drawn or dropped.
    void submit(const CameraFrame& frame);

    // One frame through the look into `out` (of the frame's size), on the
    // calling thread: what the background thread does per frame.
    bool renderFrame(const CameraFrame& frame, Bitmap& out);

    int grainBuilds() const;
    int64_t framesRendered() const { return rendered_; }
    int64_t framesDropped() const { return dropped_; }
    bool isBusy() const { return inFlight_; }

private:
    struct Core;
    void start(const CameraFrame& frame);
    void takeIsoFromFilm();
    static bool renderWith(Core& core, const CameraFrame& frame, Bitmap& out);

    std::shared_ptr<Core> core_;
    CancelToken alive_;  // cancelled when this goes: late answers are dropped
    ResultHandler handler_;
    bool inFlight_ = false;
    std::optional<CameraFrame> pending_;
    int64_t rendered_ = 0;
    int64_t dropped_ = 0;
};

} // namespace halvane
