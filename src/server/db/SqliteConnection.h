#pragma once

#include "server/db/DbConnection.h"

#include <QHash>
#include <QSet>

#include <atomic>

struct sqlite3;

// SQLite through its C library: WAL journal, full sync (a committed apply survives a crash),
// foreign keys on, a busy timeout so concurrent sessions wait for the write lock instead of failing.
// Dates are stored as text "YYYY-MM-DD HH:MM:SS" so that comparisons and BETWEEN order correctly.
class TSqliteConnection final : public IDbConnection {
public:
    explicit TSqliteConnection(const QString& path);
    ~TSqliteConnection() override;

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
    QStringList TableNames() override;
    void ScopeCompanies(IDbConnection& server, const QStringList& tables,
                        const QList<int>& companies) override;
    void PrepareClientAccess(const TClientAccess& access) override;
    void SetStatementTimeout(int ms) override { FTimeoutMs = ms; }
    void Interrupt() override;
    // Starts the time limit of a statement that is about to run.
    void ArmDeadline();
    // Views of the session over `tables` (same names, in the temp schema, so they come first):
    // only the rows of the session's companies. Counted: the last release drops them.
    void AcquireCompanyViews(const QStringList& tables);
    void ReleaseCompanyViews(const QStringList& tables);
    // An empty table of `table`'s columns in the temp schema, that a client's write is prepared
    // over once before it runs (kept for the connection's life).
    void EnsureStandIn(const QString& table, const QString& standIn);
    // After a rollback: the session's views and stand-ins as this connection counts them.
    void ResyncTempObjects();
    // Drops views whose drop failed before (a statement was still reading).
    void DropPendingViews();

    sqlite3* Handle() const { return FDb; }
    [[noreturn]] void Raise(int rc) const;

private:
    void Exec(const char* sql);
    void CreateCompanyView(const QString& table);

    TDialect FDialect{TDialectKind::Sqlite};
    QString FPath;
    sqlite3* FDb = nullptr;
    QStringList FScopedTables; // tables that have this connection's company triggers
    int FTimeoutMs = 0;
    QHash<QString, int> FViewRefs;
    QStringList FPendingDrops;
    QSet<QString> FStandIns;
    std::atomic<bool> FInterrupted{false};
    qint64 FDeadlineMs = 0; // steady-clock time past which the running statement is interrupted
    friend int SqliteProgress(void*);
};
