/*
 * Runs a complete application server inside the test process and gives tests client connections to
 * it. The constructor settles a database URL first, a copied SQLite file or a new PostgreSQL
 * schema, then builds the server context on it, and starts the listener last, since its sessions
 * come from that context. Tests reach the server through real loopback connections, or open the
 * same database directly. The listener's log callback and the tests share the log lines under a
 * mutex. Teardown goes the other way: client, listener, then schema.
 */
#include "support/ServerFixture.h"

#include "remote/RemoteListener.h"
#include "server/db/DbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

namespace {

std::atomic<int> gFixtures{0};
// The demo users' hashes in test databases: a few iterations, so that each login is quick.
constexpr int kTestHashIterations = 1000;

// A SQLite database with schema and demo rows, made once per test program and copied for each
// fixture (creating the demo users' password hashes is slow on purpose).
QString SqliteTemplate() {
    // Both statics are set up on the first call and the folder lives until the program ends. If
    // making the template throws, `path` stays uninitialised and the next call tries again.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("template.db"));
        TServerOptions o;
        o.dbUrl = QStringLiteral("sqlite:") + p;
        o.demoHashIterations = kTestHashIterations;
        o.demoData = true;
        TServerContext ctx(o);
        ctx.EnsureDatabase();
        return p;
    }();
    return path;
}

} // namespace

bool ServerFixture::PostgresConfigured() {
    return !qEnvironmentVariableIsEmpty("ZEL_TEST_PG");
}

ServerFixture::ServerFixture(TTestDb db) : FKind(db) {
    const int n = ++gFixtures;
    if (db == TTestDb::Sqlite) {
        const QString file = FDir.filePath(QStringLiteral("server%1.db").arg(n));
        if (!QFile::copy(SqliteTemplate(), file))
            throw std::runtime_error("cannot copy the template database");
        FUrl = QStringLiteral("sqlite:") + file;
    } else {
        FPgBaseUrl = qEnvironmentVariable("ZEL_TEST_PG");
        if (FPgBaseUrl.isEmpty())
            throw std::runtime_error("ZEL_TEST_PG is not set");
        // Process id, fixture number and 24 random bits keep parallel runs apart. With pid 4321,
        // the second fixture and random bits 0xab12, the name is zt_4321_2_00ab12.
        FPgSchema = QStringLiteral("zt_%1_%2_%3")
                        .arg(QCoreApplication::applicationPid())
                        .arg(n)
                        .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        // The query starts from the one already in the base URL, so its other parameters are kept.
        // FPgBaseUrl itself stays without the schema, because the destructor connects with it to
        // drop that schema.
        QUrl u(FPgBaseUrl);
        QUrlQuery q(u);
        q.addQueryItem(QStringLiteral("schema"), FPgSchema);
        u.setQuery(q);
        FUrl = u.toString();
    }
    TServerOptions o;
    o.dbUrl = FUrl;
    o.demoPassword = QStringLiteral("demo");
    o.demoHashIterations = kTestHashIterations;
    o.demoData = true;
    o.hashIterations = kTestHashIterations;
    o.loginDelayMs = 10;
    FContext = std::make_unique<TServerContext>(o);
    FContext->EnsureDatabase();
    TListenerOptions lo;
    lo.host = QStringLiteral("127.0.0.1");
    lo.port = 0;
    // Both callbacks hold `this`, so the fixture must stay at its address and outlive the
    // listener.
    FListener = std::make_unique<RemoteListener>([this] { return FContext->NewSession(); }, lo,
                                                 [this](const QString& line) {
                                                     std::lock_guard lock(FLogMutex);
                                                     FLog.append(line);
                                                 });
    FListener->Start();
}

ServerFixture::~ServerFixture() {
    FConn.reset();
    if (FListener)
        FListener->Stop();
    // The listener has to go here and not with the members: FLogMutex and FLog are declared after
    // it, so they would be destroyed first while its callback still refers to them.
    FListener.reset();
    if (FKind == TTestDb::Postgres && !FPgSchema.isEmpty()) {
        // An exception leaving a destructor would end the test program, so a failed drop just
        // leaves the schema behind.
        try {
            auto db = OpenDatabase(FPgBaseUrl);
            db->ExecScript(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(FPgSchema));
        } catch (...) {
        }
    }
}

quint16 ServerFixture::Port() const {
    return FListener->Port();
}

TCallResult ServerFixture::Login(IAppServer& server, const QString& user, const QString& password,
                                 const QString& program, int company, const QString& type) {
    return server.AS_Call(QStringLiteral("ProgramLogin"),
                          {QString(), user, password, type, company, program, QStringLiteral("127.0.0.1"),
                           QStringLiteral("SOCKET")});
}

std::unique_ptr<RemoteConnection> ServerFixture::Connect(const QString& user, const QString& password) {
    auto c = std::make_unique<RemoteConnection>(QStringLiteral("127.0.0.1"), Port());
    if (!user.isEmpty()) {
        const TCallResult r = Login(*c, user, password);
        if (r.result.AsInteger() != 0)
            throw std::runtime_error(("login refused: " + r.error).toStdString());
    }
    return c;
}

RemoteConnection& ServerFixture::Conn() {
    // FConn is set only once the login has succeeded; after a refused login the next call tries
    // again.
    if (!FConn)
        FConn = Connect();
    return *FConn;
}

std::unique_ptr<IDbConnection> ServerFixture::OpenDb() const {
    return OpenDatabase(FUrl);
}

void ServerFixture::StopServer() {
    // The listener object is kept, so Port() can still be called; the destructor will call Stop a
    // second time.
    if (FListener)
        FListener->Stop();
}

QStringList ServerFixture::LogLines() const {
    std::lock_guard lock(FLogMutex);
    return FLog;
}

void ServerDbTest::SetUp() {
    // The skip returns from SetUp with FServer null. GoogleTest then leaves out the test body but
    // still runs TearDown, where resetting a null pointer does nothing.
    if (GetParam() == TTestDb::Postgres && !ServerFixture::PostgresConfigured())
        GTEST_SKIP() << "ZEL_TEST_PG is not set";
    FServer = std::make_unique<ServerFixture>(GetParam());
}

void ServerDbTest::TearDown() {
    FServer.reset();
}

std::string TestDbName(const ::testing::TestParamInfo<TTestDb>& info) {
    return info.param == TTestDb::Sqlite ? "Sqlite" : "Postgres";
}
