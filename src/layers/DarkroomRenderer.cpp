#include "layers/DarkroomRenderer.h"

#include "platform/Dispatch.h"

namespace halvane {

std::shared_ptr<DarkroomRenderer> DarkroomRenderer::create() {
    return std::shared_ptr<DarkroomRenderer>(new DarkroomRenderer());
}

DarkroomRenderer::DarkroomRenderer() : context_(CIContext::context()) {}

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
        RenderResult result = run(std::move(job.plan), *context_, control);
        Dispatch::main([deliver = std::move(job.deliver), result = std::move(result)]() mutable {
            deliver(std::move(result));
        });
    }
}

RenderResult DarkroomRenderer::run(RenderPlan plan, CIContext& context, const RenderControl& control) {
    RenderResult result;
    result.outputs.resize(plan.steps.size());

    // Steps with work to do share the progress evenly.
    size_t toRender = plan.makeStart ? 1 : 0;
    for (const RenderPlan::Step& step : plan.steps)
        if (!step.cached && step.recipe) ++toRender;
    size_t rendered = 0;
    RenderControl stepControl;
    stepControl.cancel = control.cancel;
    if (control.progress && toRender > 0)
        stepControl.progress = [&](int64_t done, int64_t total) {
            const int64_t scale = 1000;
            control.progress(int64_t(rendered) * scale + (total > 0 ? done * scale / total : scale),
                             int64_t(toRender) * scale);
        };
    auto finish = [&](bool complete) {
        result.cancelled = control.cancelled();
        result.complete = complete && !result.cancelled;
        result.plan = std::move(plan);
        return std::move(result);
    };

    CIImageRef image = plan.start;
    if (plan.makeStart) {
        image = plan.makeStart(stepControl);
        ++rendered;
        if (!image) return finish(false);
        result.start = image;
    }
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        RenderPlan::Step& step = plan.steps[i];
        if (step.cached) {
            image = step.cached;
            continue;
        }
        if (!step.recipe) continue;
        if (control.cancelled()) return finish(false);
        CIImageRef graph = step.recipe(image);
        // Each layer's output is flattened to pixels, as its cache would be.
        BitmapRef pixels = graph ? context.createCGImage(graph, &stepControl) : nullptr;
        ++rendered;
        if (!pixels) return finish(false);
        result.outputs[i] = pixels;
        image = CIImage::imageWithCGImage(pixels);
    }
    result.finalImage = image;
    return finish(image != nullptr);
}

} // namespace halvane
