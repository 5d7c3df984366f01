#include "support/ServerFixture.h"
#include "support/TestPeers.h"

#include "AssignmentRows.h"
#include "platform/data/UnitBatch.h"
#include "remote/Protocol.h"
#include "server/db/DbUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

// Past one machine: several zel-appserver processes over one PostgreSQL database serve the
// clerks between them. Record numbers are drawn in the database (its locked counter row), so
// sessions of different servers never draw the same one and never refuse each other's saves.

namespace {

// A zel-appserver process of this build on a loopback port of its own, stopped with SIGTERM.
class TServerProcess {
public:
    TServerProcess(const QString& exe, const QString& dbUrl) : FPort(FreeLoopbackPort()) {
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(exe, {QStringLiteral("--db"), dbUrl, QStringLiteral("--listen"),
                             QStringLiteral("127.0.0.1:%1").arg(FPort)});
    }
    ~TServerProcess() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    quint16 Port() const { return FPort; }
    // Whether it accepts connections within `ms`.
    bool WaitListening(int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), FPort);
            if (s.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QString Output() {
        FProcess.waitForReadyRead(100);
        return QString::fromUtf8(FProcess.readAll());
    }

private:
    quint16 FPort;
    QProcess FProcess;
};

TEST(TwoServersTest, ThirtyTwoSessionsOnTwoServersOverOneDatabaseSaveWithoutDuplicateOrRefusal) {
    if (!ServerFixture::PostgresConfigured())
        GTEST_SKIP() << "ZEL_TEST_PG is not set";
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/zel-appserver");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "zel-appserver is not built beside the tests";
    // The database with its schema, the demo data and the demo user, made once; then two server
    // processes over it.
    ServerFixture database(TTestDb::Postgres);
    std::vector<std::unique_ptr<TServerProcess>> servers;
    for (int i = 0; i < 2; ++i) {
        servers.push_back(std::make_unique<TServerProcess>(exe, database.DbUrl()));
        ASSERT_TRUE(servers.back()->WaitListening(30000)) << servers.back()->Output().toStdString();
    }

    constexpr int kSessions = 32, kSaves = 4;
    std::vector<std::vector<int>> numbers(kSessions);
    std::vector<std::string> why(kSessions);
    auto clerk = [&](int i) {
        try {
            RemoteConnection c(QStringLiteral("127.0.0.1"), servers[std::size_t(i % 2)]->Port());
            const TCallResult login = ServerFixture::Login(c, QStringLiteral("DEMO"), QStringLiteral("demo"));
            if (login.result.AsInteger() != 0)
                throw Exception(login.error);
            for (int k = 0; k < kSaves; ++k) {
                // A save in two round trips: the begin carries the number's draw, the commit
                // carries the assignment's apply.
                const TCallResult begun = c.AS_Call(
                    QString::fromLatin1(Wire::kBeginUnit),
                    {UnitBatch::EncodeItems(
                        {UnitBatch::Call(QStringLiteral("GenerarRMT"),
                                         {1, QStringLiteral("NM_ENCAR"), QStringLiteral("RMT_ENCA")})})});
                const UnitBatch::TAnswer drawn = UnitBatch::DecodeAnswers(begun.out).at(0);
                if (drawn.Failed())
                    throw Exception(drawn.FailureText());
                const int number = drawn.call.out.at(0).AsInteger();
                const QDate start = QDate(2028, 1, 1).addDays(7 * (i * kSaves + k));
                const TCallResult saved =
                    c.AS_Call(QString::fromLatin1(Wire::kCommitUnit),
                              {UnitBatch::EncodeItems({UnitBatch::Apply(
                                  QStringLiteral("DtsPNmEncar"), {AssignmentRows::Assignment(number, start)},
                                  -1, Variant::Null())})});
                if (saved.result.AsInteger() != 0)
                    throw Exception(saved.error);
                numbers[std::size_t(i)].push_back(number);
            }
        } catch (const Exception& e) {
            why[std::size_t(i)] = e.Message().toStdString();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back(clerk, i);
    for (auto& t : threads)
        t.join();

    std::set<int> distinct;
    for (int i = 0; i < kSessions; ++i) {
        EXPECT_EQ(why[std::size_t(i)], "") << "session " << i << " on server " << i % 2;
        distinct.insert(numbers[std::size_t(i)].begin(), numbers[std::size_t(i)].end());
    }
    EXPECT_EQ(distinct.size(), std::size_t(kSessions * kSaves)) << "a number was drawn twice";
    auto db = database.OpenDb();
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral(
                            "SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND FEC_INIC >= '2028-01-01'"))
            .AsInteger(),
        kSessions * kSaves);
    // Nothing was lost between the servers: the numbers follow one another.
    if (!distinct.empty()) {
        EXPECT_EQ(*distinct.rbegin() - *distinct.begin() + 1, kSessions * kSaves);
    }
}

} // namespace
