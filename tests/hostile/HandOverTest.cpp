// The single-instance socket against other local users and idle peers, and
// hand-overs of many unreadable paths.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/NotificationCenter.h"
#include "foundation/NotificationNames.h"
#include "shell/PhotoOpenQueue.h"
#include "shell/SingleInstance.h"
#include "widgets/Popup.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

enum class Folder { Private, OpenToOthers, Link, OtherUsers, Missing };

struct RuntimeCase {
    const char* name;
    // When set, the case points XDG_RUNTIME_DIR at the folder. Otherwise the program falls back to
    // "halvane-<uid>" inside TMPDIR.
    bool runtimeSet; // XDG_RUNTIME_DIR, else the folder made in the temporary folder
    Folder folder;
    // Whether a socket path may be handed out for this setup.
    bool usable;
};
void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << c.name; }

class RuntimeFolderTest : public IsolatedHomeTest, public ::testing::WithParamInterface<RuntimeCase> {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // An empty saved value is restored as unset. TMPDIR points at tmp_, so the fallback folder
        // lands inside the test's own folder.
        savedRuntime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        savedTemp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (savedRuntime_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        if (savedTemp_.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", savedTemp_.c_str(), 1);
        IsolatedHomeTest::TearDown();
    }
    std::string savedRuntime_, savedTemp_;
    TempDir tmp_;
};

} // namespace

TEST_P(RuntimeFolderTest, TheSocketLivesOnlyInAFolderOfTheUsersAlone) {
    const RuntimeCase& c = GetParam();
    if (c.folder == Folder::OtherUsers && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    // The fallback name uses the real uid, "halvane-" plus getuid(), as the program is expected to
    // look for.
    const std::string folder =
        c.runtimeSet ? tmp_.file("run") : tmp_.file("halvane-" + std::to_string(::getuid()));
    switch (c.folder) {
    case Folder::Private: ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0); break;
    case Folder::OpenToOthers:
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        break;
    case Folder::Link:
        ASSERT_EQ(::mkdir(tmp_.file("elsewhere").c_str(), 0700), 0);
        ASSERT_EQ(::symlink(tmp_.file("elsewhere").c_str(), folder.c_str()), 0);
        break;
    case Folder::OtherUsers:
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
        break;
    // Nothing is made here. A usable result then means the program made the folder itself.
    case Folder::Missing: break;
    }
    if (c.runtimeSet) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");

    const QString path = SingleInstance::defaultSocketPath();
    if (!c.usable) {
        // Every setup that isn't private gives an empty path and no socket.
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        // Without a socket each start runs on its own, and nothing is put anywhere.
        SingleInstance instance(path);
        EXPECT_EQ(instance.start({}), SingleInstance::Role::Alone);
        EXPECT_FALSE(instance.isListening());
        std::error_code ec;
        for (const std::string& place : {folder, tmp_.file("elsewhere")}) {
            // Links are skipped because the check is about real folders. An empty folder, or the
            // link's target staying empty, shows nothing was made inside.
            if (fs::is_directory(place, ec) && !fs::is_symlink(place, ec)) {
                EXPECT_TRUE(fs::is_empty(place, ec)) << place;
            }
        }
        return;
    }
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QString::fromStdString(folder + "/"))) << path.toStdString();
    struct stat st {};
    // lstat checks the folder itself. It must be a real directory, mode 0700 and owned by the
    // user, whether it was found or made.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RuntimeFolderTest,
    ::testing::Values(RuntimeCase{"RuntimePrivate", true, Folder::Private, true},
                      RuntimeCase{"RuntimeOpenToOthers", true, Folder::OpenToOthers, false},
                      RuntimeCase{"RuntimeIsALink", true, Folder::Link, false},
                      RuntimeCase{"RuntimeOfAnotherUser", true, Folder::OtherUsers, false},
                      RuntimeCase{"NoRuntimeFolderMadePrivate", false, Folder::Missing, true},
                      RuntimeCase{"NoRuntimeFolderAlreadyPrivate", false, Folder::Private, true},
                      RuntimeCase{"NoRuntimeFolderOpenToOthers", false, Folder::OpenToOthers, false},
                      RuntimeCase{"NoRuntimeFolderIsALink", false, Folder::Link, false},
                      RuntimeCase{"NoRuntimeFolderOfAnotherUser", false, Folder::OtherUsers, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandOver, ThePeersUserIsCheckedOnTheSocket) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of a socketpair belong to this process, so the peer's user matches. An invalid
    // descriptor like -1 gives false.
    EXPECT_TRUE(SingleInstance::isSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(SingleInstance::isSameUser(-1));
}

TEST(HandOver, IdlePeersFillingEveryPlaceDoNotMakeASecondProgram) {
    TempDir folder;
    // The socket's folder is made private so the path qualifies.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    const QString path = QString::fromStdString(folder.file("halvane-test"));
    const std::string photo = folder.file("a.jpg");
    putFile(photo, makeJpeg(8, 8, 50));

    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QStringList arrived;
    QObject::connect(&running, &SingleInstance::filesArrived,
                     [&](const QStringList& files, const QStringList&) { arrived += files; });
    // Peers that connect and never say a word.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Two more idle peers than maxConnections, so every place is taken and the listener still must
    // not lose the next start.
    for (int i = 0; i < SingleInstance::maxConnections + 2; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(path);
    }
    // Waits up to 5 seconds for every idle peer to connect before the real start comes.
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](const auto& s) { return s->state() == QLocalSocket::ConnectedState; });
        },
        5.0));

    SingleInstance later(path);
    // The later start still hands over its photo and steps back as Secondary, rather than starting
    // a second program. Both run in this process, so the photo is already in arrived when start
    // returns.
    EXPECT_EQ(later.start({QString::fromStdString(photo)}), SingleInstance::Role::Secondary);
    EXPECT_EQ(arrived, QStringList({QString::fromStdString(photo)}));
}

TEST(HandOver, ManyUnreadablePathsAreSaidInOneMessageAndTheRestStaysQueued) {
    int messages = 0;
    std::string said;
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, notification::showPopupAndReturnAnswer,
                                                    [&](const Notification& n) {
                                                        ++messages;
                                                        // Keeps the popup's text when the notification
                                                        // carries a Popup. Any other payload is only
                                                        // counted.
                                                        if (const auto* popup = std::any_cast<std::shared_ptr<Popup>>(&n.object))
                                                            said = (*popup)->text();
                                                    });
    PhotoOpenQueue queue(nullptr);
    std::vector<std::string> refused;
    // 4096 refused paths, enough to test that they are reported together in a single message.
    for (int i = 0; i < 4096; ++i) refused.push_back("/nowhere/" + std::to_string(i) + ".jpg");
    const std::vector<std::string> wanted = {"/photos/a.jpg", "/photos/b.jpg"};
    queue.handOver(wanted, refused);
    // The observer is removed right after the hand-over, because its lambda captures locals by
    // reference.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(messages, 1);
    EXPECT_NE(said.find("/nowhere/0.jpg"), std::string::npos);
    // The message has to contain "4084", which is 12 fewer than the 4096 paths refused. Only the
    // first 300 characters are printed on failure.
    EXPECT_NE(said.find("4084"), std::string::npos) << said.substr(0, 300);
    // The refused paths are not queued. Only the two wanted paths stay pending, in their order.
    EXPECT_EQ(std::vector<std::string>(queue.pending().begin(), queue.pending().end()), wanted);
}
