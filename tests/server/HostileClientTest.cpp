// The server survives hostile and careless clients: small frames before a login, budgets while
// decoding, deadlines, connection limits, throttled and recorded logins, statement time limits.

#include "support/ServerFixture.h"

#include "remote/Protocol.h"
#include "remote/RemoteListener.h"
#include "server/LoginThrottle.h"
#include "server/Passwords.h"
#include "server/db/DbUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Resident memory of this process, in MiB.
double ResidentMiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

std::unique_ptr<QTcpSocket> Raw(quint16 port) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(s->waitForConnected(5000));
    return s;
}

// The fault the server sends before it closes a connection it refuses; empty when none comes.
QString FaultOf(QTcpSocket& s, int ms = 5000) {
    Wire::FrameReader reader;
    QElapsedTimer t;
    t.start();
    QByteArray payload;
    while (t.elapsed() < ms) {
        reader.ReadFrom(s);
        if (reader.Next(payload)) {
            try {
                Wire::DecodeCallAnswer(payload, 0);
            } catch (const Exception& e) {
                return e.Message();
            }
            return {};
        }
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            break;
        s.waitForReadyRead(100);
    }
    return {};
}

QByteArray Header(quint32 n) {
    return Wire::FrameHeader(qsizetype(n));
}

// A listener of its own over the fixture's database, with the limits a test chooses.
struct TOwnServer {
    TOwnServer(ServerFixture& f, TListenerOptions lo, TServerOptions o = {}) {
        o.dbUrl = f.DbUrl();
        o.hashIterations = 1000;
        o.loginDelayMs = 10;
        context = std::make_unique<TServerContext>(o);
        context->EnsureDatabase();
        lo.host = QStringLiteral("127.0.0.1");
        lo.port = 0;
        listener = std::make_unique<RemoteListener>([this] { return context->NewSession(); }, lo,
                                                    [this](const QString& line) {
                                                        std::lock_guard lock(mutex);
                                                        log.append(line);
                                                    });
        listener->Start();
    }
    ~TOwnServer() { listener->Stop(); }
    std::unique_ptr<RemoteConnection> Connect(const QString& user = QStringLiteral("DEMO")) {
        auto c = std::make_unique<RemoteConnection>(QStringLiteral("127.0.0.1"), listener->Port());
        if (!user.isEmpty()) {
            const TCallResult r = ServerFixture::Login(*c, user, QStringLiteral("demo"));
            if (r.result.AsInteger() != 0)
                throw std::runtime_error(r.error.toStdString());
        }
        return c;
    }
    QStringList Log() {
        std::lock_guard lock(mutex);
        return log;
    }
    std::unique_ptr<TServerContext> context;
    std::unique_ptr<RemoteListener> listener;
    std::mutex mutex;
    QStringList log;
};

class HostileClientTest : public ServerDbTest {};

// Before a login a frame is small: announcing a large one is refused at its header, and the
// server keeps serving the others.
TEST_P(HostileClientTest, LargeFramesBeforeLoginAreRefusedAtTheHeader) {
    auto s = Raw(Server().Port());
    s->write(Header(1024 * 1024));
    s->flush();
    EXPECT_TRUE(FaultOf(*s).contains(QStringLiteral("máximo")));
    // After a login, the same size is a frame like any other (it just does not decode here).
    auto c = Server().Connect();
    EXPECT_EQ(c->AS_Call(QStringLiteral("BuscarFechaServidor"), {}).result.VarType(), TVarType::Date);
}

// Unfinished frames, connections that never log in and too many connections from one address are
// ended with a fault; idle logged-in sessions stay unless a limit is set.
TEST_P(HostileClientTest, DeadlinesAndConnectionLimits) {
    TListenerOptions lo;
    lo.frameDeadlineMs = 300;
    lo.loginDeadlineMs = 800;
    lo.maxConnectionsPerAddress = 4;
    TOwnServer own(Server(), lo);
    const quint16 port = own.listener->Port();

    auto partial = Raw(port);
    partial->write(Header(100) + QByteArray(10, 'x'));
    partial->flush();
    EXPECT_TRUE(FaultOf(*partial).contains(QStringLiteral("completa")));

    auto silent = Raw(port);
    EXPECT_TRUE(FaultOf(*silent).contains(QStringLiteral("no inició sesión")));

    auto logged = own.Connect();
    std::vector<std::unique_ptr<QTcpSocket>> more;
    for (int i = 0; i < 3; ++i)
        more.push_back(Raw(port));
    auto over = Raw(port);
    EXPECT_TRUE(FaultOf(*over).contains(QStringLiteral("no admite más conexiones")));
    more.clear();
    QThread::msleep(1200); // past the login deadline: a logged-in session stays
    EXPECT_EQ(logged->AS_Call(QStringLiteral("BuscarFechaServidor"), {}).result.VarType(), TVarType::Date);
}

// Many idle, slow and oversize-announcing connections at once: a normal session is still served
// and the memory stays bounded.
TEST_P(HostileClientTest, SoakOfIdleSlowAndOversizeConnections) {
    TListenerOptions lo;
    lo.maxConnections = 200;
    lo.maxConnectionsPerAddress = 200;
    TOwnServer own(Server(), lo);
    const quint16 port = own.listener->Port();
    auto normal = own.Connect();
    const double before = ResidentMiB();
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 120; ++i) {
        auto s = Raw(port);
        if (i % 3 == 1)
            s->write(Header(60 * 1024) + QByteArray(1000, 'y')); // slow: a frame begun, never ended
        else if (i % 3 == 2)
            s->write(Header(0x7fffffff)); // announces 2 GiB
        s->flush();
        crowd.push_back(std::move(s));
    }
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
        const TProviderRecords r =
            normal->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                                  Variant(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE")));
        ASSERT_EQ(r.rows.size(), 2u);
    }
    EXPECT_LT(t.elapsed(), 20000) << "the normal session waited on the others";
    EXPECT_LT(ResidentMiB() - before, 200.0);
    crowd.clear();
}

// The frame decoder under random and mutated frames: every frame decodes or is refused, never
// more; requests over the item budget are refused while they are read.
TEST(FrameDecoderTest, BoundedFuzzLoopAndItemBudget) {
    QRandomGenerator rng(12345);
    const QByteArray valid =
        Wire::EncodeApplyRequest(7, QStringLiteral("DtsPTemporal"),
                                 {TDeltaRow{TUpdateKind::ukInsert,
                                            {},
                                            {{QStringLiteral("A"), Variant(1)},
                                             {QStringLiteral("B"), Variant(QStringLiteral("x"))}}}});
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray f = valid;
        if (i % 4 == 0) {
            f = QByteArray(int(rng.bounded(64)), Qt::Uninitialized);
            for (char& c : f)
                c = char(rng.bounded(256));
        } else {
            for (int k = 0, n = int(rng.bounded(1, 4)); k < n; ++k)
                f[int(rng.bounded(f.size()))] = char(rng.bounded(256));
        }
        try {
            std::optional<qint64> id;
            Wire::DecodeRequest(f, &id);
        } catch (const Wire::EProtocolError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);

    // Five million nulls in one call: five megabytes that would cost 160 MB of values.
    QByteArray big;
    big.append(char(0xa4)); // map of 4
    auto text = [&](const char* s) {
        big.append(char(0x60 | int(strlen(s))));
        big.append(s);
    };
    text("id");
    big.append(char(0x01));
    text("op");
    text("call");
    text("method");
    text("X");
    text("in");
    big.append(char(0x9a)); // array, 32-bit count
    const quint32 n = 5u * 1000u * 1000u;
    big.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    big.append(QByteArray(int(n), char(0xf6)));
    try {
        Wire::DecodeRequest(big);
        ADD_FAILURE() << "the budget let five million items through";
    } catch (const Wire::EProtocolError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("elementos"))) << e.Message().toStdString();
    }
}

// Refused logins are logged with the user and the address (never the password); names that are
// not ours are escaped and cut in the log.
TEST_P(HostileClientTest, LogsRecordRefusedLoginsAndEscapeNames) {
    auto c = Server().Connect(QString());
    EXPECT_EQ(
        ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("incorrecta")).result.AsInteger(), 1);
    const QString forged =
        QStringLiteral("X\n2026-01-01 00:00:00 session=1 op=call method=ProgramLogin") + QString(5000, u'Z');
    try {
        Server().Conn().AS_Call(forged, {});
    } catch (const Exception&) {
    }
    const QStringList lines = Server().LogLines();
    bool refusal = false;
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains(u'\n'));
        EXPECT_LT(l.size(), 400);
        EXPECT_FALSE(l.contains(QStringLiteral("incorrecta")));
        if (l.contains(QStringLiteral("login refused user=\"DEMO\" peer=127.0.0.1")))
            refusal = true;
    }
    EXPECT_TRUE(refusal);
}

// A statement past the session's time limit is interrupted with a clear text, on both engines,
// and the session goes on.
TEST_P(HostileClientTest, StatementsAreInterruptedAtTheirTimeLimit) {
    TServerOptions o;
    o.statementTimeoutMs = 500;
    TOwnServer own(Server(), TListenerOptions(), o);
    auto c = own.Connect();
    const TCallResult r = c->AS_Call(
        QStringLiteral("EjecutarSQL"),
        {Variant(VariantList{QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) "
                                            "SELECT COUNT(*) FROM C")})});
    EXPECT_EQ(r.result.AsInteger(), 1);
    EXPECT_TRUE(r.error.contains(QStringLiteral("tiempo máximo"))) << r.error.toStdString();
    EXPECT_EQ(c->AS_Call(QStringLiteral("BuscarFechaServidor"), {}).result.VarType(), TVarType::Date);
}

// Stopping the server interrupts a statement in progress instead of waiting for it.
TEST_P(HostileClientTest, StoppingTheServerInterruptsRunningStatements) {
    TServerOptions o;
    o.statementTimeoutMs = 0; // no time limit: only the stop ends it
    TOwnServer own(Server(), TListenerOptions(), o);
    std::atomic<bool> started{false};
    QString outcome;
    std::thread worker([&] {
        try {
            auto c = own.Connect();
            started = true;
            const TCallResult r =
                c->AS_Call(QStringLiteral("EjecutarSQL"),
                           {Variant(VariantList{
                               QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM "
                                              "C) SELECT COUNT(*) FROM C")})});
            outcome = r.result.AsInteger() == 1 ? r.error : QStringLiteral("ran to its end");
        } catch (const Exception& e) {
            outcome = e.Message();
        }
    });
    while (!started)
        QThread::msleep(10);
    QThread::msleep(500);
    QElapsedTimer t;
    t.start();
    own.listener->Stop();
    worker.join();
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_TRUE(outcome.contains(QStringLiteral("interrump")) || outcome.contains(QStringLiteral("conexión")))
        << outcome.toStdString();
}

// Each refusal doubles the wait of that user and of that address, up to the ceiling; a good login
// clears them. Only the configured number of password checks run at once.
TEST(LoginThrottleTest, WaitsGrowPerUserAndAddressAndAGoodLoginClearsThem) {
    TLoginThrottle t(100, 2);
    EXPECT_EQ(t.DelayMs(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1")), 0);
    t.Refused(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(t.DelayMs(QStringLiteral("demo"), QStringLiteral("10.0.0.9")), 100); // the user
    EXPECT_EQ(t.DelayMs(QStringLiteral("OTRO"), QStringLiteral("10.0.0.1")), 100); // the address
    EXPECT_EQ(t.DelayMs(QStringLiteral("OTRO"), QStringLiteral("10.0.0.9")), 0);
    for (int i = 0; i < 3; ++i)
        t.Refused(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(t.DelayMs(QStringLiteral("DEMO"), QString()), 800);
    for (int i = 0; i < 20; ++i)
        t.Refused(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(t.DelayMs(QStringLiteral("DEMO"), QString()), TLoginThrottle::kMaxDelayMs);
    t.Accepted(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(t.DelayMs(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1")), 0);

    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            TLoginThrottle::TCheck check(t);
            most = std::max(most.load(), ++inside);
            QThread::msleep(30);
            --inside;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_LE(most.load(), 2);
}

// A stored hash of fewer iterations than the server's verifies and is made again at the login.
TEST_P(HostileClientTest, OldHashesAreRehashedAtTheNextGoodLogin) {
    TServerOptions o;
    TOwnServer own(Server(), TListenerOptions(), o); // 1000 iterations, as the demo users have
    auto db = Server().OpenDb();
    auto stored = [&] {
        return Db::Scalar(*db, QStringLiteral("SELECT CLA_HASH FROM GN_USCLA WHERE COD_USUA = 'DIGITA'"))
            .AsString();
    };
    Db::Exec(*db, QStringLiteral("UPDATE GN_USCLA SET CLA_HASH = :H WHERE COD_USUA = 'DIGITA'"),
             {{QStringLiteral("H"), Passwords::Hash(QStringLiteral("digita"), 500)}});
    EXPECT_EQ(Passwords::IterationsOf(stored()), 500);
    auto c = std::make_unique<RemoteConnection>(QStringLiteral("127.0.0.1"), own.listener->Port());
    ASSERT_EQ(ServerFixture::Login(*c, QStringLiteral("DIGITA"), QStringLiteral("digita")).result.AsInteger(),
              0);
    EXPECT_EQ(Passwords::IterationsOf(stored()), 1000);
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("digita"), stored()));
    EXPECT_GE(Passwords::kDefaultIterations, 600000);
}

// A session whose database connection was ended by the database (here an administrator) opens it
// again at its next request, with its user's companies.
TEST_P(HostileClientTest, ALostDatabaseConnectionIsOpenedAgain) {
    const QString super = qEnvironmentVariable("ZEL_TEST_PG_SUPERUSER");
    if (!IsPg() || super.isEmpty())
        GTEST_SKIP() << "PostgreSQL with ZEL_TEST_PG_SUPERUSER only";
    RemoteConnection& c = Server().Conn();
    auto rows = [&] {
        return c
            .AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                           Variant(QStringLiteral("SELECT COD_EMPR FROM GN_CCOST")))
            .rows.size();
    };
    ASSERT_EQ(rows(), 6u);
    auto db = Server().OpenDb();
    const Db::TRows pids = Db::Query(*db, QStringLiteral("SELECT DISTINCT PID FROM ZEL_SESEMP"));
    ASSERT_FALSE(pids.empty());
    auto admin = OpenDatabase(super);
    for (const auto& p : pids)
        Db::Query(*admin, QStringLiteral("SELECT pg_terminate_backend(CAST(:P AS INTEGER))"),
                  {{QStringLiteral("P"), p[0]}});
    try {
        rows(); // the request that finds the connection gone may fail
    } catch (const Exception&) {
    }
    EXPECT_EQ(rows(), 6u);
}

// A record number from a floating column far past the counters' range is refused, never cast.
TEST_P(HostileClientTest, RecordNumbersBeyondTheirRangeAreRefused) {
    auto db = Server().OpenDb();
    auto draw = [&] {
        return Server().Conn().AS_Call(
            QStringLiteral("GenerarRMT"),
            {Variant(VariantList{1, QStringLiteral("GN_EMPRE"), QStringLiteral("NIT_EMPR")})});
    };
    const TCallResult ok = draw();
    ASSERT_EQ(ok.result.AsInteger(), 0) << ok.error.toStdString();
    EXPECT_EQ(ok.out[0].AsInteger(), 900123457);
    for (const char* huge : {"9.3e18", "1e300"}) {
        Db::Exec(
            *db,
            QStringLiteral("UPDATE GN_EMPRE SET NIT_EMPR = %1 WHERE COD_EMPR = 1").arg(QLatin1String(huge)));
        const TCallResult r = draw();
        EXPECT_EQ(r.result.AsInteger(), 1) << huge;
        EXPECT_TRUE(r.error.contains(QStringLiteral("máximo"))) << r.error.toStdString();
    }
}

ZEL_SERVER_DB_TESTS(HostileClientTest);

} // namespace
