// Rendering the stack off the calling thread.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/filters/CIContext.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// Remembers what it was told, in order.
class BusyDisplay : public RecordingDisplay {
public:
    void setBusy(bool busy) override { busyChanges.push_back(busy); }
    void setProgress(double fraction) override { progress.push_back(fraction); }
    std::vector<bool> busyChanges;
    std::vector<double> progress;
};

class DarkroomRendererTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        loop = std::make_shared<RunLoop>(2);
        Dispatch::setBackend(loop);
        engine.setImageView(shown);
    }
    void TearDown() override {
        engine.setRenderer(nullptr);
        loop->runFor(0.05);
        Dispatch::setBackend(nullptr);
        LayerTest::TearDown();
    }
    // A crop, a film, a light leak and three adjustments over a ramp.
    void buildStack(LayerEngine& target) {
        target.createOrReuseLayerOfType(kLayerCrop, "");
        auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(target.getCropLayer());
        crop->setCropProcRect({0.1, 0.2, 0.7, 0.6});
        crop->setAngle(0.05);
        target.useAnyChangesInCurrentEditingLayer();
        target.createOrReuseLayerOfType(kLayerFilm, "1");
        target.useAnyChangesInCurrentEditingLayer();
        target.createOrReuseLayerOfType(kLayerLightLeak, "1");
        target.useAnyChangesInCurrentEditingLayer();
        for (int code : {kLayerExposure, kLayerContrast, kLayerVignette}) {
            target.createOrReuseLayerOfType(code, "");
            target.useAnyChangesInCurrentEditingLayer();
        }
    }
    bool waitUntilIdle() {
        return loop->runUntil([&] { return !engine.getRenderer()->isBusy() && !shown->busyChanges.empty() &&
                                           !shown->busyChanges.back(); },
                              10.0);
    }
    std::shared_ptr<RunLoop> loop;
    std::shared_ptr<BusyDisplay> shown = std::make_shared<BusyDisplay>();
};

BitmapRef pixelsOf(const CIImageRef& image) { return image ? image->sourceBitmap() : nullptr; }

} // namespace

TEST_F(DarkroomRendererTest, ResultMatchesTheRenderInPlacePixelForPixel) {
    auto photo = makePicture(160, 120, [](int x, int y) { return Rgba{x, y * 2, (x + y) % 256, 255}; });
    LayerEngine inPlace;
    inPlace.setDisplayFitBox({160, 120});
    inPlace.addNegativeToLayerEngine(photo);
    buildStack(inPlace);
    inPlace.remakeTargetChain();
    BitmapRef expected = inPlace.getFinalImage();
    ASSERT_TRUE(expected);

    loadNegative(photo);
    engine.setRenderer(DarkroomRenderer::create());
    buildStack(engine);
    engine.remakeTargetChain();
    // The call returns before the picture exists; the view hears it is busy.
    ASSERT_FALSE(shown->busyChanges.empty());
    EXPECT_TRUE(shown->busyChanges.back());
    ASSERT_TRUE(waitUntilIdle());
    BitmapRef delivered = pixelsOf(shown->image());
    ASSERT_TRUE(delivered) << "the view is handed pixels";
    EXPECT_EQ(maxDifference(delivered, expected), 0);
    EXPECT_EQ(maxDifference(engine.getFinalImage(), expected), 0);
}

TEST_F(DarkroomRendererTest, OnlyTheNewestRequestIsShownAndLayersKeepWhatWasRendered) {
    auto photo = makePicture(96, 64, [](int x, int y) { return Rgba{x * 2, y * 3, 90, 255}; });
    loadNegative(photo);
    engine.setRenderer(DarkroomRenderer::create());
    for (int code : {kLayerExposure, kLayerContrast, kLayerSaturation}) {
        engine.createOrReuseLayerOfType(code, "");
        engine.useAnyChangesInCurrentEditingLayer();
    }
    ASSERT_TRUE(waitUntilIdle());
    const int shownBefore = shown->calls;
    auto last = engine.getLayerAtPosition(2);
    // A slider moving: three values before the main queue runs again.
    for (double value : {0.2, 0.6, 1.4}) {
        last->setFilterValue(value);
        engine.remakeTargetChain();
    }
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(shown->calls, shownBefore + 1) << "older results are never shown";

    LayerEngine inPlace;
    inPlace.setDisplayFitBox({96, 64});
    inPlace.addNegativeToLayerEngine(photo);
    for (int code : {kLayerExposure, kLayerContrast, kLayerSaturation}) {
        inPlace.createOrReuseLayerOfType(code, "");
        inPlace.useAnyChangesInCurrentEditingLayer();
    }
    inPlace.getLayerAtPosition(2)->setFilterValue(1.4);
    inPlace.remakeTargetChain();
    EXPECT_EQ(maxDifference(pixelsOf(shown->image()), inPlace.getFinalImage()), 0);

    // The earlier layers rendered once for this negative; a change to the
    // last one renders only that layer again.
    const auto counts = [&] {
        std::vector<int> n;
        for (int i = 0; i < engine.getNumberOfLayers(); ++i) n.push_back(engine.getLayerAtPosition(i)->getRenderCount());
        return n;
    };
    const auto before = counts();
    last->setFilterValue(0.9);
    engine.remakeTargetChain();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(counts(), (std::vector<int>{before[0], before[1], before[2] + 1}));
}

TEST_F(DarkroomRendererTest, FramesReuseBitmapsButNeverOneStillHeld) {
    auto photo = makePicture(160, 120, [](int x, int y) { return Rgba{x, y * 2, (x * y) % 256, 255}; });
    loadNegative(photo);
    engine.setRenderer(DarkroomRenderer::create());
    buildStack(engine);
    engine.remakeTargetChain();
    ASSERT_TRUE(waitUntilIdle());

    LayerEngine inPlace;
    inPlace.setDisplayFitBox({160, 120});
    inPlace.addNegativeToLayerEngine(photo);
    buildStack(inPlace);

    // Every frame of a slider on the light leak renders it and all later
    // layers again, and each frame's picture differs.
    auto leak = engine.getLayerAtPosition(1);
    auto inPlaceLeak = inPlace.getLayerAtPosition(1);
    ASSERT_EQ(leak->getLayerType(), kLayerLightLeak);
    leak->enterEditMode();
    std::vector<std::pair<BitmapRef, BitmapRef>> held;  // a frame kept elsewhere, and a copy of it
    for (int frame = 0; frame < 8; ++frame) {
        const double value = 0.1 + 0.12 * frame;
        leak->setFilterValue(value);
        engine.remakeTargetChain();
        ASSERT_TRUE(waitUntilIdle());
        BitmapRef delivered = pixelsOf(shown->image());
        ASSERT_TRUE(delivered);
        inPlaceLeak->setFilterValue(value);
        inPlace.remakeTargetChain();
        EXPECT_EQ(maxDifference(delivered, inPlace.getFinalImage()), 0) << "frame " << frame;
        // Every other frame stays held, as a screen still showing it would.
        if (frame % 2 == 0) held.emplace_back(delivered, delivered->clone());
    }
    for (const auto& [frame, copy] : held)
        EXPECT_EQ(std::memcmp(frame->data(), copy->data(), copy->byteCount()), 0) << "a held frame was written over";
    EXPECT_GT(engine.getRenderer()->pool()->size(), 0u);
    EXPECT_LE(engine.getRenderer()->pool()->size(), 12u);
    engine.useAnyChangesInCurrentEditingLayer();
    // Leaving the picture lets go of the bitmaps kept for the next frames.
    engine.resetEverything();
    EXPECT_EQ(engine.getRenderer()->pool()->size(), 0u);
}

TEST_F(DarkroomRendererTest, ARenderTakesAgainTheBitmapsOfOneLetGo) {
    loadNegative(300, 200);
    for (int code : {kLayerExposure, kLayerContrast, kLayerVignette}) {
        engine.createOrReuseLayerOfType(code, "");
        engine.useAnyChangesInCurrentEditingLayer();
    }
    auto context = CIContext::context();
    BitmapPool pool;
    // Changing the first layer drops every layer's cache.
    engine.getLayerAtPosition(0)->setFilterValue(0.4);
    RenderResult first = DarkroomRenderer::run(engine.makeRenderPlan(), *context, {}, &pool);
    ASSERT_TRUE(first.complete);
    std::set<const Bitmap*> firstPixels;
    for (const BitmapRef& b : first.outputs) firstPixels.insert(b.get());
    ASSERT_EQ(firstPixels.size(), 3u);
    // The shown picture stays held; the other layers' pixels are let go.
    BitmapRef shownPixels = first.outputs[2];
    const BitmapRef shownCopy = shownPixels->clone();
    first = {};
    engine.getLayerAtPosition(0)->setFilterValue(0.7);
    RenderResult second = DarkroomRenderer::run(engine.makeRenderPlan(), *context, {}, &pool);
    ASSERT_TRUE(second.complete);
    int reused = 0;
    for (const BitmapRef& b : second.outputs) {
        EXPECT_NE(b.get(), shownPixels.get());
        reused += firstPixels.count(b.get()) ? 1 : 0;
    }
    EXPECT_EQ(reused, 2);
    EXPECT_EQ(std::memcmp(shownPixels->data(), shownCopy->data(), shownCopy->byteCount()), 0);
}

TEST_F(DarkroomRendererTest, ShowingTheOriginalIsNotCoveredByALateResult) {
    loadNegative(64, 48);
    engine.setRenderer(DarkroomRenderer::create());
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    engine.getCurrentWorkingLayer()->setFilterValue(1.0);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.showTemporarilyOriginalImage();
    loop->runUntil([&] { return !engine.getRenderer()->isBusy(); }, 5.0);
    loop->runFor(0.05);
    EXPECT_EQ(shown->image(), engine.getNegative());
    // Released: the cached result comes back at once, without a render.
    const int renders = engine.getLayerAtPosition(0)->getRenderCount();
    engine.remakeTargetChain();
    EXPECT_NE(shown->image(), engine.getNegative());
    EXPECT_EQ(engine.getLayerAtPosition(0)->getRenderCount(), renders);
}

TEST_F(DarkroomRendererTest, ACancelledPlanStopsBetweenTilesAndGivesNothing) {
    loadNegative(2048, 1024);
    engine.createOrReuseLayerOfType(kLayerVignette, "");
    RenderPlan plan = engine.makeRenderPlan();
    ASSERT_EQ(plan.steps.size(), 1u);
    RenderControl control;
    int64_t tiles = 0, total = 0;
    control.progress = [&](int64_t done, int64_t all) {
        tiles = std::max(tiles, done);
        total = all;
        control.cancel.cancel();  // after the first tile
    };
    auto context = CIContext::context();
    RenderResult result = DarkroomRenderer::run(std::move(plan), *context, control);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.outputs[0]);
    EXPECT_GT(total, 4);
    EXPECT_LT(tiles, total);
}
