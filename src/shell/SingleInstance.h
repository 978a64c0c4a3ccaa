#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace halvane {

// What one start of the program hands to the one already running: the
// photographs it was asked to open. On the wire: the tag "HALVANE1", the
// payload's length (4 bytes, big-endian), then each path in UTF-8 ended by a
// NUL (a byte no path can hold).
class InstanceMessage {
public:
    static constexpr int headerBytes = 12;
    static constexpr int maxPayloadBytes = 256 * 1024;
    static constexpr int maxFiles = 4096;

    struct Decoded {
        QStringList files;   // absolute paths of existing files, cleaned
        QStringList refused; // everything else that arrived
    };

    // The message for `files`, as many as fit the bounds, in order; `left`
    // gets how many did not.
    static QByteArray encode(const QStringList& files, int* left = nullptr);
    // The whole message's size once the header is in `buffer`; 0 while it is
    // shorter, -1 when it can never be a message (wrong tag, too long).
    static qsizetype expectedSize(const QByteArray& buffer);
    // Nothing when the message is malformed.
    static std::optional<Decoded> decode(const QByteArray& message);
};

// One running program per user and data folder: the first start listens on a
// local socket in the runtime folder, a later one hands its photographs over
// and ends. A socket left behind by a program that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // listening; later starts hand their photographs here
        Secondary, // a running program took the photographs: end now
        Alone,     // neither (a running program did not answer, or no socket): run without
    };

    // How long a later start waits for the running program's answer (it may
    // still be starting), and how long the running one gives a peer to say
    // what it wants.
    static constexpr int answerMilliseconds = 10000;
    static constexpr int idleMilliseconds = 5000;
    static constexpr int maxConnections = 8;

    // $XDG_RUNTIME_DIR/halvane-<uid>-<hash of the data folder>: the demo's
    // own folders make a program of their own. Without XDG_RUNTIME_DIR a
    // folder of the user's own in the temporary folder (made 0700). Empty,
    // and so no hand-over, when the folder is not the user's alone.
    static QString defaultSocketPath();
    // The other end of a connected local socket is this user.
    static bool isSameUser(qintptr descriptor);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString socketPath() const { return m_path; }

    // Hands `files` (absolute paths) to a running program, or becomes the
    // one that listens; alone without a socket path. Runs a local event loop while it waits.
    Role start(const QStringList& files);

    enum class HandOver { Delivered, NobodyThere, NoAnswer };
    // The client half: sends `files`, waits for the answer.
    HandOver handOver(const QStringList& files);
    // The server half: listens, removing a dead program's socket first.
    bool listen();
    bool isListening() const;

signals:
    // A later start's photographs (possibly none: it wants the window shown).
    void filesArrived(const QStringList& files, const QStringList& refused);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_path;
    QPointer<QLocalServer> m_server;
    int m_connections = 0;
};

} // namespace halvane
