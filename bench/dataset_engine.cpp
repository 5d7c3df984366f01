// Opening, scrolling and editing a large provider result in a client dataset, against the same
// query read straight through SQLite in the same run. Prints rows per second, memory per row and
// the ratios. Usage: bench_dataset_engine [rows]
#include "../tests/platform/data/LocalAppServer.cpp"

#include "BenchSupport.h"
#include "platform/data/ClientDataSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

// Taken from a steady clock, so a change of the system time cannot bend a figure. Each phase in
// main restarts t0 just before its own work, which keeps the phases from counting one another.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Counts the bytes in live allocations, not pages, so memory already freed but kept by the
// allocator is left out. mallinfo2 has size_t fields; the older mallinfo holds int and wraps on
// large heaps.
std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// The bytes the values themselves take: 8 a number or date, a text's UTF-8 bytes.
double RawBytesPerRow(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM BENCH", -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    long long bytes = 0, rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        // The column type is asked per value because SQLite types values, not columns. In row 0
        // the twenty numbers give 160 bytes and the eight texts, such as "texto 0 columna 1", give
        // 17 each, 136 together.
        for (int c = 0; c < n; ++c)
            bytes += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : 8;
    }
    sqlite3_finalize(st);
    return rows ? double(bytes) / double(rows) : 0;
}

// The table has 1 + 9 + 10 + 8 + 2 = 30 columns. The column list, the 30 marks of the INSERT and
// the order of the binds below describe the same row and have to change together.
void CreateTable(LocalAppServer& server, int rows) {
    QStringList cols{QStringLiteral("ID INTEGER PRIMARY KEY")};
    for (int i = 1; i <= 9; ++i)
        cols << QStringLiteral("I%1 INTEGER").arg(i);
    for (int i = 1; i <= 10; ++i)
        cols << QStringLiteral("F%1 REAL").arg(i);
    for (int i = 1; i <= 8; ++i)
        cols << QStringLiteral("S%1 VARCHAR(30)").arg(i);
    cols << QStringLiteral("D1 DATE") << QStringLiteral("D2 DATETIME");
    server.Exec(QStringLiteral("CREATE TABLE BENCH (%1)").arg(cols.join(QLatin1Char(','))));

    // One transaction holds all the inserts; without it SQLite would commit each row by itself,
    // which is far slower. BEGIN goes through Exec and the inserts through Handle(), so this
    // relies on both using one connection.
    server.Exec(QStringLiteral("BEGIN"));
    sqlite3_stmt* st = nullptr;
    QStringList marks;
    for (int i = 0; i < 30; ++i)
        marks << QStringLiteral("?");
    const QByteArray sql =
        QStringLiteral("INSERT INTO BENCH VALUES (%1)").arg(marks.join(QLatin1Char(','))).toUtf8();
    sqlite3_prepare_v2(server.Handle(), sql.constData(), -1, &st, nullptr);
    for (int r = 0; r < rows; ++r) {
        // SQLite numbers parameters from 1, and c++ carries the position through the groups of
        // columns up to 30.
        int c = 1;
        sqlite3_bind_int(st, c++, r + 1);
        // The values repeat within 0 to 99999: row 20000 with i = 3 gives 140003 % 100000 = 40003.
        for (int i = 1; i <= 9; ++i)
            sqlite3_bind_int(st, c++, (r * 7 + i) % 100000);
        for (int i = 1; i <= 10; ++i)
            sqlite3_bind_double(st, c++, r * 1.25 + i);
        for (int i = 1; i <= 8; ++i) {
            const QByteArray s = QStringLiteral("texto %1 columna %2").arg(r).arg(i).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now, since s is destroyed at the end of
            // this iteration, before the step reads them.
            sqlite3_bind_text(st, c++, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        // Literals outlive the statement, so SQLITE_STATIC spares the copy.
        sqlite3_bind_text(st, c++, "2024-03-15 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, c++, "2024-03-15 10:30:00", -1, SQLITE_STATIC);
        sqlite3_step(st);
        // A stepped statement must be reset before it can be bound again. The old bindings survive
        // the reset, but each pass overwrites all 30.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    server.Exec(QStringLiteral("COMMIT"));
}

// The reference: every column of every row read with SQLite's own calls.
double ReadDirect(sqlite3* db, long long& checksum) {
    // The time includes preparing and finalizing the statement, not only the stepping.
    const auto t0 = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM BENCH", -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                // Every value feeds the checksum, which main prints, so the reads cannot be
                // optimized away. It is added to, never cleared here, so the caller must start it
                // at 0.
                checksum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                checksum += static_cast<long long>(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                // Building a QString makes the reference pay for the conversion from UTF-8 to
                // UTF-16 as well.
                checksum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c))
                                .size();
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return Seconds(t0);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least 1000 rows; an argument that is not a number reads as 0 and so gives 1000 too.
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    // Never more edits than rows, so the edit loop, which moves on one row per pass, has a row for
    // each edit.
    const int edits = std::min(10000, rows);
    // Declared before the server so that it is destroyed after it: the directory is removed once
    // the server is gone.
    QTemporaryDir dir;
    LocalAppServer server(dir.filePath(QStringLiteral("bench.db")));
    CreateTable(server, rows);
    server.AddProvider(QStringLiteral("DtsPBench"), QStringLiteral("SELECT * FROM BENCH"),
                       QStringLiteral("ID"), QStringLiteral("BENCH"));

    long long directSum = 0;
    ReadDirect(server.Handle(), directSum); // warm the page cache
    directSum = 0;
    const double direct = ReadDirect(server.Handle(), directSum);

    TClientDataSet cds;
    cds.setObjectName(QStringLiteral("CdsBench"));
    cds.SetProviderName(QStringLiteral("DtsPBench"));
    cds.SetRemoteServer(&server);
    const double raw = RawBytesPerRow(server.Handle());
    // Hands free heap pages back to the system first. Otherwise the open could reuse pages already
    // resident and its growth would look too small.
    malloc_trim(0);
    const std::size_t heapBefore = HeapInUse();
    const std::size_t rssBefore = Bench::StatusBytes("VmRSS");
    // Without this the peak would still include the building of the table and the reads above.
    Bench::ResetPeak();
    auto t0 = Clock::now();
    cds.Open();
    const double open = Seconds(t0);
    // Heap and peak are read before the scroll, so they describe the open alone.
    const std::size_t heapAfter = HeapInUse();
    const std::size_t peak = Bench::StatusBytes("VmHWM");

    t0 = Clock::now();
    long long engineSum = 0;
    const int nf = cds.FieldCount();
    std::vector<TField*> fields;
    // The field pointers are fetched once, which keeps the lookup by index out of the loop over
    // the rows.
    for (int i = 0; i < nf; ++i)
        fields.push_back(cds.Fields()[i]);
    for (cds.First(); !cds.Eof(); cds.Next())
        for (TField* f : fields) {
            const Variant v = f->Value();
            // Counts the values that are not null, while directSum adds up contents, so the two
            // printed checksums differ by design. Without nulls this is rows times nf.
            engineSum += v.IsNull() ? 0 : 1;
        }
    const double scroll = Seconds(t0);

    t0 = Clock::now();
    TField* i1 = cds.FieldByName(QStringLiteral("I1"));
    TField* s1 = cds.FieldByName(QStringLiteral("S1"));
    cds.First();
    for (int i = 0; i < edits; ++i) {
        cds.Edit();
        i1->SetAsInteger(i);
        s1->SetAsString(QStringLiteral("editado %1").arg(i));
        cds.Post();
        cds.Next();
    }
    const double edit = Seconds(t0);
    // Read before ApplyUpdates, so the apply rate rests on the number of changes that went into
    // it.
    const qint64 changes = cds.ChangeCount();
    t0 = Clock::now();
    const int errors = cds.ApplyUpdates(-1);
    const double apply = Seconds(t0);

    const double perRow = double(heapAfter - heapBefore) / rows;
    // The sizes are unsigned: a peak below the starting size would wrap to a huge number, so it
    // counts as 0.
    const double peakPerRow = double(peak > rssBefore ? peak - rssBefore : 0) / rows;
    std::printf("rows: %d, columns: %d (checksums %lld / %lld)\n", rows, nf, directSum, engineSum);
    std::printf("sqlite3 direct read:          %10.0f rows/s  (%.3f s)\n", rows / direct, direct);
    std::printf("client dataset open:          %10.0f rows/s  (%.3f s)  ratio to direct %.2f\n", rows / open,
                open, open / direct);
    std::printf("scroll reading every field:   %10.0f rows/s  (%.3f s)\n", rows / scroll, scroll);
    std::printf("open + scroll vs direct read: ratio %.2f\n", (open + scroll) / direct);
    std::printf("raw value bytes per row:      %10.0f bytes\n", raw);
    std::printf("memory per row:               %10.0f bytes  ratio to raw %.2f\n", perRow, perRow / raw);
    std::printf("peak memory of the open:      %10.0f bytes a row  ratio to raw %.2f\n", peakPerRow,
                peakPerRow / raw);
    std::printf("%d edits posted to the log:  %10.0f edits/s (%.3f s), change count %lld\n", edits,
                edits / edit, edit, static_cast<long long>(changes));
    std::printf("apply of the log:             %10.0f rows/s  (%.3f s), errors %d\n", changes / apply, apply,
                errors);
    return errors == 0 ? 0 : 1;
}
