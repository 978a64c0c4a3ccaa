#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "shell/MailComposer.h"

namespace halvane::test {

// A home of its own for one test: HOME and the XDG data, config and cache
// folders in a temporary folder, no Halvane configuration in the environment,
// the settings, state and configuration read afresh from there.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    QString path() const { return m_dir.path(); }
    QString documents() const;
    QString configFile() const;
    // Reads the settings and configuration again (a later start).
    static void reload();

private:
    QTemporaryDir m_dir;
};

// The main and background queues run work at once on the calling thread, so
// what start-up dispatches has happened when it returns.
class InlineDispatch : public DispatchBackend {
public:
    void postMain(Task task) override { task(); }
    void postWork(WorkQueue, WorkPriority, Task task) override { task(); }
    void postAfter(double, Task task) override { delayed.push_back(std::move(task)); }
    bool isMainThread() const override { return true; }
    std::vector<Task> delayed;
};

// A mail program that takes drafts and says whether it exists.
class FakeMailComposer : public MailComposer {
public:
    bool available = true;
    bool accepts = true;
    std::vector<MailDraft>* drafts = nullptr;
    bool canSendMail() const override { return available; }
    bool compose(const MailDraft& draft) override
    {
        if (drafts)
            drafts->push_back(draft);
        return accepts;
    }
};

} // namespace halvane::test
