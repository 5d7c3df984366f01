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

#include <sys/socket.h>

#include <atomic>
#include <future>
#include <list>
#include <mutex>
#include <thread>

namespace {

constexpr int kPollMs = 100;            // how often a waiting thread looks at the stop flag
constexpr int kHandshakeMs = 10000;     // TLS handshake of a new connection
constexpr int kStalledWriteMs = 120000; // a client that reads nothing of an answer for this long is dropped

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
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    class AcceptServer : public QTcpServer {
    public:
        explicit AcceptServer(Impl* owner) : FOwner(owner) {}

    protected:
        void incomingConnection(qintptr handle) override { FOwner->Spawn(handle); }

    private:
        Impl* FOwner;
    };

    Impl(SessionFactory f, TListenerOptions o, LogSink l)
        : factory(std::move(f)), options(std::move(o)), log(std::move(l)) {}

    void Log(const QString& line) const {
        if (log)
            log(line);
    }

    void AcceptLoop(std::promise<QString> ready);
    void Spawn(qintptr handle);
    void Serve(qintptr handle, quint64 session);
    QByteArray Handle(IAppServer* server, const QString& sessionError, quint64 session,
                      const QByteArray& payload, bool& close);

    SessionFactory factory;
    TListenerOptions options;
    LogSink log;

    bool tls = false;
    QSslCertificate certificate;
    QSslKey privateKey;

    std::thread acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<quint16> port{0};
    std::atomic<quint64> lastSession{0};
    bool running = false;

    std::mutex mutex;
    std::list<std::unique_ptr<Connection>> connections;
};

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
    port = server.serverPort();
    ready.set_value(QString());
    while (!stopping)
        server.waitForNewConnection(kPollMs);
    server.close();
}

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
    auto c = std::make_unique<Connection>();
    Connection* raw = c.get();
    const quint64 session = ++lastSession;
    c->thread = std::thread([this, handle, session, raw] {
        Serve(handle, session);
        raw->done = true;
    });
    connections.push_back(std::move(c));
}

namespace {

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
    QDeadlineTimer deadline(1000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(kPollMs);
        socket.readAll();
    }
}

} // namespace

void RemoteListener::Impl::Serve(qintptr handle, quint64 session) {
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
    const QString peer = socket->peerAddress().toString();
    if (ssl) {
        ssl->setLocalCertificate(certificate);
        ssl->setPrivateKey(privateKey);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setProtocol(QSsl::TlsV1_2OrLater);
        ssl->startServerEncryption();
        QDeadlineTimer deadline(kHandshakeMs);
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

    IIdleSession* idle = dynamic_cast<IIdleSession*>(server.get());
    Wire::FrameReader reader(options.maxFrameBytes);
    bool close = false;
    while (!close && !stopping) {
        QByteArray payload;
        bool whole = false;
        try {
            whole = reader.Next(payload);
        } catch (const Wire::EProtocolError& e) {
            Log(QStringLiteral("session=%1 frame refused: %2").arg(session).arg(e.Message()));
            socket->write(Wire::Frame(
                Wire::EncodeFault(std::nullopt, QStringLiteral("Trama no válida: ") + e.Message())));
            CloseAfterFault(*socket, stopping);
            break;
        }
        if (!whole) {
            if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                break;
            if (socket->bytesAvailable() == 0) {
                socket->waitForReadyRead(kPollMs);
                if (idle && socket->bytesAvailable() == 0)
                    idle->Idle();
            }
            reader.ReadFrom(*socket);
            continue;
        }
        const QByteArray answer = Handle(server.get(), sessionError, session, payload, close);
        socket->write(Wire::FrameHeader(answer.size()));
        socket->write(answer);
        if (close) {
            CloseAfterFault(*socket, stopping);
            break;
        }
        if (!Flush(*socket, stopping))
            break;
    }
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
    }
    socket.reset();
    server.reset();
    Log(QStringLiteral("session=%1 closed").arg(session));
}

QByteArray RemoteListener::Impl::Handle(IAppServer* server, const QString& sessionError, quint64 session,
                                        const QByteArray& payload, bool& close) {
    QElapsedTimer timer;
    timer.start();
    std::optional<qint64> id;
    Wire::TRequest q;
    try {
        q = Wire::DecodeRequest(payload, &id);
    } catch (const Wire::EProtocolError& e) {
        Log(QStringLiteral("session=%1 frame refused: %2").arg(session).arg(e.Message()));
        close = true;
        return Wire::EncodeFault(id, QStringLiteral("Trama no válida: ") + e.Message());
    }

    const QString op = Wire::OpName(q.op);
    const QString what = q.op == Wire::TOp::Call ? QStringLiteral("method=") + q.method
                                                 : QStringLiteral("provider=") + q.provider;
    auto logLine = [&](const QString& outcome) {
        if (!options.logRequests && !outcome.startsWith(QLatin1String("fault")))
            return;
        Log(QStringLiteral("session=%1 op=%2 %3 %4 ms=%5")
                .arg(session)
                .arg(op, what, outcome)
                .arg(timer.elapsed()));
    };

    if (!sessionError.isEmpty()) {
        close = true;
        logLine(QStringLiteral("fault=session"));
        return Wire::EncodeFault(
            q.id,
            QStringLiteral("No se pudo abrir la sesión en el servidor de aplicaciones: ") + sessionError);
    }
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
            break;
        }
        case Wire::TOp::Records: {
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
    Stop();
}

void RemoteListener::Start() {
    if (d->running)
        return;
    if (!d->factory)
        throw Exception(QStringLiteral("El servidor de aplicaciones no tiene con qué abrir sesiones"));
    const bool haveCert = !d->options.tlsCertFile.isEmpty(), haveKey = !d->options.tlsKeyFile.isEmpty();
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
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            throw Exception(
                QStringLiteral("La clave TLS \"%1\" no es una clave privada PEM válida (RSA o EC)")
                    .arg(d->options.tlsKeyFile));
        d->certificate = chain.constFirst();
        d->privateKey = key;
    }
    d->stopping = false;
    std::promise<QString> ready;
    std::future<QString> result = ready.get_future();
    d->acceptor = std::thread([this, p = std::move(ready)]() mutable { d->AcceptLoop(std::move(p)); });
    const QString error = result.get();
    if (!error.isEmpty()) {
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
    return d->port;
}

void RemoteListener::Stop() {
    if (!d->running)
        return;
    d->stopping = true;
    d->acceptor.join();
    std::list<std::unique_ptr<Impl::Connection>> all;
    {
        std::lock_guard lock(d->mutex);
        all.swap(d->connections);
    }
    for (auto& c : all)
        c->thread.join();
    d->running = false;
    d->Log(QStringLiteral("stopped"));
}
