#include "layers/DarkroomRenderer.h"

#include "platform/Dispatch.h"

namespace halvane {

std::shared_ptr<DarkroomRenderer> DarkroomRenderer::create() {
    return std::shared_ptr<DarkroomRenderer>(new DarkroomRenderer());
}

DarkroomRenderer::DarkroomRenderer() : context_(CIContext::context()), pool_(std::make_shared<BitmapPool>()) {}

void DarkroomRenderer::releaseBitmaps() {
    std::lock_guard<std::mutex> lock(mutex_);
    pool_ = std::make_shared<BitmapPool>();
}

std::shared_ptr<const BitmapPool> DarkroomRenderer::pool() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pool_;
}

void DarkroomRenderer::deliverCancelled(std::optional<Job> job) {
    if (!job) return;
    RenderResult result;
    result.plan = std::move(job->plan);
    result.cancelled = true;
    Dispatch::main([deliver = std::move(job->deliver), result = std::move(result)]() mutable {
        deliver(std::move(result));
    });
}

void DarkroomRenderer::submit(RenderPlan plan, Deliver deliver, Progress progress) {
    Job job{std::move(plan), std::move(deliver), std::move(progress), CancelToken()};
    std::optional<Job> dropped;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (runningCancel_) runningCancel_->cancel();
        dropped = std::move(waiting_);
        waiting_ = std::move(job);
        if (!running_) running_ = start = true;
    }
    deliverCancelled(std::move(dropped));
    if (start) {
        std::weak_ptr<DarkroomRenderer> weak = weak_from_this();
        Dispatch::async(WorkQueue::Render, [weak] {
            if (auto self = weak.lock()) self->drain();
        });
    }
}

void DarkroomRenderer::cancel() {
    std::optional<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (runningCancel_) runningCancel_->cancel();
        dropped = std::move(waiting_);
        waiting_.reset();
    }
    deliverCancelled(std::move(dropped));
}

bool DarkroomRenderer::isBusy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void DarkroomRenderer::drain() {
    for (;;) {
        Job job;
        std::shared_ptr<BitmapPool> pool;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!waiting_) {
                running_ = false;
                runningCancel_.reset();
                return;
            }
            job = std::move(*waiting_);
            waiting_.reset();
            runningCancel_ = job.cancel;
            pool = pool_;
        }
        RenderControl control;
        control.cancel = job.cancel;
        if (job.progress) {
            // Tile progress reaches the main queue in whole percent steps only.
            auto last = std::make_shared<std::atomic<int>>(-1);
            control.progress = [last, progress = job.progress](int64_t done, int64_t total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (last->exchange(percent) != percent)
                    Dispatch::main([progress, percent] { progress(percent / 100.0); });
            };
        }
        RenderResult result = run(std::move(job.plan), *context_, control, pool.get());
        Dispatch::main([deliver = std::move(job.deliver), result = std::move(result)]() mutable {
            deliver(std::move(result));
        });
    }
}

RenderResult DarkroomRenderer::run(RenderPlan plan, CIContext& context, const RenderControl& control,
                                   BitmapPool* pool) {
    RenderResult result;
    result.outputs.resize(plan.steps.size());

    // Steps with work to do share the progress evenly.
    size_t toRender = plan.makeStart ? 1 : 0;
    for (const RenderPlan::Step& step : plan.steps)
        if (!step.cached && step.recipe) ++toRender;
    size_t rendered = 0, inPass = 1;
    RenderControl stepControl;
    stepControl.cancel = control.cancel;
    if (control.progress && toRender > 0)
        stepControl.progress = [&](int64_t done, int64_t total) {
            const int64_t scale = 1000;
            control.progress(int64_t(rendered) * scale +
                                 (total > 0 ? done * scale * int64_t(inPass) / total : scale * int64_t(inPass)),
                             int64_t(toRender) * scale);
        };
    auto finish = [&](bool complete) {
        result.cancelled = control.cancelled();
        result.complete = complete && !result.cancelled;
        result.plan = std::move(plan);
        return std::move(result);
    };
    auto newBitmap = [&](const CIRect& extent) -> BitmapRef {
        const CIRect r = extent.integral();
        if (r.isInfinite() || r.isEmpty()) return nullptr;
        return pool ? pool->take(int(r.width), int(r.height)) : Bitmap::createUninitialized(int(r.width), int(r.height));
    };

    CIImageRef image = plan.start;
    if (plan.makeStart) {
        image = plan.makeStart(stepControl);
        ++rendered;
        if (!image) return finish(false);
        result.start = image;
    }

    // Each layer's output is flattened to pixels, as its cache would be. A
    // run of layers that act on each pixel alone (the film, the textures and
    // most adjustments) is rendered in one pass, tile by tile through all of
    // them, so a layer reads what the one before wrote while it is still in
    // the processor's cache; the pixels are the same as one layer at a time.
    CIImageRef next;   // the graph of the step at index i, when already made
    size_t i = 0;
    while (i < plan.steps.size()) {
        RenderPlan::Step& step = plan.steps[i];
        if (step.cached) {
            image = step.cached;
            ++i;
            continue;
        }
        if (!step.recipe) {
            ++i;
            continue;
        }
        if (control.cancelled()) return finish(false);
        CIImageRef graph = next ? next : step.recipe(image);
        next.reset();
        BitmapRef pixels = graph ? newBitmap(graph->extent()) : nullptr;
        if (!pixels) return finish(false);
        std::vector<CIImageRef> graphs{graph};
        std::vector<size_t> indices{i};
        std::vector<BitmapRef> bitmaps{pixels};
        const CIRect whole = CIRect::make(0, 0, pixels->width(), pixels->height());
        const bool chainable = graph->extent() == whole;
        size_t j = i + 1;
        for (; chainable && j < plan.steps.size(); ++j) {
            RenderPlan::Step& later = plan.steps[j];
            if (later.cached) break;
            if (!later.recipe) continue;
            CIImageRef input = CIImage::imageWithCGImage(bitmaps.back());
            next = input ? later.recipe(input) : nullptr;
            if (!next || next->readsNeighbours() || !(next->extent() == whole)) break;
            BitmapRef out = newBitmap(whole);
            if (!out) break;
            graphs.push_back(std::move(next));
            indices.push_back(j);
            bitmaps.push_back(std::move(out));
        }
        std::vector<Bitmap*> into;
        for (const BitmapRef& b : bitmaps) into.push_back(b.get());
        inPass = graphs.size();
        const bool ok = context.renderChainInto(graphs, into, &stepControl);
        rendered += inPass;
        inPass = 1;
        if (!ok) return finish(false);
        for (size_t k = 0; k < indices.size(); ++k) result.outputs[indices[k]] = bitmaps[k];
        image = CIImage::imageWithCGImage(bitmaps.back());
        // `next`, when set, was made from the last output and belongs to step j.
        i = next ? j : indices.back() + 1;
    }
    result.finalImage = image;
    return finish(image != nullptr);
}

} // namespace halvane
