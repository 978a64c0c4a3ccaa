#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace halvane {

class DarkroomView;
class View;

// Photographs waiting for the darkroom (named on the command line, handed
// over by a later start, dropped on the window): the first opens over the
// root screen, each next one once the darkroom before it has been left, or
// its picture saved and the saved card closed. Files that are missing or
// cannot be read are skipped, and the question box says which.
class PhotoOpenQueue : public QObject {
    Q_OBJECT
public:
    explicit PhotoOpenQueue(View* root);
    ~PhotoOpenQueue() override;

    void enqueue(const std::vector<std::string>& paths);
    // A photograph that was asked for but cannot be taken; said with the others.
    void addFailure(const std::string& path, const std::string& reason);
    // What a later start handed over: the paths to open and those refused on
    // arrival, said together in one message however many there are.
    void handOver(const std::vector<std::string>& paths, const std::vector<std::string>& refused);
    // Nothing opens while held (the launch transition is still playing).
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    const std::deque<std::string>& pending() const { return m_pending; }
    // The darkroom the queue opened last, while it is open.
    DarkroomView* currentDarkroom() const;
    bool isOpening() const { return m_opening; }
    // Why a file cannot be opened, or empty when it looks readable.
    static std::string unreadableReason(const std::string& path);

private:
    void advance();
    void opened(const std::string& path, DarkroomView* darkroom, const std::string& error);
    void saved(DarkroomView* darkroom);
    void leaveAfterSaving(DarkroomView* darkroom);
    DarkroomView* darkroomOnScreen() const;
    void reportFailures();

    QPointer<View> m_root;
    std::deque<std::string> m_pending;
    std::vector<std::pair<std::string, std::string>> m_failures;
    QPointer<DarkroomView> m_current;
    QPointer<DarkroomView> m_waitingFor;
    bool m_held = false;
    bool m_opening = false;
};

} // namespace halvane
