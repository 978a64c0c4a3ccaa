// One animation frame of a busy screen: 200 views moving and fading at once.
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/LayoutQueue.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/View.h"
#include "platform/views/Window.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <functional>

using namespace halvane;

namespace {

// Draws a 64 x 64 transparent tile with an antialiased, borderless disc inset by 4 px; the hue
// steps by 53 degrees per seed, so seeds 1, 2 and 3 give hues 53, 106 and 159.
QImage tile(int seed)
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((seed * 53) % 360, 160, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    return img;
}

// Sends a view back and forth between two frames for ever.
void swing(View* v, QRectF a, QRectF b, double alpha, double duration)
{
    // Each leg animates v to frame b at the given alpha with an ease-in-out curve. The completion
    // starts the next leg with the frames swapped and the alpha flipped between 0.4 and 1.0, so a
    // view that fades to 0.4 going out comes back at full alpha.
    View::animate(duration, 0.0, QEasingCurve(QEasingCurve::InOutQuad),
        [=] {
            v->setFrame(b);
            v->setAlpha(alpha);
        },
        [=](bool finished) {
            // Only a leg that ran to its end starts the next one; a leg reported unfinished ends
            // the swing.
            if (finished)
                swing(v, b, a, alpha > 0.5 ? 0.4 : 1.0, duration);
        });
}

void BM_AnimateFrame(benchmark::State& state)
{
    ManualAnimationClock clock;
    Window window(Window::defaultSize);
    View* root = window.rootView();
    root->setBackgroundColor(QColor(245, 245, 242));
    const QImage pictures[3] = {tile(1), tile(2), tile(3)};

    // 20 rows of 10: rounded bordered panels, labels and pictures in turn.
    for (int i = 0; i < 200; ++i) {
        // For i = 23 this is column 3, row 2, so x = 127 and y = 96; frame a is 36 x 36 there and
        // frame b is (133, 100, 30 x 40).
        const double x = 4 + (i % 10) * 41;
        const double y = 8 + (i / 10) * 44;
        const QRectF a(x, y, 36, 36);
        const QRectF b(x + 6, y + 4, 30, 40);
        View* v = nullptr;
        // The kind follows i % 3, giving 67 panels, 67 labels and 66 pictures.
        switch (i % 3) {
        case 0: {
            v = root->addSubview(std::make_unique<View>(a));
            v->setBackgroundColor(QColor::fromHsv((i * 37) % 360, 90, 235));
            v->setCornerRadius(6);
            v->setBorderWidth(1);
            v->setBorderColor(Qt::white);
            break;
        }
        case 1: {
            auto* label = root->addSubview(std::make_unique<Label>(a));
            label->setText(QStringLiteral("ISO %1").arg(100 + i));
            QFont f = Label::defaultFont();
            f.setPixelSize(10);
            label->setFont(f);
            label->setAlignment(Qt::AlignHCenter);
            v = label;
            break;
        }
        default: {
            auto* image = root->addSubview(std::make_unique<ImageView>(a));
            image->setImage(pictures[i % 3]);
            image->setContentMode(ImageView::ContentMode::AspectFit);
            v = image;
            break;
        }
        }
        // Durations run from 0.5 to 1.1 s in 0.1 s steps by i % 7 (i = 23 gets 0.7 s), so the
        // views drift out of step with each other.
        swing(v, a, b, 0.4, 0.5 + (i % 7) * 0.1);
    }

    const QSize points = window.pointSize();
    // The frame image is made once and painted over in every iteration, so its allocation stays
    // out of the timing.
    QImage frame(points, QImage::Format_ARGB32_Premultiplied);
    QGraphicsScene* scene = window.scene();
    const QRectF area(QPointF(0, 0), QSizeF(points));
    for (auto _ : state) {
        // Each iteration moves the clock by one 60 Hz step, then flushes queued layout so the
        // scene painted below shows this step's frames.
        clock.advance(1.0 / 60.0);
        LayoutQueue::flush();
        QPainter painter(&frame);
        painter.setRenderHints(window.renderHints());
        scene->render(&painter, area, area);
        // Ending the painter before reading the bits finishes the frame, so DoNotOptimize sees the
        // painted pixels.
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["views"] = 200;
}

} // namespace

BENCHMARK(BM_AnimateFrame)->Unit(benchmark::kMillisecond);
