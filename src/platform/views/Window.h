#pragma once

#include "platform/views/Touch.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include <map>
#include <optional>
#include <vector>

namespace halvane {

class View;

// A window playing the phone's screen: one scene whose root view is the
// screen, a fixed size in points (Qt logical pixels) chosen at start, the
// device pixel ratio as the scale. The mouse and touch screens deliver
// touches to views by position; the wheel scrolls the view under it.
class Window : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr QSize defaultSize {414, 896};

    explicit Window(QSize points = defaultSize, QWidget* parent = nullptr);
    ~Window() override;

    // "WxH" as given to --window; nothing for anything else.
    static std::optional<QSize> parseSize(const QString& text);

    View* rootView() const { return m_root; }
    QSize pointSize() const { return m_points; }
    double scale() const { return devicePixelRatioF(); }

    // The screen as a picture, laid out first; scale 0 means the window's.
    QImage grabImage(double scale = 0.0);
    bool savePng(const QString& path, double scale = 0.0);

    // The view that owns the mouse's current touch, if any.
    View* mouseTouchOwner() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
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

    QGraphicsScene m_scene;
    View* m_root = nullptr;
    QSize m_points;
    std::map<int, Tracked> m_touches;
};

} // namespace halvane
