#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/IAppServer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TSchema;

// The database behind the server, through one small interface with an implementation per C
// library (sqlite3, libpq). Texts use named parameters ":NAME"; a name repeated in a text is one
// parameter and names compare without regard to case.

enum class TDialectKind { Sqlite, Postgres };

// What differs between the databases, in one place: type names, date text form and the engine
// text the clients read.
class TDialect {
public:
    explicit TDialect(TDialectKind kind) : FKind(kind) {}
    TDialectKind Kind() const { return FKind; }
    bool IsSqlite() const { return FKind == TDialectKind::Sqlite; }
    bool IsPostgres() const { return FKind == TDialectKind::Postgres; }

    // Engine text of the login answer ("SQLITE", "PG").
    QString EngineName() const;
    // Column type of the DDL for a field type.
    QString ColumnType(TFieldType type, int size, int precision, int scale) const;
    QString IdentityColumnType() const; // a generated 64-bit key
    QString BooleanLiteral(bool v) const;

    // Dates travel as "YYYY-MM-DD HH:MM:SS" (second precision on both engines, so that the same
    // value compares equal wherever it was written).
    static QString DateTimeText(TDateTime d);
    static bool ParseDateTimeText(const QString& text, TDateTime& out);

private:
    TDialectKind FKind;
};

// One column of a result, as far as the database tells it; `table` and `column` name the base
// column when the value comes straight from one.
struct TDbColumn {
    QString name; // as the statement names it, upper case
    QString table;
    QString column;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
    bool notNull = false;
};

ZEL_DECLARE_EXCEPTION(EDbError, EDatabaseError)
// A UNIQUE or PRIMARY KEY constraint refused the write.
ZEL_DECLARE_EXCEPTION(EDbUniqueViolation, EDbError)

// What a client's text may touch, decided by the engine where it can (SQLite's authorizer; on
// PostgreSQL the client role's privileges do the same). Names are upper case.
struct TClientGuard {
    QSet<QString> noRead;        // tables a client text never reads
    QSet<QString> hiddenColumns; // "TABLE.COLUMN": secret columns no client text reads
    QSet<QString> noWrite;       // tables only the server writes
    // The session's rights: statements that insert, change or delete rows.
    bool insert = true, update = true, remove = true;
    QSet<QString> noChange; // tables the session's rights do not let it change
    // Rows of these tables a client's query reads only of the session's companies (SQLite reads
    // them through views of the session; PostgreSQL's row policies do it for every statement).
    QSet<QString> companyTables;
    bool scopeReads = false;
};

// What the server grants the clients in a database: every table of the schema, less the reads and
// writes of TClientGuard; tables that take only inserts from clients (the audit trail); the
// tables whose rows belong to a company.
struct TClientAccess {
    QString clientRole;                 // PostgreSQL: the role of the sessions' connections
    QHash<QString, QStringList> tables; // table → its columns
    QSet<QString> noRead, hiddenColumns, noWrite, insertOnly;
    QStringList companyTables;
};

class IDbStatement {
public:
    virtual ~IDbStatement() = default;

    // Distinct parameter names (upper case) in the order of their first appearance.
    virtual const QStringList& ParamNames() const = 0;
    // Binds by name (any case); an unknown name raises EDbError.
    virtual void Bind(const QString& name, const Variant& value) = 0;
    virtual void BindAt(int index, const Variant& value) = 0;

    // Runs the statement with the values bound; a query is then read with Next().
    virtual void Execute() = 0;
    virtual bool Next() = 0;
    virtual int ColumnCount() const = 0;
    virtual const TDbColumn& Column(int i) const = 0;
    // Value of the current row, converted by the column's type (dates to TDateTime, ...).
    virtual Variant Value(int i) const = 0;
    // The current row's value of column `i` when Value would give it as a plain text: its UTF-8
    // bytes as the engine holds them, valid until the next Next(). False otherwise (a null, a
    // number, a date, ...): then Value reads it.
    virtual bool TextAt(int i, const char*& utf8, qsizetype& bytes) const {
        (void)i;
        (void)utf8;
        (void)bytes;
        return false;
    }
    virtual qint64 RowsAffected() const = 0;
    // True when the statement changes nothing in the database (when the engine can tell before
    // running it; otherwise true and the engine enforces it at run time, see ExecuteReadOnly).
    virtual bool IsReadOnly() const = 0;
};

class IDbConnection {
public:
    virtual ~IDbConnection() = default;

    virtual const TDialect& Dialect() const = 0;
    // The database's name and the server's name, as the login answer shows them.
    virtual QString DatabaseName() const = 0;
    virtual QString ServerName() const = 0;

    // A statement of one SQL text. `clientText` marks a text that comes from a client: the engine
    // then also refuses what the server never runs for a client (attach, pragma, DDL).
    virtual std::unique_ptr<IDbStatement> Prepare(const QString& sql, bool clientText = false) = 0;
    // Runs a text without parameters (DDL of the schema; may hold several statements).
    virtual void ExecScript(const QString& sql) = 0;

    // Transactions; `write` takes the write lock at once (SQLite), so that two writers never
    // deadlock on an upgrade.
    virtual void Begin(bool write = true) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    virtual void Savepoint(const QString& name) = 0;
    virtual void ReleaseSavepoint(const QString& name) = 0;
    virtual void RollbackToSavepoint(const QString& name) = 0;
    // Runs a query so that the engine itself refuses any change it would make.
    virtual void ExecuteReadOnly(IDbStatement& st) = 0;
    // The same for a query whose rows are read at once with Next and nothing else run on this
    // connection meanwhile: an engine may then bring them as they are stepped.
    virtual void OpenCursor(IDbStatement& st) { ExecuteReadOnly(st); }

    // Existing table names, upper case.
    virtual QStringList TableNames() = 0;

    // A save unit of the session on this connection: while open, its transaction begins with the
    // first TDbTransaction (so that reads before it take no write lock) and every TDbTransaction
    // becomes a savepoint of it; EndDbUnit commits or rolls it back.
    struct TUnitState {
        bool open = false;
        bool begun = false; // the unit's transaction was begun
        int depth = 0;      // savepoints open inside it
    };
    TUnitState& Unit() { return FUnitState; }

    // Confines what this connection writes (and, where the engine can, reads) in `tables` (the
    // tables with a COD_EMPR column) to the rows of `companies`; rows without a company stay
    // free. `server` is the server's own connection to the same database (PostgreSQL keeps the
    // session's companies in a table only the server writes).
    virtual void ScopeCompanies(IDbConnection& server, const QStringList& tables,
                                const QList<int>& companies) = 0;

    // The database ended the connection (a server restart, an administrator): it serves nothing
    // more and is opened again.
    virtual bool Lost() const { return false; }
    // Asks the statement running on this connection to stop (the server is shutting down). Safe
    // from another thread; nothing happens when no statement runs.
    virtual void Interrupt() {}

    // Interrupts a statement of this connection that runs longer than `ms` (0: no limit), with
    // StatementTimeoutText.
    virtual void SetStatementTimeout(int ms) = 0;
    static QString StatementTimeoutText(int ms) {
        return QStringLiteral("La sentencia superó el tiempo máximo de %1 segundos y se interrumpió.")
            .arg(ms / 1000.0);
    }

    // Makes the database ready for the sessions' connections (PostgreSQL: refuses a superuser, the
    // client role's privileges and row policies). Raises EDbError when it cannot.
    virtual void PrepareClientAccess(const TClientAccess& access) = 0;

    // The rules for client texts prepared with clientText = true.
    void SetClientGuard(TClientGuard guard) { FGuard = std::move(guard); }
    const TClientGuard& ClientGuard() const { return FGuard; }

private:
    TClientGuard FGuard;
    TUnitState FUnitState;
};

// Rolls back unless committed. Inside a save unit it is a savepoint of the unit's transaction.
class TDbTransaction {
public:
    explicit TDbTransaction(IDbConnection& db, bool write = true) : FDb(db) {
        IDbConnection::TUnitState& u = FDb.Unit();
        if (!u.open) {
            FDb.Begin(write);
            return;
        }
        if (!u.begun) {
            FDb.Begin(true);
            u.begun = true;
        } else if (!FDb.InTransaction()) {
            throw EDbError(UnitLostText());
        }
        FLevel = QStringLiteral("ZEL_UNIDAD_%1").arg(u.depth + 1);
        FDb.Savepoint(FLevel);
        ++u.depth;
    }
    ~TDbTransaction() {
        if (FDone)
            return;
        try {
            if (FLevel.isEmpty()) {
                FDb.Rollback();
                return;
            }
            --FDb.Unit().depth;
            if (FDb.InTransaction()) {
                FDb.RollbackToSavepoint(FLevel);
                FDb.ReleaseSavepoint(FLevel);
            }
        } catch (...) {
        }
    }
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    void Commit() {
        if (FLevel.isEmpty()) {
            FDb.Commit();
        } else {
            FDb.ReleaseSavepoint(FLevel);
            --FDb.Unit().depth;
        }
        FDone = true;
    }
    static QString UnitLostText() {
        return QStringLiteral(
            "La transacción de la sesión se perdió en la base de datos; no se guardó ningún cambio.");
    }

private:
    IDbConnection& FDb;
    QString FLevel; // the savepoint inside a save unit
    bool FDone = false;
};

// Ends the connection's save unit: commits (or rolls back) what it wrote. A unit whose transaction
// the database ended on its own raises on commit.
inline void EndDbUnit(IDbConnection& db, bool commit) {
    const bool begun = db.Unit().begun;
    db.Unit() = {};
    if (!begun)
        return;
    if (!db.InTransaction()) {
        if (commit)
            throw EDbError(TDbTransaction::UnitLostText());
        return;
    }
    if (commit)
        db.Commit();
    else
        db.Rollback();
}

// Opens a database by its URL: "sqlite:PATH" or "postgresql://…" (libpq's URI form). Raises
// EDbError with the database's text when it cannot.
std::unique_ptr<IDbConnection> OpenDatabase(const QString& url);
// The connection a session's requests run on. SQLite: the same as OpenDatabase (its authorizer
// guards the client texts). PostgreSQL: logged in as the client role (ClientRoleUrl), which may
// read and write only what clients may and sees only the session's companies.
std::unique_ptr<IDbConnection> OpenSessionDatabase(const QString& url);
// The client role's address: the URL's query item "client" names the role, by default the URL's
// user followed by "_client"; its password, like the server's, comes from libpq's password file
// or PGPASSWORD.
QString ClientRoleUrl(const QString& url);
QString ClientRoleName(const QString& url);
bool IsPostgresUrl(const QString& url);
