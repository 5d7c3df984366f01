#pragma once

#include "platform/data/IAppServer.h"
#include "remote/Protocol.h"

#include <QString>

#include <functional>
#include <memory>

struct TListenerOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;                // 0: a free port, read back with RemoteListener::Port()
    QString tlsCertFile, tlsKeyFile; // both set: TLS only (PEM files)
    qint64 maxFrameBytes = 64 * 1024 * 1024;
    // One log line per request is the debug level; without it only connections and faults are
    // logged.
    bool logRequests = true;
    // Before a login succeeds frames are small (a login is well under 1 KiB).
    qint64 maxFrameBytesBeforeLogin = 64 * 1024;
    int frameDeadlineMs = 30000; // a frame begun must be whole within this time
    int loginDeadlineMs = 60000; // a connection must have logged in within this time
    int idleSessionMs = 0;       // a session without requests for this long is closed; 0: never
    int maxConnections = 256;    // connections served at once, and from one address
    int maxConnectionsPerAddress = 32;
    // Rows of a streamed records answer go out in frames of about this size; the next one is
    // encoded only when the last has left the connection's send buffer.
    qint64 streamChunkBytes = 256 * 1024;
};

// A session that writes the rows of a records answer while it steps the database cursor, so that
// the answer is sent in chunks (to a client that asked for a stream) and never held whole. A
// failure raises Exception (answered as a fault, also after rows went out); when the client is
// gone the sink raises, and the cursor is freed as the call unwinds.
class IStreamingSession {
public:
    virtual ~IStreamingSession() = default;
    virtual void StreamRecords(const QString& provider, const QList<TProviderParam>& params,
                               const Variant& commandText, Wire::RecordSink& out) = 0;
};

// A session that tells the listener whether its user logged in (the listener then allows large
// frames and lifts the login deadline), and learns the peer's address (for its login records).
class IGuardedSession {
public:
    virtual ~IGuardedSession() = default;
    virtual bool Authenticated() const = 0;
    virtual void SetPeerAddress(const QString& address) = 0;
    // Called from another thread when the server stops: the request in progress ends soon.
    virtual void Interrupt() = 0;
};

// A session that is told, between requests, that time passes (about every 100 ms), so it can end
// work left open by a client that stopped talking (a save unit past its time limit).
class IIdleSession {
public:
    virtual ~IIdleSession() = default;
    virtual void Idle() = 0;
};

// Puts an IAppServer on the network: one thread per connection, each with its own session made
// by the factory in that thread (so a session's database connection never changes thread).
// A request whose call raises an Exception is answered with a fault; a frame over the size limit
// or that does not decode gets a fault and closes that connection only; any other failure of a
// connection (out of memory included) ends that connection only. Connections beyond the limits,
// frames left unfinished and connections that never log in are refused with a fault and closed.
class RemoteListener {
public:
    // Called once per connection, in that connection's thread.
    using SessionFactory = std::function<std::unique_ptr<IAppServer>()>;
    // Thread-safe sink, one line per request: session number, op, provider or method, rows and
    // milliseconds. Argument values are never written.
    using LogSink = std::function<void(const QString& line)>;

    RemoteListener(SessionFactory factory, TListenerOptions options, LogSink log = {});
    ~RemoteListener(); // Stop()
    RemoteListener(const RemoteListener&) = delete;
    RemoteListener& operator=(const RemoteListener&) = delete;

    // Starts listening; raises an Exception with a clear text when it cannot.
    void Start();
    quint16 Port() const;
    // The most bytes a streamed answer had waiting in a connection's send buffer at once, over
    // every connection so far: a client that stops reading holds it at about one chunk.
    qint64 PeakQueuedBytes() const;
    // Stops accepting, lets requests in progress finish, closes every session in its own thread.
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
