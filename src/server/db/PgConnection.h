#pragma once

#include "server/db/DbConnection.h"

#include <QHash>

struct pg_conn;
struct pg_result;

// PostgreSQL through libpq: native DATE, TIMESTAMP and NUMERIC; ":NAME" becomes "$n"; results
// come as text and are converted by their type OIDs, with the base table and column of each
// result column read from the catalogue (once per table).
class TPgConnection final : public IDbConnection {
public:
    // `url` is libpq's URI; a query item "schema=NAME" makes NAME the search path (created when
    // missing), so several databases of ours can share one PostgreSQL database.
    // `sessionRole`: a connection of the client role, which sets the search path but creates no
    // schema.
    explicit TPgConnection(const QString& url, bool sessionRole = false);
    ~TPgConnection() override;

    const TDialect& Dialect() const override { return FDialect; }
    QString DatabaseName() const override;
    QString ServerName() const override;
    std::unique_ptr<IDbStatement> Prepare(const QString& sql, bool clientText) override;
    void ExecScript(const QString& sql) override;
    void Begin(bool write) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void Savepoint(const QString& name) override;
    void ReleaseSavepoint(const QString& name) override;
    void RollbackToSavepoint(const QString& name) override;
    void ExecuteReadOnly(IDbStatement& st) override;
    // One trip to the database (begin read-only, the query, commit in one pipeline), the rows read
    // one at a time as the cursor is stepped.
    void OpenCursor(IDbStatement& st) override;
    QStringList TableNames() override;
    void ScopeCompanies(IDbConnection& server, const QStringList& tables,
                        const QList<int>& companies) override;
    void PrepareClientAccess(const TClientAccess& access) override;
    void SetStatementTimeout(int ms) override;
    bool Lost() const override;
    void Interrupt() override;

    pg_conn* Handle() const { return FConn; }
    QString SchemaName() const { return FSchema; }

    struct TTableColumns {
        QString table;
        QHash<int, QPair<QString, bool>> columns; // attnum → (name, not null)
    };
    const TTableColumns* TableOf(unsigned oid);
    const TTableColumns* KnownTableOf(unsigned oid) const; // without a look-up
    // Every table of the search path's schemas, once per connection.
    void LoadTables();

    // Raises the error of a result (EDbUniqueViolation for a key violation) and clears it.
    [[noreturn]] static void RaiseResult(pg_result* res);
    void Exec(const QString& sql);

private:
    TDialect FDialect{TDialectKind::Postgres};
    pg_conn* FConn = nullptr;
    QString FSchema;
    QHash<unsigned, TTableColumns> FTables;
    bool FTablesLoaded = false;
};
