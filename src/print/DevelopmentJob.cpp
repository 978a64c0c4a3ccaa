#include "print/DevelopmentJob.h"

#include "layers/LayerEngine.h"
#include "platform/Dispatch.h"
#include "foundation/NotificationNames.h"
#include "platform/NotificationCenter.h"

namespace halvane {

std::string DevelopmentJob::progressText(const Progress& progress) {
    return std::to_string(progress.done) + "_" + std::to_string(progress.total);
}

std::shared_ptr<DevelopmentJob> DevelopmentJob::start(const Print& print, BitmapRef negative,
                                                      Development::Options options, ProgressHandler progress,
                                                      FinishedHandler finished) {
    std::shared_ptr<DevelopmentJob> job(new DevelopmentJob());
    job->progress_ = std::move(progress);
    job->done_ = std::move(finished);
    // The records are the job's own from here on: the darkroom may go on editing.
    auto copy = std::make_shared<Print>();
    copy->setWidth(print.getWidth());
    copy->setHeight(print.getHeight());
    for (const LayerInformationRef& record : print.getLayerInformationArray())
        copy->getLayerInformationArray().push_back(record ? record->copy() : std::make_shared<LayerInformation>());
    Dispatch::async(WorkQueue::Render, [job, copy, negative = std::move(negative), options = std::move(options)]() mutable {
        job->run(std::move(copy), std::move(negative), std::move(options));
    });
    return job;
}

void DevelopmentJob::cancel() { cancel_.cancel(); }

void DevelopmentJob::run(PrintRef print, BitmapRef negative, Development::Options options) {
    const bool post = options.postProgress;
    std::weak_ptr<DevelopmentJob> weak = weak_from_this();
    options.postProgress = false;
    options.stepDelaySeconds = 0.0;
    options.restoreEngine = false;
    options.cancel = cancel_;
    options.progress = [weak, post](int done, int total) {
        Dispatch::main([weak, post, progress = Progress{done, total}] {
            auto self = weak.lock();
            if (!self || self->cancel_.isCancelled()) return;
            if (post) NotificationCenter::defaultCenter().post(notification::LayerEngineIsProcessingLayer, progressText(progress));
            if (self->progress_) self->progress_(progress);
        });
    };

    Outcome outcome;
    {
        // An engine of this thread's own: the darkroom's belongs to the main thread.
        LayerEngine engine;
        if (negative) {
            engine.addNegativeWithoutFitting(negative);
            Development development(engine, std::move(print), std::move(options));
            outcome.picture = development.developNow();
            outcome.cancelled = development.cancelled();
            if (!outcome.picture && !outcome.cancelled) outcome.error = development.error();
        } else {
            outcome.error = "The print could not be developed: there is no photograph";
        }
        if (outcome.cancelled) outcome.picture.reset();
        if (!outcome.picture && !outcome.cancelled && outcome.error.empty())
            outcome.error = "The print could not be developed";
    }
    Dispatch::main([self = shared_from_this(), outcome = std::move(outcome)]() mutable {
        self->finished_ = true;
        // Cancelled after the worker finished: the picture is not handed over.
        if (self->cancel_.isCancelled()) outcome = Outcome{nullptr, {}, true};
        if (self->done_) self->done_(outcome);
    });
}

} // namespace halvane
