// One program per user: a later start hands its photographs to the running
// one. Both sides run in this process, each through its own SingleInstance.
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "DesktopTestSupport.h"
#include "shell/SingleInstance.h"

using namespace halvane;

namespace {

// Writes one byte so the file exists and is not empty; the returned name is the folder-joined
// path, used as the absolute path in messages.
QString touch(const QString& folder, const QString& name) {
    QFile file(folder + "/" + name);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return file.fileName();
}

// Builds a message head as the tests expect it: the 8-byte tag "HALVANE1" then the payload length
// as 4 big-endian bytes. That makes 12 bytes, so header(0).left(10) is a cut head.
QByteArray header(quint32 length) {
    QByteArray bytes = QByteArrayLiteral("HALVANE1");
    char size[4];
    qToBigEndian(length, size);
    bytes.append(size, 4);
    return bytes;
}

// A socket file with nobody behind it, as a program that died leaves it.
bool leaveStaleSocket(const QString& path) {
    // Binding creates the socket file. Closing without listen or unlink leaves a file that no one
    // accepts on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // sun_path must also hold the terminating NUL, which the zero-initialised address already
    // supplies, so a path of exactly sizeof(sun_path) bytes is turned down.
    if (bytes.size() >= int(sizeof(address.sun_path))) return false;
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Sends raw bytes as a peer would and returns the answer.
QByteArray sendRaw(const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000)) return "not connected";
    socket.write(bytes);
    socket.flush();
    QByteArray answer;
    // Stops as soon as 3 bytes have come (the length of "NO\n") or the peer hangs up, with 10
    // seconds at most. The final readAll picks up anything that came after the last poll.
    QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.size() >= 3 || socket.state() != QLocalSocket::ConnectedState;
        },
        10000);
    return answer + socket.readAll();
}

} // namespace

// Drives both sides of the hand-over, and the message format on its own, within one process.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the paths sent, the files expected back in order, and the paths expected to
    // be refused.
    void theMessageKeepsOnlyAbsolutePathsOfExistingFiles_data() {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("refused");
        // "@" stands for a folder holding a.jpg, b.jpg, "ö 写真.jpg" and sub/.
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
        QTest::newRow("two in order") << QStringList({"@/b.jpg", "@/a.jpg"}) << QStringList({"@/b.jpg", "@/a.jpg"})
                                      << QStringList();
        // "sub/../a.jpg" comes back as "a.jpg", so paths are normalised as well as checked for
        // existence.
        QTest::newRow("cleaned") << QStringList({"@/sub/../a.jpg"}) << QStringList({"@/a.jpg"}) << QStringList();
        QTest::newRow("relative") << QStringList({"a.jpg"}) << QStringList() << QStringList({"a.jpg"});
        QTest::newRow("missing") << QStringList({"@/gone.jpg", "@/a.jpg"}) << QStringList({"@/a.jpg"})
                                 << QStringList({"@/gone.jpg"});
        // An existing folder is refused as well, so only regular files are kept.
        QTest::newRow("folder") << QStringList({"@"}) << QStringList() << QStringList({"@"});
        QTest::newRow("unicode name") << QStringList({"@/ö 写真.jpg"}) << QStringList({"@/ö 写真.jpg"}) << QStringList();
    }
    void theMessageKeepsOnlyAbsolutePathsOfExistingFiles() {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, files);
        QFETCH(QStringList, refused);
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/sub");
        for (const char* name : {"a.jpg", "b.jpg", "ö 写真.jpg"}) touch(dir.path(), QString::fromUtf8(name));
        // Swaps "@" for the temporary folder so that rows can name absolute paths before the
        // folder exists.
        auto place = [&](QStringList list) {
            for (QString& item : list) item.replace("@", dir.path());
            return list;
        };
        // Goes through encode and then decode, so the filtering is checked end to end whichever
        // side does it.
        const std::optional<InstanceMessage::Decoded> decoded = InstanceMessage::decode(InstanceMessage::encode(place(sent)));
        QVERIFY(decoded);
        QCOMPARE(decoded->files, place(files));
        QCOMPARE(decoded->refused, place(refused));
    }

    void malformedMessagesAreRefused_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        // Keeps the valid 4 length bytes after a different tag, so only the tag is wrong.
        QTest::newRow("wrong tag") << QByteArray("HALVANE2") + header(0).mid(8);
        QTest::newRow("short header") << header(0).left(10);
        QTest::newRow("length beyond the bound")
            << header(quint32(InstanceMessage::maxPayloadBytes) + 1) + QByteArray(InstanceMessage::maxPayloadBytes + 1, 'a');
        // The head claims 10 payload bytes but only 3 follow. The next row claims 3 while 6
        // follow, so the length must match exactly both ways.
        QTest::newRow("shorter than said") << header(10) + QByteArray("/a\0", 3);
        QTest::newRow("longer than said") << header(3) + QByteArray("/a\0/b\0", 6);
        // Each path must end in a NUL byte; "/a" without one is rejected.
        QTest::newRow("unterminated path") << header(2) + QByteArray("/a");
    }
    void malformedMessagesAreRefused() {
        QFETCH(QByteArray, message);
        QVERIFY(!InstanceMessage::decode(message));
    }

    // expectedSize returns 0 while too few bytes have come to decide ("HALV" could still become
    // the tag) and -1 once the prefix cannot be a tag or the length passes the bound. Otherwise it
    // returns the whole size, e.g. 12 + 7 here.
    void sizesAreKnownFromTheHeader() {
        QCOMPARE(InstanceMessage::expectedSize(QByteArray("HALV")), qsizetype(0));
        QCOMPARE(InstanceMessage::expectedSize(QByteArray("HALX")), qsizetype(-1));
        QCOMPARE(InstanceMessage::expectedSize(header(7)), qsizetype(InstanceMessage::headerBytes + 7));
        QCOMPARE(InstanceMessage::expectedSize(header(InstanceMessage::maxPayloadBytes + 1)), qsizetype(-1));
    }

    // 2000 paths of 201 characters plus a NUL each cannot fit the payload bound. encode drops the
    // rest and reports through left how many did not fit. Each kept path adds exactly one NUL,
    // hence 2000 - left.
    void tooManyFilesAreCutToTheBound() {
        QStringList files;
        const QString name = "/" + QString(200, 'p');
        for (int i = 0; i < 2000; ++i) files.push_back(name);
        int left = 0;
        const QByteArray message = InstanceMessage::encode(files, &left);
        QVERIFY(message.size() <= InstanceMessage::headerBytes + InstanceMessage::maxPayloadBytes);
        QVERIFY(left > 0);
        QCOMPARE(InstanceMessage::expectedSize(message), qsizetype(message.size()));
        QCOMPARE(int(message.mid(InstanceMessage::headerBytes).count('\0')), 2000 - left);
    }

    void aLaterStartHandsItsPhotographsToTheFirst() {
        test::DesktopHome home;
        const QString path = home.runtime() + "/halvane-test";
        const QString a = touch(home.path(), "a.jpg");
        const QString b = touch(home.path(), "b.jpg");

        // The spy is attached after the first start, so the first instance's own files are not
        // counted.
        SingleInstance first(path);
        QCOMPARE(first.start({a}), SingleInstance::Role::Primary);
        QVERIFY(first.isListening());
        QSignalSpy arrived(&first, &SingleInstance::filesArrived);

        SingleInstance second(path);
        // start must not return until the primary has emitted filesArrived, since the spy is
        // checked right after with no wait. Existing files arrive in the order sent; the missing
        // one is passed as refused.
        QCOMPARE(second.start({b, a, home.path() + "/gone.jpg"}), SingleInstance::Role::Secondary);
        QVERIFY(!second.isListening());
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0][0].toStringList(), QStringList({b, a}));
        QCOMPARE(arrived[0][1].toStringList(), QStringList({home.path() + "/gone.jpg"}));

        // A start without photographs only wants the window shown.
        SingleInstance third(path);
        QCOMPARE(third.start({}), SingleInstance::Role::Secondary);
        QCOMPARE(arrived.size(), 2);
        QVERIFY(arrived[1][0].toStringList().isEmpty());
    }

    // The socket file must be writable by its owner and neither readable nor writable by group or
    // others.
    void theSocketIsOnlyTheUsers() {
        test::DesktopHome home;
        const QString path = home.runtime() + "/halvane-test";
        SingleInstance first(path);
        QVERIFY(first.listen());
        const QFile::Permissions permissions = QFileInfo(path).permissions();
        QVERIFY(permissions & QFile::WriteOwner);
        QVERIFY(!(permissions & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadGroup | QFile::ReadOther)));
    }

    void aStaleSocketIsTakenOver() {
        test::DesktopHome home;
        const QString path = home.runtime() + "/halvane-test";
        // The stale file sits at the socket path before start, and start must still come out
        // Primary and serve later starts.
        QVERIFY(leaveStaleSocket(path));
        const QString a = touch(home.path(), "a.jpg");

        SingleInstance first(path);
        QCOMPARE(first.start({a}), SingleInstance::Role::Primary);
        QSignalSpy arrived(&first, &SingleInstance::filesArrived);
        SingleInstance second(path);
        QCOMPARE(second.start({a}), SingleInstance::Role::Secondary);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0][0].toStringList(), QStringList({a}));
    }

    void theSocketGoesWithTheProgram() {
        test::DesktopHome home;
        const QString path = home.runtime() + "/halvane-test";
        {
            SingleInstance first(path);
            QVERIFY(first.listen());
            QVERIFY(QFileInfo::exists(path));
        }
        // Destroying the listening instance removes the socket file, so the next start finds
        // nothing and becomes Primary.
        QVERIFY(!QFileInfo::exists(path));
        SingleInstance next(path);
        QCOMPARE(next.start({}), SingleInstance::Role::Primary);
    }

    void aMalformedHandOverIsAnsweredNoAndDeliversNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("wrong tag") << QByteArray("GARBAGE!garbage");
        QTest::newRow("length beyond the bound") << header(quint32(InstanceMessage::maxPayloadBytes) + 1);
        QTest::newRow("unterminated path") << header(2) + QByteArray("/a");
    }
    void aMalformedHandOverIsAnsweredNoAndDeliversNothing() {
        QFETCH(QByteArray, bytes);
        test::DesktopHome home;
        const QString path = home.runtime() + "/halvane-test";
        SingleInstance first(path);
        QVERIFY(first.listen());
        QSignalSpy arrived(&first, &SingleInstance::filesArrived);
        // Each malformed input gets the 3-byte answer "NO\n" and no filesArrived.
        QCOMPARE(sendRaw(path, bytes), QByteArray("NO\n"));
        QCOMPARE(arrived.size(), 0);
        // and it still serves the next one
        SingleInstance second(path);
        // The server keeps listening after refusing, so a well-formed hand-over still arrives.
        QCOMPARE(second.start({}), SingleInstance::Role::Secondary);
        QCOMPARE(arrived.size(), 1);
    }

    void theDefaultSocketIsPerUserAndDataFolder() {
        test::DesktopHome home;
        const QString one = SingleInstance::defaultSocketPath();
        // The path is runtime folder + "/halvane-" + uid + "-" + a part that changes with
        // XDG_DATA_HOME, and it is the same on repeated calls.
        QVERIFY2(one.startsWith(home.runtime() + "/halvane-" + QString::number(::getuid()) + "-"), qPrintable(one));
        QCOMPARE(SingleInstance::defaultSocketPath(), one);
        // The demo's own data folder makes another program.
        ::setenv("XDG_DATA_HOME", qPrintable(home.path() + "/demo-data"), 1);
        QVERIFY(SingleInstance::defaultSocketPath() != one);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
