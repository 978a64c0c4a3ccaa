#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "print/Development.h"
#include "print/Print.h"

namespace halvane {

// A print developed at full resolution on the background queue, on a layer
// engine of the job's own, so the darkroom's engine and the window stay free.
// Progress and the outcome come back on the main queue. A cancelled job
// writes nothing and leaves the darkroom's stack as it was.
class DevelopmentJob : public std::enable_shared_from_this<DevelopmentJob> {
public:
    struct Progress {
        int done = 0;
        int total = 0;
    };
    struct Outcome {
        BitmapRef picture;     // the developed picture; nothing on failure or cancel
        std::string error;     // why there is no picture (empty when cancelled)
        bool cancelled = false;
    };
    using ProgressHandler = std::function<void(const Progress&)>;
    using FinishedHandler = std::function<void(const Outcome&)>;

    // Starts developing the print's records (copied now) on the photograph at
    // full resolution. The options' stamp, metadata and progress posting are
    // honoured; the step pause and the engine restore do not apply. With
    // postProgress, "LayerEngineIsProcessingLayer" is posted on the main queue
    // with "done_total" after each layer.
    static std::shared_ptr<DevelopmentJob> start(const Print& print, BitmapRef negative, Development::Options options,
                                                 ProgressHandler progress, FinishedHandler finished);

    // Stops the development within a tile; the finished handler then reports
    // a cancelled outcome without a picture, also when the picture was made
    // but not yet handed over.
    void cancel();
    const CancelToken& cancelToken() const { return cancel_; }
    bool isFinished() const { return finished_.load(); }

    // "done_total", the text of the progress notification.
    static std::string progressText(const Progress& progress);

private:
    DevelopmentJob() = default;
    void run(PrintRef print, BitmapRef negative, Development::Options options);

    CancelToken cancel_;
    std::atomic<bool> finished_{false};
    ProgressHandler progress_;
    FinishedHandler done_;
};

} // namespace halvane
