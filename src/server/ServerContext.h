#pragma once

#include "platform/data/IAppServer.h"
#include "server/ProviderCatalog.h"
#include "server/ServerRegistry.h"
#include "server/db/DbConnection.h"
#include "server/schema/Schema.h"

#include <QString>

#include <atomic>
#include <memory>

class IDbConnection;
class TLoginThrottle;

struct TServerOptions {
    QString dbUrl;        // "sqlite:PATH" or "postgresql://…"
    int threadCount = 0;  // login value for the clients' processes; 0: from the machine
    QString demoPassword; // password of the demo user DEMO in a new database; empty: "demo"
    // Hash iterations of the demo users' passwords (tests lower it to log in quickly).
    int demoHashIterations = 0; // 0: Passwords::kDefaultIterations
    // A save unit (one transaction over several requests) that sees no request for this long is
    // rolled back by the server.
    int unitTimeoutMs = 30000;
    // A new database gets the demo rows (companies, their trees, the demo users) only when asked;
    // otherwise it has no account until `zel-appserver user add` makes one.
    bool demoData = false;
    // Password hashes: iterations of new hashes; a login re-hashes a stored hash with fewer.
    int hashIterations = 0; // 0: Passwords::kDefaultIterations
    // The wait after a refused login, doubled at each further refusal of that user or address.
    int loginDelayMs = 250;
    // A statement of a session that runs longer than this is interrupted; 0: no limit.
    int statementTimeoutMs = 60000;
};

// What every session of one server shares: the schema, the provider catalogue, the remote methods
// and the database address. Read-only once built, so sessions in many threads use it freely.
class TServerContext {
public:
    explicit TServerContext(TServerOptions options, const TServerRegistry& registry = ServerRegistry());
    ~TServerContext();
    TServerContext(const TServerContext&) = delete;
    TServerContext& operator=(const TServerContext&) = delete;

    const TServerOptions& Options() const { return FOptions; }
    // The save units' time limit, read by the sessions at each look at their unit (tests shorten
    // it while the server runs).
    int UnitTimeoutMs() const { return FUnitTimeoutMs; }
    void SetUnitTimeoutMs(int ms) { FUnitTimeoutMs = ms; }
    const TSchema& Schema() const { return FSchema; }
    const TProviderCatalog& Providers() const { return FProviders; }
    const TMethodRegistry& Methods() const { return FMethods; }
    const TServerRegistry& Registry() const { return FRegistry; }
    // Tables no client text may name (the login secrets).
    const QStringList& ReservedTables() const { return FReserved; }
    // Tables that only the server writes (users, their companies and rights, logins).
    const QStringList& ReadOnlyTables() const { return FReadOnly; }
    // Tables whose rows clients only add (the audit trail): an apply may insert, never change or
    // delete them.
    const QStringList& AppendOnlyTables() const { return FAppendOnly; }
    int ThreadCount() const;
    int HashIterations() const;
    TLoginThrottle& LoginThrottle() const { return *FThrottle; }
    // Tables whose rows belong to a company (a COD_EMPR column that is the row's owner).
    const QStringList& CompanyTables() const { return FCompanyTables; }
    // The rules for every client text (before the session's rights are added).
    const TClientGuard& ClientGuard() const { return FGuard; }

    // The server's own connection (logins, counters, users: the tables clients never write).
    std::unique_ptr<IDbConnection> OpenDb() const;
    // A session's connection (PostgreSQL: logged in as the client role).
    std::unique_ptr<IDbConnection> OpenSessionDb() const;
    // Creates the tables that are missing (a database without any of them also gets the demo rows
    // when the options ask for them) and sets what the sessions' connections may touch (refusing
    // a PostgreSQL superuser). Returns true when the database was new.
    bool EnsureDatabase();

    // Runs every subsystem's seed generator in one transaction; returns rows written per table.
    QMap<QString, int> Seed(int rows);

    // A new session (one per client connection).
    std::unique_ptr<IAppServer> NewSession();
    int NextSessionNumber() { return ++FSessions; }

    static QString ServerVersion();
    static QString ServerDate(); // yyyy-MM-dd of the build

private:
    TServerOptions FOptions;
    const TServerRegistry& FRegistry;
    TSchema FSchema;
    TProviderCatalog FProviders;
    TMethodRegistry FMethods;
    QStringList FReserved;
    QStringList FReadOnly;
    QStringList FAppendOnly;
    QStringList FCompanyTables;
    TClientGuard FGuard;
    std::unique_ptr<TLoginThrottle> FThrottle;
    std::atomic<int> FSessions{0};
    std::atomic<int> FUnitTimeoutMs{30000};
};

// Creates the missing tables of `schema` in `db` (and, for a new database, runs the demo-data
// functions). Returns true when the database had none of the tables.
bool EnsureSchema(IDbConnection& db, const TSchema& schema, const TServerRegistry& registry,
                  const QString& demoPassword, int demoHashIterations = 0, bool demoData = true);
