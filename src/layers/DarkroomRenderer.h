#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "layers/DarkroomLayer.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"

namespace halvane {

// One render of the darkroom's stack, captured on the main thread: nothing in
// it refers to mutable state, so a worker can run it while the user goes on.
struct RenderPlan {
    uint64_t generation = 0;
    // The starting picture when it is at hand...
    CIImageRef start;
    // ...or how to make it (the straightened, cropped negative fitted to the
    // display costs a full-resolution render).
    std::function<CIImageRef(const RenderControl& control)> makeStart;
    // Identifies what makeStart makes, so the engine can keep it afterwards.
    std::shared_ptr<const void> startKey;

    struct Step {
        std::weak_ptr<DarkroomLayer> layer;
        uint64_t epoch = 0;    // the layer's cache epoch when the plan was made
        CIImageRef cached;     // the layer's output, still valid: used as it is
        LayerRecipe recipe;    // else its work (empty: the picture passes through)
    };
    std::vector<Step> steps;
};

// What a worker made of a plan. Partial results of a cancelled render are
// handed back too, so the layers finished so far keep their work.
struct RenderResult {
    RenderPlan plan;
    bool complete = false;
    bool cancelled = false;
    CIImageRef start;                // the starting picture, when the plan had to make it
    std::vector<BitmapRef> outputs;  // per step: the pixels rendered for it, or nothing
    CIImageRef finalImage;           // the stack's output when complete
};

// Runs render plans one at a time on the program's background queue with a
// context of its own. A newer plan cancels the one running (between tiles)
// and replaces any still waiting, so only the newest request costs time.
// Results come back on the main queue.
class DarkroomRenderer : public std::enable_shared_from_this<DarkroomRenderer> {
public:
    using Deliver = std::function<void(RenderResult result)>;
    // Fraction 0..1 of the render's work done; on the main queue.
    using Progress = std::function<void(double fraction)>;

    static std::shared_ptr<DarkroomRenderer> create();

    // Runs the plan after cancelling whatever runs or waits.
    void submit(RenderPlan plan, Deliver deliver, Progress progress = {});
    // Cancels the running render and drops a waiting one; their deliveries
    // still come, marked cancelled.
    void cancel();
    // True from submit until the last delivery has been posted.
    bool isBusy() const;

    // Runs a plan on the calling thread (the worker's body; tests and benchmarks).
    // With a pool the layers' pixels go into its bitmaps.
    static RenderResult run(RenderPlan plan, CIContext& context, const RenderControl& control,
                            BitmapPool* pool = nullptr);
    // Lets go of the bitmaps kept for later renders (the darkroom is left);
    // those still shown or cached live on with their holders.
    void releaseBitmaps();
    // The bitmaps this renderer renders into (tests).
    std::shared_ptr<const BitmapPool> pool() const;

private:
    DarkroomRenderer();
    struct Job {
        RenderPlan plan;
        Deliver deliver;
        Progress progress;
        CancelToken cancel;
    };
    void drain();
    // A job that never ran still hears back, so its caller is not left waiting.
    static void deliverCancelled(std::optional<Job> job);

    mutable std::mutex mutex_;
    std::optional<Job> waiting_;
    std::optional<CancelToken> runningCancel_;
    bool running_ = false;
    CIContextRef context_;
    // The layers' pixels of one render are mostly those of the one before
    // (the same sizes, let go by the layers they replace): taking them again
    // spares the kernel clearing fresh pages every frame.
    std::shared_ptr<BitmapPool> pool_;
};

} // namespace halvane
