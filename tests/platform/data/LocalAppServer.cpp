/*
 * Answers an application-server interface from a local SQLite database, with providers and methods
 * looked up by upper-cased name. Both kinds of record request go through RunQuery, which binds
 * parameters, settles the column types and hands each row to a callback that builds plain or
 * packed records. Applying changes turns a delta row into at most one SQL statement, run under its
 * own savepoint within one transaction. Helpers in the anonymous namespace convert between Variant
 * and SQLite values in both directions. A provider must be registered before a request names it.
 */
#include "LocalAppServer.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <optional>

#include <sqlite3.h>

#include <memory>

namespace {
// Ties a statement's life to its owner's scope, so the exceptions thrown between prepare and the
// last step still finalize it.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Copies the connection's latest message. Read it before the next call on the same connection,
// which may replace it.
QString ErrorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// One statement only: a second one after the first is refused.
Stmt Prepare(sqlite3* db, const QString& sql) {
    // Kept in a named variable because `tail` points into this buffer after the prepare.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
        throw Exception(ErrorText(db));
    // Ownership is taken before the checks below, so their exceptions finalize the statement too.
    Stmt s(raw);
    // `tail` starts after the first statement. "SELECT 1; ;" leaves " ;", which strips down to
    // nothing and passes; "SELECT 1; SELECT 2" leaves text and is refused, as is a comment after
    // the semicolon.
    if (tail && QString::fromUtf8(tail).trimmed().remove(QLatin1Char(';')).trimmed().size() > 0)
        throw Exception(QStringLiteral("Only one statement is allowed"));
    // SQLite prepares blank or comment-only text without an error but gives a null statement.
    if (!s)
        throw Exception(QStringLiteral("Empty statement"));
    return s;
}

// Dates travel as text "YYYY-MM-DD HH:MM:SS"; QDate and QTime only, no time zone look-ups.
QString DateText(TDateTime d) {
    // Zero padding makes text order equal date order for four-digit years, so SQL comparisons
    // work: 5 March 2024, 7:08:09 becomes "2024-03-05 07:08:09". Milliseconds are dropped.
    const QDate day = d.ToQDate();
    const QTime t = d.ToQTime();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// Parameter numbers start at 1, unlike the column numbers of ColumnValue.
void Bind(sqlite3_stmt* s, int i, const Variant& v) {
    switch (v.VarType()) {
    case TVarType::Empty:
    // Unassigned and Null both become SQL NULL, so the database does not keep them apart.
    case TVarType::Null:
        sqlite3_bind_null(s, i);
        break;
    case TVarType::Boolean:
        sqlite3_bind_int(s, i, v.AsBoolean() ? 1 : 0);
        break;
    case TVarType::Integer:
    case TVarType::Int64:
        sqlite3_bind_int64(s, i, v.AsInt64());
        break;
    case TVarType::Double:
    case TVarType::Currency:
        sqlite3_bind_double(s, i, v.AsFloat());
        break;
    case TVarType::Date: {
        const QByteArray t = DateText(v.AsDateTime()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now; `t` is destroyed at the end of this
        // case, before the statement is stepped.
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case TVarType::String: {
        const QByteArray t = v.AsString().toUtf8();
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case TVarType::Bytes: {
        const QByteArray b = v.AsBytes();
        // An empty QByteArray still has a non-null data pointer, so it is bound as a zero-length
        // blob and not as NULL.
        sqlite3_bind_blob(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case TVarType::Array:
        // While applying changes this becomes the error of that one row, and in EjecutarSQL a
        // failed result; from RunQuery it reaches the caller.
        throw Exception(QStringLiteral("An array cannot be bound as a parameter"));
    }
}

// Reads exactly `n` characters, with no sign or blank accepted; -1 marks a non-digit, a value that
// digits cannot produce. The caller must have checked that `n` characters are there.
int Digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.zzz]" (or with a T) and "HH:MM:SS".
TDateTime ParseDate(const char* p, int n) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    const char* time = nullptr;
    int timeLen = 0;
    // Day zero of TDateTime, kept when the text holds just a time.
    QDate day(1899, 12, 30);
    // The length is tested first, so the separators are read within the text.
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        day = QDate(Digits(p, 4), Digits(p + 5, 2), Digits(p + 8, 2));
        if (!day.isValid())
            return TDateTime();
        // Position 10 is the separator, skipped whatever it is. The 19 characters of "2024-03-05
        // 07:08:09" leave a time of 8; a shorter text such as "2024-03-05 07:08" gives the day
        // alone.
        if (n >= 19) {
            time = p + 11;
            timeLen = n - 11;
        }
    } else if (n >= 8 && p[2] == ':') {
        time = p;
        timeLen = n;
    } else {
        // Text in no known shape yields a default TDateTime instead of an exception.
        return TDateTime();
    }
    if (time && timeLen >= 8) {
        hour = Digits(time, 2);
        minute = Digits(time + 3, 2);
        second = Digits(time + 6, 2);
        // Three digits after the point need 8 + 1 + 3 = 12 characters, so "07:08:09.250" gives 250
        // ms while "07:08:09.5" stays at 0.
        if (timeLen >= 12 && time[8] == '.')
            ms = Digits(time + 9, 3);
        const QTime t(hour, minute, second, ms < 0 ? 0 : ms);
        // Before the zero date the day counts backwards and the time forwards: composing the two
        // is the date-time class's business, not a sum.
        if (t.isValid())
            return TDateTime::FromDateAndTime(day, t);
    }
    // Reached without a time or with an impossible one: "2024-03-05 99:00:00" keeps its day.
    return TDateTime::FromQDate(day);
}

// Reads a column of the current row by the field type given, leaving SQLite to convert the stored
// value. The storage class matters just for NULL and for dates.
Variant ColumnValue(sqlite3_stmt* s, int c, TFieldType type) {
    // Asked before any value is read, since reading may convert the column and make its storage
    // class undefined.
    const int st = sqlite3_column_type(s, c);
    if (st == SQLITE_NULL)
        return Variant::Null();
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return Variant(sqlite3_column_int(s, c));
    case TFieldType::ftLargeint:
        return Variant(qint64(sqlite3_column_int64(s, c)));
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return Variant(sqlite3_column_double(s, c));
    case TFieldType::ftCurrency:
        return Variant::Currency(sqlite3_column_double(s, c));
    case TFieldType::ftBoolean:
        return Variant(sqlite3_column_int(s, c) != 0);
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        // A number is taken as days from 1899-12-30, so 1.5 is 1899-12-31 12:00.
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT)
            return Variant(TDateTime(sqlite3_column_double(s, c)));
        return Variant(
            ParseDate(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)));
    case TFieldType::ftBlob:
        // A zero-length blob comes as a null pointer with size 0, which QByteArray accepts as
        // empty; it does not turn into the Null returned above.
        return Variant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)));
    // Covers the text types and ftUnknown. The explicit byte count keeps characters after an
    // embedded zero.
    default:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                         sqlite3_column_bytes(s, c)));
    }
}

// The first match wins. The pointer refers into `values` and is good while that list is unchanged;
// nullptr means the name is absent, which differs from a stored Null.
const Variant* FindValue(const QList<QPair<QString, Variant>>& values, const QString& name) {
    for (const auto& p : values)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return &p.second;
    return nullptr;
}
} // namespace

// Matches by prefix, so the order of the tests matters: longer names come before the shorter ones
// they begin with.
TFieldType FieldTypeFromDeclared(const QString& declared, int& size) {
    size = 0;
    const QString d = declared.trimmed().toUpper();
    // Takes the first number after a parenthesis: "NUMERIC(10,2)" gives size 10. Without one the
    // size stays 0.
    static const QRegularExpression rxSize(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = rxSize.match(d);
    if (m.hasMatch())
        size = m.captured(1).toInt();
    auto starts = [&](const char* p) { return d.startsWith(QLatin1String(p)); };
    // "CHARACTER VARYING" also begins with "CHAR", so it must be caught here or it would become
    // fixed text.
    if (starts("VARCHAR") || starts("NVARCHAR") || starts("CHARACTER VARYING"))
        return TFieldType::ftString;
    if (starts("CHAR") || starts("NCHAR") || starts("CHARACTER"))
        return TFieldType::ftFixedChar;
    if (starts("SMALLINT"))
        return TFieldType::ftSmallint;
    if (starts("BIGINT"))
        return TFieldType::ftLargeint;
    if (starts("INT"))
        return TFieldType::ftInteger;
    if (starts("REAL") || starts("FLOAT") || starts("DOUBLE"))
        return TFieldType::ftFloat;
    if (starts("MONEY") || starts("CURRENCY"))
        return TFieldType::ftCurrency;
    if (starts("NUMERIC") || starts("DECIMAL"))
        return TFieldType::ftBCD;
    // Tested before DATE and TIME, which are prefixes of DATETIME and TIMESTAMP.
    if (starts("DATETIME") || starts("TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (starts("DATE"))
        return TFieldType::ftDate;
    if (starts("TIME"))
        return TFieldType::ftTime;
    if (starts("BOOL"))
        return TFieldType::ftBoolean;
    if (starts("BLOB") || starts("BYTEA"))
        return TFieldType::ftBlob;
    if (starts("TEXT") || starts("MEMO") || starts("CLOB"))
        return TFieldType::ftMemo;
    // Not an error: RunQuery and Scalar then go by the value's storage class.
    return TFieldType::ftUnknown;
}

// Reported when an update or delete finds no row with the original key values. Being public, it
// lets tests compare against the exact text.
QString LocalAppServer::RefusedByOtherUser() {
    return QStringLiteral("El registro fue modificado o eliminado por otro usuario");
}

LocalAppServer::LocalAppServer(const QString& path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // A failed open normally still leaves a handle holding the message, so the text is copied
        // before closing. The close is done here because the destructor does not run when a
        // constructor throws.
        const QString msg = ErrorText(FDb);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw Exception(msg);
    }
    // Waits up to 5 seconds for another connection's lock before reporting the database as busy.
    sqlite3_busy_timeout(FDb, 5000);
    // Foreign keys are a per-connection setting, off by default in SQLite; without it, rows
    // breaking them would be accepted. WAL lets readers go on while one connection writes.
    Exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;"));
    // With no SQL of its own it needs the client's command text, and with no table it refuses to
    // apply changes.
    AddProvider(QStringLiteral("DtsPTemporal"), QString(), QString(), QString());
}

LocalAppServer::~LocalAppServer() {
    // SQLite refuses to close while statements are open; those prepared by this class are local to
    // their methods and already finalized.
    sqlite3_close(FDb);
}

void LocalAppServer::Exec(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed. Statements ahead of
        // the failing one keep their effect unless a transaction is rolled back.
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw Exception(msg);
    }
}

Variant LocalAppServer::Scalar(const QString& sql) {
    Stmt s = Prepare(FDb, sql);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        int size = 0;
        const char* decl = sqlite3_column_decltype(s.get(), 0);
        TFieldType t = decl ? FieldTypeFromDeclared(QString::fromUtf8(decl), size) : TFieldType::ftUnknown;
        // Expressions such as COUNT(*) have no declared type, so the stored value decides.
        // Integers become ftLargeint whatever their size, whereas RunQuery picks ftInteger when
        // the value fits.
        if (t == TFieldType::ftUnknown) {
            const int st = sqlite3_column_type(s.get(), 0);
            t = st == SQLITE_INTEGER ? TFieldType::ftLargeint
                                     : (st == SQLITE_FLOAT ? TFieldType::ftFloat : TFieldType::ftString);
        }
        return ColumnValue(s.get(), 0, t);
    }
    if (rc != SQLITE_DONE)
        throw Exception(ErrorText(FDb));
    return Variant::Null();
}

void LocalAppServer::AddProvider(const QString& name, const QString& sql, const QString& keyFields,
                                 const QString& table) {
    Provider p;
    p.sql = sql;
    // "A; B" gives the keys "A" and "B"; an empty string gives none.
    for (const QString& k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        p.keys.append(k.trimmed());
    p.table = table;
    // Registering a name again replaces the earlier provider.
    FProviders.insert(name.toUpper(), p);
}

void LocalAppServer::AddMethod(const QString& name, std::function<TCallResult(const VariantList&)> fn) {
    // AS_Call looks here first, so a method registered as "EjecutarSQL" takes the place of the
    // built-in one.
    FMethods.insert(name.toUpper(), std::move(fn));
}

QList<LocalAppServer::Column> LocalAppServer::TableColumns(const QString& table) {
    QList<Column> cols;
    Stmt s = Prepare(FDb, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        Column c;
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        int size = 0;
        c.type = FieldTypeFromDeclared(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))), size);
        cols.append(c);
    }
    return cols;
}

TProviderRecords LocalAppServer::AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                               const Variant& commandText) {
    TProviderRecords out;
    RunQuery(provider, params, commandText, out.fields,
             [&](sqlite3_stmt* s, const std::vector<TFieldType>& types) {
                 std::vector<Variant> row;
                 row.reserve(types.size());
                 for (std::size_t c = 0; c < types.size(); ++c)
                     row.push_back(ColumnValue(s, int(c), types[c]));
                 out.rows.push_back(std::move(row));
             });
    return out;
}

TPackedRecords LocalAppServer::AS_GetPackedRecords(const QString& provider,
                                                   const QList<TProviderParam>& params,
                                                   const Variant& commandText) {
    TPackedRecords out;
    std::optional<PackedRowBuilder> builder;
    RunQuery(provider, params, commandText, out.fields,
             [&](sqlite3_stmt* s, const std::vector<TFieldType>& types) {
                 // Created at the first row and not earlier, because `out.fields` is empty until
                 // RunQuery fills it and expression types are settled just before this call.
                 if (!builder)
                     builder.emplace(FixedTextWidths(out.fields));
                 for (std::size_t c = 0; c < types.size(); ++c) {
                     const int col = int(c);
                     const bool text = types[c] == TFieldType::ftString ||
                                       types[c] == TFieldType::ftFixedChar || types[c] == TFieldType::ftMemo;
                     // Texts go from the database's UTF-8 straight into the row.
                     if (text && sqlite3_column_type(s, col) != SQLITE_NULL)
                         builder->AddText(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                          std::size_t(sqlite3_column_bytes(s, col)));
                     else
                         builder->Add(ColumnValue(s, col, types[c]));
                 }
                 // One builder serves all the rows: Take hands over the finished row, and the next
                 // value added starts another.
                 out.rows.push_back(builder->Take());
             });
    return out;
}

void LocalAppServer::RunQuery(const QString& provider, const QList<TProviderParam>& params,
                              const Variant& commandText, QList<TProviderField>& fields,
                              const std::function<void(sqlite3_stmt*, const std::vector<TFieldType>&)>& row) {
    // Counted before any check, so refused requests count as well.
    ++recordsCalls;
    const auto it = FProviders.constFind(provider.toUpper());
    if (it == FProviders.constEnd())
        throw Exception(QStringLiteral("Provider '%1' not found").arg(provider));
    QString sql = it->sql;
    // Non-blank command text replaces the provider's query; blank text falls back to it.
    if (!commandText.IsEmptyOrNull() && !commandText.AsString().trimmed().isEmpty())
        sql = commandText.AsString();
    lastCommandText = commandText.IsEmptyOrNull() ? QString() : commandText.AsString();
    if (sql.trimmed().isEmpty())
        throw Exception(QStringLiteral("Provider '%1' has no command text").arg(provider));

    Stmt s = Prepare(FDb, sql);
    // Command text comes from the client, so a statement that writes is refused before it is
    // stepped.
    if (!sqlite3_stmt_readonly(s.get()))
        throw Exception(QStringLiteral("Only queries can be opened"));
    const int np = sqlite3_bind_parameter_count(s.get());
    for (int i = 1; i <= np; ++i) {
        const char* raw = sqlite3_bind_parameter_name(s.get(), i);
        // SQLite returns the name with its prefix, so ":Id" becomes "Id". A parameter with no
        // match in `params` is bound as NULL.
        const QString name = raw ? QString::fromUtf8(raw).mid(1) : QString();
        Variant v = Variant::Null();
        for (const TProviderParam& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                v = p.value;
                break;
            }
        Bind(s.get(), i, v);
    }

    const int nc = sqlite3_column_count(s.get());
    std::vector<TFieldType> types(std::size_t(nc), TFieldType::ftUnknown);
    for (int c = 0; c < nc; ++c) {
        TProviderField f;
        f.name = QString::fromUtf8(sqlite3_column_name(s.get(), c));
        const char* decl = sqlite3_column_decltype(s.get(), c);
        int size = 0;
        f.type = decl ? FieldTypeFromDeclared(QString::fromUtf8(decl), size) : TFieldType::ftUnknown;
        f.size = size;
        const char* table = sqlite3_column_table_name(s.get(), c);
        const char* origin = sqlite3_column_origin_name(s.get(), c);
        // Both are null for an expression, which has no table column to take NOT NULL from.
        if (table && origin) {
            int notNull = 0, pk = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(FDb, nullptr, table, origin, nullptr, nullptr, &notNull, &pk,
                                              &autoinc) == SQLITE_OK)
                f.required = notNull != 0;
        }
        // Keys are compared with the result's column name, so in "SELECT ID AS Code" the key must
        // be called "Code".
        for (const QString& k : it->keys)
            if (k.compare(f.name, Qt::CaseInsensitive) == 0)
                f.key = true;
        types[std::size_t(c)] = f.type;
        fields.append(f);
    }
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (first) {
            // Expressions have no declared type: take the first row's.
            for (int c = 0; c < nc; ++c)
                if (types[std::size_t(c)] == TFieldType::ftUnknown) {
                    // A NULL in the first row gives ftString, and the type chosen here holds for
                    // the later rows too.
                    const int st = sqlite3_column_type(s.get(), c);
                    TFieldType t = st == SQLITE_INTEGER ? TFieldType::ftInteger
                                   : st == SQLITE_FLOAT ? TFieldType::ftFloat
                                   : st == SQLITE_BLOB  ? TFieldType::ftBlob
                                                        : TFieldType::ftString;
                    if (t == TFieldType::ftInteger) {
                        const sqlite3_int64 v = sqlite3_column_int64(s.get(), c);
                        // 3000000000 exceeds the 32-bit range, so such a column becomes
                        // ftLargeint.
                        if (v > 2147483647LL || v < -2147483648LL)
                            t = TFieldType::ftLargeint;
                    }
                    // Both lists change together: `types` drives how rows are read, `fields` is
                    // what the client receives.
                    types[std::size_t(c)] = t;
                    fields[c].type = t;
                }
            first = false;
        }
        row(s.get(), types);
    }
    if (rc != SQLITE_DONE)
        throw Exception(ErrorText(FDb));
    // With no rows there was no value to judge by, so untyped columns are declared as text.
    for (int c = 0; c < nc; ++c)
        if (fields[c].type == TFieldType::ftUnknown)
            fields[c].type = TFieldType::ftString;
}

TApplyResult LocalAppServer::AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) {
    // A negative limit means errors never stop the run.
    return AS_ApplyUpdatesMax(provider, delta, -1);
}

TApplyResult LocalAppServer::AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                                int maxErrors) {
    ++applyCalls;
    // Kept before the provider is checked, so tests can also see a delta that was refused.
    lastDelta = delta;
    const auto it = FProviders.constFind(provider.toUpper());
    if (it == FProviders.constEnd())
        throw Exception(QStringLiteral("Provider '%1' not found").arg(provider));
    if (it->table.isEmpty())
        throw Exception(QStringLiteral("Provider '%1' cannot resolve changes").arg(provider));
    const QList<Column> cols = TableColumns(it->table);
    // Maps a client's field name to the table's own spelling; nullptr marks a field the table
    // lacks, which the statements below leave out.
    auto column = [&](const QString& name) -> const Column* {
        for (const Column& c : cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };

    TApplyResult result;
    // Takes the write lock at once, so waiting for another writer happens here and not halfway
    // through the delta.
    Exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (std::size_t i = 0; i < delta.size(); ++i) {
        const TDeltaRow& d = delta[i];
        QString sql;
        VariantList values;
        // Appends its values to `values` as well as returning text, so it must run after the SET
        // values are in. Changing NAME to 'x' where ID was 7 gives SET "NAME" = ? WHERE "ID" = ?
        // with values 'x', 7.
        auto where = [&]() {
            QStringList parts;
            for (const QString& k : it->keys) {
                const Column* c = column(k);
                if (!c)
                    continue;
                const Variant* ov = FindValue(d.oldValues, k);
                // In SQL "= NULL" matches no row, hence IS NULL, which adds no placeholder and no
                // value.
                if (!ov || ov->IsEmptyOrNull()) {
                    parts.append(QStringLiteral("\"%1\" IS NULL").arg(c->name));
                } else if (c->type == TFieldType::ftFixedChar) {
                    // Trailing blanks are ignored on both sides, so a padded 'AB   ' from the
                    // client finds a stored 'AB'.
                    parts.append(QStringLiteral("RTRIM(\"%1\") = RTRIM(?)").arg(c->name));
                    values.append(*ov);
                } else {
                    parts.append(QStringLiteral("\"%1\" = ?").arg(c->name));
                    values.append(*ov);
                }
            }
            return parts.join(QStringLiteral(" AND "));
        };
        switch (d.kind) {
        case TUpdateKind::ukInsert: {
            QStringList names, marks;
            for (const auto& [name, v] : d.newValues)
                if (const Column* c = column(name)) {
                    names.append(QStringLiteral("\"%1\"").arg(c->name));
                    marks.append(QStringLiteral("?"));
                    values.append(v);
                }
            // Passing all texts in one arg call fills the marks in a single pass, so a "%2" inside
            // a name is not replaced.
            sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                      .arg(it->table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            break;
        }
        case TUpdateKind::ukModify: {
            QStringList sets;
            for (const auto& [name, v] : d.newValues)
                if (const Column* c = column(name)) {
                    sets.append(QStringLiteral("\"%1\" = ?").arg(c->name));
                    values.append(v);
                }
            // None of the changed fields belong to the table, so there is nothing to write and the
            // row counts as applied.
            if (sets.isEmpty()) {
                ++result.applied;
                continue;
            }
            sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3")
                      .arg(it->table, sets.join(QLatin1Char(',')), where());
            break;
        }
        case TUpdateKind::ukDelete:
            sql = QStringLiteral("DELETE FROM \"%1\" WHERE %2").arg(it->table, where());
            break;
        }
        // Lets a failing row be undone, trigger effects included, while earlier rows stay in the
        // transaction.
        Exec(QStringLiteral("SAVEPOINT delta_row"));
        QString error;
        try {
            // Local to the try block, so it is finalized before the savepoint is released or
            // rolled back.
            Stmt s = Prepare(FDb, sql);
            for (int b = 0; b < values.size(); ++b)
                Bind(s.get(), b + 1, values[b]);
            // Constraints and triggers report here. An update or delete that matches nothing still
            // ends with SQLITE_DONE, so the change count has to tell.
            if (sqlite3_step(s.get()) != SQLITE_DONE)
                error = ErrorText(FDb);
            else if (d.kind != TUpdateKind::ukInsert && sqlite3_changes(FDb) == 0)
                error = RefusedByOtherUser();
        } catch (const Exception& e) {
            error = e.Message();
        }
        if (error.isEmpty()) {
            Exec(QStringLiteral("RELEASE delta_row"));
            ++result.applied;
            continue;
        }
        // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it removes
        // it, or savepoints would pile up row after row.
        Exec(QStringLiteral("ROLLBACK TO delta_row"));
        Exec(QStringLiteral("RELEASE delta_row"));
        result.errors.append({int(i), error});
        // A limit of 0 stops at the first error, a limit of 2 at the third. Everything is then
        // undone and `applied` returns to 0, but the errors stay in the result.
        if (maxErrors >= 0 && result.errors.size() > maxErrors) {
            Exec(QStringLiteral("ROLLBACK"));
            result.applied = 0;
            return result;
        }
    }
    // Accepted rows are committed even if others failed within the limit.
    Exec(QStringLiteral("COMMIT"));
    return result;
}

TCallResult LocalAppServer::AS_Call(const QString& method, const VariantList& in) {
    const auto custom = FMethods.constFind(method.toUpper());
    if (custom != FMethods.constEnd())
        return (*custom)(in);
    if (method.compare(QLatin1String("EjecutarSQL"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Method '%1' not found").arg(method));
    // From here on failures come back as result 1 with a message, whereas an unknown method raises
    // an exception.
    TCallResult r;
    if (in.isEmpty()) {
        r.result = 1;
        r.error = QStringLiteral("No statement");
        return r;
    }
    try {
        Stmt s = Prepare(FDb, in.first().AsString());
        // The values follow the distinct parameter names in order of first appearance, which is
        // how SQLite numbers named parameters.
        const int np = sqlite3_bind_parameter_count(s.get());
        // `in[0]` is the statement, so parameter i takes `in[i]`. In "SET A = :x, B = :y WHERE C =
        // :x" there are two parameters: `in[1]` serves both uses of :x and `in[2]` serves :y.
        // Missing values become NULL.
        for (int i = 1; i <= np; ++i)
            Bind(s.get(), i, i < in.size() ? in[i] : Variant::Null());
        int rc;
        // Rows are discarded, but stepping continues to the end so that the statement completes
        // and late errors show.
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw Exception(ErrorText(FDb));
        r.result = 0;
    } catch (const Exception& e) {
        r.result = 1;
        r.error = e.Message();
    }
    return r;
}
