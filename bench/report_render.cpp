// Report speed: a generated dynamic report of N rows and 10 columns laid out and written to PDF,
// against reading the same rows through the application server into the client dataset, in the
// same run. Prints pages per second and the ratio of both times.
//
//   bench_report_render [--rows N]
#include "features/dynrep/UDReport.h"
#include "features/report/BandReport.h"
#include "framework/controls/QsLsCod.h"
#include "platform/data/ClientDataSet.h"
#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// A key, 4 texts, 3 reals and 2 integers.
void MakeTable(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // BEGIN rides along with the CREATE TABLE so that every insert below shares one transaction;
    // otherwise SQLite would commit each row by itself and filling the table would take far
    // longer.
    sqlite3_exec(db,
                 "CREATE TABLE BENCH_REPO (C01 INTEGER PRIMARY KEY, C02 VARCHAR(30), C03 VARCHAR(30), "
                 "C04 VARCHAR(30), C05 VARCHAR(30), C06 DOUBLE PRECISION, C07 DOUBLE PRECISION, "
                 "C08 DOUBLE PRECISION, C09 INTEGER, C10 INTEGER); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH_REPO VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int r = 1; r <= rows; ++r) {
        sqlite3_bind_int64(st, 1, r);
        for (int c = 2; c <= 5; ++c) {
            const QByteArray t = QStringLiteral("Texto %1 col %2").arg(r).arg(c).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once. It is needed because t is
            // destroyed at the end of this pass, before sqlite3_step reads the bound value.
            sqlite3_bind_text(st, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        // The reals differ by row and by column: row 2 gets 8.5, 9.5 and 10.5 in C06 to C08.
        for (int c = 6; c <= 8; ++c)
            sqlite3_bind_double(st, c, r * 1.25 + c);
        sqlite3_bind_int64(st, 9, r * 7);
        // Cycles through 0 to 96, so row 97 holds 0 and row 98 holds 1 again.
        sqlite3_bind_int64(st, 10, r % 97);
        sqlite3_step(st);
        // A stepped statement must be reset before it can take new values. Reset keeps the old
        // bindings, but all ten are bound again for each row.
        sqlite3_reset(st);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    // Must run before QApplication is built, because its constructor loads the platform plugin. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 10000;
    const QStringList args = app.arguments();
    // Stops one short of the end so that args[i + 1] exists; a trailing --rows without a number is
    // ignored and the default stays. If the option is repeated, the last one counts.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();

    // Declared outside the try block so that the server, the connection and the dataset are
    // destroyed before the directory and its database file are removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    try {
        TServerOptions options;
        options.dbUrl = QStringLiteral("sqlite:") + path;
        options.demoData = true;
        TServerContext context(options);
        context.EnsureDatabase();
        // Writes through its own SQLite connection to the same file and closes it before the
        // listener starts, so the rows are committed by the time a session reads them.
        MakeTable(path, rows);
        // The lambda holds context by reference; context is declared first and so outlives the
        // listener.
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

        QElapsedTimer t;
        // The read figure covers setting up the dataset as well as opening it.
        t.start();
        TClientDataSet ds;
        ds.setObjectName(QStringLiteral("QryBench"));
        ds.SetRemoteServer(&connection);
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetCommandText(QStringLiteral("SELECT * FROM BENCH_REPO"));
        ds.Open();
        const qint64 readNs = t.nsecsElapsed();

        TFrmUDRepor generator;
        generator.IniciarReporteDinamico(&connection, 1, QStringLiteral("BENCH"), QStringLiteral("DEMO"),
                                         QStringLiteral("Prueba de velocidad"), false, &ds);
        generator.CargarCampos(&ds);
        generator.SeleccionarCampo(true);
        // Restarted here so that loading and selecting the fields falls in neither the read time
        // nor the layout time.
        t.restart();
        generator.Generar(); // lays out and prepares every page
        const qint64 prepareNs = t.nsecsElapsed();
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
        t.restart();
        generator.frxRptDesign->ExportPdf(pdf);
        const qint64 pdfNs = t.nsecsElapsed();

        const int pages = generator.frxRptDesign->Prepared().PageCount();
        // Nanoseconds to milliseconds: 2,500,000 ns become 2.5.
        const double read = readNs / 1e6, prepare = prepareNs / 1e6, write = pdfNs / 1e6;
        std::printf("rows: %d of 10 columns, %d pages (landscape), PDF %.1f MB\n", ds.RecordCount(), pages,
                    QFileInfo(pdf).size() / 1048576.0);
        // Dividing by 1000 again gives seconds, so 10,000 rows read in 250 ms print as 40000
        // rows/s.
        std::printf("read rows through the server into the dataset: %9.1f ms  (%.0f rows/s)\n", read,
                    rows / (read / 1000.0));
        std::printf("generate and lay out the pages:                %9.1f ms  (%.1f pages/s)\n", prepare,
                    pages / (prepare / 1000.0));
        std::printf("draw the pages into the PDF:                   %9.1f ms  (%.1f pages/s)\n", write,
                    pages / (write / 1000.0));
        std::printf("report to PDF in all:                          %9.1f ms  (%.1f pages/s)\n",
                    prepare + write, pages / ((prepare + write) / 1000.0));
        // Layout and PDF together against the read: 600 ms plus 300 ms over a read of 300 ms
        // prints 3.00.
        std::printf("ratio report / read:                           %9.2f\n", (prepare + write) / read);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
