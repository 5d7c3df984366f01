#pragma once

// The application server's wire protocol: each frame is a 4-byte big-endian length followed by
// one CBOR map. docs/protocol.md is the contract; this file is its codec.
//
// Values: Unassigned = CBOR undefined, Null = CBOR null, booleans, integers (Integer when the value
// fits 32 bits, Int64 otherwise), doubles, text, byte strings, arrays (nested), dates as tag 0 text
// "YYYY-MM-DDTHH:MM:SS" with ".zzz" when there are milliseconds (no zone: the server's local
// time), and Currency as tag 4 (decimal fraction) [-4, value in ten-thousandths], so money keeps
// its four exact decimals and its type. Maps are not values.
//
// The codec writes and reads the CBOR stream directly instead of going through QCborValue:
// QCborValue turns tag 0 into a QDateTime, which would rewrite the date text (zone, ".000") and
// read zone-less times through the local zone.

#include "platform/core/Exceptions.h"
#include "platform/data/IAppServer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Wire {

constexpr quint16 kDefaultPort = 47110;
constexpr qint64 kDefaultMaxFrameBytes = 64 * 1024 * 1024;

// The session's save unit: remote methods without arguments that begin, commit and roll back one
// server transaction spanning several requests (docs/protocol.md, "Save units").
inline constexpr char kBeginUnit[] = "IniciarTransaccion";
inline constexpr char kCommitUnit[] = "ConfirmarTransaccion";
inline constexpr char kRollbackUnit[] = "DeshacerTransaccion";

// A frame or a message that does not decode. The listener answers it with a fault and closes that
// connection; the client drops the connection.
ZEL_DECLARE_EXCEPTION(EProtocolError, Exception)
// A fault answered with a null id: the server refused the frame itself and closes the connection.
ZEL_DECLARE_EXCEPTION(EClosingFault, Exception)

// --- values --------------------------------------------------------------------------------

// One value as a CBOR item of its own.
QByteArray EncodeValue(const Variant& v);
Variant DecodeValue(const QByteArray& cbor);

// Date text of the protocol, and back (nullopt when the text is not exactly that form).
QString DateToWire(TDateTime d);
std::optional<TDateTime> DateFromWire(const QString& text);

// --- frames --------------------------------------------------------------------------------

// The 4-byte big-endian length followed by the payload.
QByteArray Frame(const QByteArray& payload);
// The 4-byte length alone (a large payload is then written after it without a copy).
QByteArray FrameHeader(qsizetype payloadSize);

// Splits a byte stream into frame payloads.
class FrameReader {
public:
    // `reserveAhead`: reserve a frame's announced size as soon as its length is read (for answers
    // from the server; a listener does not reserve what a client merely announces).
    explicit FrameReader(qint64 maxFrameBytes = kDefaultMaxFrameBytes, bool reserveAhead = false)
        : FMax(maxFrameBytes), FReserveAhead(reserveAhead) {}
    void Append(const QByteArray& bytes) { FBuf.append(bytes); }
    // Reads what the device has buffered straight into the frame being received.
    void ReadFrom(QIODevice& device);
    // True and the payload when a whole frame is buffered. Raises EProtocolError as soon as a
    // length over the limit is seen.
    bool Next(QByteArray& payload);
    bool HasPartial() const { return !FBuf.isEmpty(); }
    // A new size limit for the frames still to come (the listener raises it after a login).
    void SetLimit(qint64 maxFrameBytes) { FMax = maxFrameBytes; }
    void Clear() { FBuf.clear(); }

private:
    qint64 FMax;
    bool FReserveAhead;
    QByteArray FBuf;
};

// --- requests ------------------------------------------------------------------------------

enum class TOp { Call, Records, Apply };

struct TRequest {
    qint64 id = 0;
    TOp op = TOp::Call;
    QString method;               // call
    VariantList in;               // call
    QString provider;             // records, apply
    QList<TProviderParam> params; // records
    Variant commandText;          // records, apply: Null when the client sends none
    std::vector<TDeltaRow> delta; // apply
    int maxErrors = -1;           // apply: -1 (the default) applies every row it can
    bool stream = false;          // records: the client reads a streamed answer ("stream": true)
    // Set when the map decoded but is no valid request (unknown op, no method or provider): the
    // request is answered with this fault and the connection stays.
    QString invalid;
};

QByteArray EncodeCallRequest(qint64 id, const QString& method, const VariantList& in);
// `stream` writes "stream": true: the client reads an answer streamed in chunks (docs/protocol.md).
QByteArray EncodeRecordsRequest(qint64 id, const QString& provider, const QList<TProviderParam>& params,
                                const Variant& commandText, bool stream = false);
// "maxErrors" is written only when it is not -1 and "commandText" only when there is a text, so
// an apply without them is the request that servers without these keys understand.
QByteArray EncodeApplyRequest(qint64 id, const QString& provider, const std::vector<TDeltaRow>& delta,
                              int maxErrors = -1, const Variant& commandText = Variant());

// Raises EProtocolError when the payload is no CBOR map with an integer "id" of well-formed members;
// `id` receives the request's id as soon as it is read (for the fault answer).
TRequest DecodeRequest(const QByteArray& payload, std::optional<qint64>* id = nullptr);

QString OpName(TOp op);                // "call", "records", "apply"
QString UpdateKindName(TUpdateKind k); // "insert", "modify", "delete"

// --- answers -------------------------------------------------------------------------------

QByteArray EncodeCallAnswer(qint64 id, const TCallResult& r);
QByteArray EncodeRecordsAnswer(qint64 id, const TProviderRecords& r);
QByteArray EncodeApplyAnswer(qint64 id, const TApplyResult& r);
QByteArray EncodeFault(std::optional<qint64> id, const QString& text); // id null when unknown

// Each raises Exception with the server's text for a fault answer (EClosingFault when its id is
// null), and EProtocolError when the answer does not decode or carries another id.
TCallResult DecodeCallAnswer(const QByteArray& payload, qint64 expectedId);
TProviderRecords DecodeRecordsAnswer(const QByteArray& payload, qint64 expectedId);
// The same answer with its rows packed as they are read: texts go from the frame's UTF-8 straight
// into the rows, no value is built.
TPackedRecords DecodePackedRecordsAnswer(const QByteArray& payload, qint64 expectedId);
TApplyResult DecodeApplyAnswer(const QByteArray& payload, qint64 expectedId);

// --- records as they are read ----------------------------------------------------------------

// Where the rows of a records answer go while the database cursor is stepped: the values of one
// row in field order, then EndRow.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Before the first row; once more before the end when the types of the columns the database
    // could not type were settled on the rows.
    virtual void SetFields(const QList<TProviderField>& fields) = 0;
    virtual void Value(const Variant& v) = 0;
    // A text value given as UTF-8 (straight from the database, never through a QString).
    virtual void Text(const char* utf8, qsizetype bytes) = 0;
    virtual void EndRow() = 0;
};

// Writes a records answer while its rows are read. A client that asked for a stream gets, once the
// rows pass `chunkBytes`, a header frame with the fields, frames of rows as each chunk fills and an
// end mark with the count; an answer that fits in one chunk, and every answer to a client that did
// not ask for a stream, is the classic single frame. `send` writes one frame payload (it may wait
// for the client to read, and raises when the connection is gone). A row, or a classic answer, over
// `maxFrameBytes` raises Exception as soon as it is seen.
class RecordsWriter final : public RecordSink {
public:
    using Send = std::function<void(const QByteArray& payload)>;
    RecordsWriter(qint64 id, bool stream, qsizetype chunkBytes, qint64 maxFrameBytes, Send send);

    void SetFields(const QList<TProviderField>& fields) override;
    void Value(const Variant& v) override;
    void Text(const char* utf8, qsizetype bytes) override;
    void EndRow() override;
    // Sends what is left: the classic answer, or the last chunk and the end mark.
    void Finish();

    qint64 Rows() const { return FRows; }
    // Bytes of rows encoded and not handed to `send` yet.
    qsizetype Buffered() const { return FChunk.size(); }
    bool Streaming() const { return FHeaderSent; }

private:
    void StartChunk();
    void SendChunk();

    qint64 FId;
    bool FStream;
    qsizetype FChunkBytes;
    qint64 FMaxFrame;
    Send FSend;
    QList<TProviderField> FFields, FHeaderFields;
    QByteArray FChunk; // the frame being filled: {"id": n, "rows": [ with room for the count
    qsizetype FRowsAt = 0;
    qint64 FChunkRows = 0;
    qint64 FRows = 0;
    qsizetype FRowStart = 0;
    int FRowValues = 0;
    bool FHeaderSent = false;
};

// Reads a records answer frame by frame into packed rows: a classic answer is whole in its first
// frame; a streamed one is its header, its chunks and its end mark. Raises Exception with the
// server's text for a fault (EClosingFault when its id is null) and EProtocolError when a frame
// does not decode, answers another request or the end mark's count disagrees with the rows.
class RecordsReader {
public:
    // `padFixedTexts`: texts of fixed-width fields blank-padded as a dataset keeps them; without it
    // the rows hold the values as sent.
    explicit RecordsReader(qint64 expectedId, bool padFixedTexts = true)
        : FId(expectedId), FPad(padFixedTexts) {}
    // True when the answer is complete.
    bool Feed(const QByteArray& payload);
    bool Streamed() const { return FStreamed; }
    bool Done() const { return FDone; }
    // The fields as known so far (the end mark may settle them otherwise than the header).
    const QList<TProviderField>& Fields() const { return FOut.fields; }
    // Rows read so far and not taken yet.
    std::size_t RowsHeld() const { return FOut.rows.size(); }
    TPackedRecords Take() { return std::move(FOut); }
    // Moves the rows read so far to the end of `rows`; the answer's count still covers them.
    // Rows taken before the end mark keep the widths of the fields they were read with.
    void TakeRows(std::vector<PackedRow>& rows);

private:
    std::vector<int> Widths(const QList<TProviderField>& fields) const;

    qint64 FId;
    bool FPad;
    bool FStarted = false, FStreamed = false, FDone = false;
    TPackedRecords FOut;
    qint64 FTaken = 0; // rows moved out by TakeRows
};

} // namespace Wire
