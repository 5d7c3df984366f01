#pragma once

#include "platform/data/IAppServer.h"
#include "remote/Protocol.h"

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

struct TRemoteOptions {
    int connectTimeoutMs = 5000;
    int callTimeoutMs = 60000;
    QString caFile; // PEM file of the authorities that sign the server's certificate; empty: the system's
    bool tls = false;
    qint64 maxFrameBytes = Wire::kDefaultMaxFrameBytes;

    // The defaults, overridden by ZEL_APPSERVER_CONNECT_TIMEOUT_MS, ZEL_APPSERVER_CALL_TIMEOUT_MS,
    // ZEL_APPSERVER_TLS (1/0) and ZEL_APPSERVER_CA when they are set.
    static TRemoteOptions FromEnvironment();
};

// The client end of the application server's protocol, over one blocking socket used from the
// user-interface thread. Each call waits for its answer (call timeout). A dropped connection, a
// timeout or an answer that does not decode closes the socket and raises ESocketError; the next
// call connects again (a new session on the server: whoever logged in logs in again, see
// OnReconnect). A call is never repeated on its own: the server may have done it.
class RemoteConnection : public IAppServer {
public:
    explicit RemoteConnection(QString host = QStringLiteral("127.0.0.1"), quint16 port = Wire::kDefaultPort,
                              TRemoteOptions options = {});
    ~RemoteConnection() override;
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // A new address or new options take effect at the next connect; a connection to another
    // address is closed.
    void SetAddress(const QString& host, quint16 port);
    const QString& Host() const { return FHost; }
    quint16 Port() const { return FPort; }
    void SetOptions(const TRemoteOptions& options);
    const TRemoteOptions& Options() const { return FOptions; }

    // Raises ESocketError with a clear text when the server cannot be reached in time.
    void Connect();
    void Disconnect();
    bool Connected() const;

    // Called after a call had to connect again because an earlier connection was lost, before
    // the call is sent (for instance to log in again).
    std::function<void()> OnReconnect;

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override;
    TPackedRecords AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                       const Variant& commandText) override;
    // Returns once the first chunk of a streamed answer is in; the rest stays on the socket until
    // the stream fetches it, or until the next request reads it first (into the stream, or to
    // nothing once the stream was let go).
    TOpenedRecords AS_OpenPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                        const Variant& commandText) override;
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override;
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override;
    // Sends the limit and the text in the apply request ("maxErrors", "commandText").
    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override;
    // The save-unit methods (Wire::kBeginUnit, …) are sent like any other; the connection remembers
    // an open unit: when its connection is lost, every later request raises until the unit's
    // rollback, which is then answered here (the server rolled the unit back when the connection
    // ended).
    TCallResult AS_Call(const QString& method, const VariantList& in) override;
    bool UnitOpen() const { return FUnitOpen; }

private:
    class Stream;
    friend class Stream;

    bool UnitLost() const;
    QString UnitLostText() const;
    QString AddressText() const;
    QByteArray Exchange(const QByteArray& payload); // sends one request frame, returns the answer payload
    // Sends one request frame and hands each answer frame to `take` until it returns true (the
    // frames of a streamed answer; `take` may move the payload away).
    void Exchange(const QByteArray& payload, const std::function<bool(QByteArray&)>& take);
    // Hands answer frames to `take` until it returns true (answers true). Without `wait` it stops
    // (answering false) as soon as no whole frame is buffered.
    bool Receive(const std::function<bool(QByteArray&)>& take, bool wait);
    // Reads frames of the open stream: every one left (maxFrames < 0) or up to maxFrames. A
    // failure is kept by the stream, which then has ended, as it has after its end mark.
    void PumpStream(int maxFrames, bool wait);
    // Ends the open stream with `text` as its failure (the connection goes or is closed).
    void AbandonStream(const QString& text);
    [[noreturn]] void Lost(const QString& detail);
    // The time limit of one answer frame; how long a wait may last within it; its expiry (the
    // connection is closed and ESocketError raised).
    QDeadlineTimer CallDeadline() const;
    static int WaitMs(const QDeadlineTimer& deadline);
    [[noreturn]] void TimedOut();
    void EnsureConnected();
    void StreamRecords(qint64 id, const QString& provider, const QList<TProviderParam>& params,
                       const Variant& commandText, Wire::RecordsReader& reader);

    QString FHost;
    quint16 FPort;
    TRemoteOptions FOptions;
    std::unique_ptr<QTcpSocket> FSocket;
    Wire::FrameReader FReader;       // bytes of the frame being received, across calls
    std::shared_ptr<Stream> FStream; // a streamed answer whose rest is still on the socket
    qint64 FLastId = 0;
    bool FWasConnected = false;  // a connection existed and was lost, not closed by Disconnect
    quint64 FGeneration = 0;     // counts the connections made
    bool FUnitOpen = false;      // a save unit was begun and not ended yet
    quint64 FUnitGeneration = 0; // the connection the unit was begun on
};

// A remote method by name, as the callers write it: `in` is the method's in array (its elements are
// the method's positional in-arguments; a non-array value is the only argument; Unassigned sends
// none), `out` receives the out array (an array variant, possibly empty) and `error` the error text;
// the result is returned. A failure of the call itself raises Exception with the server's text.
Variant CallByName(IAppServer& server, const QString& method, const Variant& in, Variant& out,
                   QString& error);
// Same, for callers that do not read the out array or the error text.
Variant CallByName(IAppServer& server, const QString& method, const Variant& in = Variant());
