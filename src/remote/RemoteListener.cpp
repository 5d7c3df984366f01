/*
 * Runs the server side of the wire protocol over blocking sockets, with one acceptor thread and
 * one thread per admitted connection. Start checks the TLS files, launches the acceptor and waits
 * until it reports that it listens or why it cannot. Every accepted descriptor goes through Spawn,
 * which refuses it or hands it to a thread that opens a session, cuts the incoming bytes into
 * frames, has Handle turn each frame into an answer and writes that answer out. The threads share
 * the stop flag, a few counters and, per connection, a mutex-guarded session pointer. Stop relies
 * on its order: flag, acceptor, interrupts, then the joins.
 */
#include "remote/RemoteListener.h"

#include "remote/Protocol.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kPollMs = 100;            // how often a waiting thread looks at the stop flag
constexpr int kHandshakeMs = 10000;     // TLS handshake of a new connection
constexpr int kStalledWriteMs = 120000; // a client that reads nothing of an answer for this long is dropped
constexpr qint64 kReadBufferBytes = 256 * 1024; // what the socket buffers before we take it
// Counted in UTF-16 units of the name before escaping, so the logged text can be longer than this.
constexpr int kMaxLoggedName = 64;

// A name the client sent, fit for one log line: control characters escaped, cut short.
QString LoggedName(const QString& name) {
    // The backslash is escaped too, so that a literal "\x0a" typed by a client cannot be mistaken
    // for an escaped line feed: a line feed becomes \x0a, a backslash \x5c.
    QString out;
    for (const QChar c : name.left(kMaxLoggedName)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    // The full length is kept as a hint: a name of 70 characters is logged as its first 64
    // followed by "…(70)".
    if (name.size() > kMaxLoggedName)
        out += QStringLiteral("…(%1)").arg(name.size());
    return out;
}

// The peer address of an accepted socket, before any Qt object exists for it.
QString PeerOf(qintptr handle) {
    // Large enough for either address family; the family field that getpeername fills in decides
    // how it is read below.
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    // An empty text stands for an unknown peer. Spawn compares these texts, so connections whose
    // address could not be read count together against the limit per address.
    if (::getpeername(int(handle), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (sa.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sa)->sin_addr, text, sizeof text);
    else if (sa.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&sa)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Refuses an accepted connection without a thread for it: one fault frame, then the close.
void RefuseRaw(qintptr handle, const QString& text) {
    // The fault carries no request id, because no request has been read yet.
    const QByteArray frame = Wire::Frame(Wire::EncodeFault(std::nullopt, text));
    // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE, which by default would
    // end the whole process. The result is ignored because the descriptor is closed either way;
    // the caller must not use it afterwards.
    [[maybe_unused]] const ssize_t n =
        ::send(int(handle), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
    ::shutdown(int(handle), SHUT_WR);
    ::close(int(handle));
}

// Turns the configured host into an address to bind, trying the special names first, then a
// literal address, then a blocking name lookup. A null address means the lookup found nothing;
// AcceptLoop reports that as a start failure.
QHostAddress ListenAddress(const QString& host) {
    const QString h = host.trimmed();
    if (h.isEmpty() || h == QLatin1String("*"))
        return QHostAddress(QHostAddress::Any);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress a(h);
    if (!a.isNull())
        return a;
    const QHostInfo info = QHostInfo::fromName(h);
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().constFirst();
}

// `what` is the Spanish noun phrase put into the error text. It is read as Latin-1, so a UTF-8
// literal with accents would come out garbled.
QByteArray ReadWholeFile(const QString& path, const char* what) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("No se pudo leer %1 \"%2\": %3").arg(QLatin1String(what), path, f.errorString()));
    return f.readAll();
}

} // namespace

class RemoteListener::Impl {
public:
    // What the listener keeps for one connection thread. The thread holds a raw pointer to it, so
    // the entry may be destroyed only after the thread has been joined, as Spawn and Stop do.
    // `peer` is set before the thread starts and not changed later; `done` is the last thing the
    // thread sets, so a join after it hardly waits.
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
        QString peer;
        std::mutex sessionMutex;
        // Written and used only under sessionMutex. Holding the mutex during Interrupt keeps the
        // connection thread from destroying the session in the middle of that call.
        IGuardedSession* session = nullptr; // while the session lives, for Stop to interrupt it
    };

    class AcceptServer : public QTcpServer {
    public:
        explicit AcceptServer(Impl* owner) : FOwner(owner) {}

    protected:
        // Passes the bare descriptor on instead of creating a socket here, since a Qt socket
        // belongs to the thread that creates it and this runs on the acceptor thread.
        void incomingConnection(qintptr handle) override { FOwner->Spawn(handle); }

    private:
        Impl* FOwner;
    };

    Impl(SessionFactory f, TListenerOptions o, LogSink l)
        : factory(std::move(f)), options(std::move(o)), log(std::move(l)) {}

    // Called from the acceptor, from the connection threads and from whoever calls Start or Stop,
    // so the sink must cope with concurrent calls.
    void Log(const QString& line) const {
        if (log)
            log(line);
    }

    void AcceptLoop(std::promise<QString> ready);
    void Spawn(qintptr handle);
    void Serve(qintptr handle, quint64 session, Connection* connection);
    void ServeConnection(qintptr handle, quint64 session, Connection* connection);
    QByteArray Handle(IAppServer* server, const QString& sessionError, quint64 session, const QString& peer,
                      const QByteArray& payload, QTcpSocket& socket, bool& close, bool& sent);

    // Called on each connection's own thread, so several calls may run at once.
    SessionFactory factory;
    TListenerOptions options;
    LogSink log;

    // The TLS fields are written by Start before the acceptor thread exists and only read
    // afterwards, which is why they need no lock.
    bool tls = false;
    QSslCertificate certificate;
    QSslKey privateKey;

    std::thread acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<quint16> port{0};
    std::atomic<quint64> lastSession{0};
    // Largest number of bytes seen waiting in one socket's send buffer during streamed answers; it
    // is not reset by a new Start.
    std::atomic<qint64> peakQueued{0};
    // A plain bool read and written by Start and Stop without a lock, so those two must not be
    // called at the same time.
    bool running = false;

    // Guards `connections`. The connection threads never take it, so Spawn can join an ended
    // thread while holding it without a deadlock.
    std::mutex mutex;
    std::list<std::unique_ptr<Connection>> connections;
};

// Body of the acceptor thread. The QTcpServer is created here because it must be used on the
// thread it belongs to. Each path sets `ready` exactly once: an empty text means listening, any
// other text is the error that Start raises.
void RemoteListener::Impl::AcceptLoop(std::promise<QString> ready) {
    AcceptServer server(this);
    const QHostAddress address = ListenAddress(options.host);
    if (address.isNull()) {
        ready.set_value(QStringLiteral("No se encontró la dirección \"%1\"").arg(options.host));
        return;
    }
    if (!server.listen(address, options.port)) {
        ready.set_value(QStringLiteral("No se pudo escuchar en %1:%2: %3")
                            .arg(options.host)
                            .arg(options.port)
                            .arg(server.errorString()));
        return;
    }
    // Stored before `ready` is set, so Port() is right as soon as Start returns. With a configured
    // port of 0 this is the port the system chose.
    port = server.serverPort();
    ready.set_value(QString());
    // The wait calls incomingConnection, and through it Spawn, on this thread. It ends after
    // kPollMs at the latest, so a stop is noticed soon even when nobody connects.
    while (!stopping)
        server.waitForNewConnection(kPollMs);
    server.close();
}

// Admits or refuses one accepted descriptor. Ended connections are reaped first so that they no
// longer count against the limits; since this happens only here, an ended thread stays unjoined
// until the next connection or Stop.
void RemoteListener::Impl::Spawn(qintptr handle) {
    std::lock_guard lock(mutex);
    // Reap the threads of connections that have ended.
    for (auto it = connections.begin(); it != connections.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
    const QString peer = PeerOf(handle);
    int fromPeer = 0;
    for (const auto& c : connections)
        if (c->peer == peer)
            ++fromPeer;
    // Refused connections use up a number as well, so every log line about a connection can be
    // told apart from the others.
    const quint64 session = ++lastSession;
    // Both limits count the connections already admitted, without the new one: with maxConnections
    // at 2, the third simultaneous connection is refused.
    if (int(connections.size()) >= options.maxConnections || fromPeer >= options.maxConnectionsPerAddress) {
        Log(QStringLiteral("session=%1 peer=%2 refused: too many connections").arg(session).arg(peer));
        RefuseRaw(handle,
                  QStringLiteral("El servidor de aplicaciones no admite más conexiones en este momento; "
                                 "intente de nuevo más tarde."));
        return;
    }
    auto c = std::make_unique<Connection>();
    // Stays valid after the unique_ptr is moved into the list, because the move does not relocate
    // the object itself.
    Connection* raw = c.get();
    c->peer = peer;
    try {
        c->thread = std::thread([this, handle, session, raw] {
            Serve(handle, session, raw);
            raw->done = true;
        });
    } catch (const std::system_error&) {
        // The thread never started, so the descriptor still belongs to this function and has to be
        // answered and closed here.
        Log(QStringLiteral("session=%1 peer=%2 refused: no thread for it").arg(session).arg(peer));
        RefuseRaw(handle,
                  QStringLiteral("El servidor de aplicaciones no admite más conexiones en este momento; "
                                 "intente de nuevo más tarde."));
        return;
    }
    connections.push_back(std::move(c));
}

namespace {

// Waits until the socket's send buffer is empty; false means the client has gone or has stopped
// reading. The limit is on time without progress, not on the whole transfer: each time the pending
// count drops, the clock starts again, so a slow but steady reader may take as long as it needs.
bool Flush(QTcpSocket& socket, const std::atomic<bool>& stopping) {
    QElapsedTimer stalled;
    stalled.start();
    qint64 pending = socket.bytesToWrite();
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForBytesWritten(kPollMs);
        if (socket.bytesToWrite() < pending) {
            pending = socket.bytesToWrite();
            // The limit is chosen anew on each round, so when Stop is called during a stall that
            // has already lasted 6 s, the next round without progress gives up at once.
            stalled.restart();
        } else if (stalled.elapsed() > (stopping ? 5000 : kStalledWriteMs)) {
            return false;
        }
    }
    return true;
}

// After a refused frame: the fault is sent, our side of the stream is shut, and what the client
// still sends is read and dropped for a moment, so that closing with unread input does not reset
// the connection before the client has read the fault.
void CloseAfterFault(QTcpSocket& socket, const std::atomic<bool>& stopping) {
    if (!Flush(socket, stopping))
        return;
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    // Bounds the draining to about a second, so a client that keeps sending cannot hold the thread
    // here.
    QDeadlineTimer deadline(1000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(kPollMs);
        socket.readAll();
    }
}

} // namespace

void RemoteListener::Impl::Serve(qintptr handle, quint64 session, Connection* connection) {
    // Whatever fails here (memory included) ends this connection, never the server.
    try {
        // An exception that left the thread function would call std::terminate, which is why both
        // handlers below stay even though Handle turns request errors into faults.
        ServeConnection(handle, session, connection);
    } catch (const std::exception& e) {
        Log(QStringLiteral("session=%1 ended by an internal error: %2")
                .arg(session)
                .arg(LoggedName(QString::fromLocal8Bit(e.what()))));
    } catch (...) {
        Log(QStringLiteral("session=%1 ended by an internal error").arg(session));
    }
}

// Whole life of one connection on its own thread: adopt the descriptor, do the TLS handshake, open
// the session, then loop over frames until the client leaves, a limit is passed, a fault requires
// the close or the listener stops. The session is destroyed on this thread too, after the socket.
void RemoteListener::Impl::ServeConnection(qintptr handle, quint64 session, Connection* connection) {
    std::unique_ptr<QTcpSocket> socket;
    QSslSocket* ssl = nullptr;
    if (tls) {
        auto s = std::make_unique<QSslSocket>();
        ssl = s.get();
        socket = std::move(s);
    } else {
        socket = std::make_unique<QTcpSocket>();
    }
    if (!socket->setSocketDescriptor(handle)) {
        Log(QStringLiteral("session=%1 refused: %2").arg(session).arg(socket->errorString()));
        return;
    }
    // Once this much is unread, Qt stops taking data from the system, and TCP flow control slows
    // the sender down.
    socket->setReadBufferSize(kReadBufferBytes);
    const QString peer = socket->peerAddress().toString();
    if (ssl) {
        ssl->setLocalCertificate(certificate);
        ssl->setPrivateKey(privateKey);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setProtocol(QSsl::TlsV1_2OrLater);
        ssl->startServerEncryption();
        QDeadlineTimer deadline(kHandshakeMs);
        // The handshake limit is waited out in slices of kPollMs so that Stop does not have to
        // wait the full ten seconds for it.
        while (!ssl->isEncrypted() && !deadline.hasExpired() && !stopping &&
               ssl->state() == QAbstractSocket::ConnectedState)
            ssl->waitForEncrypted(kPollMs);
        if (!ssl->isEncrypted()) {
            Log(QStringLiteral("session=%1 peer=%2 TLS handshake failed: %3")
                    .arg(session)
                    .arg(peer, ssl->errorString()));
            socket->abort();
            return;
        }
    }

    // The session and everything it opens (its database connection) live in this thread only.
    std::unique_ptr<IAppServer> server;
    // A failure to open the session is kept, not sent at once: the connection stays up and Handle
    // answers its first decoded request with this text, so the client gets the reason as the reply
    // to something it asked.
    QString sessionError;
    try {
        server = factory();
        if (!server)
            sessionError = QStringLiteral("no hay sesión");
    } catch (const Exception& e) {
        sessionError = e.Message();
    } catch (const std::exception& e) {
        sessionError = QString::fromLocal8Bit(e.what());
    }
    Log(QStringLiteral("session=%1 connected peer=%2%3")
            .arg(session)
            .arg(peer, ssl ? QStringLiteral(" tls") : QString()));

    // Both are optional interfaces of the session. With no session the casts of a null pointer
    // give null, and the code below runs without them.
    IIdleSession* idle = dynamic_cast<IIdleSession*>(server.get());
    IGuardedSession* guarded = dynamic_cast<IGuardedSession*>(server.get());
    if (guarded)
        guarded->SetPeerAddress(peer);
    // Stop may interrupt the session while it lives; this goes before the session does.
    struct TPublished {
        // Publishes the session for as long as this object lives. It is declared after `server`,
        // so when an exception unwinds the function the pointer is cleared before the session is
        // destroyed. A session published after Stop has made its round of interrupts is still
        // ended, because the loop below tests the stop flag first.
        Connection* c;
        TPublished(Connection* conn, IGuardedSession* s) : c(conn) {
            std::lock_guard lock(c->sessionMutex);
            c->session = s;
        }
        ~TPublished() {
            std::lock_guard lock(c->sessionMutex);
            c->session = nullptr;
        }
    } published(connection, guarded);
    // A session without IGuardedSession has no login step, so it starts with the full frame limit
    // and no login deadline.
    bool authenticated = !guarded;
    Wire::FrameReader reader(authenticated ? options.maxFrameBytes : options.maxFrameBytesBeforeLogin);
    QElapsedTimer connected, lastRequest, frameStarted;
    connected.start();
    lastRequest.start();
    bool close = false;
    // Ends the connection with a fault the client can read.
    auto refuse = [&](const QString& logText, const QString& fault) {
        Log(QStringLiteral("session=%1 peer=%2 %3").arg(session).arg(peer, logText));
        socket->write(Wire::Frame(Wire::EncodeFault(std::nullopt, fault)));
        CloseAfterFault(*socket, stopping);
    };
    while (!close && !stopping) {
        // Measured from when the session was opened; requests do not extend it, so a client cannot
        // put it off by sending other calls.
        if (!authenticated && connected.elapsed() > options.loginDeadlineMs) {
            refuse(QStringLiteral("closed: no login in time"),
                   QStringLiteral("La conexión se cerró: no inició sesión a tiempo."));
            break;
        }
        if (reader.HasPartial()) {
            // Started once per frame and not restarted as bytes trickle in, so the deadline covers
            // the frame as a whole: one byte every second does not keep it alive.
            if (!frameStarted.isValid())
                frameStarted.start();
            if (frameStarted.elapsed() > options.frameDeadlineMs) {
                refuse(QStringLiteral("closed: unfinished frame"),
                       QStringLiteral("La conexión se cerró: la trama no llegó completa a tiempo."));
                break;
            }
        } else {
            frameStarted.invalidate();
        }
        // A value of 0 or less turns the idle limit off. While part of a frame is buffered, the
        // frame deadline above applies instead.
        if (options.idleSessionMs > 0 && !reader.HasPartial() &&
            lastRequest.elapsed() > options.idleSessionMs) {
            refuse(QStringLiteral("closed: idle"), QStringLiteral("La sesión se cerró por inactividad."));
            break;
        }
        QByteArray payload;
        bool whole = false;
        try {
            // Tried before reading the socket, because one read may bring in several frames; those
            // already buffered are served before any wait.
            whole = reader.Next(payload);
        } catch (const Wire::EProtocolError& e) {
            // After a malformed frame there is no telling where the next one begins, so the
            // connection ends instead of skipping ahead.
            Log(QStringLiteral("session=%1 frame refused: %2").arg(session).arg(e.Message()));
            socket->write(Wire::Frame(
                Wire::EncodeFault(std::nullopt, QStringLiteral("Trama no válida: ") + e.Message())));
            CloseAfterFault(*socket, stopping);
            break;
        }
        if (!whole) {
            // A closed peer ends the loop only once its buffered bytes are used up, so requests
            // sent just before it closed are still taken in.
            if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                break;
            if (socket->bytesAvailable() == 0) {
                socket->waitForReadyRead(kPollMs);
                // Runs on this thread when a wait of up to kPollMs brought no data, so never while
                // a request is being handled; time spent in it delays the next request.
                if (idle && socket->bytesAvailable() == 0)
                    idle->Idle();
            }
            reader.ReadFrom(*socket);
            continue;
        }
        frameStarted.invalidate();
        bool sent = false;
        const QByteArray answer =
            Handle(server.get(), sessionError, session, peer, payload, *socket, close, sent);
        // Frees the request's bytes now, because sending the answer may wait a long time for the
        // client.
        payload = QByteArray();
        // Restarted after the work, so the time a long request takes does not count as idleness.
        lastRequest.restart();
        // Asked after each request until the login has succeeded; from then on the larger frame
        // limit holds for the rest of the connection.
        if (!authenticated && guarded && guarded->Authenticated()) {
            authenticated = true;
            reader.SetLimit(options.maxFrameBytes);
        }
        // `sent` means Handle has already written the frames itself or has lost the connection,
        // and writing the returned empty array would add an empty frame. Header and body are
        // written separately to avoid joining them in another copy.
        if (!sent) {
            socket->write(Wire::FrameHeader(answer.size()));
            socket->write(answer);
        }
        if (close) {
            CloseAfterFault(*socket, stopping);
            break;
        }
        if (!Flush(*socket, stopping))
            break;
    }
    // Also reached with unsent data after a stalled Flush, so the wait for an orderly close is
    // bounded to one second.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
    }
    socket.reset();
    {
        // On the normal path the pointer must be cleared before server.reset(), or Stop could
        // interrupt a destroyed session. The destructor of `published` clears it again later,
        // without harm.
        std::lock_guard lock(connection->sessionMutex);
        connection->session = nullptr;
    }
    server.reset();
    Log(QStringLiteral("session=%1 closed").arg(session));
}

namespace {

// The connection of a streamed answer ended (or the client read nothing for too long).
struct TStreamLost {};

} // namespace

// Turns one request payload into the answer payload for the caller to frame and send. Errors
// become fault payloads instead of exceptions. `close` asks the caller to end the connection after
// the answer; `sent` tells it that nothing is left to write.
QByteArray RemoteListener::Impl::Handle(IAppServer* server, const QString& sessionError, quint64 session,
                                        const QString& peer, const QByteArray& payload, QTcpSocket& socket,
                                        bool& close, bool& sent) {
    QElapsedTimer timer;
    timer.start();
    std::optional<qint64> id;
    Wire::TRequest q;
    try {
        // `id` is filled in separately from the result, so a request that fails to decode can
        // still be answered under its own id if that was read.
        q = Wire::DecodeRequest(payload, &id);
    } catch (const Wire::EProtocolError& e) {
        Log(QStringLiteral("session=%1 frame refused: %2").arg(session).arg(e.Message()));
        close = true;
        return Wire::EncodeFault(id, QStringLiteral("Trama no válida: ") + e.Message());
    }

    const QString op = Wire::OpName(q.op);
    const QString what = q.op == Wire::TOp::Call ? QStringLiteral("method=") + LoggedName(q.method)
                                                 : QStringLiteral("provider=") + LoggedName(q.provider);
    // The outcome text decides what is logged: with logRequests off, only outcomes starting with
    // "fault" get through, so a new kind of failure needs that prefix.
    auto logLine = [&](const QString& outcome) {
        if (!options.logRequests && !outcome.startsWith(QLatin1String("fault")))
            return;
        Log(QStringLiteral("session=%1 op=%2 %3 %4 ms=%5")
                .arg(session)
                .arg(op, what, outcome)
                .arg(timer.elapsed()));
    };

    // Must come before any use of `server`, which is null when the session could not be opened.
    if (!sessionError.isEmpty()) {
        close = true;
        logLine(QStringLiteral("fault=session"));
        return Wire::EncodeFault(
            q.id,
            QStringLiteral("No se pudo abrir la sesión en el servidor de aplicaciones: ") + sessionError);
    }
    // The frame itself was decoded but its content is not acceptable. The stream is still in step,
    // so the connection stays open for the next request.
    if (!q.invalid.isEmpty()) {
        logLine(QStringLiteral("fault=request"));
        return Wire::EncodeFault(q.id, q.invalid);
    }

    QByteArray answer;
    QString outcome;
    try {
        switch (q.op) {
        case Wire::TOp::Call: {
            const TCallResult r = server->AS_Call(q.method, q.in);
            answer = Wire::EncodeCallAnswer(q.id, r);
            outcome = QStringLiteral("rows=-");
            // A result of "1" is treated as a refused login. The arguments may arrive as a plain
            // list or wrapped in a single array: both [a, "ana"] and [[a, "ana"]] give "ana", the
            // second element, as the user to log.
            if (q.method.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0 &&
                r.result.VarType() != TVarType::Empty && r.result.AsString() == QLatin1String("1")) {
                // Refused logins leave a trace: who was tried from where (never the password).
                const VariantList in = q.in.size() == 1 && q.in[0].IsArray() ? q.in[0].Elements() : q.in;
                const QString user =
                    in.size() > 1 && in[1].VarType() == TVarType::String ? in[1].AsString() : QString();
                Log(QStringLiteral("session=%1 login refused user=\"%2\" peer=%3")
                        .arg(session)
                        .arg(LoggedName(user), peer));
            }
            break;
        }
        case Wire::TOp::Records: {
            if (auto* streaming = dynamic_cast<IStreamingSession*>(server)) {
                // Frames go out as the rows are read; each waits until the one before has left
                // the send buffer, so a client that stops reading stops the cursor.
                auto send = [&](const QByteArray& frame) {
                    // A successful Flush leaves the buffer empty, so after the two writes below it
                    // holds at most this one frame and its header.
                    if (!Flush(socket, stopping) || socket.state() != QAbstractSocket::ConnectedState)
                        throw TStreamLost{};
                    socket.write(Wire::FrameHeader(frame.size()));
                    socket.write(frame);
                    const qint64 queued = socket.bytesToWrite();
                    qint64 peak = peakQueued.load();
                    // Raises the shared maximum without a lock. When another thread changed it
                    // first, the failed exchange reloads `peak` and the comparison is made again,
                    // so a smaller value never replaces a larger one.
                    while (queued > peak && !peakQueued.compare_exchange_weak(peak, queued)) {
                    }
                };
                Wire::RecordsWriter writer(q.id, q.stream, qsizetype(options.streamChunkBytes),
                                           options.maxFrameBytes, send);
                try {
                    // If this throws anything but TStreamLost after some frames have gone out,
                    // `sent` is still false, and the fault built by the handlers below follows
                    // those frames as the last one of the answer.
                    streaming->StreamRecords(q.provider, q.params, q.commandText, writer);
                    writer.Finish();
                } catch (const TStreamLost&) {
                    // What the client did not read is dropped with the connection.
                    socket.abort();
                    logLine(QStringLiteral("fault=lost rows=%1").arg(writer.Rows()));
                    close = true;
                    sent = true;
                    return {};
                }
                sent = true;
                outcome = QStringLiteral("rows=%1").arg(writer.Rows());
                break;
            }
            // Without streaming the whole result is held in memory and encoded as one frame, which
            // the size check at the end may still turn down.
            const TProviderRecords r = server->AS_GetRecords(q.provider, q.params, q.commandText);
            answer = Wire::EncodeRecordsAnswer(q.id, r);
            outcome = QStringLiteral("rows=%1").arg(r.rows.size());
            break;
        }
        case Wire::TOp::Apply: {
            const TApplyResult r = server->AS_ApplyUpdatesEx(q.provider, q.delta, q.maxErrors, q.commandText);
            answer = Wire::EncodeApplyAnswer(q.id, r);
            outcome = QStringLiteral("rows=%1 refused=%2").arg(r.applied).arg(r.errors.size());
            break;
        }
        }
    } catch (const Exception& e) {
        // The text may quote what the client sent; the log keeps only that there was a fault.
        logLine(QStringLiteral("fault"));
        return Wire::EncodeFault(q.id, e.Message());
    } catch (const std::exception& e) {
        logLine(QStringLiteral("fault=internal"));
        return Wire::EncodeFault(q.id, QStringLiteral("Error interno del servidor de aplicaciones: ") +
                                           QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logLine(QStringLiteral("fault=internal"));
        return Wire::EncodeFault(q.id, QStringLiteral("Error interno del servidor de aplicaciones"));
    }
    if (sent) {
        logLine(outcome);
        return {};
    }
    // Replaces an oversized answer with a small fault, so the client gets a text it can show and
    // the connection goes on. With a limit of 1000 bytes, an answer of 1000 passes and one of 1001
    // does not. Streamed answers have returned before this point.
    if (answer.size() > options.maxFrameBytes) {
        logLine(QStringLiteral("fault=size bytes=%1").arg(answer.size()));
        return Wire::EncodeFault(q.id,
                                 QStringLiteral("La respuesta (%1 bytes) supera el tamaño máximo de trama "
                                                "(%2 bytes); pida menos filas")
                                     .arg(answer.size())
                                     .arg(options.maxFrameBytes));
    }
    logLine(outcome);
    return answer;
}

RemoteListener::RemoteListener(SessionFactory factory, TListenerOptions options, LogSink log)
    : d(std::make_unique<Impl>(std::move(factory), std::move(options), std::move(log))) {}

RemoteListener::~RemoteListener() {
    // Needed before the members go: destroying a std::thread that has not been joined ends the
    // process.
    Stop();
}

void RemoteListener::Start() {
    if (d->running)
        return;
    if (!d->factory)
        throw Exception(QStringLiteral("El servidor de aplicaciones no tiene con qué abrir sesiones"));
    const bool haveCert = !d->options.tlsCertFile.isEmpty(), haveKey = !d->options.tlsKeyFile.isEmpty();
    // Either both files are given, which turns TLS on, or neither, which leaves it off; one alone
    // is taken as a configuration mistake rather than falling back to plain connections.
    if (haveCert != haveKey)
        throw Exception(QStringLiteral("Para TLS hacen falta el certificado y la clave privada"));
    d->tls = haveCert;
    if (d->tls) {
        if (!QSslSocket::supportsSsl())
            throw Exception(QStringLiteral("Esta instalación no admite TLS"));
        const QByteArray certPem = ReadWholeFile(d->options.tlsCertFile, "el certificado TLS");
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
        if (chain.isEmpty())
            throw Exception(
                QStringLiteral("El certificado TLS \"%1\" no es un PEM válido").arg(d->options.tlsCertFile));
        const QByteArray keyPem = ReadWholeFile(d->options.tlsKeyFile, "la clave TLS");
        // QSslKey has to be told the algorithm, so RSA is tried first and EC after it; a null key
        // means the PEM did not fit that algorithm.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            throw Exception(
                QStringLiteral("La clave TLS \"%1\" no es una clave privada PEM válida (RSA o EC)")
                    .arg(d->options.tlsKeyFile));
        // Only the first certificate in the file is used, so the server's own must come first.
        d->certificate = chain.constFirst();
        d->privateKey = key;
    }
    // Cleared before the acceptor starts, which lets a stopped listener be started again.
    d->stopping = false;
    std::promise<QString> ready;
    std::future<QString> result = ready.get_future();
    d->acceptor = std::thread([this, p = std::move(ready)]() mutable { d->AcceptLoop(std::move(p)); });
    // Blocks until the acceptor has bound the port or failed, so listening errors reach the caller
    // of Start as an exception.
    const QString error = result.get();
    if (!error.isEmpty()) {
        // The acceptor has already given up here, but it must be joined: assigning a new thread
        // over a joinable one at the next Start would end the process.
        d->acceptor.join();
        throw Exception(error);
    }
    d->running = true;
    d->Log(QStringLiteral("listening on %1:%2%3")
               .arg(d->options.host)
               .arg(d->port.load())
               .arg(d->tls ? QStringLiteral(" tls") : QString()));
}

quint16 RemoteListener::Port() const {
    // Zero until a Start has succeeded; after Stop it keeps the last port used.
    return d->port;
}

qint64 RemoteListener::PeakQueuedBytes() const {
    return d->peakQueued;
}

void RemoteListener::Stop() {
    if (!d->running)
        return;
    d->stopping = true;
    // Joined before the list is taken, so that no Spawn can add a connection that this function
    // would then miss.
    d->acceptor.join();
    std::list<std::unique_ptr<Impl::Connection>> all;
    {
        std::lock_guard lock(d->mutex);
        all.swap(d->connections);
    }
    // Statements in progress are asked to stop, so the sessions end soon.
    for (auto& c : all) {
        // Every session is interrupted before the first join, so they wind down side by side
        // instead of one after another. A null pointer means the session is not published yet, is
        // already gone, or has no IGuardedSession; its thread then ends through the stop flag.
        std::lock_guard lock(c->sessionMutex);
        if (c->session)
            c->session->Interrupt();
    }
    for (auto& c : all)
        c->thread.join();
    d->running = false;
    d->Log(QStringLiteral("stopped"));
}
