/*
 * Sends requests to the application server over a single socket and turns the answers into
 * records, apply results or call results. A request takes a new id, is encoded by Wire and passes
 * through Exchange, which first finishes an unread stream, connects if needed and writes the
 * frame; Receive then hands the answer's frames to a callback until it says the answer is
 * complete. Socket and frame reader are shared, so one answer is in progress at a time, and a
 * records answer opened in parts is kept in FStream until it ends. A lost connection drops the
 * socket and raises, and a later request connects again. FGeneration counts the connections, which
 * shows when a save unit was begun on an earlier one.
 */
#include "remote/RemoteConnection.h"

#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <limits>

namespace {

// The fallback covers a variable that is unset as well as one whose text is not an integer that
// fits an int.
int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Runs the decoder of an answer: a refused frame or an answer that does not decode ends the
// connection (`lost` closes it and raises); a fault is the server's text and keeps it.
template <class F> auto DecodeOrDrop(F&& decode, const std::function<void(const QString&)>& lost) {
    // An ordinary fault matches neither handler and passes through with the socket still open. In
    // the other two cases `lost` itself raises, so the caller gets its ESocketError in place of
    // the decoder's exception.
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

TRemoteOptions TRemoteOptions::FromEnvironment() {
    TRemoteOptions o;
    o.connectTimeoutMs = EnvInt("ZEL_APPSERVER_CONNECT_TIMEOUT_MS", o.connectTimeoutMs);
    o.callTimeoutMs = EnvInt("ZEL_APPSERVER_CALL_TIMEOUT_MS", o.callTimeoutMs);
    o.tls = EnvInt("ZEL_APPSERVER_TLS", o.tls ? 1 : 0) != 0;
    if (qEnvironmentVariableIsSet("ZEL_APPSERVER_CA"))
        o.caFile = qEnvironmentVariable("ZEL_APPSERVER_CA");
    // Runs after the TLS switch is read, so a CA file wins over it: ZEL_APPSERVER_TLS=0 with
    // ZEL_APPSERVER_CA set still gives tls = true.
    if (!o.caFile.isEmpty())
        o.tls = true;
    return o;
}

// The rest of a streamed records answer. It reads through its connection, which also reads it
// on its own before any other request (the socket is busy until the end mark).
class RemoteConnection::Stream final : public TRecordsStream {
public:
    // Takes over the reader with its row count and fields, so the end mark is checked against the
    // rows of the whole answer, including those already handed out.
    Stream(RemoteConnection* connection, Wire::RecordsReader&& reader)
        : FConnection(connection), FReader(std::move(reader)) {}

    // A stored error counts as pending, so a consumer that loops on this reaches the Fetch that
    // raises it.
    bool Pending() const override { return !FEnded || FReader.RowsHeld() > 0 || FError; }
    // A closed connection counts as ready because Fetch then has a result without waiting:
    // buffered frames or the error. FReader is asked as well as the socket, since one read may
    // have moved later frames out of the socket already.
    bool Ready() const override {
        return FReader.RowsHeld() > 0 || FError ||
               (!FEnded && FConnection &&
                (!FConnection->Connected() || FConnection->FReader.HasPartial() ||
                 FConnection->FSocket->bytesAvailable() > 0));
    }
    void Fetch(std::vector<PackedRow>& rows, bool all, bool noWait) override {
        // With rows in hand nothing is read unless `all` is set. Otherwise the limit is one frame
        // when waiting, two when only taking what has arrived, and none (-1) for `all`.
        if (!FEnded && FConnection && (all || FReader.RowsHeld() == 0))
            FConnection->PumpStream(all ? -1 : noWait ? 2 : 1, !noWait);
        // Rows go out before the error is raised, so those that arrived ahead of a failure still
        // reach the caller's vector. Moving FError out makes the failure show once.
        FReader.TakeRows(rows);
        if (FError) {
            const std::unique_ptr<Exception> e = std::move(FError);
            e->Raise();
        }
    }
    const QList<TProviderField>& Fields() const override { return FReader.Fields(); }

    // Not owned. The connection sets it to null when the stream ends or is abandoned, so a
    // consumer may keep the stream after the connection is destroyed.
    RemoteConnection* FConnection;
    Wire::RecordsReader FReader;
    std::unique_ptr<Exception> FError;
    bool FEnded = false;
};

RemoteConnection::RemoteConnection(QString host, quint16 port, TRemoteOptions options)
    : FHost(std::move(host)), FPort(port), FOptions(std::move(options)),
      FReader(FOptions.maxFrameBytes, true) {}

// A consumer may still hold the stream; it keeps its unread rows and then gets this error instead
// of reading through a dangling pointer.
RemoteConnection::~RemoteConnection() {
    AbandonStream(QStringLiteral("Se cerró la conexión con el servidor de aplicaciones antes de recibir "
                                 "todas las filas"));
}

// Does not connect; the next request does. A save unit open at this point stays marked open, so it
// counts as lost after the change.
void RemoteConnection::SetAddress(const QString& host, quint16 port) {
    if (host == FHost && port == FPort)
        return;
    Disconnect();
    FHost = host;
    FPort = port;
}

// An open connection is kept: the frame limit and call timeout apply from their next use, while
// TLS, CA file and connect timeout wait for the next Connect.
void RemoteConnection::SetOptions(const TRemoteOptions& options) {
    FOptions = options;
    FReader.SetLimit(FOptions.maxFrameBytes);
}

// Ends the stream without reading its remaining frames, so the socket must be closed afterwards or
// they would be taken for the next answer. An earlier error is kept, as it is the real cause.
void RemoteConnection::AbandonStream(const QString& text) {
    if (!FStream)
        return;
    const std::shared_ptr<Stream> stream = std::move(FStream);
    if (!stream->FError)
        stream->FError = std::make_unique<ESocketError>(text);
    stream->FEnded = true;
    stream->FConnection = nullptr;
}

void RemoteConnection::PumpStream(int maxFrames, bool wait) {
    // This copy keeps the stream alive when FStream is reset below. It and FStream are the two
    // owners in the count that follows; a third means a consumer still holds the stream.
    const std::shared_ptr<Stream> stream = FStream;
    if (!stream)
        return;
    // Nobody holds the stream any more: its rows are read to free the socket and dropped.
    const bool discard = stream.use_count() <= 2;
    int frames = 0;
    bool done = false;
    try {
        // The callback returns true to stop: at the end of the answer or after `maxFrames` frames.
        // A `maxFrames` of -1 never stops it early.
        Receive(
            [&](QByteArray& frame) {
                done = DecodeOrDrop([&] { return stream->FReader.Feed(frame); },
                                    [this](const QString& why) { Lost(why); });
                // Frees the frame's bytes once its rows are packed, before waiting for the next
                // one.
                frame = QByteArray();
                if (discard) {
                    std::vector<PackedRow> dropped;
                    stream->FReader.TakeRows(dropped);
                }
                return done || (maxFrames > 0 && ++frames >= maxFrames);
            },
            wait);
    } catch (const Exception& e) {
        // Kept for the stream's own Fetch, not thrown: Exchange also calls this on behalf of
        // another request, which must not fail with this answer's error.
        stream->FError = e.Clone();
        done = true;
    }
    if (done) {
        stream->FEnded = true;
        stream->FConnection = nullptr;
        if (FStream == stream)
            FStream.reset();
    }
}

// A host with a colon is an IPv6 address and needs brackets to set it apart from the port: "::1"
// with 47110 gives "[::1]:47110".
QString RemoteConnection::AddressText() const {
    return FHost.contains(u':') ? QStringLiteral("[%1]:%2").arg(FHost).arg(FPort)
                                : QStringLiteral("%1:%2").arg(FHost).arg(FPort);
}

bool RemoteConnection::Connected() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

// The new socket stays local until it is fully connected, so a failure leaves FSocket null and
// FGeneration unchanged.
void RemoteConnection::Connect() {
    if (Connected())
        return;
    FSocket.reset();
    const QString head =
        QStringLiteral("No se pudo conectar con el servidor de aplicaciones en %1: ").arg(AddressText());
    // Zero or a negative value becomes 5000 ms; passing -1 on to Qt would wait without limit.
    const int timeout = FOptions.connectTimeoutMs > 0 ? FOptions.connectTimeoutMs : 5000;
    std::unique_ptr<QTcpSocket> socket;
    if (FOptions.tls) {
        if (!QSslSocket::supportsSsl())
            throw ESocketError(head + QStringLiteral("esta instalación no admite TLS"));
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        if (!FOptions.caFile.isEmpty()) {
            // fromPath reports no error: a missing file and one without PEM certificates both give
            // an empty list.
            const QList<QSslCertificate> cas = QSslCertificate::fromPath(FOptions.caFile, QSsl::Pem);
            if (cas.isEmpty())
                throw ESocketError(head +
                                   QStringLiteral("no se pudo leer el certificado de la autoridad \"%1\"")
                                       .arg(FOptions.caFile));
            // Replaces the system's authorities instead of adding to them, so a server certificate
            // must chain to one in this file.
            conf.setCaCertificates(cas);
        }
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setSslConfiguration(conf);
        ssl->connectToHostEncrypted(FHost, FPort);
        // Waits for the handshake, not just the TCP connection. Certificate errors are not ignored
        // anywhere here, so a rejected certificate ends up in this branch.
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
    // Sends small requests at once instead of holding them back to be merged with later data.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bytes of a frame cut off on the previous connection would otherwise be read as the start of
    // the first answer on this one.
    FReader.Clear();
    FSocket = std::move(socket);
    FWasConnected = true;
    ++FGeneration;
}

void RemoteConnection::Disconnect() {
    AbandonStream(QStringLiteral("Se cerró la conexión con el servidor de aplicaciones antes de recibir "
                                 "todas las filas"));
    // A deliberate close is no loss: the next EnsureConnected connects without calling
    // OnReconnect. Lost and TimedOut leave the flag set.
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

// Never returns normally, and callers rely on that: the code after a call to it assumes a live
// socket.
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
    // Read before Connect, which sets FWasConnected itself. The first connection therefore does
    // not call OnReconnect, but one that replaces a lost connection does.
    const bool again = FWasConnected;
    Connect();
    if (again && OnReconnect)
        OnReconnect();
}

// Zero or a negative timeout means no limit, unlike the connect timeout, which falls back to a
// default.
QDeadlineTimer RemoteConnection::CallDeadline() const {
    return FOptions.callTimeoutMs > 0 ? QDeadlineTimer(FOptions.callTimeoutMs)
                                      : QDeadlineTimer(QDeadlineTimer::Forever);
}

// A deadline without limit reports -1, which Qt's wait functions also take as "no limit"; longer
// times are capped at the largest int.
int RemoteConnection::WaitMs(const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

// The socket is closed because the late answer could still arrive and be read as the answer to the
// next request. The text shows whole seconds where it can: 30000 gives "30 segundos", 1500 gives
// "1500 ms".
void RemoteConnection::TimedOut() {
    FSocket->abort();
    FSocket.reset();
    const int ms = FOptions.callTimeoutMs;
    throw ESocketError(
        QStringLiteral("El servidor de aplicaciones (%1) no respondió en %2; se cerró la conexión")
            .arg(AddressText(), ms % 1000 == 0 ? QStringLiteral("%1 segundos").arg(ms / 1000)
                                               : QStringLiteral("%1 ms").arg(ms)));
}

// For answers that are one frame, such as those to calls and applies: the first frame ends the
// exchange.
QByteArray RemoteConnection::Exchange(const QByteArray& payload) {
    QByteArray answer;
    Exchange(payload, [&](QByteArray& frame) {
        answer = std::move(frame);
        return true;
    });
    return answer;
}

void RemoteConnection::Exchange(const QByteArray& payload, const std::function<bool(QByteArray&)>& take) {
    // The rest of a streamed answer comes before any other answer: it is read (kept for its
    // stream) so this request has the connection to itself; a failure of it is the stream's.
    if (FStream)
        PumpStream(-1, true);
    // After the connection of an open save unit was lost, nothing may run outside the unit as if
    // it were part of it: only its rollback is answered (locally).
    if (UnitLost())
        throw Exception(UnitLostText());
    // Comes after the lost-unit check, so a request that is going to be refused neither reconnects
    // nor triggers OnReconnect.
    EnsureConnected();
    QDeadlineTimer deadline = CallDeadline();

    // The request is written once and a loss from here on is raised, not retried, since the server
    // may already have carried it out.
    if (FSocket->write(Wire::Frame(payload)) < 0)
        Lost(FSocket->errorString());
    // Sends the whole request before reading. This deadline covers the writing alone; Receive
    // starts its own, so with a 30 s limit a call may take up to 30 s for each part.
    while (FSocket->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            TimedOut();
        if (!FSocket->waitForBytesWritten(WaitMs(deadline))) {
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                Lost(FSocket->errorString());
            if (FSocket->error() == QAbstractSocket::SocketTimeoutError)
                TimedOut();
        }
    }

    Receive(take, true);
}

// True when `take` accepted the last frame it was given; false only without `wait`, when no whole
// frame is left and the connection is still up. Failures raise.
bool RemoteConnection::Receive(const std::function<bool(QByteArray&)>& take, bool wait) {
    if (!FSocket)
        Lost(QStringLiteral("el servidor cerró la conexión"));
    QDeadlineTimer deadline = CallDeadline();
    // One reader across answers: a streamed answer's frames may arrive in one read.
    QByteArray frame;
    for (;;) {
        // Buffered bytes are read and whole frames delivered before the state is checked below, so
        // an answer that arrived just before the server closed is not lost.
        FReader.ReadFrom(*FSocket);
        bool whole = false;
        try {
            whole = FReader.Next(frame);
        } catch (const Wire::EProtocolError& e) {
            Lost(QStringLiteral("respuesta no válida (%1)").arg(e.Message()));
        }
        if (whole) {
            if (take(frame))
                return true;
            // The call's time limit counts from the last frame of a streamed answer.
            deadline = CallDeadline();
            continue;
        }
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            Lost(QStringLiteral("el servidor cerró la conexión"));
        if (!wait)
            return false;
        if (deadline.hasExpired())
            TimedOut();
        // A failed wait with bytes available is not an error: the loop goes round and reads them.
        if (!FSocket->waitForReadyRead(WaitMs(deadline)) && FSocket->bytesAvailable() == 0) {
            if (FSocket->state() == QAbstractSocket::ConnectedState &&
                FSocket->error() == QAbstractSocket::SocketTimeoutError)
                TimedOut();
            Lost(FSocket->state() == QAbstractSocket::ConnectedState
                     ? FSocket->errorString()
                     : QStringLiteral("el servidor cerró la conexión"));
        }
    }
}

TProviderRecords RemoteConnection::AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                                 const Variant& commandText) {
    const qint64 id = ++FLastId;
    // No padding here: the rows hold the values as sent, while the packed variants pad fixed-width
    // texts.
    Wire::RecordsReader reader(id, false);
    StreamRecords(id, provider, params, commandText, reader);
    TPackedRecords packed = reader.Take();
    TProviderRecords out;
    out.fields = std::move(packed.fields);
    out.rows.reserve(packed.rows.size());
    // Each packed row is released as soon as it is unpacked, so the answer is not held twice in
    // full.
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

TOpenedRecords RemoteConnection::AS_OpenPackedRecords(const QString& provider,
                                                      const QList<TProviderParam>& params,
                                                      const Variant& commandText) {
    const qint64 id = ++FLastId;
    Wire::RecordsReader reader(id);
    int frames = 0;
    Exchange(Wire::EncodeRecordsRequest(id, provider, params, commandText, true), [&](QByteArray& frame) {
        const bool done =
            DecodeOrDrop([&] { return reader.Feed(frame); }, [this](const QString& why) { Lost(why); });
        frame = QByteArray();
        // A streamed answer is handed over after its header and first chunk.
        return done || ++frames >= 2;
    });
    TOpenedRecords out;
    // The fields are copied because the reader may go on into the stream and still needs them. The
    // rows are taken out first, so the stream does not deliver them again.
    out.records.fields = reader.Fields();
    reader.TakeRows(out.records.rows);
    // A classic answer, or a streamed one already at its end mark, leaves `rest` unset. FStream is
    // free here, as Exchange finished any earlier stream before sending this request.
    if (!reader.Done()) {
        FStream = std::make_shared<Stream>(this, std::move(reader));
        out.rest = FStream;
    }
    return out;
}

// Feeds frames to `reader` until the answer is complete, all within one Exchange, so FStream is
// not used.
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
    // The decoder raises EProtocolError when the answer carries another id. The connection is then
    // dropped, as its answers no longer match the requests.
    return DecodeOrDrop([&] { return Wire::DecodeApplyAnswer(answer, id); },
                        [this](const QString& why) { Lost(why); });
}

// Watches for the three save-unit methods, compared without regard to case, to know whether a unit
// is open and on which connection. Other methods are just sent.
TCallResult RemoteConnection::AS_Call(const QString& method, const VariantList& in) {
    auto is = [&method](const char* name) {
        return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool begin = is(Wire::kBeginUnit);
    const bool end = is(Wire::kCommitUnit) || is(Wire::kRollbackUnit);
    // Either way of ending a lost unit clears the flag, which lets requests through again. Commit
    // must raise because nothing was saved.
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
        // A failed commit or rollback ends the unit too; left open, it would make Exchange refuse
        // later requests once the connection is gone.
        if (end)
            FUnitOpen = false;
        throw;
    }
    // Cleared before decoding, so a fault in answer to a commit also ends the unit.
    if (end)
        FUnitOpen = false;
    TCallResult r = DecodeOrDrop([&] { return Wire::DecodeCallAnswer(answer, id); },
                                 [this](const QString& why) { Lost(why); });
    // Set only once the answer has decoded, so a begin refused with a fault opens no unit.
    if (begin) {
        FUnitOpen = true;
        FUnitGeneration = FGeneration;
    }
    return r;
}

// The generation catches a loss that a reconnect has hidden: a unit begun on connection 3 is lost
// when the current one is 4, although the socket is connected.
bool RemoteConnection::UnitLost() const {
    return FUnitOpen && (!Connected() || FGeneration != FUnitGeneration);
}

QString RemoteConnection::UnitLostText() const {
    return QStringLiteral("Se perdió la conexión con el servidor de aplicaciones (%1) durante la grabación: "
                          "el servidor deshizo los cambios y no se guardó nada.")
        .arg(AddressText());
}

// An array is spread into arguments, one value becomes one argument and an empty one none: [1,
// "a"] passes two, 5 passes one. To pass an array as a single argument, wrap it in another array.
// The error text is handed back in `error`, not raised.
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

// For callers that need only the result: output values and error text are dropped, while
// exceptions still pass through.
Variant CallByName(IAppServer& server, const QString& method, const Variant& in) {
    Variant out;
    QString error;
    return CallByName(server, method, in, out, error);
}
