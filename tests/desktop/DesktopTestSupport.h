#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/Dispatch.h"

namespace halvane::test {

// A home of its own for one test: HOME, the XDG data, config, cache and
// runtime folders in a temporary folder, settings and configuration read
// afresh from there.
class DesktopHome {
public:
    DesktopHome();
    ~DesktopHome();
    QString path() const { return m_dir.path(); }
    QString runtime() const { return m_dir.path() + QStringLiteral("/run"); }

private:
    QTemporaryDir m_dir;
};

// The main and background queues run work at once on the calling thread.
class InlineQueues : public DispatchBackend {
public:
    void postMain(Task task) override { task(); }
    void postWork(WorkQueue, WorkPriority, Task task) override { task(); }
    void postAfter(double, Task) override {}
    bool isMainThread() const override { return true; }
};

// A JPEG of the given size in `folder`; its path.
std::string writeJpeg(const QString& folder, const char* name, int width, int height);

// The texts of the questions posted while it lives.
class PostedQuestions {
public:
    PostedQuestions();
    ~PostedQuestions();
    std::vector<std::string> texts;
};

} // namespace halvane::test
