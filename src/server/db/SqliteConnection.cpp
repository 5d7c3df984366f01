/*
 * Runs SQL on an SQLite file and keeps a client session to the rows of its companies. Server texts
 * are compiled directly; client texts are compiled under an authorizer and, when they read company
 * tables, again through temporary views of them. The views narrow reads and temporary triggers
 * narrow writes, both by the list in temp.ZEL_EMPRESAS, which ScopeCompanies must fill beforehand.
 * A statement acquires its views while it is built and returns them when it is destroyed.
 * Rollbacks also undo temporary objects, so the rollback methods then bring the records and the
 * temp schema together again.
 */
#include "server/db/SqliteConnection.h"

#include "server/db/SqlText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// Field type of a declared column type of our DDL (see TDialect::ColumnType).
TFieldType TypeOfDecl(const QString& declUpper, int& size) {
    // Expects the declaration in upper case. VARCHAR(40) gives ftString with size 40;
    // NUMERIC(19,4) gives ftCurrency and NUMERIC(10,2) gives ftBCD with size 2, the scale. DECIMAL
    // gives ftBCD whatever its digits. A name not listed gives ftUnknown with size 0.
    size = 0;
    static const QRegularExpression kArgs(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = kArgs.match(declUpper);
    const int a = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int b = m.hasMatch() && m.lastCapturedIndex() >= 2 ? m.captured(2).toInt() : 0;
    const QString base = declUpper.section(u'(', 0, 0).trimmed();
    if (base == QLatin1String("VARCHAR") || base == QLatin1String("NVARCHAR")) {
        size = a;
        return TFieldType::ftString;
    }
    if (base == QLatin1String("CHAR") || base == QLatin1String("NCHAR") ||
        base == QLatin1String("CHARACTER")) {
        size = a;
        return TFieldType::ftFixedChar;
    }
    if (base == QLatin1String("SMALLINT"))
        return TFieldType::ftSmallint;
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT"))
        return TFieldType::ftInteger;
    if (base == QLatin1String("BIGINT"))
        return TFieldType::ftLargeint;
    if (base.startsWith(QLatin1String("DOUBLE")) || base == QLatin1String("FLOAT") ||
        base == QLatin1String("REAL"))
        return TFieldType::ftFloat;
    if (base == QLatin1String("NUMERIC")) {
        size = b;
        return (a == 19 && b == 4) ? TFieldType::ftCurrency : TFieldType::ftBCD;
    }
    if (base == QLatin1String("DECIMAL")) {
        size = b;
        return TFieldType::ftBCD;
    }
    if (base == QLatin1String("DATE"))
        return TFieldType::ftDate;
    if (base == QLatin1String("TIME"))
        return TFieldType::ftTime;
    if (base == QLatin1String("TIMESTAMP") || base == QLatin1String("DATETIME"))
        return TFieldType::ftDateTime;
    if (base == QLatin1String("BOOLEAN"))
        return TFieldType::ftBoolean;
    if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB"))
        return TFieldType::ftMemo;
    if (base == QLatin1String("BLOB"))
        return TFieldType::ftBlob;
    return TFieldType::ftUnknown;
}

QString Text16(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// upper()/lower() that know every letter (not only ASCII) and hand numbers back unchanged, so a
// text written for engines that accept UPPER on a number column ("UPPER(COD_EMPR) = :P") still
// compares number with number.
void CaseFunc(sqlite3_context* ctx, int, sqlite3_value** argv, bool upper) {
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(ctx, v);
        return;
    default: {
        const QByteArray out = (upper ? Text16(v).toUpper() : Text16(v).toLower()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since out is gone when the function
        // returns.
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    }
    }
}
void UpperFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    CaseFunc(ctx, argc, argv, true);
}
void LowerFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    CaseFunc(ctx, argc, argv, false);
}

// chr(n), as the other engines name it.
void ChrFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = QString(QChar(char32_t(sqlite3_value_int(argv[0])))).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The authorizer of client texts: reading and writing rows only, and of those only what the
// guard lets a client touch. The engine calls it for every table and column the statement
// reaches, whatever way the text names them (quoted, in a CTE, a subquery or a trigger).
//
// A client's statement that reads company tables is prepared again with the session's views of
// them in front of the tables (same names, in the temp schema), so that every read it makes sees
// only the rows of the session's companies. A statement that writes a company table cannot write
// through a view: its target is named main.T and only that name reaches the table itself. To be
// sure that nothing else of the text reaches a table directly (a subquery naming main.T), it is
// first prepared over an empty stand-in of the target in the temp schema, with every direct read
// of a company table refused; only then the real one, whose only direct reads are the target's.
enum class TAuthPass {
    Collect, // the text as given: which company tables it reads, which table it writes
    Check,   // the target is the temp stand-in: no direct read of a company table at all
    Run,     // through the views: only the target is read directly
};

// Lives on the statement constructor's stack and is carried from pass to pass: Collect fills
// companyReads and written, the constructor then sets target, stand and pass.
struct TAuthorizerState {
    const TClientGuard* guard = nullptr;
    QString denial;             // why the last refusal refused
    QSet<QString> companyReads; // company tables the statement reads
    QString written;            // the table the statement itself writes (Collect)
    TAuthPass pass = TAuthPass::Collect;
    QString target; // Check, Run: the company table the statement writes, if any
    QString stand;  // Check: the target's stand-in in the temp schema
};

QString Upper(const char* s) {
    return s ? QString::fromUtf8(s).toUpper() : QString();
}

QString StandInOf(const QString& table) {
    return QStringLiteral("ZEL_W_") + table;
}

// SQLite calls this while it compiles a statement. For a read a1 and a2 are table and column; a3
// is the database (main, temp) and inner the trigger or view causing the access, null when the
// statement's own text does. SQLITE_DENY makes the preparation fail with SQLITE_AUTH, and the
// reason waits in denial for the error message.
int ClientAuthorizer(void* data, int action, const char* a1, const char* a2, const char* a3,
                     const char* inner) {
    auto* st = static_cast<TAuthorizerState*>(data);
    const TClientGuard& g = *st->guard;
    auto deny = [&](QString why) {
        st->denial = std::move(why);
        return SQLITE_DENY;
    };
    // A read through a company view arrives with the view's name in inner, so it is not direct
    // although the table it reaches is in main.
    const bool direct = Upper(a3) == QLatin1String("MAIN") && !inner;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        const QString table = Upper(a1);
        if (g.noRead.contains(table))
            return deny(QStringLiteral("la tabla %1 es de uso reservado del servidor").arg(table));
        if (g.hiddenColumns.contains(table + u'.' + Upper(a2)))
            return deny(
                QStringLiteral("la columna %1.%2 es de uso reservado del servidor").arg(table, Upper(a2)));
        if (g.scopeReads && g.companyTables.contains(table)) {
            if (st->pass == TAuthPass::Collect) {
                // What the session's own triggers read is no read of the statement's.
                if (!inner)
                    st->companyReads.insert(table);
            } else if (direct && (st->pass == TAuthPass::Check || table != st->target))
                return deny(
                    QStringLiteral("la tabla %1 se lee solo con las filas de las empresas del usuario")
                        .arg(table));
        }
        return SQLITE_OK;
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        QString table = Upper(a1);
        if (Upper(a3) == QLatin1String("TEMP")) {
            if (st->pass != TAuthPass::Check || table != st->stand || inner)
                return deny(QStringLiteral("la tabla %1 es del servidor").arg(table));
            table = st->target;
        } else if (st->pass == TAuthPass::Check ||
                   (st->pass == TAuthPass::Run && !inner && table != st->target)) {
            // In Run a trigger may write other tables, the statement itself may not; in Check
            // nothing outside temp may be written.
            return deny(QStringLiteral("no se reconoce la tabla que modifica"));
        }
        if (g.noWrite.contains(table))
            return deny(QStringLiteral("la tabla %1 solo se modifica desde el servidor").arg(table));
        if (g.noChange.contains(table))
            return deny(QStringLiteral("el usuario no tiene permiso para modificar la tabla %1").arg(table));
        if (action == SQLITE_INSERT && !g.insert)
            return deny(QStringLiteral("el usuario no tiene permiso para insertar registros"));
        if (action == SQLITE_UPDATE && !g.update)
            return deny(QStringLiteral("el usuario no tiene permiso para modificar registros"));
        if (action == SQLITE_DELETE && !g.remove)
            return deny(QStringLiteral("el usuario no tiene permiso para borrar registros"));
        if (st->pass == TAuthPass::Collect && !inner) {
            // SQLite reports an update once per column, so the same table may come again; a
            // different one is refused.
            if (!st->written.isEmpty() && st->written != table)
                return deny(QStringLiteral("una sentencia modifica una sola tabla"));
            st->written = table;
        }
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        const QString fn = Upper(a2);
        if (fn == QLatin1String("LOAD_EXTENSION") || fn == QLatin1String("FTS3_TOKENIZER"))
            return deny(QStringLiteral("la función %1 no está permitida").arg(fn));
        return SQLITE_OK;
    }
    default:
        return deny(QStringLiteral("solo se permite leer y escribir registros"));
    }
}

class TSqliteStatement final : public IDbStatement {
public:
    // A server text, or a client text that reads no company table, is compiled once. Otherwise the
    // first compilation (Collect) serves to learn the tables, and the text is compiled again
    // through the views: in Run for a query, in Check and then Run for a write. A constructor that
    // throws gets no destructor call, so the failure paths have to clean up themselves.
    TSqliteStatement(TSqliteConnection& conn, const QString& sql, bool clientText) : FConn(conn) {
        const SqlText::TParsed parsed = SqlText::Parse(sql);
        FNames = parsed.paramNames;
        auto engineText = [](const SqlText::TParsed& p) {
            // SQLite numbers parameters from 1: the first name becomes ?1 at each occurrence, so
            // one bind serves them all.
            return SqlText::Rewrite(p, [](int i) { return QStringLiteral("?%1").arg(i + 1); }).toUtf8();
        };
        QByteArray text = engineText(parsed);
        sqlite3* db = conn.Handle();
        // A view that could not be dropped earlier would take the place of its table in this text,
        // as temp names are found before main.
        conn.DropPendingViews();
        TAuthorizerState auth;
        auth.guard = &conn.ClientGuard();
        const char* tail = nullptr;
        // Reads text at the time of the call, so each pass changes text first. The authorizer is
        // taken off at once because auth is a local variable. tail points into text, which
        // therefore must not change between the last call and the check of tail.
        auto prepare = [&] {
            if (clientText)
                sqlite3_set_authorizer(db, ClientAuthorizer, &auth);
            const int r = sqlite3_prepare_v3(db, text.constData(), int(text.size()), 0, &FStmt, &tail);
            if (clientText)
                sqlite3_set_authorizer(db, nullptr, nullptr);
            return r;
        };
        auto refusal = [&] {
            return EDbError(auth.denial.isEmpty()
                                ? QStringLiteral("La sentencia SQL no está permitida.")
                                : QStringLiteral("La sentencia SQL no está permitida: %1.").arg(auth.denial));
        };
        int rc = prepare();
        // companyReads is filled by the authorizer alone, so a server text skips this block.
        if (rc == SQLITE_OK && FStmt && !auth.companyReads.isEmpty()) {
            const bool writes = !sqlite3_stmt_readonly(FStmt);
            sqlite3_finalize(FStmt);
            FStmt = nullptr;
            QSet<QString> views = auth.companyReads;
            SqlText::TWriteTarget target;
            if (writes) {
                // The engine's target and the text's must be the same table, so that the text
                // names the target where it is replaced.
                target = SqlText::WriteTarget(parsed);
                if (target.first < 0 || target.name != auth.written) {
                    auth.denial = QStringLiteral("no se reconoce la tabla que modifica");
                    throw refusal();
                }
                auth.target = target.name;
                // The target gets its view too, so that its bare name elsewhere in the text, as in
                // a subquery, means the view while main.T means the table.
                if (auth.guard->companyTables.contains(target.name))
                    views.insert(target.name);
            }
            FViews = QStringList(views.cbegin(), views.cend());
            conn.AcquireCompanyViews(FViews);
            // Swaps the tokens first to last of the original text for name and parses the result
            // again, since the offsets behind it have moved. "UPDATE T SET A = :X" becomes UPDATE
            // main."T" SET A = ?1. The parameters keep their order, so FNames still fits.
            auto withTarget = [&](const QString& name) {
                const SqlText::TToken& a = parsed.tokens[target.first];
                const SqlText::TToken& b = parsed.tokens[target.last];
                QString out = sql;
                out.replace(a.pos, b.pos + b.len - a.pos, name);
                return engineText(SqlText::Parse(out));
            };
            if (writes) {
                auth.stand = StandInOf(target.name);
                conn.EnsureStandIn(target.name, auth.stand);
                const bool aliased = target.last + 1 < parsed.tokens.size() &&
                                     parsed.tokens[target.last + 1].kind == SqlText::TTokenKind::Word &&
                                     parsed.tokens[target.last + 1].text == QLatin1String("AS");
                text =
                    withTarget(QStringLiteral("temp.\"%1\"%2")
                                   .arg(auth.stand,
                                        aliased ? QString() : QStringLiteral(" AS \"%1\"").arg(target.name)));
                auth.pass = TAuthPass::Check;
                rc = prepare();
                // Check is compiled to be judged and is not run; only when it passes does the text
                // get the real table's name.
                sqlite3_finalize(FStmt);
                FStmt = nullptr;
                if (rc == SQLITE_OK)
                    text = withTarget(QStringLiteral("main.\"%1\"").arg(target.name));
            }
            if (rc == SQLITE_OK) {
                auth.pass = TAuthPass::Run;
                rc = prepare();
            }
        }
        if (rc != SQLITE_OK) {
            ReleaseViews();
            if (rc == SQLITE_AUTH)
                throw refusal();
            conn.Raise(rc);
        }
        if (!FStmt)
            throw EDbError(QStringLiteral("La sentencia SQL está vacía."));
        // tail is what follows the first statement. Spaces and comments give no tokens and pass;
        // "SELECT 1; SELECT 2" is refused, for server texts as well.
        if (tail && !SqlText::Parse(QString::fromUtf8(tail)).tokens.isEmpty()) {
            sqlite3_finalize(FStmt);
            FStmt = nullptr;
            ReleaseViews();
            throw EDbError(QStringLiteral("Solo se permite una sentencia SQL por solicitud."));
        }
        const int n = sqlite3_column_count(FStmt);
        FColumns.resize(n);
        for (int i = 0; i < n; ++i) {
            TDbColumn& c = FColumns[i];
            // name is the label in the result. For an expression such as COUNT(*) table and column
            // stay empty and the type is left at its default.
            c.name = QString::fromUtf8(sqlite3_column_name(FStmt, i)).toUpper();
            if (const char* t = sqlite3_column_table_name(FStmt, i))
                c.table = QString::fromUtf8(t).toUpper();
            if (const char* o = sqlite3_column_origin_name(FStmt, i))
                c.column = QString::fromUtf8(o).toUpper();
            if (const char* d = sqlite3_column_decltype(FStmt, i))
                c.type = TypeOfDecl(QString::fromUtf8(d).toUpper(), c.size);
            if (!c.table.isEmpty() && !c.column.isEmpty()) {
                int notNull = 0, pk = 0, autoinc = 0;
                sqlite3_table_column_metadata(
                    db, sqlite3_column_database_name(FStmt, i), sqlite3_column_table_name(FStmt, i),
                    sqlite3_column_origin_name(FStmt, i), nullptr, nullptr, &notNull, &pk, &autoinc);
                c.notNull = notNull != 0;
            }
        }
    }
    ~TSqliteStatement() override {
        // The statement goes first, so that no view is dropped while this statement still uses it.
        sqlite3_finalize(FStmt);
        ReleaseViews();
    }

    const QStringList& ParamNames() const override { return FNames; }

    void Bind(const QString& name, const Variant& value) override {
        const int i = int(FNames.indexOf(name.toUpper()));
        if (i < 0)
            throw EDbError(QStringLiteral("La sentencia no tiene el parámetro %1.").arg(name));
        BindAt(i, value);
    }

    void BindAt(int index, const Variant& v) override {
        // SQLite refuses to bind while a statement is in the middle of a run, so a pending result
        // is given up here. Values bound earlier stay in force.
        Reset();
        const int p = index + 1;
        int rc = SQLITE_OK;
        switch (v.VarType()) {
        case TVarType::Empty:
        case TVarType::Null:
            rc = sqlite3_bind_null(FStmt, p);
            break;
        case TVarType::Boolean:
            rc = sqlite3_bind_int(FStmt, p, v.AsBoolean() ? 1 : 0);
            break;
        case TVarType::Integer:
        case TVarType::Int64:
            rc = sqlite3_bind_int64(FStmt, p, v.AsInt64());
            break;
        case TVarType::Double:
        case TVarType::Currency:
            rc = sqlite3_bind_double(FStmt, p, v.AsFloat());
            break;
        case TVarType::Date: {
            const QByteArray t = TDialect::DateTimeText(v.AsDateTime()).toUtf8();
            rc = sqlite3_bind_text(FStmt, p, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case TVarType::String: {
            const QByteArray t = v.AsString().toUtf8();
            rc = sqlite3_bind_text(FStmt, p, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case TVarType::Bytes: {
            const QByteArray b = v.AsBytes();
            rc = sqlite3_bind_blob(FStmt, p, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case TVarType::Array:
            throw EDbError(QStringLiteral("El valor de un parámetro no puede ser un arreglo."));
        }
        if (rc != SQLITE_OK)
            FConn.Raise(rc);
    }

    // Takes the first step at once, so that a write happens and its error shows up here and not in
    // Next. A first row is kept with FPending for Next to hand out; a statement without rows is
    // finished and reset here.
    void Execute() override {
        Reset();
        FReset = false;
        FChanges = 0;
        FConn.ArmDeadline();
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) {
            FPending = true;
        } else if (rc == SQLITE_DONE) {
            FPending = false;
            // sqlite3_changes64 keeps the count of the last write on the connection, so a query
            // would report the number of another statement.
            if (!sqlite3_stmt_readonly(FStmt))
                FChanges = sqlite3_changes64(FConn.Handle());
            sqlite3_reset(FStmt);
            FReset = true;
        } else {
            sqlite3_reset(FStmt);
            FReset = true;
            FConn.Raise(rc);
        }
        FHaveRow = false;
    }

    // With two rows, Execute steps to the first, the first Next hands it out, the second Next
    // steps to the second row, and the third meets the end, resets and returns false.
    bool Next() override {
        if (FPending) {
            FPending = false;
            FHaveRow = true;
            return true;
        }
        // Stepping a statement that has been reset would run it from the start again.
        if (FReset) {
            FHaveRow = false;
            return false;
        }
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) {
            FHaveRow = true;
            return true;
        }
        FHaveRow = false;
        sqlite3_reset(FStmt);
        FReset = true;
        if (rc != SQLITE_DONE)
            FConn.Raise(rc);
        return false;
    }

    int ColumnCount() const override { return int(FColumns.size()); }
    const TDbColumn& Column(int i) const override { return FColumns[i]; }

    // Meant for the row of the last Next that returned true. The storage class decides how the
    // value is read, the declared type what it becomes: a NUMERIC(19,4) column may hold 5 as an
    // integer, which comes out as Currency. Date text that does not parse comes out as a string.
    Variant Value(int i) const override {
        const int st = sqlite3_column_type(FStmt, i);
        if (st == SQLITE_NULL)
            return Variant::Null();
        const TFieldType t = FColumns[i].type;
        switch (st) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(FStmt, i);
            switch (t) {
            case TFieldType::ftBoolean:
                return Variant(v != 0);
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
                return Variant(int(v));
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                return Variant(double(v));
            case TFieldType::ftCurrency:
                return Variant::Currency(double(v));
            default:
                return Variant(v);
            }
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(FStmt, i);
            if (t == TFieldType::ftCurrency)
                return Variant::Currency(v);
            return Variant(v);
        }
        case SQLITE_BLOB:
            return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(FStmt, i)),
                                      sqlite3_column_bytes(FStmt, i)));
        default: {
            QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i)),
                                          sqlite3_column_bytes(FStmt, i));
            if (t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime) {
                TDateTime d;
                if (TDialect::ParseDateTimeText(s, d))
                    return Variant(d);
            }
            return Variant(std::move(s));
        }
        }
    }

    // Lends SQLite's own buffer without a copy; it is valid until the next step, reset or finalize
    // of the statement. False sends the caller to Value: for NULL, numbers and blobs, and for date
    // columns, whose text has to be converted.
    bool TextAt(int i, const char*& utf8, qsizetype& bytes) const override {
        if (sqlite3_column_type(FStmt, i) != SQLITE_TEXT)
            return false;
        const TFieldType t = FColumns[i].type;
        if (t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime)
            return false;
        utf8 = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
        bytes = sqlite3_column_bytes(FStmt, i);
        return utf8 != nullptr;
    }

    qint64 RowsAffected() const override { return FChanges; }
    bool IsReadOnly() const override { return sqlite3_stmt_readonly(FStmt) != 0; }

private:
    void ReleaseViews() {
        if (!FViews.isEmpty())
            FConn.ReleaseCompanyViews(FViews);
        FViews.clear();
    }
    void Reset() {
        if (!FReset) {
            sqlite3_reset(FStmt);
            FReset = true;
            FPending = false;
        }
    }

    TSqliteConnection& FConn;
    sqlite3_stmt* FStmt = nullptr;
    QStringList FViews; // the session's company views this statement reads
    QStringList FNames;
    std::vector<TDbColumn> FColumns;
    bool FPending = false;
    bool FReset = true;
    bool FHaveRow = false;
    qint64 FChanges = 0;
};

} // namespace

// SQLite calls this at intervals while a statement runs; 1 makes the running step fail with
// SQLITE_INTERRUPT. A deadline of 0 means no limit.
int SqliteProgress(void* data) {
    auto* c = static_cast<TSqliteConnection*>(data);
    return c->FDeadlineMs > 0 && QDeadlineTimer::current().deadline() > c->FDeadlineMs ? 1 : 0;
}

// SQLite looks in temp before main, so the view hides the table; main.%1 inside it keeps the view
// from naming itself. With companies 1 and 3 it shows rows with COD_EMPR 1, 3 or NULL. The list is
// read at each use, so a change of companies needs no new view.
void TSqliteConnection::CreateCompanyView(const QString& table) {
    Exec(
        QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS SELECT * FROM main.%1 WHERE COD_EMPR IS NULL OR "
                       "COD_EMPR IN (SELECT COD_EMPR FROM temp.ZEL_EMPRESAS)")
            .arg(table)
            .toUtf8()
            .constData());
}

// Counts the users of each view and creates it for the first. A view whose drop is still waiting
// is taken off that list, or the next DropPendingViews would remove it under its new user; IF NOT
// EXISTS accepts it as it stands.
void TSqliteConnection::AcquireCompanyViews(const QStringList& tables) {
    for (const QString& t : tables) {
        if (FViewRefs[t]++ > 0)
            continue;
        FPendingDrops.removeAll(t);
        CreateCompanyView(t);
    }
}

void TSqliteConnection::ResyncTempObjects() {
    // A rollback takes back the creation and the drop of the session's views and stand-ins along
    // with the rows: a dropped view would come back in front of the table, a statement still
    // open would lose its view.
    QSet<QString> views, tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FDb, "SELECT type, name FROM sqlite_temp_master WHERE type IN ('view', 'table')",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = Upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "view") == 0 ? views : tables)
                .insert(name);
        }
    }
    sqlite3_finalize(st);
    for (const QString& v : std::as_const(views))
        if (!FViewRefs.contains(v) && !FPendingDrops.contains(v))
            FPendingDrops.append(v);
    DropPendingViews();
    for (auto it = FViewRefs.cbegin(); it != FViewRefs.cend(); ++it)
        if (!views.contains(it.key()))
            CreateCompanyView(it.key());
    FStandIns.intersect(tables);
}

// WHERE 0 takes over the columns and no rows, which is enough for the Check pass to compile
// against. The table stays for later statements, and FStandIns saves creating it again.
void TSqliteConnection::EnsureStandIn(const QString& table, const QString& standIn) {
    if (FStandIns.contains(standIn))
        return;
    Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"%1\" AS SELECT * FROM main.\"%2\" WHERE 0")
             .arg(standIn, table)
             .toUtf8()
             .constData());
    FStandIns.insert(standIn);
}

// With two statements on a view, the first release lowers the count to 1 and leaves the view; the
// second takes it to 0 and queues the drop, which is tried at once.
void TSqliteConnection::ReleaseCompanyViews(const QStringList& tables) {
    for (const QString& t : tables) {
        auto it = FViewRefs.find(t);
        if (it == FViewRefs.end() || --*it > 0)
            continue;
        FViewRefs.erase(it);
        FPendingDrops.append(t);
    }
    DropPendingViews();
}

// Statement destructors reach this, so a failed drop raises nothing: the name stays queued and the
// next call tries again. Running backwards lets removeAt take an entry without shifting those
// still to come.
void TSqliteConnection::DropPendingViews() {
    for (qsizetype i = FPendingDrops.size() - 1; i >= 0; --i) {
        // A view left in place would stand in front of the table for the server's own writes.
        char* err = nullptr;
        const QByteArray sql = QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(FPendingDrops[i]).toUtf8();
        if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK)
            FPendingDrops.removeAt(i);
        sqlite3_free(err);
    }
}

// The flag is set first, so that the statement stopped by the interrupt finds it in Raise. SQLite
// allows sqlite3_interrupt from a thread other than the one running the statement.
void TSqliteConnection::Interrupt() {
    FInterrupted = true;
    sqlite3_interrupt(FDb);
}

// Turns the limit into a point in time: 5000 ms at clock 100000 gives a deadline of 105000. No
// limit gives 0, which SqliteProgress ignores.
void TSqliteConnection::ArmDeadline() {
    FDeadlineMs = FTimeoutMs > 0 ? QDeadlineTimer::current().deadline() + FTimeoutMs : 0;
}

TSqliteConnection::TSqliteConnection(const QString& path) : FPath(path) {
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        QDir().mkpath(fi.absolutePath());
    const QByteArray p = QFile::encodeName(path);
    // NOMUTEX leaves out SQLite's own locking, so one thread at a time may use the connection.
    const int rc = sqlite3_open_v2(p.constData(), &FDb,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and has to be
        // closed; the text is copied out first.
        const QString msg =
            FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EDbError(QStringLiteral("%1: %2").arg(path, msg));
    }
    // Without extended codes a key violation would come as plain SQLITE_CONSTRAINT, and Raise and
    // Exec could not tell it from other constraints.
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, 30000);
    sqlite3_progress_handler(FDb, 10000, SqliteProgress, this);
    Exec("PRAGMA journal_mode = WAL");
    Exec("PRAGMA synchronous = FULL");
    Exec("PRAGMA foreign_keys = ON");
    // A row that REPLACE removes passes the delete triggers of the session's companies too.
    Exec("PRAGMA recursive_triggers = ON");
    // LIKE compares letter case as the other engine does.
    Exec("PRAGMA case_sensitive_like = ON");
    // upper and lower replace SQLite's built-in functions of the same name. The deterministic flag
    // lets them be used in indexes.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(FDb, "upper", 1, flags, nullptr, UpperFunc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(FDb, "lower", 1, flags, nullptr, LowerFunc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(FDb, "chr", 1, flags, nullptr, ChrFunc, nullptr, nullptr, nullptr);
}

TSqliteConnection::~TSqliteConnection() {
    sqlite3_close_v2(FDb);
}

QString TSqliteConnection::DatabaseName() const {
    return QFileInfo(FPath).fileName();
}
QString TSqliteConnection::ServerName() const {
    return QHostInfo::localHostName();
}

// The server's stop is tested first: with a time limit set, the same result code would otherwise
// be reported as a timeout.
void TSqliteConnection::Raise(int rc) const {
    if (rc == SQLITE_INTERRUPT && FInterrupted)
        throw EDbError(QStringLiteral("La sentencia se interrumpió porque el servidor se está deteniendo."));
    if (rc == SQLITE_INTERRUPT && FTimeoutMs > 0)
        throw EDbError(StatementTimeoutText(FTimeoutMs));
    const QString msg = QString::fromUtf8(sqlite3_errmsg(FDb));
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw EDbUniqueViolation(msg);
    throw EDbError(msg);
}

void TSqliteConnection::Exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw EDbUniqueViolation(msg);
        throw EDbError(msg);
    }
}

std::unique_ptr<IDbStatement> TSqliteConnection::Prepare(const QString& sql, bool clientText) {
    return std::make_unique<TSqliteStatement>(*this, sql, clientText);
}

void TSqliteConnection::ExecScript(const QString& sql) {
    Exec(sql.toUtf8().constData());
}
void TSqliteConnection::Begin(bool write) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write inside the transaction.
    Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}
void TSqliteConnection::Commit() {
    Exec("COMMIT");
}
void TSqliteConnection::Rollback() {
    // Some errors make SQLite roll back by itself; a ROLLBACK with no transaction open would then
    // fail.
    if (!sqlite3_get_autocommit(FDb)) {
        Exec("ROLLBACK");
        ResyncTempObjects();
    }
}
bool TSqliteConnection::InTransaction() const {
    return !sqlite3_get_autocommit(FDb);
}
void TSqliteConnection::Savepoint(const QString& name) {
    Exec(("SAVEPOINT " + name).toUtf8().constData());
}
void TSqliteConnection::ReleaseSavepoint(const QString& name) {
    Exec(("RELEASE " + name).toUtf8().constData());
}
void TSqliteConnection::RollbackToSavepoint(const QString& name) {
    Exec(("ROLLBACK TO " + name).toUtf8().constData());
    ResyncTempObjects();
}

void TSqliteConnection::ExecuteReadOnly(IDbStatement& st) {
    if (!st.IsReadOnly())
        throw EDbError(QStringLiteral("Una consulta no puede modificar datos."));
    st.Execute();
}

void TSqliteConnection::PrepareClientAccess(const TClientAccess&) {
    // Nothing to prepare: the authorizer and the session's triggers live on each connection.
}

// The company list is refilled on each call. The triggers read it when they fire, so they are
// created only when the list of tables differs from the last one.
void TSqliteConnection::ScopeCompanies(IDbConnection&, const QStringList& tables,
                                       const QList<int>& companies) {
    // Temporary triggers of this connection keep every write, the server's statements and the
    // client's alike, to the rows of the session's companies; clients never write the temp schema.
    // A row of another company is left alone as if it were not there (an update or delete of it
    // changes nothing, as the other engine's row policies do, so that whether a statement failed
    // tells nothing of the other company's rows); writing a row into another company is refused.
    Exec("CREATE TEMP TABLE IF NOT EXISTS ZEL_EMPRESAS (COD_EMPR INTEGER PRIMARY KEY)");
    Exec("DELETE FROM temp.ZEL_EMPRESAS");
    {
        // OR IGNORE lets a company appear twice in the list.
        auto st =
            Prepare(QStringLiteral("INSERT OR IGNORE INTO temp.ZEL_EMPRESAS (COD_EMPR) VALUES (:E)"), false);
        for (int c : companies) {
            st->BindAt(0, c);
            st->Execute();
        }
    }
    if (FScopedTables == tables)
        return;
    const QString refuse =
        QStringLiteral("RAISE(ABORT, 'El registro es de una empresa a la que el usuario no tiene acceso.')");
    // True for a row of a company outside the list. A NULL COD_EMPR counts as inside, as in the
    // company views.
    auto outside = [](const char* row) {
        return QStringLiteral("(%1.COD_EMPR IS NOT NULL AND %1.COD_EMPR NOT IN (SELECT COD_EMPR FROM "
                              "temp.ZEL_EMPRESAS))")
            .arg(QLatin1String(row));
    };
    for (const QString& t : tables) {
        Exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ZEL_EMPI_%1 BEFORE INSERT ON main.%1 WHEN %2 "
                            "BEGIN SELECT %3; END")
                 .arg(t, outside("NEW"), refuse)
                 .toUtf8()
                 .constData());
        // The old row is tested first. With company 1 allowed, an update of a row of company 2 is
        // skipped by RAISE(IGNORE) whatever it would write, while moving a row from company 1 to 2
        // gets the error.
        Exec(QStringLiteral(
                 "CREATE TEMP TRIGGER IF NOT EXISTS ZEL_EMPU_%1 BEFORE UPDATE ON main.%1 WHEN %2 OR "
                 "%3 BEGIN SELECT CASE WHEN %2 THEN RAISE(IGNORE) ELSE %4 END; END")
                 .arg(t, outside("OLD"), outside("NEW"), refuse)
                 .toUtf8()
                 .constData());
        Exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ZEL_EMPD_%1 BEFORE DELETE ON main.%1 WHEN %2 "
                            "BEGIN SELECT RAISE(IGNORE); END")
                 .arg(t, outside("OLD"))
                 .toUtf8()
                 .constData());
    }
    // Recorded at the end, so a call that failed midway goes through the triggers again next time;
    // IF NOT EXISTS skips those already there.
    FScopedTables = tables;
}

QStringList TSqliteConnection::TableNames() {
    QStringList out;
    auto st = Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), false);
    st->Execute();
    while (st->Next())
        out.append(st->Value(0).AsString().toUpper());
    return out;
}
