/*
 * Lets a second start of the program pass its file list to the copy already running, over a local
 * socket in a folder only this user can reach. start holds a lock file while it tries handOver; if
 * nobody answers at the socket, it listens there itself and becomes the primary. A message is a
 * tag, a four-byte big-endian payload length, and NUL-terminated UTF-8 paths. The listener
 * collects each connection's bytes in a property on that socket, checks them with expectedSize and
 * decode, replies OK or NO, and emits filesArrived. Both ends check that the peer runs as the same
 * user.
 */
#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

namespace {

const QByteArray kTag = QByteArrayLiteral("HALVANE1");
const QByteArray kAccepted = QByteArrayLiteral("OK\n");
const QByteArray kRejected = QByteArrayLiteral("NO\n");

// A path longer than the system allows cannot name a file.
constexpr int kMaxPathBytes = 4096;

} // namespace

// ---- the message ---------------------------------------------------------------------------

QByteArray InstanceMessage::encode(const QStringList& files, int* left) {
    QByteArray payload;
    int taken = 0;
    for (const QString& file : files) {
        const QByteArray bytes = file.toUtf8();
        // Paths that can never be sent are skipped but still counted as taken. Sending stops at
        // the first path that would pass maxFiles or maxPayloadBytes, and left counts every path
        // from there on. For "/a", "", "/b" the payload is "/a\0/b\0", 6 bytes long, and left is
        // 0.
        if (bytes.isEmpty() || bytes.contains('\0') || bytes.size() > kMaxPathBytes) {
            ++taken; // never sendable; the other side would refuse it anyway
            continue;
        }
        if (taken >= maxFiles || payload.size() + bytes.size() + 1 > maxPayloadBytes) break;
        payload += bytes;
        payload += '\0';
        ++taken;
    }
    if (left) *left = int(files.size()) - taken;
    QByteArray message = kTag;
    char length[4];
    // The length is written big-endian in the four bytes after the tag.
    qToBigEndian<quint32>(quint32(payload.size()), length);
    message.append(length, 4);
    message += payload;
    return message;
}

qsizetype InstanceMessage::expectedSize(const QByteArray& buffer) {
    // Compares only as much of the tag as has arrived, so a wrong first byte is refused at once.
    // "HAL" gives 0 (wait for more), while "HX" gives -1.
    const qsizetype tagged = std::min<qsizetype>(buffer.size(), kTag.size());
    if (buffer.left(tagged) != kTag.left(tagged)) return -1;
    if (buffer.size() < headerBytes) return 0;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + kTag.size());
    // A declared length above the limit is refused before any payload is read. Otherwise the whole
    // message size is returned.
    if (length > quint32(maxPayloadBytes)) return -1;
    return headerBytes + qsizetype(length);
}

std::optional<InstanceMessage::Decoded> InstanceMessage::decode(const QByteArray& message) {
    // The buffer must be exactly one whole message, and a non-empty payload must end in NUL so
    // that every path is terminated. An empty payload decodes to two empty lists.
    if (expectedSize(message) != message.size() || message.size() < headerBytes) return std::nullopt;
    const QByteArray payload = message.mid(headerBytes);
    if (!payload.isEmpty() && !payload.endsWith('\0')) return std::nullopt;

    Decoded decoded;
    qsizetype start = 0;
    int count = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        const QByteArray bytes = payload.mid(start, end - start);
        start = end + 1;
        // More than maxFiles paths makes the whole message invalid, not just the extra ones.
        if (++count > maxFiles) return std::nullopt;

        // A fresh stateless decoder for each path keeps one path's bad bytes from affecting the
        // next.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(bytes);
        const bool readable = !bytes.isEmpty() && bytes.size() <= kMaxPathBytes && !utf8.hasError();
        if (readable && QDir::isAbsolutePath(path)) {
            const QString clean = QDir::cleanPath(path);
            // Only an absolute path that, once cleaned, names an existing regular file is
            // accepted.
            if (QFileInfo(clean).isFile()) {
                decoded.files.push_back(clean);
                continue;
            }
        }
        // Said back to the user as it came, never opened.
        decoded.refused.push_back(readable ? path : QString::fromLatin1(bytes.left(kMaxPathBytes).toPercentEncoding("/")));
    }
    return decoded;
}

// ---- the instance --------------------------------------------------------------------------

namespace {

// A folder of this user's alone: a real folder (not a link), owned by the user,
// open to no one else. Anywhere else another user could take the socket's
// name first and be handed the photographs' paths.
bool isPrivateFolder(const QByteArray& path, std::string* why) {
    // lstat does not follow a symbolic link, so a link to another folder fails the folder test.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        *why = "cannot reach " + path.toStdString();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = path.toStdString() + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why = path.toStdString() + " belongs to another user";
        return false;
    }
    // No group or other permission bits may be set: 0700 passes, 0755 fails.
    if ((st.st_mode & 077) != 0) {
        *why = path.toStdString() + " is open to other users";
        return false;
    }
    return true;
}

// The user's runtime folder, or one made for the user in the temporary
// folder; empty when neither is the user's alone.
QString privateRuntimeFolder() {
    std::string why;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A runtime folder that is set but unusable gives no fallback to the temporary folder.
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(runtime, &why)) return QString::fromLocal8Bit(runtime);
        Log::message("Single instance: the runtime folder cannot be used: " + why);
        return {};
    }
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/halvane-" + QByteArray::number(::getuid());
    // An existing folder is accepted here and then tested for privacy like a new one.
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        Log::message("Single instance: cannot make " + own.toStdString());
        return {};
    }
    if (isPrivateFolder(own, &why)) return QString::fromLocal8Bit(own);
    Log::message("Single instance: " + why);
    return {};
}

// The user on the other end of a local socket, or -1 when it cannot be told.
long peerUser(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

} // namespace

bool SingleInstance::isSameUser(qintptr descriptor) { return peerUser(descriptor) == long(::getuid()); }

QString SingleInstance::defaultSocketPath() {
    const QString runtime = privateRuntimeFolder();
    // Without a private folder there is no hand-over: each start runs alone.
    if (runtime.isEmpty()) return {};
    const QByteArray data = QFileInfo(QString::fromStdString(Paths::documentsFolder())).absoluteFilePath().toUtf8();
    // The name carries the user id and the first 12 hex digits of a SHA-256 of the documents
    // folder's absolute path. Starts that use the same documents folder meet at one socket; starts
    // with different folders do not.
    const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(12);
    return QStringLiteral("%1/halvane-%2-%3").arg(runtime).arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close(); // takes the socket file away
}

SingleInstance::Role SingleInstance::start(const QStringList& files) {
    if (m_path.isEmpty()) return Role::Alone;
    // Two programs started together must not both decide to listen.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(answerMilliseconds)) Log::message("Single instance: the start lock stays taken; going on without it");
    switch (handOver(files)) {
    case HandOver::Delivered:
        return Role::Secondary;
    // Something is at the socket but did not take the files, so this start neither hands over nor
    // takes the socket.
    case HandOver::NoAnswer:
        return Role::Alone;
    case HandOver::NobodyThere:
        break;
    }
    return listen() ? Role::Primary : Role::Alone;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList& files) {
    QLocalSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The local loop ends on any socket event or on the timer. It only runs while connecting,
    // because connectToServer may already have succeeded or failed.
    QObject::connect(&socket, &QLocalSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);

    socket.connectToServer(m_path);
    if (socket.state() == QLocalSocket::ConnectingState) {
        timer.start(answerMilliseconds);
        loop.exec();
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return HandOver::NobodyThere; // none, or a socket a dead program left
        default:
            Log::message("Single instance: " + socket.errorString().toStdString());
            return HandOver::NoAnswer;
        }
    }

    // The paths go only to a program of this user.
    if (!isSameUser(socket.socketDescriptor())) {
        Log::message("Single instance: the socket is held by another user; running on its own");
        socket.abort();
        return HandOver::NoAnswer;
    }
    int left = 0;
    socket.write(InstanceMessage::encode(files, &left));
    socket.flush();
    if (left > 0) Log::format("Single instance: %d photographs did not fit into the hand-over", left);
    timer.start(answerMilliseconds);
    QByteArray answer;
    // Waits until the three answer bytes have arrived, the timer runs out, or the peer
    // disconnects. Only exactly "OK\n" counts as delivered; "NO\n", a partial answer or silence
    // all give NoAnswer.
    while (answer.size() < kAccepted.size() && timer.isActive()) {
        answer += socket.read(kAccepted.size() - answer.size());
        if (answer.size() >= kAccepted.size() || socket.state() != QLocalSocket::ConnectedState) break;
        loop.exec();
    }
    socket.abort();
    if (answer == kAccepted) return HandOver::Delivered;
    Log::message("Single instance: the running program did not take the photographs");
    return HandOver::NoAnswer;
}

bool SingleInstance::listen() {
    if (isListening()) return true;
    auto* server = new QLocalServer(this);
    // UserAccessOption restricts the socket file to this user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(maxConnections);
    bool listening = server->listen(m_path);
    // handOver found nobody at the socket, so an address already in use is taken as left over; it
    // is removed and listening is tried once more.
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered on it: what is there was left by a program that ended
        // without taking it away.
        Log::message("Single instance: removing a stale socket");
        QLocalServer::removeServer(m_path);
        listening = server->listen(m_path);
    }
    if (!listening) {
        Log::message("Single instance: cannot listen: " + server->errorString().toStdString());
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    m_server = server;
    return true;
}

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

void SingleInstance::accept() {
    // While every place is taken the rest wait in the queue: each connection
    // has its bounded time, after which the next is taken.
    while (m_server && m_connections < maxConnections && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket) break;
        if (!isSameUser(socket->socketDescriptor())) {
            Log::message("Single instance: a connection from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        // Caps the read buffer at one largest message.
        socket->setReadBufferSize(InstanceMessage::headerBytes + InstanceMessage::maxPayloadBytes);
        // A peer that says nothing, or too little, is dropped after a while.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(idleMilliseconds);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] {
            --m_connections;
            accept();
        });
        // Reads at once, because data can arrive before the readyRead connection exists.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    // The state lives in properties on the socket itself. Once it has been answered, further bytes
    // are read and discarded.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray();
    // Reads no more than fits one largest message beside what is already buffered.
    const qsizetype room = InstanceMessage::headerBytes + InstanceMessage::maxPayloadBytes - buffer.size();
    buffer += socket->read(room);
    const qsizetype expected = InstanceMessage::expectedSize(buffer);
    // 0 means the header is incomplete; a positive size not yet reached means the payload is
    // incomplete. Either way the buffer is kept until more arrives.
    if (expected == 0 || (expected > 0 && buffer.size() < expected)) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QVariant());
    socket->setProperty("answered", true);
    std::optional<InstanceMessage::Decoded> decoded;
    // A buffer longer than expected, say 25 bytes for an expected 20, or a size of -1, is not
    // decoded and is refused.
    if (expected > 0 && buffer.size() == expected) decoded = InstanceMessage::decode(buffer);
    if (!decoded) {
        Log::message("Single instance: a malformed hand-over was refused");
        socket->write(kRejected);
        socket->disconnectFromServer();
        return;
    }
    // The answer is written before the files are emitted, so the sender can finish while they are
    // handled.
    socket->write(kAccepted);
    socket->disconnectFromServer();
    emit filesArrived(decoded->files, decoded->refused);
}

} // namespace halvane
