#include "shell/PhotoOpenQueue.h"

#include <QFileInfo>
#include <QGraphicsScene>

#include "darkroom/DarkroomView.h"
#include "darkroom/SavedPopupView.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/View.h"
#include "shell/DesktopState.h"
#include "foundation/NotificationNames.h"
#include "widgets/Popup.h"

namespace halvane {

namespace {
// A long list of failures is cut short; the question box must fit the window.
constexpr size_t kFailuresShown = 12;
} // namespace

PhotoOpenQueue::PhotoOpenQueue(View* root) : m_root(root) {
    NotificationCenter::defaultCenter().addObserver(this, notification::darkroomDidSavePicture, [this](const Notification& n) {
        if (const auto* darkroom = std::any_cast<DarkroomView*>(&n.object)) saved(*darkroom);
    });
}

PhotoOpenQueue::~PhotoOpenQueue() { NotificationCenter::defaultCenter().removeObserver(this); }

DarkroomView* PhotoOpenQueue::currentDarkroom() const { return m_current.data(); }

std::string PhotoOpenQueue::unreadableReason(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return localized("There is no such file.");
    if (!info.isFile()) return localized("It is not a file.");
    if (!info.isReadable()) return localized("It may not be read.");
    return {};
}

void PhotoOpenQueue::enqueue(const std::vector<std::string>& paths) {
    m_pending.insert(m_pending.end(), paths.begin(), paths.end());
    advance();
}

void PhotoOpenQueue::addFailure(const std::string& path, const std::string& reason) {
    m_failures.emplace_back(path, reason);
    // Said at once unless a photograph is on its way, which says it when it comes.
    if (!m_opening) reportFailures();
}

void PhotoOpenQueue::handOver(const std::vector<std::string>& paths, const std::vector<std::string>& refused) {
    for (const std::string& path : refused) m_failures.emplace_back(path, localized("There is no such file."));
    enqueue(paths);
    // Unless a photograph on its way says them when it comes.
    if (!m_opening) reportFailures();
}

void PhotoOpenQueue::setHeld(bool held) {
    m_held = held;
    if (!held) advance();
}

DarkroomView* PhotoOpenQueue::darkroomOnScreen() const {
    if (!m_root) return nullptr;
    if (QGraphicsScene* scene = m_root->scene()) {
        for (QGraphicsItem* item : scene->items())
            if (auto* darkroom = qobject_cast<DarkroomView*>(item->toGraphicsObject())) return darkroom;
        return nullptr;
    }
    for (View* child : m_root->subviews())
        if (auto* darkroom = qobject_cast<DarkroomView*>(child)) return darkroom;
    return nullptr;
}

void PhotoOpenQueue::advance() {
    if (m_held || m_opening || !m_root) return;
    // One darkroom at a time, whoever opened it: the next waits until it goes.
    if (DarkroomView* open = darkroomOnScreen()) {
        if (m_waitingFor != open) {
            m_waitingFor = open;
            // Queued: the next darkroom is not built while the last one is being torn down.
            connect(open, &QObject::destroyed, this, [this] { advance(); }, Qt::QueuedConnection);
        }
        return;
    }
    while (!m_pending.empty()) {
        const std::string path = m_pending.front();
        m_pending.pop_front();
        if (std::string reason = unreadableReason(path); !reason.empty()) {
            m_failures.emplace_back(path, std::move(reason));
            continue;
        }
        m_opening = true;
        QPointer<PhotoOpenQueue> self(this);
        DarkroomView::openPhotoFile(m_root, path, [self, path](DarkroomView* darkroom, const std::string& error) {
            if (self) self->opened(path, darkroom, error);
        });
        return; // the answer carries on (it may have come already)
    }
    reportFailures();
}

void PhotoOpenQueue::opened(const std::string& path, DarkroomView* darkroom, const std::string& error) {
    m_opening = false;
    if (!darkroom) {
        m_failures.emplace_back(path, error.empty() ? localized("It is not a picture Halvane can read.") : error);
        advance();
        return;
    }
    m_current = darkroom;
    DesktopState::addRecentPhoto(QString::fromStdString(path));
    reportFailures();
    // Its going away is heard by advance(), which waits for whatever darkroom is open.
    advance();
}

void PhotoOpenQueue::saved(DarkroomView* darkroom) {
    if (!darkroom || darkroom != m_current || m_pending.empty()) return;
    // The saved card stays until its OK; the next photograph comes after it.
    if (SavedPopupView* card = darkroom->savedPopup()) {
        QPointer<DarkroomView> guard(darkroom);
        connect(
            card, &QObject::destroyed, this, [this, guard] {
                if (guard) leaveAfterSaving(guard);
            },
            Qt::QueuedConnection);
        return;
    }
    leaveAfterSaving(darkroom);
}

void PhotoOpenQueue::leaveAfterSaving(DarkroomView* darkroom) {
    if (darkroom != m_current || darkroom->isSaving() || m_pending.empty()) return;
    darkroom->exitDarkroom();
}

void PhotoOpenQueue::reportFailures() {
    if (m_failures.empty()) return;
    std::string text = localized(m_failures.size() == 1 ? "The picture could not be opened."
                                                        : "These pictures could not be opened:");
    text += '\n';
    for (size_t i = 0; i < m_failures.size() && i < kFailuresShown; ++i) {
        text += '\n';
        text += m_failures[i].first;
        text += ": ";
        text += m_failures[i].second;
    }
    if (m_failures.size() > kFailuresShown) {
        text += '\n';
        text += std::to_string(m_failures.size() - kFailuresShown);
        text += ' ';
        text += localized("more");
    }
    m_failures.clear();
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer, Popup::create(text, Popup::TypeOk));
}

} // namespace halvane
