#pragma once

#include "platform/data/IAppServer.h"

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
// or that does not decode gets a fault and closes that connection only.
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
    // Stops accepting, lets requests in progress finish, closes every session in its own thread.
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
