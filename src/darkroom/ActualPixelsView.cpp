/*
 * Keeps a zoom state over the photograph's fitted view and turns wheel, key, pinch and touch input
 * into it: a magnification above fit, plus an origin in picture pixels at the view's top-left.
 * Once magnified, refresh asks the request maker what to develop. A new key cancels the
 * CancelToken generation and drops everything developed; a RegionDevelopment is then made on the
 * render queue, and its bands of rows are developed there on demand. Results return on the main
 * thread guarded by a QPointer and land in m_bands stamped with the draw frame; past keptBands,
 * the least recently drawn bands are evicted. draw paints the fitted picture magnified underneath,
 * then either the developed bands or, while comparing, the negative.
 */
#include "darkroom/ActualPixelsView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>

#include "darkroom/DarkroomImageView.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/Touch.h"

namespace halvane {

namespace {

// A press that travels further than this is a drag, not a click.
constexpr double kClickSlop = 4.0;
// One notch of a wheel travels this many points (see Window::wheelEvent).
constexpr double kPointsPerNotch = 48.0;

} // namespace

// m_wanted starts as the empty range (0, -1) and is shared with the band workers, which read the
// latest wanted range without touching the view.
ActualPixelsView::ActualPixelsView(const QRectF& frame)
    : View(frame), m_wanted(std::make_shared<std::pair<std::atomic<int>, std::atomic<int>>>(0, -1)) {
    setBackgroundColor(Qt::transparent);
}

// Cancelling the generation lets queued region and band work see that it is no longer wanted.
ActualPixelsView::~ActualPixelsView() {
    m_generation.cancel();
    if (m_holdTimer) AnimationClock::current().cancel(m_holdTimer);
}

// ---- the zoom ------------------------------------------------------------------------------

double ActualPixelsView::pointsPerPixel() const {
    // The fitted scale (view width over picture width) times the magnification: a 6000-pixel-wide
    // picture in a 1000-point view at magnification 3 gives 0.5 points per picture pixel.
    if (m_pictureSize.isEmpty() || width() <= 0) return 1.0;
    return width() / m_pictureSize.width() * m_magnification;
}

double ActualPixelsView::actualPixelsMagnification() const {
    if (m_pictureSize.isEmpty() || width() <= 0) return 1.0;
    // With the same example at screen scale 2: 6000 / (1000 × 2) = 3, the magnification at which
    // 0.5 points make one device pixel.
    return m_pictureSize.width() / (width() * Util::getScreenScale());
}

void ActualPixelsView::zoomTo(double magnification, std::optional<QPointF> about) {
    // Without a size the limits below can't be computed, so the request maker is asked early.
    if (m_pictureSize.isEmpty() && m_requestMaker) {
        if (const std::optional<Request> request = m_requestMaker()) m_pictureSize = request->pictureSize;
    }
    if (m_pictureSize.isEmpty() || width() <= 0) return;
    // The upper limit is maximumZoom device pixels per picture pixel (6 in the example above), but
    // never below fit.
    const double most = std::max(1.0, maximumZoom * actualPixelsMagnification());
    magnification = std::clamp(magnification, 1.0, most);
    const QPointF at = about.value_or(bounds().center());
    // The picture point under `at` before the change is put back under `at` at the new scale, so
    // zooming holds the pointer's place.
    const QPointF picturePoint = m_origin + at / pointsPerPixel();
    m_magnification = magnification;
    m_origin = picturePoint - at / pointsPerPixel();
    clampOrigin();
    // Anything at or within 1e-9 of fit snaps to exactly 1 with a zero origin, and a press held to
    // compare ends, since a held compare needs magnification.
    if (!isMagnified()) {
        m_magnification = 1.0;
        m_origin = {};
        if (m_comparing && m_touchMode == TouchMode::Held) endCompare();
    }
    refresh();
    update();
}

void ActualPixelsView::zoomBy(double factor, std::optional<QPointF> about) { zoomTo(m_magnification * factor, about); }

void ActualPixelsView::showActualPixels(std::optional<QPointF> about) {
    // actualPixelsMagnification returns 1 without a picture size, and its value is taken before
    // zoomTo runs, so the size must be known here first.
    if (m_pictureSize.isEmpty() && m_requestMaker) {
        if (const std::optional<Request> request = m_requestMaker()) m_pictureSize = request->pictureSize;
    }
    zoomTo(actualPixelsMagnification(), about);
}

void ActualPixelsView::fit() { zoomTo(1.0); }

void ActualPixelsView::panBy(QPointF points) {
    if (!isMagnified()) return;
    // Points become picture pixels at the current scale: 30 points at 0.5 points per pixel move
    // the origin 60 pixels.
    m_origin += points / pointsPerPixel();
    clampOrigin();
    requestVisibleBands();
    update();
}

void ActualPixelsView::clampOrigin() {
    const double s = pointsPerPixel();
    // The largest origin puts the view's far edge on the picture's far edge; when the view holds
    // more than the picture, the origin stays at 0.
    const double w = m_pictureSize.width() - width() / s, h = m_pictureSize.height() - height() / s;
    m_origin.setX(std::clamp(m_origin.x(), 0.0, std::max(0.0, w)));
    m_origin.setY(std::clamp(m_origin.y(), 0.0, std::max(0.0, h)));
    // At actual pixels a picture pixel falls on a device pixel.
    if (std::abs(m_magnification - actualPixelsMagnification()) < 1e-9)
        m_origin = QPointF(std::round(m_origin.x()), std::round(m_origin.y()));
}

bool ActualPixelsView::handleZoomKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) return false;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // One press multiplies by wheelStep, 1.25, and minus divides by it, so the two undo each
        // other.
        zoomBy(wheelStep);
        return true;
    case Qt::Key_Minus:
        zoomBy(1.0 / wheelStep);
        return true;
    case Qt::Key_1:
        showActualPixels();
        return true;
    case Qt::Key_0:
        fit();
        return true;
    default:
        return false;
    }
}

void ActualPixelsView::boundsChanged(const QRectF& old) {
    View::boundsChanged(old);
    if (!isMagnified() || old.width() <= 0) return;
    // The same part of the picture stays in the middle.
    const double before = old.width() / m_pictureSize.width() * m_magnification;
    const QPointF middle = m_origin + old.center() / before;
    m_origin = middle - bounds().center() / pointsPerPixel();
    clampOrigin();
    requestVisibleBands();
}

// ---- the development -----------------------------------------------------------------------

void ActualPixelsView::stackMayHaveChanged() {
    // A fitted view develops nothing; zoomTo refreshes once it magnifies.
    if (isMagnified()) refresh();
}

void ActualPixelsView::setComparing(bool comparing) {
    if (m_comparing == comparing) return;
    m_comparing = comparing;
    update();
}

void ActualPixelsView::dropBands() {
    m_bands.clear();
    m_inFlight.clear();
}

void ActualPixelsView::refresh() {
    if (!isMagnified() || !m_requestMaker) return;
    const std::optional<Request> request = m_requestMaker();
    if (!request) return;
    // A new key means the developed pixels would differ. In-flight work is cancelled through the
    // old token, a fresh token starts, and the region, its error and all bands are dropped. The
    // in-flight markers go too, so a band can be asked for again.
    if (request->key != m_key) {
        m_key = request->key;
        m_generation.cancel();
        m_generation = CancelToken();
        m_region.reset();
        m_regionPending = false;
        m_regionError.clear();
        dropBands();
        if (!request->pictureSize.isEmpty() && request->pictureSize != m_pictureSize) {
            m_pictureSize = request->pictureSize;
            clampOrigin();
        }
    }
    // The region is made only once the source carries the full-size negative and no region is
    // already on its way.
    if (!m_region && !m_regionPending && request->source.negative) requestRegion(*request);
    if (m_region) requestVisibleBands();
}

void ActualPixelsView::requestRegion(const Request& request) {
    // A failure leaves m_region null and clears pending, so the next refresh asks again;
    // m_regionError keeps the reason.
    m_regionPending = true;
    QPointer<ActualPixelsView> self(this);
    const CancelToken generation = m_generation;
    Dispatch::async(WorkQueue::Render, [self, generation, source = request.source] {
        // The token is checked before the costly make, so work outdated by a refresh while queued
        // is skipped.
        if (generation.isCancelled()) return;
        std::string why;
        std::shared_ptr<const RegionDevelopment> region = RegionDevelopment::make(source, &why, generation);
        Dispatch::main(generation, [self, region, why] {
            if (!self) return;
            self->m_regionPending = false;
            self->m_region = region;
            self->m_regionError = why;
            if (!region) return;
            // The region's own dimensions replace the size the request reported.
            self->m_pictureSize = QSize(region->width(), region->height());
            self->clampOrigin();
            self->requestVisibleBands();
            self->update();
        });
    });
}

std::vector<int> ActualPixelsView::visibleBands() const {
    std::vector<int> bands;
    if (!m_region || !isMagnified()) return bands;
    const double s = pointsPerPixel();
    // Top and bottom in picture rows, with the bottom capped at the region's height.
    const double top = m_origin.y(), bottom = std::min(double(m_region->height()), m_origin.y() + height() / s);
    const int rows = m_region->bandRows();
    // Bands are bandRows tall, starting with the one that covers the top: with 256-row bands, top
    // 300 and bottom 1300 give bands 1 to 5, since 5 × 256 = 1280 is still above 1300 and 6 × 256
    // is not.
    for (int i = std::max(0, int(std::floor(top / rows))); i < m_region->bandCount() && i * rows < bottom; ++i)
        bands.push_back(i);
    return bands;
}

bool ActualPixelsView::hasEveryVisibleBand() const {
    if (!m_region) return false;
    for (int i : visibleBands())
        if (!m_bands.count(i)) return false;
    return true;
}

BitmapRef ActualPixelsView::band(int index) const {
    const auto it = m_bands.find(index);
    return it == m_bands.end() ? nullptr : it->second.pixels;
}

void ActualPixelsView::requestVisibleBands() {
    if (!m_region) return;
    const std::vector<int> visible = visibleBands();
    if (visible.empty()) return;
    // One band beyond each edge comes along, for the next pan step.
    const int first = std::max(0, visible.front() - 1), last = std::min(m_region->bandCount() - 1, visible.back() + 1);
    // Published for the workers before anything is queued, so a band already waiting can tell
    // whether it is still wanted.
    m_wanted->first = first;
    m_wanted->second = last;
    // The visible bands are queued before the two neighbours.
    std::vector<int> order(visible);
    if (first < visible.front()) order.push_back(first);
    if (last > visible.back()) order.push_back(last);
    QPointer<ActualPixelsView> self(this);
    for (int index : order) {
        // A band already kept or on its way is not asked for twice.
        if (m_bands.count(index) || m_inFlight.count(index)) continue;
        m_inFlight[index] = true;
        Dispatch::async(
            WorkQueue::Render,
            [self, index, region = m_region, generation = m_generation, wanted = m_wanted] {
                // Panned away before its turn: not developed.
                const bool stillWanted = index >= wanted->first - 1 && index <= wanted->second + 1;
                // The range test allows one band of slack beyond the published neighbours; a band
                // skipped here, or one that fails, comes back null.
                BitmapRef band = stillWanted ? region->developBand(index, generation) : nullptr;
                Dispatch::main(generation, [self, index, band] {
                    if (!self) return;
                    self->m_inFlight.erase(index);
                    // A null band clears its marker and the wanted bands are asked for again, so a
                    // band that is in view now gets queued afresh.
                    if (!band) {
                        self->requestVisibleBands();
                        return;
                    }
                    // Stamped with the current frame, so the newest band is not the first one
                    // evicted.
                    self->m_bands[index] = KeptBand{band, self->m_frame};
                    ++self->m_bandsDeveloped;
                    // The bands least lately shown go first.
                    while (int(self->m_bands.size()) > keptBands) {
                        auto oldest = std::min_element(self->m_bands.begin(), self->m_bands.end(),
                                                       [](const auto& a, const auto& b) {
                                                           return a.second.lastShown < b.second.lastShown;
                                                       });
                        self->m_bands.erase(oldest);
                    }
                    self->update();
                });
            },
            WorkPriority::Visible);
    }
}

// ---- drawing -------------------------------------------------------------------------------

void ActualPixelsView::draw(QPainter& painter, const QRectF&) {
    if (!isMagnified() || m_pictureSize.isEmpty()) return;
    // Each draw is a new frame, and bands drawn now get this stamp for eviction.
    ++m_frame;
    painter.save();
    painter.setClipRect(bounds());
    painter.fillRect(bounds(), Qt::black);
    const double s = pointsPerPixel();
    // The whole picture in view coordinates, for the fitted image stretched under the bands.
    const QRectF picture(-m_origin.x() * s, -m_origin.y() * s, m_pictureSize.width() * s, m_pictureSize.height() * s);
    // The part of the picture in view, in picture pixels, cut to the picture's bounds.
    const QRectF shown = QRectF(m_origin, QSizeF(width() / s, height() / s))
                             .intersected(QRectF(QPointF(0, 0), QSizeF(m_pictureSize)));
    auto toView = [&](const QRectF& inPicture) {
        return QRectF((inPicture.x() - m_origin.x()) * s, (inPicture.y() - m_origin.y()) * s, inPicture.width() * s,
                      inPicture.height() * s);
    };

    // The fitted picture magnified, until the bands come (and under a compare).
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (const BitmapRef fitted = m_fittedPicture ? m_fittedPicture() : nullptr)
        painter.drawImage(picture, DarkroomImageView::imageFromBitmap(fitted));

    // Beyond actual pixels each pixel shows as a square, as photographers expect.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, s * Util::getScreenScale() < 1.0);
    if (m_comparing) {
        // The photograph itself in the developed picture's place, where the
        // picture is a straight part of it.
        if (m_region && m_region->byBands() && m_region->negative()) {
            const BandChain::Area& area = m_region->source();
            // The area's x and y shift picture coordinates into the negative's coordinates.
            painter.drawImage(toView(shown), DarkroomImageView::imageFromBitmap(m_region->negative()),
                              shown.translated(area.x, area.y));
        }
    } else if (m_region) {
        const int rows = m_region->bandRows();
        for (int index : visibleBands()) {
            auto it = m_bands.find(index);
            if (it == m_bands.end()) continue;
            it->second.lastShown = m_frame;
            // A band covers rows from index × bandRows over its own pixel height, which may be
            // shorter for the last band; the source rectangle is moved into the band's own
            // coordinates.
            const QRectF inPicture = shown.intersected(QRectF(0, index * rows, m_region->width(), it->second.pixels->height()));
            if (inPicture.isEmpty()) continue;
            painter.drawImage(toView(inPicture), DarkroomImageView::imageFromBitmap(it->second.pixels),
                              inPicture.translated(0, -index * rows));
        }
    }
    painter.restore();
}

// ---- input ---------------------------------------------------------------------------------

bool ActualPixelsView::scrollWheel(const WheelInput& input) {
    // A mouse wheel always zooms; a touchpad zooms only with Ctrl and otherwise pans.
    const bool zooming = !input.fromTouchpad || (input.modifiers & Qt::ControlModifier);
    if (!zooming) {
        // Two fingers on a touchpad pan a magnified picture.
        if (!isMagnified()) return false;
        panBy(input.delta);
        return true;
    }
    if (input.delta.y() == 0.0) return false;
    const QPointF at = mapFromScene(input.scenePosition);
    // The factor is 1.25 raised to -dy/48, applied about the pointer: dy -48 zooms in by 1.25, +48
    // zooms out to 0.8, and -24 zooms in by about 1.118.
    zoomBy(std::pow(wheelStep, -input.delta.y() / kPointsPerNotch), at);
    return true;
}

bool ActualPixelsView::gestureEvent(QInputEvent* event) {
    if (event->type() != QEvent::NativeGesture) return false;
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
    // The pinch value is the relative change, so 0.1 zooms by 1.1, about the view's centre.
    zoomBy(1.0 + gesture->value());
    gesture->accept();
    return true;
}

void ActualPixelsView::touchesBegan(const Touch& touch) {
    // A fitted view hands the whole touch to its superview, and the mode keeps later events going
    // there.
    if (!isMagnified()) {
        m_touchMode = TouchMode::Forwarded;
        if (superview()) superview()->touchesBegan(touch);
        return;
    }
    m_touchMode = TouchMode::None;
    QPointer<ActualPixelsView> self(this);
    // If the press is still undecided after holdToCompareSeconds, it becomes a hold and compare
    // goes on.
    m_holdTimer = AnimationClock::current().after(holdToCompareSeconds, [self] {
        if (!self) return;
        self->m_holdTimer = 0;
        if (self->m_touchMode != TouchMode::None) return;
        self->m_touchMode = TouchMode::Held;
        if (self->m_compare) self->m_compare(true);
    });
}

void ActualPixelsView::touchesMoved(const Touch& touch) {
    switch (m_touchMode) {
    case TouchMode::Forwarded:
        if (superview()) superview()->touchesMoved(touch);
        return;
    case TouchMode::None: {
        const QPointF travelled = touch.scenePosition - touch.startScenePosition;
        // Within kClickSlop, 4 points, of the start, the press stays a possible click or hold.
        if (std::hypot(travelled.x(), travelled.y()) <= kClickSlop) return;
        m_touchMode = TouchMode::Pan;
        if (m_holdTimer) AnimationClock::current().cancel(m_holdTimer);
        m_holdTimer = 0;
        // The first pan step covers all travel since the press; the minus makes the picture move
        // with the finger.
        panBy(-(touch.scenePosition - touch.startScenePosition));
        return;
    }
    case TouchMode::Pan:
        panBy(-(touch.scenePosition - touch.previousScenePosition));
        return;
    case TouchMode::Held:
        return;
    }
}

void ActualPixelsView::touchesEnded(const Touch& touch) {
    if (m_holdTimer) AnimationClock::current().cancel(m_holdTimer);
    m_holdTimer = 0;
    const TouchMode mode = m_touchMode;
    m_touchMode = TouchMode::None;
    // A hold ends the compare and never counts as a click.
    if (mode == TouchMode::Held) {
        endCompare();
        return;
    }
    // A forwarded touch still counts toward a double click after reaching the superview, so on a
    // fitted view the second tap shows actual pixels.
    if (mode == TouchMode::Forwarded && superview()) superview()->touchesEnded(touch);
    if (mode == TouchMode::Pan) return;
    // A click: the second of two close together fits, or shows actual pixels.
    const QPointF at = touch.location(this);
    // The second tap must end within doubleClickSeconds of the first and within 8 points of it.
    const bool second = m_lastTapEnd >= 0 && touch.timestamp - m_lastTapEnd <= doubleClickSeconds &&
                        std::hypot(at.x() - m_lastTapAt.x(), at.y() - m_lastTapAt.y()) <= kClickSlop * 2;
    if (!second) {
        m_lastTapEnd = touch.timestamp;
        m_lastTapAt = at;
        return;
    }
    // Reset so that a third tap starts a new pair.
    m_lastTapEnd = -1.0;
    if (isMagnified()) fit();
    else showActualPixels(at);
}

// A cancelled touch ends a hold or forwards the cancel, but never counts as a tap.
void ActualPixelsView::touchesCancelled(const Touch& touch) {
    if (m_holdTimer) AnimationClock::current().cancel(m_holdTimer);
    m_holdTimer = 0;
    const TouchMode mode = m_touchMode;
    m_touchMode = TouchMode::None;
    if (mode == TouchMode::Held) endCompare();
    if (mode == TouchMode::Forwarded && superview()) superview()->touchesCancelled(touch);
}

void ActualPixelsView::endCompare() {
    // zoomTo also calls this when zooming out ends a held compare.
    if (m_compare) m_compare(false);
}

} // namespace halvane
