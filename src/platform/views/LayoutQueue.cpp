/*
 * Keeps a process-wide list of weak pointers to views whose layout is stale and lays them all out
 * together in a call posted to the application's event loop. enqueue posts at most one pending
 * flush, guarded by flushPosted, and only once a QCoreApplication exists. flush empties the list
 * in rounds, sorting each round by depth so parents lay out before children and skipping views
 * destroyed since they were queued.
 */
#include "platform/views/LayoutQueue.h"

#include "platform/views/View.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace halvane {

namespace {
std::vector<QPointer<View>>& queue()
{
    static std::vector<QPointer<View>> views;
    return views;
}
bool flushPosted = false;

int depth(const View* v)
{
    int d = 0;
    for (; v; v = v->superview())
        ++d;
    return d;
}
} // namespace

void LayoutQueue::enqueue(View* view)
{
    queue().emplace_back(view);
    if (!flushPosted && QCoreApplication::instance()) {
        flushPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            flushPosted = false;
            flush();
        }, Qt::QueuedConnection);
    }
}

void LayoutQueue::flush()
{
    // Layout may queue more views (children resized by their parent).
    for (int round = 0; round < 32 && !queue().empty(); ++round) {
        std::vector<QPointer<View>> views;
        views.swap(queue());
        // stable_sort keeps enqueue order among views of equal depth, and depth walks the
        // superview chain again for each comparison.
        std::stable_sort(views.begin(), views.end(),
            [](const QPointer<View>& a, const QPointer<View>& b) { return depth(a) < depth(b); });
        for (const QPointer<View>& v : views)
            if (v)
                v->layoutIfNeeded();
    }
}

bool LayoutQueue::isEmpty()
{
    return queue().empty();
}

} // namespace halvane
