/*
 * Edits a crop frame over the photograph: m_maxRect is the photograph's area in view coordinates
 * and m_intRect the frame inside it, both in points. Touches feed panning, which picks a corner,
 * an edge or the whole frame for a drag. It then reshapes the frame from the rectangle saved at
 * the start, kept within the photograph. Crop type 0 means no crop, 1 a free frame with edge
 * handles, and 2 and above a fixed ratio. The layer receives the frame as fractions of the
 * photograph only through writeToLayer: at the end of a drag, a nudge, an eased change or a reset.
 */
#include "darkroom/CropCreateView.h"

#include "darkroom/CropToolbar.h"
#include "layers/LayerEngine.h"
#include "widgets/WidgetImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

std::shared_ptr<DarkroomCropLayer> workingCropLayer()
{
    // Null when the working layer is not a crop layer, in which case nothing is written.
    return std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
}

QRectF squareAround(QPointF centre)
{
    // The handle square is centred on the point, so half of it lies outside the frame.
    const double half = CropCreateView::handleSize / 2;
    return QRectF(centre.x() - half, centre.y() - half, CropCreateView::handleSize, CropCreateView::handleSize);
}

} // namespace

CropCreateView::CropCreateView(const QRectF& frame)
    : View(frame)
{
    m_topLeft = WidgetImages::imageNamed("crop_topleft");
    m_topRight = WidgetImages::imageNamed("crop_topright");
    m_bottomLeft = WidgetImages::imageNamed("crop_bottomleft");
    m_bottomRight = WidgetImages::imageNamed("crop_bottomright");
    m_topCenter = WidgetImages::imageNamed("crop_topbottomcenter");
    // Opposite edge handles share one image.
    m_bottomCenter = m_topCenter;
    m_leftCenter = WidgetImages::imageNamed("crop_leftrightcenter");
    m_rightCenter = m_leftCenter;
}

CropRect CropCreateView::getCropProcRect() const
{
    // Fractions of the photograph area: photograph (10, 20, 400, 300) and frame (110, 95, 200,
    // 150) give (0.25, 0.25, 0.5, 0.5). An empty photograph area yields a default CropRect.
    const QRectF& m = m_maxRect;
    if (m.width() <= 0 || m.height() <= 0)
        return {};
    return {(m_intRect.x() - m.x()) / m.width(), (m_intRect.y() - m.y()) / m.height(), m_intRect.width() / m.width(),
        m_intRect.height() / m.height()};
}

void CropCreateView::setCropProcRect(const CropRect& rect)
{
    const QRectF& m = m_maxRect;
    // The inverse of getCropProcRect, with each value truncated toward zero to whole points: 0.25
    // of width 401 plus x 10 gives 110.
    setIntRect(QRectF(std::trunc(rect.x * m.width() + m.x()), std::trunc(rect.y * m.height() + m.y()),
        std::trunc(rect.width * m.width()), std::trunc(rect.height * m.height())));
}

void CropCreateView::setMaxRect(const QRectF& rect)
{
    m_maxRect = rect;
    update();
}

void CropCreateView::setIntRect(const QRectF& rect)
{
    m_intRect = rect;
    update();
}

QRectF CropCreateView::enlargeCGRectByTwo(const QRectF& rect)
{
    // A handle is hit within 25 points around its square, an area larger than what is drawn.
    return rect.adjusted(-25, -25, 25, 25);
}

QRectF CropCreateView::tlRect() const { return squareAround(m_intRect.topLeft()); }
QRectF CropCreateView::trRect() const { return squareAround(m_intRect.topRight()); }
QRectF CropCreateView::blRect() const { return squareAround(m_intRect.bottomLeft()); }
QRectF CropCreateView::brRect() const { return squareAround(m_intRect.bottomRight()); }
QRectF CropCreateView::tcRect() const { return squareAround({m_intRect.center().x(), m_intRect.top()}); }
QRectF CropCreateView::bcRect() const { return squareAround({m_intRect.center().x(), m_intRect.bottom()}); }
QRectF CropCreateView::lcRect() const { return squareAround({m_intRect.left(), m_intRect.center().y()}); }
QRectF CropCreateView::rcRect() const { return squareAround({m_intRect.right(), m_intRect.center().y()}); }

void CropCreateView::writeToLayer() const
{
    auto layer = workingCropLayer();
    if (!layer)
        return;
    CropRect rect = getCropProcRect();
    // A chosen ratio holds in the photograph's pixels, not only on screen.
    const double ratio = m_cropType >= 2 ? CropToolbar::ratioForCropType(m_cropType) : 0.0;
    if (CIImageRef full = LayerEngine::getInstance().getFullNegative(); full && ratio > 0) {
        const CIRect extent = full->extent();
        // An infinite extent or an empty photograph area leaves the on-screen fractions as they
        // are.
        if (!extent.isInfinite() && m_maxRect.width() > 0) {
            const double pixelsPerPoint = extent.width / m_maxRect.width();
            rect = DarkroomCropLayer::exactRatio(rect, ratio, int(extent.width), int(extent.height),
                                                 std::ceil(pixelsPerPoint));
        }
    }
    layer->setCropProcRect(rect);
}

// ---- choosing a type ----------------------------------------------------------------

void CropCreateView::usePredefinedCropSize(int type, bool animate)
{
    m_cropType = type;
    if (auto layer = workingCropLayer())
        layer->setCropType(type);
    // No crop: any ease stops, and the frame returns to the whole photograph and is written at
    // once.
    if (type == 0) {
        m_tween.stop();
        setCropProcRect({0, 0, 1, 1});
        writeToLayer();
        return;
    }
    // A free frame keeps its rectangle, and the redraw shows the edge handles.
    if (type == 1) {
        update();
        return;
    }
    const double r = CropToolbar::ratioForCropType(type);
    if (r <= 0)
        return;
    m_cropRatio = r;
    if (!animate)
        return; // a stored rectangle stays; only its ratio is taken up
    // The largest frame of ratio r, centred in the photograph: for 400 × 300 (ratio 1.33), r = 1
    // gives 300 × 300 at x + 50, and r = 2 gives 400 × 200 at y + 50.
    const QRectF& m = m_maxRect;
    if (r < m.width() / m.height()) {
        const double w = r * m.height();
        adjustRectangleWithAnimation(m.x() + (m.width() - w) / 2, m.y(), w, m.height());
    } else {
        const double h = m.width() / r;
        adjustRectangleWithAnimation(m.x(), m.y() + (m.height() - h) / 2, m.width(), h);
    }
}

void CropCreateView::adjustRectangleWithAnimation(double x, double y, double width, double height)
{
    // Eases from wherever the frame is now, and the layer is written once, when the ease
    // completes.
    const QRectF start = m_intRect;
    const QRectF target(x, y, width, height);
    m_animationTarget = target;
    // Linear progress p, eased here to q = p (2 - p).
    m_tween.start(0.0, 1.0, animationSeconds, QEasingCurve(QEasingCurve::Linear),
        [this, start, target](double p) {
            // p = 0.5 gives q = 0.75, so the frame slows as it arrives.
            const double q = p * (2 - p);
            auto mix = [q](double a, double b) { return a * (1 - q) + b * q; };
            setIntRect(QRectF(mix(start.x(), target.x()), mix(start.y(), target.y()),
                mix(start.width(), target.width()), mix(start.height(), target.height())));
        },
        [this] { writeToLayer(); });
}

void CropCreateView::finishAnimation()
{
    // Jumps a running ease straight to its end and writes the layer as completion would; without a
    // running ease, nothing happens.
    if (!m_tween.isRunning())
        return;
    m_tween.stop();
    setIntRect(m_animationTarget);
    writeToLayer();
}

// ---- dragging ------------------------------------------------------------------------

void CropCreateView::chooseDirection(QPointF at)
{
    const struct {
        QRectF area;
        int direction;
    } corners[] = {{tlRect(), TopLeft}, {trRect(), TopRight}, {blRect(), BottomLeft}, {brRect(), BottomRight}};
    // Corners are tested first, so where a corner overlaps an edge handle or the interior, the
    // corner wins.
    for (const auto& c : corners)
        if (enlargeCGRectByTwo(c.area).contains(at)) {
            m_movingDirection = c.direction;
            return;
        }
    // Edge handles exist only on a free frame.
    if (m_cropType == 1) {
        const struct {
            QRectF area;
            int direction;
        } edges[] = {{tcRect(), TopEdge}, {bcRect(), BottomEdge}, {lcRect(), LeftEdge}, {rcRect(), RightEdge}};
        for (const auto& e : edges)
            if (enlargeCGRectByTwo(e.area).contains(at)) {
                m_movingDirection = e.direction;
                return;
            }
    }
    // Outside every handle and the frame, nothing is chosen. panning retests at the current point
    // on each move while no direction is chosen, so a drag started outside takes the first handle
    // the finger reaches, still measured from the start point.
    if (m_intRect.contains(at))
        m_movingDirection = Move;
}

bool CropCreateView::moveCorner(double dx, double dy)
{
    const QRectF& S = m_startRect;
    const QRectF& M = m_maxRect;
    const int d = m_movingDirection;
    const bool left = d == TopLeft || d == BottomLeft;
    const bool top = d == TopLeft || d == TopRight;
    const bool free = m_cropType == 1;

    // dx and dy are start minus current, so positive dx is a move to the left. A left corner grows
    // by dx and shifts left by it, while a right corner shrinks by it: the left corner of a
    // 200-wide frame dragged 30 points left gives width 230 and an x 30 less.
    const double w = left ? S.width() + dx : S.width() - dx;
    double h = 0;
    // A fixed ratio takes the height from the width, and a top corner then keeps the bottom edge
    // in place.
    if (free)
        h = top ? S.height() + dy : S.height() - dy;
    else
        h = w / m_cropRatio;
    const double x = left ? S.x() - dx : S.x();
    double y = S.y();
    if (top)
        y = free ? S.y() - dy : S.y() + S.height() - h;

    // The moved edges may not leave the photograph.
    if (left ? x < M.x() : x + w - M.x() > M.width())
        return false;
    if (top ? y < M.y() : S.y() + h - M.y() > M.height())
        return false;
    // A frame 50 points or smaller on either side is not applied, though the step still counts as
    // accepted.
    if (w > 50 && h > 50)
        setIntRect(QRectF(x, y, w, h));
    return true;
}

bool CropCreateView::moveEdge(double dx, double dy)
{
    const QRectF& S = m_startRect;
    const QRectF& M = m_maxRect;
    // Unlike a corner, an edge is clamped to the photograph instead of refused, and a result under
    // 51 points leaves the frame as it was.
    dx = std::trunc(dx);
    dy = std::trunc(dy);
    QRectF r = S;
    switch (m_movingDirection) {
    case TopEdge: {
        const double top = std::max(M.top(), S.y() - dy);
        r = QRectF(S.x(), top, S.width(), S.bottom() - top);
        if (r.height() < 51)
            return true;
        break;
    }
    case BottomEdge: {
        const double bottom = std::min(M.bottom(), S.bottom() - dy);
        r = QRectF(S.x(), S.y(), S.width(), bottom - S.y());
        if (r.height() < 51)
            return true;
        break;
    }
    case LeftEdge: {
        const double leftX = std::max(M.left(), S.x() - dx);
        r = QRectF(leftX, S.y(), S.right() - leftX, S.height());
        if (r.width() < 51)
            return true;
        break;
    }
    case RightEdge: {
        const double right = std::min(M.right(), S.right() - dx);
        r = QRectF(S.x(), S.y(), right - S.x(), S.height());
        if (r.width() < 51)
            return true;
        break;
    }
    default:
        return true;
    }
    setIntRect(r);
    return true;
}

void CropCreateView::moveWhole(double dx, double dy)
{
    const QRectF& S = m_startRect;
    const QRectF& M = m_maxRect;
    double x = S.x() - std::trunc(dx);
    double y = S.y() - std::trunc(dy);
    // The frame keeps its start size and is clamped so that it stays inside the photograph.
    x = std::max(M.left(), std::min(x, M.right() - S.width()));
    y = std::max(M.top(), std::min(y, M.bottom() - S.height()));
    setIntRect(QRectF(QPointF(x, y), S.size()));
}

void CropCreateView::panning(GestureState state, QPointF at)
{
    // Without a crop, nothing can be dragged.
    if (m_cropType == 0)
        return;
    if (state == GestureState::Began) {
        // A drag takes over from a running ease where the frame is now.
        m_tween.stop();
        m_startPoint = at;
        m_startRect = m_intRect;
        m_movingDirection = None;
    }
    // Every step is measured from the start point and reshapes m_startRect, so steps don't add up.
    const double dx = m_startPoint.x() - at.x();
    const double dy = m_startPoint.y() - at.y();

    if (m_movingDirection == None)
        chooseDirection(at);
    switch (m_movingDirection) {
    case TopLeft:
    case TopRight:
    case BottomLeft:
    case BottomRight:
        moveCorner(dx, dy);
        break;
    case TopEdge:
    case BottomEdge:
    case LeftEdge:
    case RightEdge:
        moveEdge(dx, dy);
        break;
    case Move:
        moveWhole(dx, dy);
        break;
    default:
        break;
    }

    // The layer hears of a drag only when it ends.
    if (state == GestureState::Ended || state == GestureState::Cancelled) {
        m_movingDirection = None;
        writeToLayer();
    }
}

void CropCreateView::nudge(double dx, double dy)
{
    if (m_cropType == 0)
        return;
    m_tween.stop();
    m_startRect = m_intRect;
    // moveWhole subtracts its offsets, hence the negation: nudge(1, 0) moves the frame one point
    // right.
    moveWhole(-dx, -dy);
    writeToLayer();
}

// ---- touches -------------------------------------------------------------------------

void CropCreateView::touchesBegan(const Touch& touch)
{
    // Exactly one finger drags; a second one is left alone.
    if (m_touchId >= 0)
        return;
    // m_touchId stays -1 while no finger is tracked.
    m_touchId = touch.id;
    m_touchMoved = false;
    // A right-button press drives the rotation callback for its whole duration and never moves the
    // frame.
    m_touchRotates = touch.button == Qt::RightButton;
    if (m_touchRotates) {
        if (m_rotationDrag)
            m_rotationDrag(GestureState::Began, touch.location(this));
        return;
    }
    // While rotating, a left press does not drag the frame.
    if (m_rotating)
        return;
    panning(GestureState::Began, touch.location(this));
}

void CropCreateView::touchesMoved(const Touch& touch)
{
    if (touch.id != m_touchId)
        return;
    if (m_touchRotates) {
        if (m_rotationDrag)
            m_rotationDrag(GestureState::Changed, touch.location(this));
        return;
    }
    if (m_rotating)
        return;
    m_touchMoved = true;
    panning(GestureState::Changed, touch.location(this));
}

void CropCreateView::endTouch(const Touch& touch, bool cancelled)
{
    if (touch.id != m_touchId)
        return;
    m_touchId = -1;
    const GestureState state = cancelled ? GestureState::Cancelled : GestureState::Ended;
    if (m_touchRotates) {
        if (m_rotationDrag)
            m_rotationDrag(state, touch.location(this));
        return;
    }
    // A press without a drag is no pan.
    if (!m_touchMoved) {
        // The direction chosen at the press is cleared and nothing is written.
        m_movingDirection = None;
        return;
    }
    panning(state, touch.location(this));
}

void CropCreateView::touchesEnded(const Touch& touch)
{
    endTouch(touch, false);
}

void CropCreateView::touchesCancelled(const Touch& touch)
{
    endTouch(touch, true);
}

// ---- drawing -------------------------------------------------------------------------

void CropCreateView::draw(QPainter& painter, const QRectF&)
{
    const QRectF all = bounds();
    const QRectF& r = m_intRect;
    // 80 % black (alpha 204), drawn in four strips: above and below the frame, then left and right
    // of it.
    const QColor shade(0, 0, 0, int(0.8 * 255));
    painter.fillRect(QRectF(all.left(), all.top(), all.width(), r.top() - all.top()), shade);
    painter.fillRect(QRectF(all.left(), r.bottom(), all.width(), all.bottom() - r.bottom()), shade);
    painter.fillRect(QRectF(all.left(), r.top(), r.left() - all.left(), r.height()), shade);
    painter.fillRect(QRectF(r.right(), r.top(), all.right() - r.right(), r.height()), shade);
    // Without a crop, only the shade is drawn.
    if (m_cropType == 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(tlRect(), m_topLeft);
    painter.drawImage(trRect(), m_topRight);
    painter.drawImage(blRect(), m_bottomLeft);
    painter.drawImage(brRect(), m_bottomRight);
    // Edge handles are drawn only on a free frame, matching chooseDirection.
    if (m_cropType == 1) {
        painter.drawImage(tcRect(), m_topCenter);
        painter.drawImage(bcRect(), m_bottomCenter);
        painter.drawImage(lcRect(), m_leftCenter);
        painter.drawImage(rcRect(), m_rightCenter);
    }
}

} // namespace halvane
