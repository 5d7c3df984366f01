#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/IAppServer.h"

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

    // Existing table names, upper case.
    virtual QStringList TableNames() = 0;
};

// Rolls back unless committed.
class TDbTransaction {
public:
    explicit TDbTransaction(IDbConnection& db, bool write = true) : FDb(db) { FDb.Begin(write); }
    ~TDbTransaction() {
        if (!FDone) {
            try {
                FDb.Rollback();
            } catch (...) {
            }
        }
    }
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    void Commit() {
        FDb.Commit();
        FDone = true;
    }

private:
    IDbConnection& FDb;
    bool FDone = false;
};

// Opens a database by its URL: "sqlite:PATH" or "postgresql://…" (libpq's URI form). Raises
// EDbError with the database's text when it cannot.
std::unique_ptr<IDbConnection> OpenDatabase(const QString& url);
bool IsPostgresUrl(const QString& url);
