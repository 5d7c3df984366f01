/*
 * Runs real client threads against one test server and then counts rows directly in the database,
 * so what clients were told is compared with what was stored. NoteInsert builds the single-row
 * delta each test sends through AS_ApplyUpdates. Threads are joined before plain results are read,
 * and the row counts assume GN_NOTAS holds nothing but the rows the test inserted.
 */
#include "support/ServerFixture.h"

#include "server/db/DbUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ConcurrencyTest : public ServerDbTest {};

TDeltaRow NoteInsert(int number, const QString& topic) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukInsert;
    r.newValues = {{QStringLiteral("FOR_NOTA"), QStringLiteral("CONC")},
                   {QStringLiteral("RMT_NOTA"), number},
                   {QStringLiteral("TEM_NOTA"), topic}};
    return r;
}

TEST_P(ConcurrencyTest, TwoSessionsApplyingAtOnceLoseNothing) {
    constexpr int kPerSession = 40;
    std::atomic<int> applied{0}, failures{0};
    // Session 1 inserts notes 1000 to 1039 and session 2 inserts 2000 to 2039, so keys never
    // collide and any error comes from concurrency itself. Raising kPerSession above 1000 would
    // make the ranges overlap.
    auto work = [&](int session) {
        try {
            auto c = Server().Connect();
            for (int i = 0; i < kPerSession; ++i) {
                const TApplyResult r =
                    c->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"),
                                       {NoteInsert(session * 1000 + i, QStringLiteral("S%1").arg(session))});
                applied += r.applied;
                failures += int(r.errors.size());
            }
        } catch (...) {
            // An exception leaving a std::thread function would end the whole process, so it is
            // turned into a failure count.
            failures += 1000;
        }
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(applied.load(), 2 * kPerSession);
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).AsInteger(), 2 * kPerSession);
}

TEST_P(ConcurrencyTest, TheSameNewRecordNumberFromTwoSessionsIsOneRowAndOneClearRefusal) {
    auto one = Server().Connect();
    auto two = Server().Connect();
    // Each thread writes only its own result, and both are read after the joins, so no lock is
    // needed.
    TApplyResult ra, rb;
    std::thread a([&] {
        ra = one->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {NoteInsert(7, QStringLiteral("A"))});
    });
    std::thread b([&] {
        rb = two->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {NoteInsert(7, QStringLiteral("B"))});
    });
    a.join();
    b.join();
    // Either session may win, so only the sums are checked.
    EXPECT_EQ(ra.applied + rb.applied, 1);
    const QList<TApplyError> errors = ra.errors + rb.errors;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].message,
              QStringLiteral(
                  "El registro ya existe en la tabla GN_NOTAS: la llave o un valor único está repetido."));
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).AsInteger(), 1);
}

TEST_P(ConcurrencyTest, StoppingTheServerKeepsEveryAnsweredApply) {
    std::atomic<int> answered{0};
    std::atomic<bool> started{false};
    std::thread client([&] {
        try {
            auto c = Server().Connect();
            for (int i = 1; i < 100000; ++i) {
                const TApplyResult r =
                    c->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {NoteInsert(i, QStringLiteral("T"))});
                answered += r.applied;
                // Set after the count is updated, so the main thread stops the server only once an
                // apply has been answered.
                started = true;
            }
        } catch (const Exception&) {
            // The stopped server closes the connection.
        }
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Server().StopServer();
    client.join();
    auto db = Server().OpenDb();
    EXPECT_GT(answered.load(), 0);
    // Greater is allowed: an apply may be stored while its answer is lost in the shutdown.
    EXPECT_GE(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).AsInteger(), answered.load());
}

ZEL_SERVER_DB_TESTS(ConcurrencyTest);

} // namespace
