/*
 * Test helpers for window resizing: they set the shared screen model to a size, take a snapshot of
 * every view's frame under a root keyed by its place in the tree, compare two snapshots and report
 * the first disagreement, and pick a folder for grabs. framesOf and firstFrameDifference work as a
 * pair. A snapshot taken after one layout is compared with one taken after another, so both must
 * start from the same root name for the keys to line up.
 */
#include "ResizeTestSupport.h"

#include <QDir>

#include <cmath>

#include "foundation/Util.h"
#include "platform/views/View.h"

namespace halvane::test {

void useScreenSize(QSize size) {
    // Only width and height are replaced; every other field of the model read back from Util keeps
    // its current value.
    ScreenModel model = Util::getScreenModel();
    model.width = size.width();
    model.height = size.height();
    Util::setScreenModel(model);
}

namespace {
// Keys grow as parent path + "/" + index + ":" + class name, e.g. "root/0:A/2:B". Two siblings of
// one class differ by index, and reordering subviews changes the keys.
void collect(View* view, const QString& path, Frames& frames) {
    frames[path] = view->frame();
    int i = 0;
    for (View* child : view->subviews())
        collect(child, path + "/" + QString::number(i++) + ":" + child->metaObject()->className(), frames);
}
} // namespace

Frames framesOf(View* root, const QString& name) {
    Frames frames;
    collect(root, name, frames);
    return frames;
}

QString rectText(const QRectF& r) {
    return QString("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString firstFrameDifference(const Frames& want, const Frames& got) {
    for (const auto& [path, frame] : want) {
        auto it = got.find(path);
        if (it == got.end()) return "missing " + path;
        const QRectF& g = it->second;
        // A 1e-6 tolerance per coordinate keeps differences in the last bits of a double from
        // counting as a move.
        if (std::abs(g.x() - frame.x()) > 1e-6 || std::abs(g.y() - frame.y()) > 1e-6 ||
            std::abs(g.width() - frame.width()) > 1e-6 || std::abs(g.height() - frame.height()) > 1e-6)
            return path + ": " + rectText(g) + " instead of " + rectText(frame);
    }
    // The first loop only finds paths absent from got; this pass finds paths got has and want
    // lacks. Since std::map walks keys in order, the reported path is the first in key order.
    for (const auto& entry : got)
        if (!want.count(entry.first)) return "extra " + entry.first;
    return {};
}

QString resizeGrabFolder() {
    // mkpath also makes missing parent folders and succeeds when the folder already exists; its
    // result is not checked.
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-resize-grabs");
    QDir().mkpath(dir);
    return dir;
}

} // namespace halvane::test
