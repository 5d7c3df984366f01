// Applies per second of single-row insert deltas sent through the application server over loopback
// by 1, 8 and 32 concurrent sessions, on SQLite and (when ZEL_TEST_PG names a database) on
// PostgreSQL; the reference is the same single-row insert committed straight through the driver,
// one transaction each, in the same run.
//
//   bench_server_apply [seconds per figure, default 3]

#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"
#include "server/db/DbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The order of these pairs matters: DirectRate binds them by position to the column list of its
// INSERT, so a field added or moved here must be added or moved there too.
TDeltaRow NoteInsert(const QString& form, int number) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukInsert;
    r.newValues = {{QStringLiteral("FOR_NOTA"), form},
                   {QStringLiteral("RMT_NOTA"), number},
                   {QStringLiteral("TEM_NOTA"), QStringLiteral("Nota de prueba")},
                   {QStringLiteral("USU_NOTA"), QStringLiteral("DEMO")},
                   {QStringLiteral("FEC_NOTA"), TDateTime::FromQDateTime(QDateTime::currentDateTime())},
                   {QStringLiteral("ACT_USUA"), QStringLiteral("DEMO")},
                   {QStringLiteral("ACT_ESTA"), QStringLiteral("A")}};
    return r;
}

// Direct single-row inserts, one transaction each, through the server's own driver.
double DirectRate(TServerContext& ctx, double seconds) {
    auto db = ctx.OpenDb();
    // Prepared once, before the clock starts, so the direct figure holds only binding, executing
    // and committing.
    auto st =
        db->Prepare(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TEM_NOTA, USU_NOTA, FEC_NOTA, "
                                   "ACT_USUA, ACT_ESTA) VALUES (:F, :R, :T, :U, :D, :A, :E)"),
                    false);
    QElapsedTimer t;
    t.start();
    int n = 0;
    // The time is checked between inserts, so the last one may end a little past the limit; the
    // rate therefore divides by the time really elapsed, not by the seconds asked for.
    while (t.elapsed() < seconds * 1000) {
        // Built anew on each pass, which gives every row its own commit, as the reference
        // requires.
        TDbTransaction tx(*db, true);
        const TDeltaRow r = NoteInsert(QStringLiteral("DIRECT"), ++n);
        for (int i = 0; i < r.newValues.size(); ++i)
            st->BindAt(i, r.newValues[i].second);
        st->Execute();
        tx.Commit();
    }
    return n / (t.elapsed() / 1000.0);
}

// Each session gets a thread that connects, logs in and then waits at a common start. The calling
// thread opens the start, sleeps for the measured time, takes the count and joins them all.
double ServerRate(quint16 port, int sessions, double seconds, int round) {
    // The threads use these counters and flags by reference, so they must live until the joins
    // below are done.
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> applied{0}, failed{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < sessions; ++s)
        threads.emplace_back([&, s] {
            try {
                RemoteConnection c(QStringLiteral("127.0.0.1"), port);
                const TCallResult login = c.AS_Call(
                    QStringLiteral("ProgramLogin"),
                    {QString(), QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("C"), 1,
                     QStringLiteral("QNmEncar"), QStringLiteral("127.0.0.1"), QStringLiteral("SOCKET")});
                if (login.result.AsInteger() != 0)
                    throw Exception(login.error);
                // Note numbers start at 1 in every session, so the form tells the rows apart:
                // session 3 of 8 in round 2 writes under B2_8_3.
                const QString form = QStringLiteral("B%1_%2_%3").arg(round).arg(sessions).arg(s);
                // Raised only after the login, which keeps connecting and logging in out of the
                // measured time.
                ++ready;
                while (!go)
                    std::this_thread::yield();
                // stop is read only between requests, so an apply already under way is finished
                // before the thread ends.
                for (int i = 1; !stop; ++i) {
                    const TApplyResult r =
                        c.AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {NoteInsert(form, i)});
                    applied += r.applied;
                    failed += r.errors.size();
                }
            } catch (const Exception& e) {
                std::fprintf(stderr, "session %d: %s\n", s, e.Message().toUtf8().constData());
                ++failed;
                // A session that fails before the start must still count as ready, or the wait
                // below would never end. One that fails later raises it a second time, when
                // nothing waits on it any more.
                ++ready;
            }
        });
    while (ready < sessions)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Started just before the gate opens, once all sessions have either logged in or failed.
    QElapsedTimer t;
    t.start();
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    stop = true;
    // Taken before the joins, so applies that finish while the threads wind down are not credited
    // to the measured time.
    const long done = applied.load();
    const double elapsed = t.elapsed() / 1000.0;
    // Needed before the return: destroying a std::thread that is still joinable ends the program.
    // It also makes the failure count below final.
    for (auto& th : threads)
        th.join();
    if (failed > 0)
        std::fprintf(stderr, "  %ld refused or failed applies\n", failed.load());
    return done / elapsed;
}

void Run(const char* engine, const QString& url, double seconds) {
    TServerOptions o;
    o.dbUrl = url;
    o.demoHashIterations = 1000;
    o.demoData = true;
    TServerContext ctx(o);
    ctx.EnsureDatabase();
    TListenerOptions lo;
    RemoteListener listener([&ctx] { return ctx.NewSession(); }, lo);
    listener.Start();
    // Measured first, while no client session is connected, and then used as the divisor for all
    // three session counts.
    const double direct = DirectRate(ctx, seconds);
    std::printf("%-10s direct insert+commit (1 connection): %9.0f /s\n", engine, direct);
    int round = 0;
    for (int sessions : {1, 8, 32}) {
        // The round number grows with each call and becomes part of the form, so later rounds do
        // not repeat the rows of earlier ones. With 2000 direct inserts per second, 1500 applies
        // per second print as 0.75 x direct.
        const double rate = ServerRate(listener.Port(), sessions, seconds, ++round);
        std::printf("%-10s %2d session(s): %9.0f applies/s  (%.2f x direct)\n", engine, sessions, rate,
                    rate / direct);
        // Shows each figure as soon as it is known, even when the output goes to a pipe or a file
        // and is buffered.
        std::fflush(stdout);
    }
    listener.Stop();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    std::printf("Single-row insert deltas through the server over loopback (%.1f s per figure)\n", seconds);
    QTemporaryDir dir;
    Run("sqlite", QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")), seconds);
    const QString pg = qEnvironmentVariable("ZEL_TEST_PG");
    if (pg.isEmpty()) {
        std::printf("postgresql: skipped (ZEL_TEST_PG is not set)\n");
        return 0;
    }
    // Process id and a random number from 0 to 65535 keep runs on the same database apart: process
    // 4321 with 777 gives zb_4321_777.
    const QString schema = QStringLiteral("zb_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate() & 0xffff);
    QUrl u(pg);
    // Starts from the query the URL already has, so its other parameters are kept when the schema
    // is added.
    QUrlQuery q(u);
    q.addQueryItem(QStringLiteral("schema"), schema);
    u.setQuery(q);
    Run("postgresql", u.toString(), seconds);
    // Connects with the URL as given, without the added schema, and only after Run has returned
    // and its server context is gone. CASCADE takes the tables along with the schema.
    OpenDatabase(pg)->ExecScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
    return 0;
}
