#pragma once

#include <QSize>

#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "platform/views/View.h"
#include "print/RegionDevelopment.h"

namespace halvane {

// The photograph magnified over its fitted view: the wheel, Ctrl+plus/minus
// or a pinch zoom from the fitted size up to 200 %, Ctrl+1 shows actual
// pixels, Ctrl+0 or a double click fits again, dragging pans. Above the
// fitted size the part in view is developed from the full-resolution
// photograph through the whole stack, as the saved picture is, a band of rows
// at a time on the worker; bands are kept while panning, and the fitted
// picture is shown magnified until they come. Nothing of it goes into the
// print.
//
// It lies over the photograph's hold-to-compare button: while the photograph
// is fitted it hands its touches on to it; magnified, a press held still
// compares and a drag pans.
class ActualPixelsView : public View {
    Q_OBJECT
public:
    // What the stack asks for now: nothing while the full-size photograph is
    // still on its way.
    struct Request {
        RegionDevelopment::Source source;
        QSize pictureSize; // the developed picture's size, as far as known
        std::string key;   // differs whenever the developed pixels would
    };
    using RequestMaker = std::function<std::optional<Request>()>;

    static constexpr double maximumZoom = 2.0;   // device pixels per picture pixel
    static constexpr double wheelStep = 1.25;    // per notch
    static constexpr double holdToCompareSeconds = 0.35;
    static constexpr double doubleClickSeconds = 0.4;
    static constexpr int keptBands = 40;

    explicit ActualPixelsView(const QRectF& frame = {});
    ~ActualPixelsView() override;

    void setRequestMaker(RequestMaker maker) { m_requestMaker = std::move(maker); }
    // The fitted picture on screen now, shown magnified until bands come.
    void setFittedPicture(std::function<BitmapRef()> picture) { m_fittedPicture = std::move(picture); }
    // Compare on and off (from a press held still here).
    void setCompareHandler(std::function<void(bool)> handler) { m_compare = std::move(handler); }

    // Magnification over the fitted view (1: fitted).
    double magnification() const { return m_magnification; }
    bool isMagnified() const { return m_magnification > 1.0 + 1e-9; }
    // The magnification at which one picture pixel is one device pixel.
    double actualPixelsMagnification() const;
    // Zooms about a point of the view (its centre when none).
    void zoomTo(double magnification, std::optional<QPointF> about = {});
    void zoomBy(double factor, std::optional<QPointF> about = {});
    void showActualPixels(std::optional<QPointF> about = {});
    void fit();
    void panBy(QPointF points);
    // Ctrl+plus/minus/1/0 and the like; true when used.
    bool handleZoomKey(int key, Qt::KeyboardModifiers modifiers);

    // The edit may have changed: bands of another stack are dropped.
    void stackMayHaveChanged();
    void setComparing(bool comparing);

    // The picture pixel at the view's top-left, and picture pixels per point.
    QPointF origin() const { return m_origin; }
    QSize pictureSize() const { return m_pictureSize; }
    // For tests and benchmarks.
    const std::shared_ptr<const RegionDevelopment>& region() const { return m_region; }
    BitmapRef band(int index) const;
    // Bands the view shows now; all developed when none is missing.
    std::vector<int> visibleBands() const;
    bool hasEveryVisibleBand() const;
    int bandsDeveloped() const { return m_bandsDeveloped; }
    // Nothing asked for is still on its way.
    bool isIdle() const { return m_inFlight.empty() && !m_regionPending; }

    bool scrollWheel(const WheelInput& input) override;
    bool gestureEvent(QInputEvent* event) override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void boundsChanged(const QRectF& old) override;

private:
    double pointsPerPixel() const;
    void clampOrigin();
    // Brings the development up to the stack and asks for the bands in view.
    void refresh();
    void requestRegion(const Request& request);
    void requestVisibleBands();
    void dropBands();
    void endCompare();

    RequestMaker m_requestMaker;
    std::function<BitmapRef()> m_fittedPicture;
    std::function<void(bool)> m_compare;

    double m_magnification = 1.0;
    QPointF m_origin;
    QSize m_pictureSize;
    bool m_comparing = false;

    // The development of the stack `m_key` names, and its bands.
    std::string m_key;
    std::shared_ptr<const RegionDevelopment> m_region;
    bool m_regionPending = false;
    std::string m_regionError;
    CancelToken m_generation;
    struct KeptBand {
        BitmapRef pixels;
        uint64_t lastShown = 0;
    };
    std::map<int, KeptBand> m_bands;
    std::map<int, bool> m_inFlight;
    uint64_t m_frame = 0;
    int m_bandsDeveloped = 0;
    std::shared_ptr<std::pair<std::atomic<int>, std::atomic<int>>> m_wanted;

    // The touch: handed to the compare button, a pan, or a press held still.
    enum class TouchMode { None, Forwarded, Pan, Held } m_touchMode = TouchMode::None;
    int m_holdTimer = 0;
    double m_lastTapEnd = -1.0;
    QPointF m_lastTapAt;
    bool m_pinching = false;
};

} // namespace halvane
