#pragma once

#include "platform/views/Touch.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QKeyEvent;
class QMimeData;

namespace halvane {

class View;

// A window playing the phone's screen: one scene whose root view is the
// screen, its size in points (Qt logical pixels), the device pixel ratio as
// the scale. The window may be resized: the screens are laid out again for
// the new size once the size has stayed put for a moment (a drag of the
// window's edge gives one layout, not one per step). The mouse and touch screens deliver
// touches to views by position; the wheel scrolls the view under it.
class Window : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr QSize defaultSize {414, 896};
    // The smallest the screens are laid out for.
    static constexpr QSize minimumPointSize {360, 640};
    // How long the size must stay before the screens follow it.
    static constexpr double relayoutDelaySeconds = 0.05;

    explicit Window(QSize points = defaultSize, QWidget* parent = nullptr);
    ~Window() override;

    // "WxH" as given to --window; nothing for anything else.
    static std::optional<QSize> parseSize(const QString& text);

    View* rootView() const { return m_root; }
    // The size the screens are laid out for (it follows the window's own
    // size after the relayout delay).
    QSize pointSize() const { return m_points; }
    // Lays the screens out for the window's size now if it has changed and
    // they have not yet followed; false when there was nothing to do.
    bool relayoutNow();
    // Lays the screens out for this size at once (the step relayoutNow takes).
    void layOutForSize(QSize size);
    bool hasPendingRelayout() const { return m_pendingSize.has_value(); }
    // How often the screens were laid out for a new size (tests).
    int relayoutCount() const { return m_relayouts; }
    double scale() const { return devicePixelRatioF(); }

    // The screen as a picture, laid out first; scale 0 means the window's.
    QImage grabImage(double scale = 0.0);
    bool savePng(const QString& path, double scale = 0.0);

    // The view that owns the mouse's current touch, if any.
    View* mouseTouchOwner() const;

    // The front-most shown view that accepts keys (the responder chain's start).
    View* keyResponder() const;
    // Gives a key to the responder chain; true when a view used it.
    bool sendKey(QKeyEvent* event);
    // Files dropped where no view up the chain takes them (the root
    // controller opens them). `drop` is false while they are only dragged over.
    void setDropFallback(std::function<bool(const QMimeData& mime, bool drop)> fallback)
    {
        m_dropFallback = std::move(fallback);
    }
    // Asked before the window closes (the window manager's close, Ctrl+Q):
    // false keeps it open; the asker closes it later with closeNow().
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Closes without asking.
    void closeNow();

signals:
    // Shown, resized or moved to another screen.
    void geometryChanged();
    // The screens are about to be laid out for a new size: pointSize() is
    // the new one already, the root view still has the old one.
    void pointSizeChanging(QSize old, QSize now);
    // The screens have been laid out for the new size.
    void pointSizeChanged(QSize now);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tracked {
        Touch touch;
        QPointer<View> owner;
        std::vector<QPointer<View>> watchers; // nearest ancestor first
        bool native = false;
    };
    static constexpr int mouseTouchId = 0;

    // False when the view under the point is a real Qt control that takes
    // the event itself.
    bool beginTouch(int id, QPointF scenePos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void moveTouch(int id, QPointF scenePos, Qt::KeyboardModifiers mods);
    void endTouch(int id, QPointF scenePos, bool cancelled);
    void notifyWatchers(Tracked& tracked, TouchPhase phase);
    // The view up the chain that takes the files, if any.
    View* dropTaker(const QMimeData& mime) const;
    bool handleDrag(QDropEvent* event, bool drop);
    void scheduleRelayout(QSize size);

    QGraphicsScene m_scene;
    View* m_root = nullptr;
    QSize m_points;
    std::map<int, Tracked> m_touches;
    std::function<bool(const QMimeData&, bool)> m_dropFallback;
    std::function<bool()> m_closeGuard;
    bool m_closingNow = false;
    std::optional<QSize> m_pendingSize;
    int m_relayoutRequest = 0;
    int m_relayouts = 0;
};

} // namespace halvane
