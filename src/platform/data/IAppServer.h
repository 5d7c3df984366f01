#pragma once

#include "platform/core/Variant.h"
#include "platform/data/PackedRow.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Field types as the application server and the wire protocol name them.
enum class TFieldType : quint8 {
    ftUnknown,
    ftString,    // "string": variable text of at most Size characters
    ftFixedChar, // "fixedchar": text blank-padded to Size
    ftSmallint,  // "smallint"
    ftInteger,   // "integer"
    ftLargeint,  // "largeint"
    ftFloat,     // "float"
    ftCurrency,  // "currency"
    ftBCD,       // "bcd"
    ftDate,      // "date"
    ftTime,      // "time"
    ftDateTime,  // "datetime"
    ftBoolean,   // "boolean"
    ftMemo,      // "memo"
    ftBlob,      // "blob"
};

QString FieldTypeWireName(TFieldType t);
TFieldType FieldTypeFromWireName(const QString& name); // ftUnknown when the name is not known

// One column of a provider's answer.
struct TProviderField {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0;
    bool required = false;
    bool key = false; // in the provider's key: used to locate the row when a change is applied
};

struct TProviderParam {
    QString name;
    Variant value;
};

// A provider's answer: metadata and every row, each row with one value per field in order.
struct TProviderRecords {
    QList<TProviderField> fields;
    std::vector<std::vector<Variant>> rows;
};

// The same answer with its rows packed as a dataset keeps them (one value per field, texts of
// fixed-width fields blank-padded).
struct TPackedRecords {
    QList<TProviderField> fields;
    std::vector<PackedRow> rows;
};

// The rows of an answer still on their way once its first rows were handed over (see
// IAppServer::AS_OpenPackedRecords). A failure of the answer (the server's fault, a lost
// connection) is raised by the Fetch that meets it, or by the next one when the connection met it
// while serving another request; the stream has ended then.
class TRecordsStream {
public:
    virtual ~TRecordsStream() = default;
    // Rows still to come, or a failure not raised yet.
    virtual bool Pending() const = 0;
    // Whether rows wait that Fetch can hand over without waiting for the server.
    virtual bool Ready() const = 0;
    // Appends rows to `rows`: with `all`, every row still to come (waiting for the end of the
    // answer); else at least one more chunk (waiting for it) or, with `noWait`, only what Ready
    // has. Rows handed over before the end keep the widths of the header's fields; Fields() then
    // says what the end of the answer settled.
    virtual void Fetch(std::vector<PackedRow>& rows, bool all, bool noWait = false) = 0;
    virtual const QList<TProviderField>& Fields() const = 0;
};

// An answer opened for reading: its fields, the rows received so far and, when more are coming,
// the stream that brings them.
struct TOpenedRecords {
    TPackedRecords records;
    std::shared_ptr<TRecordsStream> rest; // null when every row is in `records`
};

// Characters each column pads its texts to: the size of a fixed-width text field, else 0.
std::vector<int> FixedTextWidths(const QList<TProviderField>& fields);

enum class TUpdateKind : quint8 { ukModify, ukInsert, ukDelete };

// One change of a change log. For a modify, `oldValues` holds the original row and `newValues`
// only the changed fields; an insert has no old values; a delete has no new values.
struct TDeltaRow {
    TUpdateKind kind = TUpdateKind::ukModify;
    QList<QPair<QString, Variant>> oldValues;
    QList<QPair<QString, Variant>> newValues;
};

struct TApplyError {
    int row = 0; // index into the delta
    QString message;
};

struct TApplyResult {
    int applied = 0;
    QList<TApplyError> errors;
};

// Result of a remote method called by name: its result, its out values and its error text.
struct TCallResult {
    Variant result;
    VariantList out;
    QString error;
};

// The application server as the client datasets and the remote calls see it. A failure of the
// request itself (no connection, unknown provider, refused SQL) raises an Exception whose message
// is the server's text; refused rows of an apply are answered, not raised.
class IAppServer {
public:
    virtual ~IAppServer() = default;

    // `commandText` is Unassigned or Null when the client sends no text of its own.
    virtual TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                           const Variant& commandText) = 0;
    // The same records packed, as a client dataset keeps them. A server that can write its rows
    // straight into packed form overrides it; by default each answered row is packed and freed.
    virtual TPackedRecords AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                               const Variant& commandText);
    // The same answer, handed over as soon as its first rows are in: a server that streams large
    // answers returns the rest as a stream to fetch later. The connection is busy with that
    // stream until it ended: any other request first reads the rest of it (kept for the stream).
    // By default the whole answer (AS_GetPackedRecords) and no stream.
    virtual TOpenedRecords AS_OpenPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                                const Variant& commandText) {
        return TOpenedRecords{AS_GetPackedRecords(provider, params, commandText), nullptr};
    }
    virtual TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) = 0;
    // With an error limit: maxErrors -1 applies every row it can; n >= 0 rolls the whole apply
    // back as soon as more than n rows are refused (0: at the first refused row), and then
    // answers applied = 0 with the refused rows found up to that point (maxErrors + 1 of them).
    // Servers that keep no such limit apply as AS_ApplyUpdates does.
    virtual TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                            int maxErrors) {
        (void)maxErrors;
        return AS_ApplyUpdates(provider, delta);
    }
    // With the error limit and the client's command text (Unassigned or Null when the dataset has
    // none): a provider that runs the client's texts resolves the changes into the table of that
    // text. Servers that do not use the text apply as AS_ApplyUpdatesMax does.
    virtual TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                           int maxErrors, const Variant& commandText) {
        (void)commandText;
        return AS_ApplyUpdatesMax(provider, delta, maxErrors);
    }
    // `in` holds the method's positional in-arguments (an argument may itself be an array).
    virtual TCallResult AS_Call(const QString& method, const VariantList& in) = 0;
};
