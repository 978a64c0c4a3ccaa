// The crop tool's two costs per frame. A new angle: the 24 MP photograph,
// fitted once to a 414 x 600 point overlay at scale 2, straightened from that
// copy into the overlay's pixels (what runs off the main thread for every
// angle). A frame drag: the rectangle editor drawn again at scale 2.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <vector>

#include "darkroom/CropCreateView.h"
#include "darkroom/CropManagerView.h"
#include "foundation/Util.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIImage.h"

namespace {

using namespace halvane;
using Clock = std::chrono::steady_clock;

constexpr double kScale = 2.0;
const Util::Size kOverlay {414, 600};

// A gradient with an xor pattern in blue, built once on first use and shared by the crop
// benchmarks.
const BitmapRef& photograph24mp()
{
    static const BitmapRef photo = [] {
        const int w = 6000, h = 4000;
        BitmapRef b = Bitmap::createUninitialized(w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = b->row(y);
            for (int x = 0; x < w; ++x, p += 4) {
                p[0] = uint8_t(x * 255 / w);
                p[1] = uint8_t(y * 255 / h);
                p[2] = uint8_t((x ^ y) & 0xff);
                p[3] = 255;
            }
        }
        return b;
    }();
    return photo;
}

// nth_element only partly reorders ms. With an even count the upper middle is taken: for
// [1,2,3,4], index 2 gives 3. With no samples, no counter is set.
void reportMedian(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

// Once per opening of the tool: the copy the frames are made from.
void BM_CropOverlayDisplayCopy(benchmark::State& state)
{
    CIImageRef full = CIImage::imageWithCGImage(photograph24mp());
    CIContextRef context = CIContext::context();
    // The fitted size only says how large the display copy is; the full picture stays 6000 x 4000.
    const Util::Size fitted = Util::getSizeThatFitsInCGSize({6000, 4000}, kOverlay);
    for (auto _ : state)
        benchmark::DoNotOptimize(CropManagerView::makeDisplayCopy(full, *context, fitted, kScale));
}
BENCHMARK(BM_CropOverlayDisplayCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CropOverlayFrame(benchmark::State& state)
{
    CIImageRef full = CIImage::imageWithCGImage(photograph24mp());
    CIContextRef context = CIContext::context();
    const Util::Size fitted = Util::getSizeThatFitsInCGSize({6000, 4000}, kOverlay);
    // Made once, outside the loop, as the tool does when it opens; each frame starts from this
    // copy.
    const BitmapRef copy = CropManagerView::makeDisplayCopy(full, *context, fitted, kScale);
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // frame % 400 runs 0..399, so the angle sweeps from -0.2 to 0.199 and changes on every
        // frame. The first frame gets -0.199.
        BitmapRef pixels = CropManagerView::renderStraightened(copy, 0.001 * (++frame % 400) - 0.2, *context);
        // As the overlay hands it over: a picture of its own.
        QImage image = QImage(pixels->data(), pixels->width(), pixels->height(), QImage::Format_RGBA8888_Premultiplied).copy();
        benchmark::DoNotOptimize(image.bits());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The display copy's pixel count, so times can be compared across overlay sizes.
    state.counters["pixels"] = double(copy->width()) * copy->height();
    reportMedian(state, ms);
}
BENCHMARK(BM_CropOverlayFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A using-declaration makes draw callable from the benchmark without changing how the editor
// draws.
class DrawnEditor : public CropCreateView {
public:
    using CropCreateView::CropCreateView;
    using CropCreateView::draw;
};

void BM_CropFrameDrag(benchmark::State& state)
{
    DrawnEditor editor(QRectF(0, 0, kOverlay.width, kOverlay.height));
    const QRectF photo(0, 162, 414, 276);
    editor.setMaxRect(photo);
    // 828 x 1200 pixels with a device pixel ratio of 2, so the painter works in the overlay's 414
    // x 600 points.
    QImage canvas(int(kOverlay.width * kScale), int(kOverlay.height * kScale), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(kScale);
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        // d cycles from 0.000 to 0.099, so the rectangle moves on every step; setting it falls
        // outside the timed span.
        const double d = (++step % 100) * 0.001;
        editor.setCropProcRect({0.1 + d, 0.1, 0.6, 0.6});
        const auto start = Clock::now();
        // The clear is timed too, since each drawn frame starts from a transparent canvas.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        editor.draw(painter, editor.bounds());
        painter.end();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_CropFrameDrag)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
