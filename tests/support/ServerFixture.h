#pragma once

#include "remote/RemoteConnection.h"
#include "server/ServerContext.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

class IDbConnection;
class RemoteListener;

enum class TTestDb { Sqlite, Postgres };

// The real application server started in this process: the listener on a free loopback port and
// the sessions of zel-appserver over a fresh database with the schema and the demo data: a new
// SQLite file in a temporary folder, or, for TTestDb::Postgres, a schema of its own (dropped at
// the end) in the database that the environment variable ZEL_TEST_PG names
// ("postgresql://user@host:port/db").
class ServerFixture {
public:
    explicit ServerFixture(TTestDb db = TTestDb::Sqlite);
    ~ServerFixture();
    ServerFixture(const ServerFixture&) = delete;
    ServerFixture& operator=(const ServerFixture&) = delete;

    static bool PostgresConfigured(); // ZEL_TEST_PG is set

    TTestDb Kind() const { return FKind; }
    quint16 Port() const;
    const QString& DbUrl() const { return FUrl; }
    TServerContext& Context() { return *FContext; }

    // A new connection (a new session), logged in with ProgramLogin unless `user` is empty.
    std::unique_ptr<RemoteConnection> Connect(const QString& user = QStringLiteral("DEMO"),
                                              const QString& password = QStringLiteral("demo"));
    // One connection logged in as DEMO, made on first use.
    RemoteConnection& Conn();
    // The database itself, to look at rows behind the server's back.
    std::unique_ptr<IDbConnection> OpenDb() const;
    // Stops the listener (as a SIGTERM does): requests in progress finish, sessions close.
    void StopServer();
    // Request log lines written so far.
    QStringList LogLines() const;
    RemoteListener& Listener() { return *FListener; }

    // ProgramLogin as the session start sends it (8 values).
    static TCallResult Login(IAppServer& server, const QString& user, const QString& password,
                             const QString& program = QStringLiteral("QNmEncar"), int company = 1,
                             const QString& type = QStringLiteral("C"));

private:
    TTestDb FKind;
    QTemporaryDir FDir;
    QString FUrl;
    QString FPgBaseUrl, FPgSchema;
    std::unique_ptr<TServerContext> FContext;
    std::unique_ptr<RemoteListener> FListener;
    std::unique_ptr<RemoteConnection> FConn;
    mutable std::mutex FLogMutex;
    QStringList FLog;
};

// Base of the tests that run over both databases: the fixture is made in SetUp, PostgreSQL is
// skipped when ZEL_TEST_PG is unset. Instantiate with ZEL_SERVER_DB_TESTS(Suite).
class ServerDbTest : public ::testing::TestWithParam<TTestDb> {
protected:
    void SetUp() override;
    void TearDown() override;
    ServerFixture& Server() { return *FServer; }
    RemoteConnection& Conn() { return FServer->Conn(); }
    bool IsPg() const { return GetParam() == TTestDb::Postgres; }

private:
    std::unique_ptr<ServerFixture> FServer;
};

std::string TestDbName(const ::testing::TestParamInfo<TTestDb>& info);

#define ZEL_SERVER_DB_TESTS(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::Values(TTestDb::Sqlite, TTestDb::Postgres), TestDbName)
