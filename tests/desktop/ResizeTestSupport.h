#pragma once

// Helpers of the window resize tests: the screen model a window lays out
// for, the frames of a tree of views, where grabs go.

#include <QRectF>
#include <QSize>
#include <QString>

#include <map>

namespace halvane {
class View;
}

namespace halvane::test {

// What the root controller does for the screens: the screen model follows
// the size the window lays out for.
void useScreenSize(QSize size);

// Every view under a view by its place in the tree (child number and class),
// with its frame.
using Frames = std::map<QString, QRectF>;
Frames framesOf(View* root, const QString& name);
// The first view placed otherwise (or missing, or extra); empty when the two agree.
QString firstFrameDifference(const Frames& want, const Frames& got);
QString rectText(const QRectF& r);

// HALVANE_GRAB_DIR, else a folder in the temporary folder.
QString resizeGrabFolder();

} // namespace halvane::test
