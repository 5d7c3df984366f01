// Fetch speed and memory through the application server: N rows of 30 columns opened through the
// generic provider over loopback into a client dataset, against the same query read straight
// through the database's C library (sqlite3, libpq) into rows of values, in the same run. Then a
// large answer (1,000,000 rows by default) opened once: its time a row against the small one (1.00
// is linear), its peak memory a row, and the most bytes the server held queued for it. And the
// time from asking for the N rows to the first paint of a grid over them (an offscreen TDBGrid,
// its first paint event done), against the open of the whole answer.
//
// On PostgreSQL when ZEL_TEST_PG names a database (a schema of its own, dropped at the end).
//
//   bench_remote_fetch [--rows N] [--runs R] [--big M (0: none)]
#include "BenchSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"
#include "server/db/DbConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// The table builders and the direct readers all depend on this count and on the same groups of
// types. The builders number columns from 1, the readers from 0, so the first text is column 11
// there and index 10 here.
constexpr int kColumns = 30;

// For setup statements only: a failure ends the whole program with status 1, since no figure would
// mean anything without the table. SQLite may leave no message, hence the question mark.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::exit(1);
    }
}

// Column types of the table: a key, 9 integers, 10 texts, 5 reals, 5 date-times.
const char* ColumnType(int c) {
    // The first limit that holds decides: column 10 is still an integer, 11 the first text, 26 the
    // first date-time. Both engines accept these type names, so one CREATE TABLE serves them both.
    return c == 1    ? "INTEGER PRIMARY KEY"
           : c <= 10 ? "INTEGER"
           : c <= 20 ? "VARCHAR(30)"
           : c <= 25 ? "DOUBLE PRECISION"
                     : "TIMESTAMP";
}

QString CreateText(const QString& table) {
    QString ddl = QStringLiteral("CREATE TABLE %1 (").arg(table);
    // The names are padded to two digits, so the text starts "CREATE TABLE BENCH_FETCH (C01
    // INTEGER PRIMARY KEY, C02 INTEGER". The separator goes before every column but the first.
    for (int c = 1; c <= kColumns; ++c)
        ddl += QStringLiteral("%1C%2 %3")
                   .arg(c > 1 ? QStringLiteral(", ") : QString())
                   .arg(c, 2, 10, QChar(u'0'))
                   .arg(QLatin1String(ColumnType(c)));
    return ddl + u')';
}

// The dates are stored as the server's text form on SQLite.
void MakeSqliteTable(const QString& path, const QString& table, int rows) {
    // The table is filled through a connection of its own, closed again before anything is
    // measured.
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    Exec(db, CreateText(table).toUtf8().constData());
    // All rows go in one transaction; a commit for each of up to a million rows would take far
    // longer than the benchmark itself.
    Exec(db, "BEGIN");
    // The first mark is in the literal and the loop adds the other 29.
    QString ins = QStringLiteral("INSERT INTO %1 VALUES (?").arg(table);
    for (int c = 2; c <= kColumns; ++c)
        ins += QStringLiteral(", ?");
    ins += u')';
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ins.toUtf8().constData(), -1, &st, nullptr);
    for (int r = 1; r <= rows; ++r) {
        sqlite3_bind_int64(st, 1, r);
        for (int c = 2; c <= kColumns; ++c) {
            if (c <= 10) {
                // Widened before the multiplication, so the product is not computed in int.
                sqlite3_bind_int64(st, c, qint64(r) * c);
            } else if (c <= 20) {
                const QByteArray t = QStringLiteral("Texto %1 columna %2").arg(r).arg(c).toUtf8();
                // SQLite has to copy the text, because t is gone before the statement is stepped.
                sqlite3_bind_text(st, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else if (c <= 25) {
                sqlite3_bind_double(st, c, r * 1.25 + c);
            } else {
                // The day stays within 1 to 28, so it is valid in every month. Row 13 gives month
                // 1 + 1 = 2, day 1 + 13 = 14 and minute 13: "2024-02-14 10:13:00".
                const QByteArray t = QStringLiteral("2024-%1-%2 10:%3:00")
                                         .arg(1 + r % 12, 2, 10, QChar(u'0'))
                                         .arg(1 + r % 28, 2, 10, QChar(u'0'))
                                         .arg(r % 60, 2, 10, QChar(u'0'))
                                         .toUtf8();
                sqlite3_bind_text(st, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        // Needed before the next row can be bound; each pass then sets all 30 parameters again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The same values made by the database itself.
void MakePgTable(IDbConnection& db, const QString& table, int rows, const QString& clientRole) {
    // Builds the select list over generate_series, with g as the row number and key. Each
    // expression must keep to the formula in MakeSqliteTable, or the two engines would be measured
    // on different data.
    QStringList cols{QStringLiteral("g")};
    for (int c = 2; c <= kColumns; ++c) {
        // The cast makes PostgreSQL multiply in 64 bits: column 3 becomes "g::bigint * 3".
        if (c <= 10)
            cols << QStringLiteral("g::bigint * %1").arg(c);
        else if (c <= 20)
            cols << QStringLiteral("'Texto ' || g || ' columna %1'").arg(c);
        else if (c <= 25)
            cols << QStringLiteral("g * 1.25 + %1").arg(c);
        else
            cols << QStringLiteral("make_timestamp(2024, 1 + g % 12, 1 + g % 28, 10, g % 60, 0)");
    }
    // The GRANT lets the client role read a table that this connection owns; ANALYZE gives the
    // planner its statistics before the first query. Both come after the INSERT because the
    // statistics must describe the filled table.
    db.ExecScript(
        CreateText(table) +
        QStringLiteral(
            "; INSERT INTO %1 SELECT %2 FROM generate_series(1, %3) g; GRANT SELECT ON %1 TO %4; ANALYZE %1")
            .arg(table, cols.join(QStringLiteral(", ")))
            .arg(rows)
            .arg(clientRole));
}

// Filled by both direct readers in the same way, so Run can treat the engines alike. The raw size
// is the base for the memory ratios.
struct TRead {
    qint64 ns = 0;
    size_t rows = 0;
    double rawBytesPerRow = 0; // 8 a number or date, a text's UTF-8 bytes
};

// The reference on SQLite: the query read through sqlite3 into rows of values.
TRead DirectSqlite(const QString& path, const QString& table) {
    // The clock starts before the file is opened and is read after it is closed, so the reference
    // pays for its connection too.
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).toUtf8().constData(), -1, &st, nullptr);
    // All rows are kept until the end, as a dataset keeps them; reading and dropping each row
    // would be a much easier reference to beat.
    std::vector<std::vector<Variant>> rows;
    qint64 raw = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Variant> row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(st, c)));
                raw += 8;
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(st, c));
                raw += 8;
                break;
            case SQLITE_TEXT:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                   sqlite3_column_bytes(st, c)));
                // c counts from 0 here, so 25 to 29 are the date-times, stored as 19 characters of
                // text. Row 1 comes to 80 for the integers, 10 * 18 for texts such as "Texto 1
                // columna 11", 40 for the reals and 40 for the dates: 340 bytes.
                raw += c >= 25 ? 8 : sqlite3_column_bytes(st, c); // a date is a value of 8 bytes
                break;
            default:
                // A null keeps its place in the row but adds nothing to the raw size.
                row.push_back(Variant::Null());
            }
        }
        // Moved, so the row's values are not copied a second time.
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    TRead r;
    r.ns = t.nsecsElapsed();
    r.rows = rows.size();
    r.rawBytesPerRow = rows.empty() ? 0 : double(raw) / double(rows.size());
    return r;
}

// The reference on PostgreSQL: the query read through libpq into rows of values.
TRead DirectPg(const QString& baseUrl, const QString& schema, const QString& table) {
    QElapsedTimer t;
    t.start();
    // Takes the plain address, not the one from SchemaUrl: libpq refuses a URI with a parameter it
    // does not know, and "schema" is one. The search_path below selects the schema instead.
    PGconn* c = PQconnectdb(baseUrl.toUtf8().constData());
    PQclear(PQexec(c, ("SET search_path TO " + schema).toUtf8().constData()));
    // PQexec returns only when the whole result has arrived, so the row count is known and the
    // vector can be reserved. The result and the rows built from it are in memory together until
    // PQclear.
    PGresult* res = PQexec(c, ("SELECT * FROM " + table).toUtf8().constData());
    std::vector<std::vector<Variant>> rows;
    rows.reserve(size_t(PQntuples(res)));
    qint64 raw = 0;
    for (int r = 0; r < PQntuples(res); ++r) {
        std::vector<Variant> row;
        row.reserve(kColumns);
        for (int k = 0; k < kColumns; ++k) {
            // The value arrives as text and the pointer belongs to res, so it has to be converted
            // or copied before PQclear.
            const char* v = PQgetvalue(res, r, k);
            const int n = PQgetlength(res, r, k);
            if (k < 10) {
                // fromRawData wraps the bytes without copying them; the temporary is used only to
                // parse the number.
                row.emplace_back(QByteArray::fromRawData(v, n).toLongLong());
                raw += 8;
            } else if (k < 20) {
                row.emplace_back(QString::fromUtf8(v, n));
                raw += n;
            } else if (k < 25) {
                row.emplace_back(QByteArray::fromRawData(v, n).toDouble());
                raw += 8;
            } else {
                // A date-time stays text here, as in the SQLite reader, and also counts as 8
                // bytes.
                row.emplace_back(QString::fromLatin1(v, n));
                raw += 8;
            }
        }
        rows.push_back(std::move(row));
    }
    PQclear(res);
    PQfinish(c);
    TRead out;
    out.ns = t.nsecsElapsed();
    out.rows = rows.size();
    out.rawBytesPerRow = rows.empty() ? 0 : double(raw) / double(rows.size());
    return out;
}

struct TOpen {
    qint64 ns = 0;
    int rows = 0;
    double heapPerRow = 0; // what the open dataset holds
    double peakPerRow = 0; // the peak resident size the open reached, client and server together
};

// Opens the table once through the connection into a new dataset, which is discarded on return, so
// no open finds rows left by an earlier one. The two memory figures stay 0 unless measure is set.
TOpen OpenRemote(RemoteConnection& connection, const QString& table, bool measure) {
    TOpen o;
    TClientDataSet ds;
    ds.SetRemoteServer(&connection);
    ds.SetProviderName(QStringLiteral("DtsPTemporal"));
    // The query travels as command text, so the one provider serves both the small and the big
    // table.
    ds.SetCommandText(QStringLiteral("SELECT * FROM ") + table);
    std::size_t heapBefore = 0, rssBefore = 0;
    if (measure) {
        // The order matters: free pages are returned first, then the starting sizes are read, then
        // the peak is reset. Pages left over from earlier runs would otherwise hide part of the
        // growth, and an earlier peak could stand in for this one.
        malloc_trim(0);
        heapBefore = mallinfo2().uordblks;
        rssBefore = Bench::StatusBytes("VmRSS");
        Bench::ResetPeak();
    }
    QElapsedTimer t;
    t.start();
    ds.Open();
    // The count is asked for before the clock is read, so the time runs until the number of rows
    // is known. FirstPaint ends its whole-open time with the same call.
    o.rows = ds.RecordCount();
    o.ns = t.nsecsElapsed();
    // An empty answer leaves both figures at 0 instead of dividing by zero.
    if (measure && o.rows > 0) {
        // The heap is that of the whole process, so whatever the server side still holds after the
        // open counts here too.
        o.heapPerRow = double(mallinfo2().uordblks - heapBefore) / o.rows;
        o.peakPerRow = double(Bench::StatusBytes("VmHWM") - rssBefore) / o.rows;
    }
    return o;
}

// Notes the first paint event of a widget.
class TPaintWatch final : public QObject {
public:
    // Set once and never cleared, so each measurement needs a new watch.
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        // The event is passed on, so the widget still paints. The filter runs before the widget
        // handles the event, but processEvents returns only after the handling, so the caller's
        // clock covers the finished paint.
        return QObject::eventFilter(watched, event);
    }
};

struct TPaint {
    qint64 firstPaintNs = 0; // asking for the rows to the grid's first paint done
    qint64 wholeNs = 0;      // asking for the rows to every row in the dataset
    int rowsAtPaint = 0;
    int rows = 0;
};

// The objects are declared from the data outward and destroyed in reverse: the watch and the grid
// go before the source, and the source before the dataset it points to.
TPaint FirstPaint(RemoteConnection& connection, const QString& table) {
    TPaint p;
    TClientDataSet ds;
    ds.SetRemoteServer(&connection);
    ds.SetProviderName(QStringLiteral("DtsPTemporal"));
    ds.SetCommandText(QStringLiteral("SELECT * FROM ") + table);
    TDataSource source;
    source.SetDataSet(&ds);
    TDBGrid grid;
    // A fixed size makes every run paint the same area.
    grid.resize(1200, 700);
    grid.SetDataSource(&source);
    TPaintWatch watch;
    // A scrolling view paints on its viewport, so a filter on the grid itself would miss those
    // paint events.
    grid.viewport()->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    ds.Open();
    grid.show();
    // Ends only with a paint event, so it relies on show() having made the grid visible on the
    // chosen platform.
    while (!watch.painted)
        QApplication::processEvents();
    p.firstPaintNs = t.nsecsElapsed();
    // Read before RecordCount is called, so it tells what the grid had when it painted and not
    // what the whole answer brought.
    p.rowsAtPaint = grid.GridModel()->rowCount();
    p.rows = ds.RecordCount();
    p.wholeNs = t.nsecsElapsed();
    return p;
}

// An empty pgBase selects SQLite, and then only sqlitePath is used; with PostgreSQL sqlitePath
// stays empty. A big of 0 or less leaves out the large table and its figures.
void Run(const char* engine, const QString& url, const QString& pgBase, const QString& pgSchema,
         const QString& sqlitePath, int rows, int runs, int big) {
    TServerOptions options;
    options.dbUrl = url;
    options.demoData = true;
    options.demoPassword = QStringLiteral("demo");
    TServerContext context(options);
    // Comes before the benchmark tables, so the database, and on PostgreSQL the schema, is there
    // when they are added.
    context.EnsureDatabase();
    const bool pg = !pgBase.isEmpty();
    std::unique_ptr<IDbConnection> db = pg ? OpenDatabase(url) : nullptr;
    if (pg) {
        MakePgTable(*db, QStringLiteral("BENCH_FETCH"), rows, ClientRoleName(url));
        if (big > 0)
            MakePgTable(*db, QStringLiteral("BENCH_BIG"), big, ClientRoleName(url));
    } else {
        MakeSqliteTable(sqlitePath, QStringLiteral("BENCH_FETCH"), rows);
        if (big > 0)
            MakeSqliteTable(sqlitePath, QStringLiteral("BENCH_BIG"), big);
    }

    // The listener calls this for its sessions and holds context by reference, so context must
    // outlive it; it is declared earlier and so destroyed later.
    RemoteListener listener([&] { return context.NewSession(); }, TListenerOptions{});
    listener.Start();
    // The port is asked for after Start. Client and server share this process, which is why the
    // resident figures cover both.
    RemoteConnection connection(QStringLiteral("127.0.0.1"), listener.Port());
    Variant out;
    QString error;
    const Variant login =
        CallByName(connection, QStringLiteral("ProgramLogin"),
                   VarArrayOf({Variant(), Variant("DEMO"), Variant("demo"), Variant("1C"), Variant(1),
                               Variant("BENCH"), Variant("127.0.0.1"), Variant("DCOM")}),
                   out, error);
    // Any result other than 0 is a refusal. Going on would measure failed queries, so the run ends
    // with the server's text.
    if (login.AsInteger() != 0)
        throw Exception(QStringLiteral("login refused: ") + error);

    auto direct = [&](const QString& table) {
        return pg ? DirectPg(pgBase, pgSchema, table) : DirectSqlite(sqlitePath, table);
    };
    TRead bestDirect;
    // Starts at the largest value so that the first run replaces it.
    bestDirect.ns = std::numeric_limits<qint64>::max();
    TOpen bestRemote;
    bestRemote.ns = std::numeric_limits<qint64>::max();
    // Direct and remote reads take turns, so a slow spell of the machine tends to touch both. Each
    // keeps its own fastest run, and the two may come from different rounds.
    for (int run = 0; run < runs; ++run) {
        const TRead d = direct(QStringLiteral("BENCH_FETCH"));
        if (d.ns < bestDirect.ns)
            bestDirect = d;
        const TOpen o = OpenRemote(connection, QStringLiteral("BENCH_FETCH"), false);
        if (o.ns < bestRemote.ns)
            bestRemote = o;
    }
    // Memory is taken in an open of its own, so trimming the heap does not disturb the timed runs.
    const TOpen mem = OpenRemote(connection, QStringLiteral("BENCH_FETCH"), true);
    const double directMs = double(bestDirect.ns) / 1e6, remoteMs = double(bestRemote.ns) / 1e6;
    // Also the base for the big table's ratio further down, which has no direct read of its own.
    const double raw = bestDirect.rawBytesPerRow;
    std::printf("%-10s rows: %d of %d columns (best of %d runs)\n", engine, rows, kColumns, runs);
    std::printf("%-10s direct C-library read:           %9.1f ms  (%zu rows)\n", engine, directMs,
                bestDirect.rows);
    std::printf("%-10s records over loopback + dataset: %9.1f ms  (%d rows)\n", engine, remoteMs,
                bestRemote.rows);
    std::printf("%-10s ratio open / direct read:        %9.2f  (goal: 1.50 or less)\n", engine,
                remoteMs / directMs);
    std::printf("%-10s raw value bytes a row:           %9.0f\n", engine, raw);
    std::printf("%-10s dataset memory a row:            %9.0f  ratio to raw %.2f (goal: 2.00 or less)\n",
                engine, mem.heapPerRow, mem.heapPerRow / raw);
    std::printf("%-10s peak resident growth a row:      %9.0f  ratio to raw %.2f (goal: 2.00 or less; client "
                "and server in this process)\n",
                engine, mem.peakPerRow, mem.peakPerRow / raw);
    // The run with the earliest paint is kept as a whole, so its row counts and whole-open time
    // belong to that same run.
    TPaint paint;
    paint.firstPaintNs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        const TPaint p = FirstPaint(connection, QStringLiteral("BENCH_FETCH"));
        if (p.firstPaintNs < paint.firstPaintNs)
            paint = p;
    }
    std::printf(
        "%-10s first paint of a grid:           %9.1f ms  (%d of %d rows held; goal: 300 ms or less)\n",
        engine, double(paint.firstPaintNs) / 1e6, paint.rowsAtPaint, paint.rows);
    std::printf("%-10s ratio first paint / whole open:  %9.2f  (whole open %.1f ms in that run, %.1f ms "
                "above)\n",
                engine, double(paint.firstPaintNs) / double(paint.wholeNs), double(paint.wholeNs) / 1e6,
                remoteMs);
    // Read before the big table is opened, so it reflects the small answers alone and can be set
    // beside the later reading.
    const qint64 queuedSmall = listener.PeakQueuedBytes();
    if (big > 0) {
        const TOpen b = OpenRemote(connection, QStringLiteral("BENCH_BIG"), true);
        // Small: 200 ms for 100000 rows is 2 µs a row. Big: 2.4 s for 1000000 rows is 2.4 µs a
        // row, so the printed ratio would be 1.20. The max avoids a division by zero if no row
        // came.
        const double perRowSmall = double(bestRemote.ns) / bestRemote.rows,
                     perRowBig = double(b.ns) / std::max(1, b.rows);
        std::printf("%-10s big answer: %d rows opened in %.1f s\n", engine, b.rows, double(b.ns) / 1e9);
        std::printf("%-10s time a row, big / small:         %9.2f  (1.00: linear in rows)\n", engine,
                    perRowBig / perRowSmall);
        std::printf("%-10s peak resident growth a row:      %9.0f  ratio to raw %.2f (goal: 2.00 or less)\n",
                    engine, b.peakPerRow, b.peakPerRow / raw);
        std::printf("%-10s server's queued bytes at most:   %9lld (small) %lld (big): flat, one chunk\n",
                    engine, qlonglong(queuedSmall), qlonglong(listener.PeakQueuedBytes()));
    }
    // Stopped while the context its sessions come from still exists.
    listener.Stop();
}

} // namespace

int main(int argc, char** argv) {
    // The grid of the first-paint figure needs a GUI application; offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 100000, runs = 3, big = 1000000;
    const QStringList args = app.arguments();
    // The condition guarantees a value after the option, so an option in last place is ignored. A
    // value that is not a number becomes 0, which for --big means no large table.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--big"))
            big = args[i + 1].toInt();
    }
    try {
        {
            // Lives only in this block, so the SQLite files are removed before the PostgreSQL part
            // begins.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("bench.db"));
            Run("sqlite", QStringLiteral("sqlite:") + path, {}, {}, path, rows, runs, big);
        }
        const QString pg = qEnvironmentVariable("ZEL_TEST_PG");
        // A missing database counts as success, so the benchmark also runs where only SQLite is
        // available.
        if (pg.isEmpty()) {
            std::printf("postgresql: skipped (ZEL_TEST_PG is not set)\n");
            return 0;
        }
        QString schema;
        // The server gets the address with the schema; the plain one is kept for libpq and for
        // dropping the schema afterwards.
        const QString url = Bench::SchemaUrl(pg, "zf", schema);
        try {
            Run("postgresql", url, pg, schema, {}, rows, runs, big);
        } catch (...) {
            // Run may have failed before the schema was made. IF EXISTS keeps the DROP from
            // raising an error of its own, which would replace the one being passed on.
            OpenDatabase(pg)->ExecScript(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            throw;
        }
        // A run that finished has created the schema, so here its absence is an error and is
        // reported.
        OpenDatabase(pg)->ExecScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
