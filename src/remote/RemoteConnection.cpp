#include "remote/RemoteConnection.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <limits>

namespace {

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

} // namespace

TRemoteOptions TRemoteOptions::FromEnvironment() {
    TRemoteOptions o;
    o.connectTimeoutMs = EnvInt("ZEL_APPSERVER_CONNECT_TIMEOUT_MS", o.connectTimeoutMs);
    o.callTimeoutMs = EnvInt("ZEL_APPSERVER_CALL_TIMEOUT_MS", o.callTimeoutMs);
    o.tls = EnvInt("ZEL_APPSERVER_TLS", o.tls ? 1 : 0) != 0;
    if (qEnvironmentVariableIsSet("ZEL_APPSERVER_CA"))
        o.caFile = qEnvironmentVariable("ZEL_APPSERVER_CA");
    if (!o.caFile.isEmpty())
        o.tls = true;
    return o;
}

RemoteConnection::RemoteConnection(QString host, quint16 port, TRemoteOptions options)
    : FHost(std::move(host)), FPort(port), FOptions(std::move(options)) {}

RemoteConnection::~RemoteConnection() = default;

void RemoteConnection::SetAddress(const QString& host, quint16 port) {
    if (host == FHost && port == FPort)
        return;
    Disconnect();
    FHost = host;
    FPort = port;
}

void RemoteConnection::SetOptions(const TRemoteOptions& options) {
    FOptions = options;
}

QString RemoteConnection::AddressText() const {
    return FHost.contains(u':') ? QStringLiteral("[%1]:%2").arg(FHost).arg(FPort)
                                : QStringLiteral("%1:%2").arg(FHost).arg(FPort);
}

bool RemoteConnection::Connected() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void RemoteConnection::Connect() {
    if (Connected())
        return;
    FSocket.reset();
    const QString head =
        QStringLiteral("No se pudo conectar con el servidor de aplicaciones en %1: ").arg(AddressText());
    const int timeout = FOptions.connectTimeoutMs > 0 ? FOptions.connectTimeoutMs : 5000;
    std::unique_ptr<QTcpSocket> socket;
    if (FOptions.tls) {
        if (!QSslSocket::supportsSsl())
            throw ESocketError(head + QStringLiteral("esta instalación no admite TLS"));
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        if (!FOptions.caFile.isEmpty()) {
            const QList<QSslCertificate> cas = QSslCertificate::fromPath(FOptions.caFile, QSsl::Pem);
            if (cas.isEmpty())
                throw ESocketError(head +
                                   QStringLiteral("no se pudo leer el certificado de la autoridad \"%1\"")
                                       .arg(FOptions.caFile));
            conf.setCaCertificates(cas);
        }
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setSslConfiguration(conf);
        ssl->connectToHostEncrypted(FHost, FPort);
        if (!ssl->waitForEncrypted(timeout)) {
            QString detail;
            if (!ssl->sslHandshakeErrors().isEmpty()) {
                QStringList texts;
                for (const QSslError& e : ssl->sslHandshakeErrors())
                    texts << e.errorString();
                detail = QStringLiteral("certificado del servidor rechazado (%1)")
                             .arg(texts.join(QStringLiteral("; ")));
            } else if (ssl->error() == QAbstractSocket::SocketTimeoutError) {
                detail = QStringLiteral("no respondió en %1 ms").arg(timeout);
            } else {
                detail = ssl->errorString();
            }
            ssl->abort();
            throw ESocketError(head + detail);
        }
        socket = std::move(ssl);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(FHost, FPort);
        if (!socket->waitForConnected(timeout)) {
            const QString detail = socket->error() == QAbstractSocket::SocketTimeoutError
                                       ? QStringLiteral("no respondió en %1 ms").arg(timeout)
                                       : socket->errorString();
            socket->abort();
            throw ESocketError(head + detail);
        }
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FSocket = std::move(socket);
    FWasConnected = true;
    ++FGeneration;
}

void RemoteConnection::Disconnect() {
    FWasConnected = false;
    if (!FSocket)
        return;
    if (FSocket->state() == QAbstractSocket::ConnectedState) {
        FSocket->disconnectFromHost();
        if (FSocket->state() != QAbstractSocket::UnconnectedState)
            FSocket->waitForDisconnected(1000);
    }
    FSocket.reset();
}

void RemoteConnection::Lost(const QString& detail) {
    if (FSocket)
        FSocket->abort();
    FSocket.reset();
    throw ESocketError(QStringLiteral("Se perdió la conexión con el servidor de aplicaciones (%1): %2")
                           .arg(AddressText(), detail));
}

void RemoteConnection::EnsureConnected() {
    if (Connected())
        return;
    const bool again = FWasConnected;
    Connect();
    if (again && OnReconnect)
        OnReconnect();
}

QByteArray RemoteConnection::Exchange(const QByteArray& payload) {
    QByteArray answer;
    Exchange(payload, [&](QByteArray& frame) {
        answer = std::move(frame);
        return true;
    });
    return answer;
}

void RemoteConnection::Exchange(const QByteArray& payload, const std::function<bool(QByteArray&)>& take) {
    // After the connection of an open save unit was lost, nothing may run outside the unit as if
    // it were part of it: only its rollback is answered (locally).
    if (UnitLost())
        throw Exception(UnitLostText());
    EnsureConnected();
    auto freshDeadline = [this] {
        return FOptions.callTimeoutMs > 0 ? QDeadlineTimer(FOptions.callTimeoutMs)
                                          : QDeadlineTimer(QDeadlineTimer::Forever);
    };
    QDeadlineTimer deadline = freshDeadline();
    auto timedOut = [&] {
        FSocket->abort();
        FSocket.reset();
        const int ms = FOptions.callTimeoutMs;
        throw ESocketError(
            QStringLiteral("El servidor de aplicaciones (%1) no respondió en %2; se cerró la conexión")
                .arg(AddressText(), ms % 1000 == 0 ? QStringLiteral("%1 segundos").arg(ms / 1000)
                                                   : QStringLiteral("%1 ms").arg(ms)));
    };
    auto waitMs = [&] {
        const qint64 left = deadline.remainingTime();
        return left < 0 ? -1 : int(std::min<qint64>(left, std::numeric_limits<int>::max()));
    };

    if (FSocket->write(Wire::Frame(payload)) < 0)
        Lost(FSocket->errorString());
    while (FSocket->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            timedOut();
        if (!FSocket->waitForBytesWritten(waitMs())) {
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                Lost(FSocket->errorString());
            if (FSocket->error() == QAbstractSocket::SocketTimeoutError)
                timedOut();
        }
    }

    // One reader for the whole answer: a streamed answer's frames may arrive in one read.
    Wire::FrameReader reader(FOptions.maxFrameBytes, true);
    QByteArray frame;
    for (;;) {
        reader.ReadFrom(*FSocket);
        bool whole = false;
        try {
            whole = reader.Next(frame);
        } catch (const Wire::EProtocolError& e) {
            Lost(QStringLiteral("respuesta no válida (%1)").arg(e.Message()));
        }
        if (whole) {
            if (take(frame))
                return;
            // The call's time limit counts from the last frame of a streamed answer.
            deadline = freshDeadline();
            continue;
        }
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            Lost(QStringLiteral("el servidor cerró la conexión"));
        if (deadline.hasExpired())
            timedOut();
        if (!FSocket->waitForReadyRead(waitMs()) && FSocket->bytesAvailable() == 0) {
            if (FSocket->state() == QAbstractSocket::ConnectedState &&
                FSocket->error() == QAbstractSocket::SocketTimeoutError)
                timedOut();
            Lost(FSocket->state() == QAbstractSocket::ConnectedState
                     ? FSocket->errorString()
                     : QStringLiteral("el servidor cerró la conexión"));
        }
    }
}

namespace {

// Runs the decoder of an answer: a refused frame or an answer that does not decode ends the
// connection (`lost` closes it and raises); a fault is the server's text and keeps it.
template <class F> auto DecodeOrDrop(F&& decode, const std::function<void(const QString&)>& lost) {
    try {
        return decode();
    } catch (const Wire::EClosingFault& e) {
        lost(e.Message());
        throw;
    } catch (const Wire::EProtocolError& e) {
        lost(QStringLiteral("respuesta no válida (%1)").arg(e.Message()));
        throw;
    }
}

} // namespace

TProviderRecords RemoteConnection::AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                                 const Variant& commandText) {
    const qint64 id = ++FLastId;
    Wire::RecordsReader reader(id, false);
    StreamRecords(id, provider, params, commandText, reader);
    TPackedRecords packed = reader.Take();
    TProviderRecords out;
    out.fields = std::move(packed.fields);
    out.rows.reserve(packed.rows.size());
    for (PackedRow& row : packed.rows) {
        out.rows.push_back(row.Unpack());
        row = PackedRow();
    }
    return out;
}

TPackedRecords RemoteConnection::AS_GetPackedRecords(const QString& provider,
                                                     const QList<TProviderParam>& params,
                                                     const Variant& commandText) {
    // Asks for a streamed answer: rows are decoded frame by frame as they arrive, so an answer has
    // no ceiling but this process's memory; a server that streams nothing answers in one frame.
    const qint64 id = ++FLastId;
    Wire::RecordsReader reader(id);
    StreamRecords(id, provider, params, commandText, reader);
    return reader.Take();
}

void RemoteConnection::StreamRecords(qint64 id, const QString& provider, const QList<TProviderParam>& params,
                                     const Variant& commandText, Wire::RecordsReader& reader) {
    Exchange(Wire::EncodeRecordsRequest(id, provider, params, commandText, true), [&](QByteArray& frame) {
        const bool done =
            DecodeOrDrop([&] { return reader.Feed(frame); }, [this](const QString& why) { Lost(why); });
        frame = QByteArray();
        return done;
    });
}

TApplyResult RemoteConnection::AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) {
    return AS_ApplyUpdatesEx(provider, delta, -1, Variant::Null());
}

TApplyResult RemoteConnection::AS_ApplyUpdatesMax(const QString& provider,
                                                  const std::vector<TDeltaRow>& delta, int maxErrors) {
    return AS_ApplyUpdatesEx(provider, delta, maxErrors, Variant::Null());
}

TApplyResult RemoteConnection::AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                                 int maxErrors, const Variant& commandText) {
    const qint64 id = ++FLastId;
    const QByteArray answer = Exchange(Wire::EncodeApplyRequest(id, provider, delta, maxErrors, commandText));
    return DecodeOrDrop([&] { return Wire::DecodeApplyAnswer(answer, id); },
                        [this](const QString& why) { Lost(why); });
}

TCallResult RemoteConnection::AS_Call(const QString& method, const VariantList& in) {
    auto is = [&method](const char* name) {
        return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool begin = is(Wire::kBeginUnit);
    const bool end = is(Wire::kCommitUnit) || is(Wire::kRollbackUnit);
    if (end && FUnitOpen && UnitLost()) {
        FUnitOpen = false;
        if (is(Wire::kRollbackUnit))
            return TCallResult{Variant(0), {}, {}}; // the server rolled it back when the connection ended
        throw Exception(UnitLostText());
    }
    const qint64 id = ++FLastId;
    QByteArray answer;
    try {
        answer = Exchange(Wire::EncodeCallRequest(id, method, in));
    } catch (...) {
        if (end)
            FUnitOpen = false;
        throw;
    }
    if (end)
        FUnitOpen = false;
    TCallResult r = DecodeOrDrop([&] { return Wire::DecodeCallAnswer(answer, id); },
                                 [this](const QString& why) { Lost(why); });
    if (begin) {
        FUnitOpen = true;
        FUnitGeneration = FGeneration;
    }
    return r;
}

bool RemoteConnection::UnitLost() const {
    return FUnitOpen && (!Connected() || FGeneration != FUnitGeneration);
}

QString RemoteConnection::UnitLostText() const {
    return QStringLiteral("Se perdió la conexión con el servidor de aplicaciones (%1) durante la grabación: "
                          "el servidor deshizo los cambios y no se guardó nada.")
        .arg(AddressText());
}

Variant CallByName(IAppServer& server, const QString& method, const Variant& in, Variant& out,
                   QString& error) {
    VariantList args;
    if (in.IsArray())
        args = in.Elements();
    else if (!in.IsEmpty())
        args.append(in);
    TCallResult r = server.AS_Call(method, args);
    out = Variant(r.out);
    error = r.error;
    return r.result;
}

Variant CallByName(IAppServer& server, const QString& method, const Variant& in) {
    Variant out;
    QString error;
    return CallByName(server, method, in, out, error);
}
