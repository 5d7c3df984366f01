/*
 * Runs SQL on PostgreSQL through libpq, with a connection class and the statement class it hands
 * out. A statement turns named parameters into $1, $2, keeps the bound values, and reads its
 * answer in one of two ways: Execute holds the whole result, while ExecuteStreamed sends a
 * pipeline whose rows Next fetches singly. A stream occupies the connection, so it must be read to
 * its end, or its statement destroyed, before other commands run there. Both classes share the
 * libpq handle and the connection's cache of table columns. PrepareClientAccess sets the client
 * role's rights, and ScopeCompanies fills the table its row policies consult.
 */
#include "server/db/PgConnection.h"

#include "server/db/DbUtil.h"
#include "server/db/SqlText.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

namespace {

// Type OIDs of the built-in types we read.
enum : Oid {
    // PostgreSQL fixes these numbers for its built-in types, so a result's type is recognised
    // without a catalogue query.
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// Maps a column's type OID and type modifier to a field type. The modifier is -1 when the column
// was declared without a length or precision; otherwise PostgreSQL stores it with 4 added, which
// is why the cases test for 4 and subtract it. An unlisted type is treated as a string.
TFieldType TypeOfOid(Oid oid, int mod, int& size) {
    size = 0;
    switch (oid) {
    case kBool:
        return TFieldType::ftBoolean;
    case kBytea:
        return TFieldType::ftBlob;
    case kInt2:
        return TFieldType::ftSmallint;
    case kInt4:
        return TFieldType::ftInteger;
    case kInt8:
    case kOid:
        return TFieldType::ftLargeint;
    case kFloat4:
    case kFloat8:
        return TFieldType::ftFloat;
    case kNumeric: {
        if (mod >= 4) {
            // Precision sits in the high 16 bits and scale in the low 16. NUMERIC(19,4) arrives as
            // 1245192: less 4 it is 1245188, which is 19 * 65536 + 4, so precision is 19 and scale
            // 4. That pair is reported as currency, and Value relies on it.
            const int precision = ((mod - 4) >> 16) & 0xffff;
            const int scale = (mod - 4) & 0xffff;
            size = scale;
            if (precision == 19 && scale == 4)
                return TFieldType::ftCurrency;
        }
        return TFieldType::ftBCD;
    }
    case kDate:
        return TFieldType::ftDate;
    case kTime:
        return TFieldType::ftTime;
    case kTimestamp:
    case kTimestampTz:
        return TFieldType::ftDateTime;
    case kBpchar:
    case kChar:
        // CHAR(10) arrives with modifier 14 and gives size 10; without a modifier the size is 1.
        size = mod >= 4 ? mod - 4 : 1;
        return TFieldType::ftFixedChar;
    case kVarchar:
        size = mod >= 4 ? mod - 4 : 0;
        // A VARCHAR declared without a length has no limit to report, so it becomes a memo like
        // TEXT.
        return size > 0 ? TFieldType::ftString : TFieldType::ftMemo;
    case kName:
        size = 63;
        return TFieldType::ftString;
    case kText:
        return TFieldType::ftMemo;
    default:
        return TFieldType::ftString;
    }
}

// Prefers the server's own message with its detail in parentheses; without a result, or with an
// empty message, it falls back to the connection's last error, which covers failures on the client
// side.
QString ErrorText(const PGresult* res, const PGconn* conn) {
    if (res) {
        QString msg = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        const QString detail = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty())
            msg += QStringLiteral(" (") + detail + QLatin1Char(')');
        if (!msg.isEmpty())
            return msg;
    }
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// Installed as the notice processor, because libpq's default one prints the server's notices and
// warnings to stderr.
void NoNotices(void*, const char*) {}

// One SQL text with its bound values and its current result. The object owns the PGresult in FRes
// and borrows the connection, which must outlive it.
class TPgStatement final : public IDbStatement {
public:
    TPgStatement(TPgConnection& conn, const QString& sql) : FConn(conn) {
        const SqlText::TParsed parsed = SqlText::Parse(sql);
        if (parsed.statementCount > 1)
            throw EDbError(QStringLiteral("Solo se permite una sentencia SQL por solicitud."));
        FNames = parsed.paramNames;
        // Parameters are numbered from the zero-based index plus one. With names A and B, ":A + :B
        // + :A" becomes "$1 + $2 + $1", so a repeated name is sent once.
        FSql = SqlText::Rewrite(parsed, [](int i) { return QStringLiteral("$%1").arg(i + 1); }).toUtf8();
        FValues.resize(FNames.size());
        // A parameter that is not bound before the statement runs is sent as NULL.
        FNull.assign(FNames.size(), true);
        FTypes.assign(FNames.size(), 0);
        FFormats.assign(FNames.size(), 0);
    }
    ~TPgStatement() override {
        if (FStreaming) {
            // Left in the middle of its rows (the client went away): the query is cancelled and
            // what was already on its way is read and dropped, so the connection serves again.
            try {
                // The cancel must go out before the drain; otherwise the drain would read the rest
                // of a possibly very long answer. A destructor must not throw, so failures here
                // are swallowed.
                FConn.Interrupt();
                Drain();
            } catch (...) {
            }
        }
        PQclear(FRes);
    }

    const QStringList& ParamNames() const override { return FNames; }

    void Bind(const QString& name, const Variant& value) override {
        // The names are held in upper case, so the upper-cased argument makes the look-up
        // independent of case.
        const int i = int(FNames.indexOf(name.toUpper()));
        if (i < 0)
            throw EDbError(QStringLiteral("La sentencia no tiene el parámetro %1.").arg(name));
        BindAt(i, value);
    }

    void BindAt(int i, const Variant& v) override {
        if (i < 0 || i >= FNames.size())
            throw EDbError(QStringLiteral("La sentencia no tiene un parámetro %1.").arg(i));
        // Format and type go back to their defaults first, since a statement may be bound again
        // with a value of another kind. Type 0 leaves the choice to the server, which infers it
        // from where the parameter stands.
        FNull[i] = false;
        FFormats[i] = 0;
        FTypes[i] = 0;
        switch (v.VarType()) {
        case TVarType::Empty:
        case TVarType::Null:
            FNull[i] = true;
            FValues[i].clear();
            break;
        case TVarType::Boolean:
            // Sent without a type: "1" and "0" are valid input for a boolean column as well as for
            // an integer one.
            FValues[i] = v.AsBoolean() ? "1" : "0";
            break;
        case TVarType::Integer:
        case TVarType::Int64:
            FValues[i] = QByteArray::number(v.AsInt64());
            FTypes[i] = kInt8;
            break;
        case TVarType::Double:
            // Seventeen significant digits are enough for a double to be read back as exactly the
            // same value.
            FValues[i] = QByteArray::number(v.AsFloat(), 'g', 17);
            FTypes[i] = kFloat8;
            break;
        case TVarType::Currency:
            // Fixed notation with four decimals, the scale of a currency: 12.5 is sent as
            // "12.5000".
            FValues[i] = QByteArray::number(v.AsFloat(), 'f', 4);
            FTypes[i] = kNumeric;
            break;
        case TVarType::Date:
            FValues[i] = TDialect::DateTimeText(v.AsDateTime()).toUtf8();
            FTypes[i] = kTimestamp;
            break;
        case TVarType::String:
            // Left untyped so that the server can read the text as the type its context needs,
            // such as a date column compared with a text. The price is that a text without such
            // context needs the second attempt with TextTypes.
            FValues[i] = v.AsString().toUtf8();
            break;
        case TVarType::Bytes:
            FValues[i] = v.AsBytes();
            // Binary format sends the bytes as they are, with the length beside them, so zero
            // bytes survive and no escaping is needed.
            FFormats[i] = 1;
            FTypes[i] = kBytea;
            break;
        case TVarType::Array:
            throw EDbError(QStringLiteral("El valor de un parámetro no puede ser un arreglo."));
        }
    }

    void Execute() override {
        // The old result is freed and the row position reset first, so the same statement can be
        // run again with new values.
        PQclear(FRes);
        FRes = nullptr;
        FRow = -1;
        FRes = Run(FTypes);
        if (PQresultStatus(FRes) == PGRES_FATAL_ERROR &&
            QByteArray(PQresultErrorField(FRes, PG_DIAG_SQLSTATE)) == "42P18") {
            // A parameter whose type the text does not tell ("SELECT :P"): send untyped texts as text.
            PQclear(FRes);
            FRes = Run(TextTypes());
        }
        const ExecStatusType st = PQresultStatus(FRes);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            // RaiseResult frees the result and throws. Clearing FRes beforehand keeps the
            // destructor from freeing it a second time.
            PGresult* res = FRes;
            FRes = nullptr;
            TPgConnection::RaiseResult(res);
        }
        ReadColumns();
    }

    // Runs the query as one trip to the database: the commands of `before`, the query and those
    // of `after` sent together in a pipeline with one sync; the rows then come one at a time
    // (libpq's single-row mode) while Next is called, so the answer is never held whole. On a
    // failure the commands of `recover` put the connection back as it was.
    void ExecuteStreamed(QList<QByteArray> before, QList<QByteArray> after, QList<QByteArray> recover) {
        PQclear(FRes);
        FRes = nullptr;
        FRow = -1;
        FBefore = std::move(before);
        FAfter = std::move(after);
        FRecover = std::move(recover);
        // At most two rounds: the first uses the types as bound, the second sends the untyped
        // values as text. The test of attempt below stops a third round, so a repeated type error
        // is raised.
        for (int attempt = 0;; ++attempt) {
            SendPipeline(attempt == 0 ? FTypes : TextTypes());
            // The results of the commands before the query.
            for (qsizetype k = 0; k < FBefore.size(); ++k) {
                PGresult* r = PQgetResult(FConn.Handle());
                // Results come back in the order the commands were sent. A preparatory command
                // that fails, such as the one setting read-only mode, stops everything here, and
                // no row of the query is delivered.
                const ExecStatusType st = PQresultStatus(r);
                if (st != PGRES_COMMAND_OK)
                    Fail(r);
                PQclear(r);
                EndOfCommand();
            }
            // In a pipeline the mode is chosen for each query just before its results are read.
            if (!PQsetSingleRowMode(FConn.Handle()))
                Fail(nullptr);
            PGresult* first = PQgetResult(FConn.Handle());
            const ExecStatusType st = PQresultStatus(first);
            if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
                FRes = first;
                // The pipeline is still open, so the columns are described from the tables already
                // cached, with no query to the catalogue.
                ReadColumns(false);
                // With at least one row, the first result already carries it, and Next must hand
                // it out before fetching another. An answer without rows arrives complete, so the
                // pipeline is closed at once and Next then finds nothing.
                if (st == PGRES_SINGLE_TUPLE) {
                    FPendingRow = true;
                } else {
                    EndOfCommand();
                    Finish();
                }
                return;
            }
            const bool untypedParam = QByteArray(PQresultErrorField(first, PG_DIAG_SQLSTATE)) == "42P18";
            if (attempt == 0 && untypedParam) {
                // A parameter whose type the text does not tell: once more with texts sent as text.
                PQclear(first);
                // Drain also runs the recovery commands, so the transaction or savepoint of the
                // first attempt is gone before the second one opens it again.
                Drain();
                continue;
            }
            Fail(first);
        }
    }

    // Steps through a stream or a stored result. When a stream ends, Finish clears FStreaming, so
    // a further call takes the stored branch, finds no rows in the closing result and returns
    // false.
    bool Next() override {
        if (FStreaming) {
            if (FPendingRow) {
                FPendingRow = false;
                FRow = 0;
                return true;
            }
            PQclear(FRes);
            // In single-row mode a row is a PGresult of its own, hence the row index 0. Freeing
            // the previous result above ends the life of the pointers TextAt gave out for it.
            FRes = PQgetResult(FConn.Handle());
            const ExecStatusType st = PQresultStatus(FRes);
            if (st == PGRES_SINGLE_TUPLE) {
                FRow = 0;
                return true;
            }
            // After the last row libpq delivers a result with no rows as the mark of success. The
            // commands after the query are checked here too, so a failure among them is raised by
            // the last Next.
            if (st == PGRES_TUPLES_OK) {
                EndOfCommand();
                Finish();
                return false;
            }
            PGresult* r = FRes;
            // Fail clears FRes before it reports the error, so the failed result is taken out of
            // the member first; otherwise it would be freed before its message was read.
            FRes = nullptr;
            Fail(r);
        }
        if (!FRes)
            return false;
        if (FRow + 1 >= PQntuples(FRes))
            return false;
        ++FRow;
        return true;
    }

    int ColumnCount() const override { return int(FColumns.size()); }
    const TDbColumn& Column(int i) const override { return FColumns[i]; }

    // Results are requested in text format, so a value is parsed from its characters according to
    // the column's OID. It needs a current row, that is, a Next that returned true.
    Variant Value(int i) const override {
        if (PQgetisnull(FRes, FRow, i))
            return Variant::Null();
        const char* raw = PQgetvalue(FRes, FRow, i);
        const int len = PQgetlength(FRes, FRow, i);
        switch (PQftype(FRes, i)) {
        case kBool:
            return Variant(raw[0] == 't');
        case kInt2:
        case kInt4:
            // fromRawData wraps libpq's buffer without copying it; the wrapper is gone before the
            // result can be freed.
            return Variant(int(QByteArray::fromRawData(raw, len).toInt()));
        case kInt8:
        case kOid:
            return Variant(QByteArray::fromRawData(raw, len).toLongLong());
        case kFloat4:
        case kFloat8:
            return Variant(QByteArray::fromRawData(raw, len).toDouble());
        case kNumeric: {
            const double d = QByteArray::fromRawData(raw, len).toDouble();
            // The Currency kind is kept for the column type recognised as NUMERIC(19,4); other
            // numerics come out as a double.
            if (FColumns[i].type == TFieldType::ftCurrency)
                return Variant::Currency(d);
            return Variant(d);
        }
        case kDate:
        case kTime:
        case kTimestamp:
        case kTimestampTz: {
            TDateTime d;
            const QString s = QString::fromLatin1(raw, len);
            if (TDialect::ParseDateTimeText(s, d))
                return Variant(d);
            // A date or time text that ParseDateTimeText does not accept is returned as it stands
            // instead of raising an error.
            return Variant(s);
        }
        case kBytea: {
            // The hex form of bytea: the text \x4142 gives the two bytes 0x41 and 0x42. A value
            // without that prefix is in the older escape form, which libpq decodes below.
            if (len >= 2 && raw[0] == '\\' && raw[1] == 'x')
                return Variant(QByteArray::fromHex(QByteArray::fromRawData(raw + 2, len - 2)));
            size_t n = 0;
            unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
            // The bytes are copied because the decoded buffer belongs to libpq and is released on
            // the next line.
            QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
            PQfreemem(b);
            return Variant(out);
        }
        case kBpchar: {
            // Blank padding is storage: the value reads the same on every engine.
            int n = len;
            while (n > 0 && raw[n - 1] == ' ')
                --n;
            return Variant(QString::fromUtf8(raw, n));
        }
        default:
            return Variant(QString::fromUtf8(raw, len));
        }
    }

    // Hands out libpq's own buffer, sparing the conversion to QString and back. The types refused
    // here are the ones Value converts to something other than plain text; a type given its own
    // conversion in Value must be added to this list too.
    bool TextAt(int i, const char*& utf8, qsizetype& bytes) const override {
        if (PQgetisnull(FRes, FRow, i))
            return false;
        switch (PQftype(FRes, i)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kFloat4:
        case kFloat8:
        case kNumeric:
        case kDate:
        case kTime:
        case kTimestamp:
        case kTimestampTz:
        case kBytea:
            return false;
        default:
            break;
        }
        utf8 = PQgetvalue(FRes, FRow, i);
        int n = PQgetlength(FRes, FRow, i);
        // The same trimming as in Value, so both ways of reading agree: "AB" stored in a CHAR(5)
        // is reported as 2 bytes.
        if (PQftype(FRes, i) == kBpchar)
            while (n > 0 && utf8[n - 1] == ' ')
                --n;
        bytes = n;
        return true;
    }

    // For a command without a row count libpq returns an empty text, which converts to 0.
    qint64 RowsAffected() const override { return FRes ? QByteArray(PQcmdTuples(FRes)).toLongLong() : 0; }
    // The text is not examined here. ExecuteReadOnly and OpenCursor run it in a read-only
    // transaction, where the server refuses a write.
    bool IsReadOnly() const override { return true; }

private:
    // The bound values as libpq takes them.
    void BoundValues(std::vector<const char*>& values, std::vector<int>& lengths) const {
        const size_t n = size_t(FNames.size());
        values.resize(n);
        lengths.resize(n);
        for (size_t k = 0; k < n; ++k) {
            // A null pointer is how libpq is told of an SQL NULL; an empty text keeps a valid
            // pointer and stays an empty text. The pointers lead into FValues, so nothing may be
            // bound between this call and the send.
            values[k] = FNull[k] ? nullptr : FValues[k].constData();
            lengths[k] = int(FValues[k].size());
        }
    }

    std::vector<Oid> TextTypes() const {
        // Works on a copy, so FTypes keeps what was bound and a later run starts again with
        // inferred types.
        std::vector<Oid> types = FTypes;
        for (Oid& t : types)
            if (t == 0)
                t = kText;
        return types;
    }

    void SendPipeline(const std::vector<Oid>& types) {
        PGconn* c = FConn.Handle();
        // Sends the whole trip without waiting for an answer. libpq refuses to enter pipeline mode
        // while the connection still has results of another command to deliver.
        if (!PQenterPipelineMode(c))
            throw EDbError(ErrorText(nullptr, c));
        // Set as soon as the pipeline is open, so that if one of the sends below throws, the
        // destructor still drains and leaves it.
        FStreaming = true;
        auto command = [&](const QByteArray& sql) {
            // The call with parameters is used even though there are none, because pipelines need
            // the extended query protocol. That protocol takes one statement per text, which is
            // why the commands come as lists.
            if (!PQsendQueryParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                throw EDbError(ErrorText(nullptr, c));
        };
        for (const QByteArray& sql : FBefore)
            command(sql);
        const int n = int(FNames.size());
        std::vector<const char*> values;
        std::vector<int> lengths;
        BoundValues(values, lengths);
        if (!PQsendQueryParams(c, FSql.constData(), n, types.data(), values.data(), lengths.data(),
                               FFormats.data(), 0))
            throw EDbError(ErrorText(nullptr, c));
        for (const QByteArray& sql : FAfter)
            command(sql);
        // The sync marks the end of the trip. After an error the server skips the commands up to
        // this mark, so reading as far as the sync brings both sides back in step.
        if (!PQpipelineSync(c))
            throw EDbError(ErrorText(nullptr, c));
    }

    // The null result that ends each command's results in a pipeline.
    void EndOfCommand() {
        // Must follow the last result of a command; if the null were left unread, the next
        // PQgetResult would return it in place of the following command's result.
        if (PGresult* r = PQgetResult(FConn.Handle()))
            PQclear(r);
    }

    // After the query's last row: the commands after it and the sync.
    void Finish() {
        PGconn* c = FConn.Handle();
        PGresult* failed = nullptr;
        for (qsizetype k = 0; k < FAfter.size(); ++k) {
            PGresult* r = PQgetResult(c);
            // The first failure is kept for the report, since the commands after it are merely
            // skipped by the server; the other results are freed here.
            if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
                failed = r;
            else
                PQclear(r);
            EndOfCommand();
        }
        PGresult* sync = PQgetResult(c);
        const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        // The pipeline is left before Recover runs, because PQexec is not allowed while it is
        // open.
        PQexitPipelineMode(c);
        FStreaming = false;
        if (failed || !synced) {
            Recover();
            if (failed)
                TPgConnection::RaiseResult(failed);
            throw EDbError(ErrorText(nullptr, c));
        }
    }

    // Reads every result left up to the sync, leaves the pipeline and undoes what the commands
    // before the query began.
    void Drain() {
        PGconn* c = FConn.Handle();
        // The loop also stops when the connection breaks, as no sync would arrive then. A single
        // null just separates two commands, so it does not end the reading.
        for (int nulls = 0; PQstatus(c) == CONNECTION_OK;) {
            PGresult* r = PQgetResult(c);
            if (!r) {
                // Two nulls in a row: nothing more will come.
                if (++nulls > 1 && !PQisBusy(c))
                    break;
                continue;
            }
            nulls = 0;
            const ExecStatusType st = PQresultStatus(r);
            PQclear(r);
            if (st == PGRES_PIPELINE_SYNC)
                break;
        }
        PQexitPipelineMode(c);
        FStreaming = false;
        FPendingRow = false;
        Recover();
    }

    void Recover() {
        // An idle connection has no transaction left to undo, and a broken one cannot run
        // commands. This makes the call harmless after a failure that ended the transaction by
        // itself.
        if (PQstatus(FConn.Handle()) != CONNECTION_OK || PQtransactionStatus(FConn.Handle()) == PQTRANS_IDLE)
            return;
        // Results are dropped unchecked: an error is usually being reported already, and a failed
        // clean-up must not replace it.
        for (const QByteArray& sql : FRecover)
            PQclear(PQexec(FConn.Handle(), sql.constData()));
    }

    [[noreturn]] void Fail(PGresult* r) {
        // Takes ownership of r, which may be null; RaiseResult then uses a general message. The
        // connection is drained before the throw, so the caller can use it again once it has
        // handled the exception, provided it is still open.
        PQclear(FRes);
        FRes = nullptr;
        try {
            Drain();
        } catch (...) {
        }
        TPgConnection::RaiseResult(r);
    }

    PGresult* Run(const std::vector<Oid>& types) {
        const int n = int(FNames.size());
        std::vector<const char*> values;
        std::vector<int> lengths;
        BoundValues(values, lengths);
        // Waits for the complete answer and asks for text format. The caller owns the result and
        // must check its status, since an SQL error comes back as a result too.
        return PQexecParams(FConn.Handle(), FSql.constData(), n, types.data(), values.data(), lengths.data(),
                            FFormats.data(), 0);
    }

    // `catalogue`: the base tables of the columns may be looked up (not while a pipeline runs:
    // then only the tables already known are named).
    void ReadColumns(bool catalogue = true) {
        const int n = PQnfields(FRes);
        FColumns.assign(n, TDbColumn{});
        for (int i = 0; i < n; ++i) {
            TDbColumn& c = FColumns[i];
            c.name = QString::fromUtf8(PQfname(FRes, i)).toUpper();
            c.type = TypeOfOid(PQftype(FRes, i), PQfmod(FRes, i), c.size);
            // A column computed by an expression has no base table: for "A + 1" libpq gives
            // InvalidOid and column number 0. Its table and column names stay empty and notNull
            // stays false.
            const Oid table = PQftable(FRes, i);
            const int col = PQftablecol(FRes, i);
            if (table != InvalidOid && col > 0) {
                if (const auto* t = catalogue ? FConn.TableOf(table) : FConn.KnownTableOf(table)) {
                    c.table = t->table;
                    const auto it = t->columns.constFind(col);
                    // The cache is keyed by attribute number, the same number PQftablecol returns,
                    // so an alias in the query does not hide the base column.
                    if (it != t->columns.cend()) {
                        c.column = it->first;
                        c.notNull = it->second;
                    }
                }
            }
        }
    }

    TPgConnection& FConn;
    QByteArray FSql;
    QStringList FNames;
    // These four lists run parallel to FNames: position i holds the content, the null mark, the
    // type OID (0 lets the server infer it) and the format (0 text, 1 binary) of parameter $i+1.
    std::vector<QByteArray> FValues;
    std::vector<bool> FNull;
    std::vector<Oid> FTypes;
    std::vector<int> FFormats;
    PGresult* FRes = nullptr;
    // Row within FRes, -1 before the first Next; while streaming it is 0 once a row is current.
    int FRow = -1;
    std::vector<TDbColumn> FColumns;
    bool FStreaming = false;  // in the pipeline of ExecuteStreamed, rows still to come
    bool FPendingRow = false; // the first row came with the columns and was not read yet
    // Kept in the object because they are needed after ExecuteStreamed returns: Finish counts the
    // results of FAfter, and Recover may run FRecover from Next or the destructor.
    QList<QByteArray> FBefore, FAfter, FRecover;
};

} // namespace

TPgConnection::TPgConnection(const QString& url, bool sessionRole) {
    QUrl u(url);
    QUrlQuery q(u);
    // "schema" and "client" are settings of this program inside the URL. They are read or dropped
    // before connecting, because libpq rejects URI parameters it does not know.
    FSchema = q.queryItemValue(QStringLiteral("schema"));
    q.removeAllQueryItems(QStringLiteral("schema"));
    q.removeAllQueryItems(QStringLiteral("client"));
    u.setQuery(q);
    const QByteArray conninfo = u.toString(QUrl::FullyEncoded).toUtf8();
    FConn = PQconnectdb(conninfo.constData());
    if (PQstatus(FConn) != CONNECTION_OK) {
        // PQconnectdb returns an object even when the connection fails. Its message has to be
        // copied before PQfinish frees it, and it is freed here because the destructor does not
        // run for a constructor that throws.
        const QString msg = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
        PQfinish(FConn);
        FConn = nullptr;
        throw EDbError(msg);
    }
    PQsetNoticeProcessor(FConn, NoNotices, nullptr);
    PQsetClientEncoding(FConn, "UTF8");
    // These settings fix the text forms the rest of the code depends on: dates come out year
    // first, floats with enough digits to be read back exactly, and a backslash in a plain literal
    // is an ordinary character.
    Exec(QStringLiteral(
        "SET DateStyle = ISO, DMY; SET extra_float_digits = 3; SET standard_conforming_strings = on"));
    if (!FSchema.isEmpty()) {
        // The name is placed into the SQL text without quotes, so it has to look like a plain
        // identifier. Unquoted, it is folded to lower case by the server.
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!kName.match(FSchema).hasMatch())
            throw EDbError(QStringLiteral("Nombre de esquema inválido: %1").arg(FSchema));
        // A session's connection just selects the schema; creating it is left to the server's own
        // connection, whose role has the right to.
        if (sessionRole)
            Exec(QStringLiteral("SET search_path TO %1").arg(FSchema));
        else
            Exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1; SET search_path TO %1").arg(FSchema));
    }
}

TPgConnection::~TPgConnection() {
    PQfinish(FConn);
}

QString TPgConnection::DatabaseName() const {
    return QString::fromUtf8(PQdb(FConn));
}
QString TPgConnection::ServerName() const {
    return QString::fromUtf8(PQhost(FConn)) + QLatin1Char(':') + QString::fromUtf8(PQport(FConn));
}

// Turns a failed result into an exception and ends in a throw on every path. It takes ownership of
// the result, so the texts are copied out before PQclear; a null result gives the general message.
void TPgConnection::RaiseResult(PGresult* res) {
    const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    QString msg;
    if (res) {
        msg = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        const QString detail = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty())
            msg += QStringLiteral(" (") + detail + QLatin1Char(')');
        if (msg.isEmpty())
            msg = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    }
    PQclear(res);
    if (msg.isEmpty())
        msg = QStringLiteral("Error de la base de datos.");
    if (state == "57014") // canceled: the session's statement time limit
        msg = QStringLiteral(
            "La sentencia se interrumpió: superó el tiempo máximo o el servidor se está deteniendo.");
    // SQLSTATE 23505 is a unique violation. It gets its own exception class, so a caller can tell
    // a duplicate key from other failures without reading the message, which depends on the
    // server's language.
    if (state == "23505")
        throw EDbUniqueViolation(msg);
    throw EDbError(msg);
}

// PQexec accepts several statements separated by semicolons and returns the result of the last one
// run, stopping at the first error. Without a BEGIN among them the server treats them as one
// transaction.
void TPgConnection::Exec(const QString& sql) {
    PGresult* res = PQexec(FConn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        // No result at all means libpq could not send the command or lacked memory; the reason is
        // then on the connection.
        if (!res)
            throw EDbError(ErrorText(nullptr, FConn));
        RaiseResult(res);
    }
    PQclear(res);
}

// The client-text flag is not used here: what a client may do is decided by the role the
// connection is logged in as. Nothing is sent yet, so an SQL error shows up on execution.
std::unique_ptr<IDbStatement> TPgConnection::Prepare(const QString& sql, bool) {
    return std::make_unique<TPgStatement>(*this, sql);
}

void TPgConnection::ExecScript(const QString& sql) {
    Exec(sql);
}
// The write flag has no effect: PostgreSQL locks rows as they are written and has no database-wide
// write lock to take early.
void TPgConnection::Begin(bool) {
    Exec(QStringLiteral("BEGIN"));
}
void TPgConnection::Commit() {
    Exec(QStringLiteral("COMMIT"));
}
void TPgConnection::Rollback() {
    // Does nothing when no transaction is open, so it can be called during clean-up after the
    // server has already ended it.
    if (InTransaction())
        Exec(QStringLiteral("ROLLBACK"));
}
bool TPgConnection::InTransaction() const {
    // A transaction in the failed state counts as open too. It still has to be rolled back, and
    // testing for a healthy one would leave the connection refusing later statements.
    return PQtransactionStatus(FConn) != PQTRANS_IDLE;
}
void TPgConnection::Savepoint(const QString& name) {
    Exec(QStringLiteral("SAVEPOINT ") + name);
}
void TPgConnection::ReleaseSavepoint(const QString& name) {
    Exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}
// Rolling back to a savepoint leaves the savepoint itself in place, so callers here release it
// afterwards.
void TPgConnection::RollbackToSavepoint(const QString& name) {
    Exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

// Ending the transaction before the rows are read works because Execute of this file's statement
// has the whole result in client memory by then.
void TPgConnection::ExecuteReadOnly(IDbStatement& st) {
    if (InTransaction()) {
        // Inside the session's transaction: a read-only subtransaction, rolled back after the
        // rows were read (it changed nothing), so the transaction goes on as it was.
        const QString sp = QStringLiteral("ZEL_LECTURA");
        Savepoint(sp);
        try {
            Exec(QStringLiteral("SET TRANSACTION READ ONLY"));
            st.Execute();
        } catch (...) {
            // After an error PostgreSQL refuses further statements until a rollback; going back to
            // the savepoint lifts that state without losing the outer transaction's earlier work.
            RollbackToSavepoint(sp);
            ReleaseSavepoint(sp);
            throw;
        }
        RollbackToSavepoint(sp);
        ReleaseSavepoint(sp);
        return;
    }
    Exec(QStringLiteral("BEGIN READ ONLY"));
    try {
        st.Execute();
    } catch (...) {
        Rollback();
        throw;
    }
    // Nothing was changed, so the commit just closes the transaction and leaves the connection
    // idle for the next request.
    Exec(QStringLiteral("COMMIT"));
}

namespace {
// Prepares a role name for use inside SQL text. The quotes preserve upper and lower case, which
// the server would otherwise fold.
QString QuotedRole(const QString& role) {
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    // One leading character and up to 62 more make 63, the longest name PostgreSQL keeps by
    // default.
    if (!kName.match(role).hasMatch())
        throw EDbError(QStringLiteral("Nombre de rol inválido: %1").arg(role.left(64)));
    return QLatin1Char('"') + role + QLatin1Char('"');
}
} // namespace

void TPgConnection::Interrupt() {
    // libpq sends the cancel request over a separate short connection, so it does not disturb the
    // thread waiting on this one. The cancelled statement ends there with SQLSTATE 57014, which
    // RaiseResult words for the user.
    if (PGcancel* c = PQgetCancel(FConn)) {
        char err[256];
        PQcancel(c, err, sizeof err);
        PQfreeCancel(c);
    }
}

bool TPgConnection::Lost() const {
    // Reports what libpq has already noticed and sends nothing itself: a connection the server has
    // closed shows up here after an operation on it has failed.
    return PQstatus(FConn) == CONNECTION_BAD;
}

void TPgConnection::SetStatementTimeout(int ms) {
    // The setting lasts for the connection. A negative value becomes 0, which PostgreSQL takes as
    // no limit.
    Exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, ms)));
}

// Runs on the server's own connection: it checks both roles, collects the statements that grant
// the client role its rights, and runs them in one transaction. It can be repeated at each start.
void TPgConnection::PrepareClientAccess(const TClientAccess& a) {
    const Db::TRows me = Db::Query(
        *this, QStringLiteral("SELECT rolname, rolsuper FROM pg_roles WHERE rolname = current_user"));
    if (me.empty() || me[0][1].AsBoolean())
        throw EDbError(
            QStringLiteral(
                "El servidor no trabaja con un superusuario de PostgreSQL (%1): conéctelo con un rol sin "
                "privilegios de superusuario, dueño de las tablas.")
                .arg(me.empty() ? QString() : me[0][0].AsString()));
    const QString owner = me[0][0].AsString();
    const QString role = QuotedRole(a.clientRole);
    const Db::TRows client = Db::Query(
        *this,
        QStringLiteral("SELECT rolsuper, rolbypassrls, pg_has_role(rolname, current_user, 'MEMBER') FROM "
                       "pg_roles WHERE rolname = :R"),
        {{QStringLiteral("R"), a.clientRole}});
    if (client.empty())
        throw EDbError(QStringLiteral("Falta el rol de los clientes \"%1\" en PostgreSQL: créelo con CREATE "
                                      "ROLE %1 LOGIN (sin otros privilegios).")
                           .arg(a.clientRole));
    // Row policies do not bind a superuser, a role with BYPASSRLS or, by default, the owner of a
    // table, and a member of the server's role could act with its rights. In each of these cases
    // the company limits would have no effect.
    if (a.clientRole == owner || client[0][0].AsBoolean() || client[0][1].AsBoolean() ||
        client[0][2].AsBoolean())
        throw EDbError(QStringLiteral("El rol de los clientes \"%1\" no puede ser superusuario, saltar las "
                                      "políticas de filas ni ser miembro del rol del servidor.")
                           .arg(a.clientRole));

    // The privileges are set again at every start, so a changed schema or rule takes effect.
    QStringList ddl;
    // Created first, because the grants and the policies below refer to it. Its primary key is
    // what lets ScopeCompanies skip duplicates.
    ddl << QStringLiteral("CREATE TABLE IF NOT EXISTS ZEL_SESEMP (PID INTEGER NOT NULL, COD_EMPR INTEGER NOT "
                          "NULL, PRIMARY KEY (PID, COD_EMPR))");
    ddl << QStringLiteral("DO $$BEGIN EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s', current_schema(), "
                          "%1); END$$")
               .arg(QLatin1Char('\'') + role + QLatin1Char('\''));
    // Existing table rights are removed before the grants, so a table taken off the lists loses
    // what it had. The order matters: placed later, this would wipe the grants that follow.
    ddl << QStringLiteral("DO $$BEGIN EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %s', "
                          "current_schema(), %1); EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I "
                          "TO %s', current_schema(), %1); END$$")
               .arg(QLatin1Char('\'') + role + QLatin1Char('\''));
    // A policy's subquery runs with the rights of the role making the query, so the client role
    // must be able to read this table. It gets no right to write it.
    ddl << QStringLiteral("GRANT SELECT ON ZEL_SESEMP TO %1").arg(role);
    for (auto it = a.tables.cbegin(); it != a.tables.cend(); ++it) {
        const QString& t = it.key();
        if (!a.noRead.contains(t)) {
            QStringList shown;
            for (const QString& c : it.value())
                if (!a.hiddenColumns.contains(t + u'.' + c))
                    shown.append(c);
            // With nothing hidden the whole table is granted. If T has columns A, B and C and
            // "T.B" is hidden, the grant is SELECT (A,C) ON T, and a SELECT * on it is refused.
            // With every column hidden there is no grant.
            if (shown.size() == it.value().size())
                ddl << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, role);
            else if (!shown.isEmpty())
                ddl << QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(shown.join(u','), t, role);
        }
        // Tested before noWrite, so a table present in both sets still takes inserts.
        if (a.insertOnly.contains(t))
            ddl << QStringLiteral("GRANT INSERT ON %1 TO %2").arg(t, role);
        else if (!a.noWrite.contains(t))
            ddl << QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1 TO %2").arg(t, role);
    }
    // Rows of a company table: only those of the session's companies (the server writes them in
    // ZEL_SESEMP under the session connection's process id), for reading and for writing.
    const QString inScope =
        QStringLiteral("(COD_EMPR IS NULL OR COD_EMPR IN (SELECT S.COD_EMPR FROM ZEL_SESEMP S WHERE S.PID = "
                       "pg_backend_pid()))");
    for (const QString& t : a.companyTables) {
        ddl << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t);
        // PostgreSQL has no form of CREATE POLICY that replaces an existing one, so the old policy
        // is dropped first for the script to run again.
        ddl << QStringLiteral("DROP POLICY IF EXISTS ZEL_EMPRESA ON %1").arg(t);
        // USING filters the rows a statement can see or change, and WITH CHECK tests the rows it
        // writes. If process 4711 has companies 1 and 3, its session sees those rows and the ones
        // without a company, and inserting a row of company 2 fails.
        ddl << QStringLiteral("CREATE POLICY ZEL_EMPRESA ON %1 TO %2 USING %3 WITH CHECK %3")
                   .arg(t, role, inScope);
    }
    // DDL is transactional in PostgreSQL: if a statement fails the earlier rights remain, and
    // other connections do not see the moment between the revoke and the grants.
    TDbTransaction tx(*this, true);
    ExecScript(ddl.join(QStringLiteral(";\n")));
    tx.Commit();
}

void TPgConnection::ScopeCompanies(IDbConnection& server, const QStringList&, const QList<int>& companies) {
    // The process id of this session's connection, not of the server's: it is what
    // pg_backend_pid() returns inside the policies when the session runs a query.
    const int pid = PQbackendPID(FConn);
    TDbTransaction tx(server, true);
    // Removes the session's previous list and also rows left by an earlier connection, since the
    // operating system reuses process ids. With no companies given, just the rows without a
    // company remain visible.
    Db::Exec(server, QStringLiteral("DELETE FROM ZEL_SESEMP WHERE PID = :P"), {{QStringLiteral("P"), pid}});
    // A company listed twice, such as 1, 1, 3, is stored once instead of failing on the primary
    // key.
    for (int c : companies)
        Db::Exec(
            server,
            QStringLiteral("INSERT INTO ZEL_SESEMP (PID, COD_EMPR) VALUES (:P, :E) ON CONFLICT DO NOTHING"),
            {{QStringLiteral("P"), pid}, {QStringLiteral("E"), c}});
    // The new list takes effect as a whole: until this commit the session's queries still see the
    // old one.
    tx.Commit();
}

QStringList TPgConnection::TableNames() {
    QStringList out;
    // Looks at the current schema alone, the first existing one of the search path; pg_tables
    // lists no views.
    auto st =
        Prepare(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"), false);
    st->Execute();
    while (st->Next())
        out.append(st->Value(0).AsString().toUpper());
    return out;
}

// Looks in the cache and sends nothing, so it can be used while a pipeline is open. A table
// created after LoadTables is missing until TableOf fetches it; its columns are then described
// without a table name.
const TPgConnection::TTableColumns* TPgConnection::KnownTableOf(unsigned oid) const {
    const auto it = FTables.constFind(oid);
    return it == FTables.cend() ? nullptr : &*it;
}

void TPgConnection::LoadTables() {
    if (FTablesLoaded)
        return;
    // Reads the tables, views, partitioned tables and materialized views of the search path,
    // without the system schemas. Positive attribute numbers leave out system columns such as
    // ctid, and dropped columns are skipped.
    PGresult* res =
        PQexec(FConn, "SELECT c.oid, c.relname, a.attnum, a.attname, a.attnotnull FROM pg_class c "
                      "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON "
                      "a.attrelid = c.oid WHERE n.nspname = ANY (current_schemas(false)) AND "
                      "c.relkind IN ('r', 'v', 'p', 'm') AND a.attnum > 0 AND NOT a.attisdropped");
    // A failure is not raised, because these names merely complete the column descriptions. The
    // loaded flag stays false, so the next cursor tries again.
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return;
    }
    for (int r = 0; r < PQntuples(res); ++r) {
        // The query gives a row per column; the first row of a table creates its entry and the
        // later ones add to it.
        TTableColumns& t = FTables[QByteArray(PQgetvalue(res, r, 0)).toUInt()];
        t.table = QString::fromUtf8(PQgetvalue(res, r, 1)).toUpper();
        t.columns.insert(
            QByteArray(PQgetvalue(res, r, 2)).toInt(),
            {QString::fromUtf8(PQgetvalue(res, r, 3)).toUpper(), PQgetvalue(res, r, 4)[0] == 't'});
    }
    PQclear(res);
    FTablesLoaded = true;
}

void TPgConnection::OpenCursor(IDbStatement& st) {
    // A statement of another implementation cannot be streamed through this connection's pipeline,
    // so it is run in the plain read-only way.
    auto* pg = dynamic_cast<TPgStatement*>(&st);
    if (!pg) {
        ExecuteReadOnly(st);
        return;
    }
    // The columns' tables are known before the pipeline starts (no look-up can run inside it).
    LoadTables();
    if (InTransaction()) {
        // Inside the session's transaction: a read-only subtransaction, rolled back after the rows
        // were read (it changed nothing), so the transaction goes on as it was.
        pg->ExecuteStreamed({"SAVEPOINT ZEL_LECTURA", "SET TRANSACTION READ ONLY"},
                            {"ROLLBACK TO SAVEPOINT ZEL_LECTURA", "RELEASE SAVEPOINT ZEL_LECTURA"},
                            {"ROLLBACK TO SAVEPOINT ZEL_LECTURA", "RELEASE SAVEPOINT ZEL_LECTURA"});
        return;
    }
    // Outside a transaction the query gets its own read-only one. The COMMIT travels with the
    // query and its result is checked after the last row; the ROLLBACK is used if the query fails
    // or is abandoned halfway.
    pg->ExecuteStreamed({"BEGIN READ ONLY"}, {"COMMIT"}, {"ROLLBACK"});
}

// Answers from the cache or asks the catalogue and remembers the answer. The query waits for its
// result on this same connection, so it must not be called while a pipeline is open.
const TPgConnection::TTableColumns* TPgConnection::TableOf(unsigned oid) {
    auto it = FTables.find(oid);
    if (it != FTables.end())
        return &*it;
    const QByteArray oidText = QByteArray::number(oid);
    const char* values[1] = {oidText.constData()};
    PGresult* res =
        PQexecParams(FConn,
                     "SELECT c.relname, a.attnum, a.attname, a.attnotnull FROM pg_class c "
                     "JOIN pg_attribute a ON a.attrelid = c.oid WHERE c.oid = $1::oid AND a.attnum > 0",
                     1, nullptr, values, nullptr, nullptr, 0);
    // A failed look-up is not cached, so a later result with the same table asks again.
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return nullptr;
    }
    TTableColumns t;
    for (int r = 0; r < PQntuples(res); ++r) {
        t.table = QString::fromUtf8(PQgetvalue(res, r, 0)).toUpper();
        t.columns.insert(
            QByteArray(PQgetvalue(res, r, 1)).toInt(),
            {QString::fromUtf8(PQgetvalue(res, r, 2)).toUpper(), PQgetvalue(res, r, 3)[0] == 't'});
    }
    PQclear(res);
    // An OID for which no rows came back is stored as well, with an empty name, and is not asked
    // for again.
    return &*FTables.insert(oid, t);
}
