/*
 * Converts a touch's stored scene positions into a view's bounds coordinates when they are asked
 * for, or returns them unchanged as window points when no view is given.
 */
#include "platform/views/Touch.h"

#include "platform/views/View.h"

namespace halvane {

namespace {
QPointF toView(const View* in, QPointF scene)
{
    return in ? in->mapFromScene(scene) : scene;
}
} // namespace

QPointF Touch::location(const View* in) const
{
    return toView(in, scenePosition);
}

QPointF Touch::previousLocation(const View* in) const
{
    return toView(in, previousScenePosition);
}

QPointF Touch::startLocation(const View* in) const
{
    return toView(in, startScenePosition);
}

} // namespace halvane
