// Fetch speed through the application server: N rows of 30 columns opened through the generic
// provider over loopback into a client dataset, against the same query read straight through
// sqlite3 into the same row form, in the same run. Prints both and their ratio (goal: 2 or less).
//
//   bench_remote_fetch [--rows N] [--runs R]
#include "platform/data/ClientDataSet.h"
#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kColumns = 30;

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::exit(1);
    }
}

// 30 columns: a key, 9 integers, 10 texts, 5 reals, 5 date-times (stored as the server's text form).
void MakeTable(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QString ddl = QStringLiteral("CREATE TABLE BENCH_FETCH (C01 INTEGER PRIMARY KEY");
    for (int c = 2; c <= kColumns; ++c) {
        const char* type = c <= 10   ? "INTEGER"
                           : c <= 20 ? "VARCHAR(30)"
                           : c <= 25 ? "DOUBLE PRECISION"
                                     : "TIMESTAMP";
        ddl += QStringLiteral(", C%1 %2").arg(c, 2, 10, QChar(u'0')).arg(QLatin1String(type));
    }
    ddl += u')';
    Exec(db, ddl.toUtf8().constData());
    Exec(db, "BEGIN");
    QString ins = QStringLiteral("INSERT INTO BENCH_FETCH VALUES (?");
    for (int c = 2; c <= kColumns; ++c)
        ins += QStringLiteral(", ?");
    ins += u')';
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ins.toUtf8().constData(), -1, &st, nullptr);
    for (int r = 1; r <= rows; ++r) {
        sqlite3_bind_int64(st, 1, r);
        for (int c = 2; c <= kColumns; ++c) {
            if (c <= 10) {
                sqlite3_bind_int64(st, c, qint64(r) * c);
            } else if (c <= 20) {
                const QByteArray t = QStringLiteral("Texto %1 columna %2").arg(r).arg(c).toUtf8();
                sqlite3_bind_text(st, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else if (c <= 25) {
                sqlite3_bind_double(st, c, r * 1.25 + c);
            } else {
                const QByteArray t = QStringLiteral("2024-%1-%2 10:%3:00")
                                         .arg(1 + r % 12, 2, 10, QChar(u'0'))
                                         .arg(1 + r % 28, 2, 10, QChar(u'0'))
                                         .arg(r % 60, 2, 10, QChar(u'0'))
                                         .toUtf8();
                sqlite3_bind_text(st, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The reference: the query read through sqlite3 into rows of values.
qint64 DirectRead(const QString& path, size_t& rowsRead) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM BENCH_FETCH", -1, &st, nullptr);
    std::vector<std::vector<Variant>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Variant> row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                   sqlite3_column_bytes(st, c)));
                break;
            default:
                row.push_back(Variant::Null());
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    rowsRead = rows.size();
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rows = 100000, runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    try {
        TServerOptions options;
        options.dbUrl = QStringLiteral("sqlite:") + path;
        options.demoData = true;
        TServerContext context(options);
        context.EnsureDatabase();
        MakeTable(path, rows);

        RemoteListener listener([&] { return context.NewSession(); }, TListenerOptions{});
        listener.Start();
        RemoteConnection connection(QStringLiteral("127.0.0.1"), listener.Port());
        Variant out;
        QString error;
        const Variant login =
            CallByName(connection, QStringLiteral("ProgramLogin"),
                       VarArrayOf({Variant(), Variant("DEMO"), Variant("demo"), Variant("1C"), Variant(1),
                                   Variant("BENCH"), Variant("127.0.0.1"), Variant("DCOM")}),
                       out, error);
        if (login.AsInteger() != 0) {
            std::fprintf(stderr, "login refused: %s\n", qPrintable(error));
            return 1;
        }

        qint64 bestDirect = std::numeric_limits<qint64>::max(),
               bestRemote = std::numeric_limits<qint64>::max();
        size_t directRows = 0;
        int remoteRows = 0;
        for (int run = 0; run < runs; ++run) {
            bestDirect = std::min(bestDirect, DirectRead(path, directRows));

            QElapsedTimer t;
            t.start();
            TClientDataSet ds;
            ds.SetRemoteServer(&connection);
            ds.SetProviderName(QStringLiteral("DtsPTemporal"));
            ds.SetCommandText(QStringLiteral("SELECT * FROM BENCH_FETCH"));
            ds.Open();
            remoteRows = ds.RecordCount();
            bestRemote = std::min(bestRemote, t.nsecsElapsed());
        }
        const double direct = double(bestDirect) / 1e6, remote = double(bestRemote) / 1e6;
        std::printf("rows: %d of %d columns (best of %d runs)\n", rows, kColumns, runs);
        std::printf("direct sqlite3 read:            %9.1f ms  (%zu rows, %.0f rows/s)\n", direct, directRows,
                    directRows / (direct / 1000.0));
        std::printf("records over loopback + dataset: %9.1f ms  (%d rows, %.0f rows/s)\n", remote, remoteRows,
                    remoteRows / (remote / 1000.0));
        std::printf("ratio remote / direct:           %9.2f  (goal: 2.00 or less)\n", remote / direct);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
