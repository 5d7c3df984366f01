#pragma once

#include "platform/data/IAppServer.h"
#include "server/ProviderCatalog.h"
#include "server/ServerRegistry.h"
#include "server/schema/Schema.h"

#include <QString>

#include <atomic>
#include <memory>

class IDbConnection;

struct TServerOptions {
    QString dbUrl;        // "sqlite:PATH" or "postgresql://…"
    int threadCount = 0;  // login value for the clients' processes; 0: from the machine
    QString demoPassword; // password of the demo user DEMO in a new database; empty: "demo"
    // Hash iterations of the demo users' passwords (tests lower it to log in quickly).
    int demoHashIterations = 0; // 0: Passwords::kDefaultIterations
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
    const TSchema& Schema() const { return FSchema; }
    const TProviderCatalog& Providers() const { return FProviders; }
    const TMethodRegistry& Methods() const { return FMethods; }
    const TServerRegistry& Registry() const { return FRegistry; }
    // Tables no client text may name (the login secrets).
    const QStringList& ReservedTables() const { return FReserved; }
    // Tables that only the server writes (users, their companies and rights, logins).
    const QStringList& ReadOnlyTables() const { return FReadOnly; }
    int ThreadCount() const;

    std::unique_ptr<IDbConnection> OpenDb() const;
    // Creates the tables that are missing; a database without any of them also gets the demo
    // rows. Returns true when the database was new.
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
    std::atomic<int> FSessions{0};
};

// Creates the missing tables of `schema` in `db` (and, for a new database, runs the demo-data
// functions). Returns true when the database had none of the tables.
bool EnsureSchema(IDbConnection& db, const TSchema& schema, const TServerRegistry& registry,
                  const QString& demoPassword, int demoHashIterations = 0);
