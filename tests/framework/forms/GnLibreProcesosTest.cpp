/*
 * Exercises the logging, numbering and reporting parts of TDtmGnLibre, first in memory and on
 * files, then against a real server and its database. An InicLog or InicLogCache call fixes the
 * company, log number, user, program and thread under which later GrabarLog calls write, so each
 * logging test begins with one. The server fixture sends the module's work through a logged-in
 * connection and reads the stored rows back over a second one, so results do not depend on the
 * code being tested. GateServer is put in between where a refusal or a lost connection has to be
 * produced on demand.
 */
#include "framework/forms/UGnLibre.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USQuery.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Params.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTextBrowser>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using L = TDtmGnLibre;

// Walks the in-memory error list from first to last and leaves its cursor at the end. A dataset
// that was not opened gives an empty list too, so an empty result alone does not tell the two
// states apart.
QStringList ErrorList(TDtmGnLibre& dtm) {
    QStringList out;
    TClientDataSet* ds = dtm.CdsRptErrores;
    if (!ds->Active())
        return out;
    ds->First();
    while (!ds->Eof()) {
        out.append(ds->FieldByName(QStringLiteral("TXT_ERRO"))->AsString());
        ds->Next();
    }
    return out;
}

// The file is opened without text translation, so the \r\n line ends reach the comparison as they
// were written. A file that cannot be opened yields a marker text that makes the comparison fail
// visibly.
QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(no se pudo leer)");
}

TEST(GnLibreProcesos, MessageCleanUpAndErrorTexts) {
    struct Limpieza {
        const char* in;
        const char* out;
    };
    // Driver prefixes go whatever their case and wherever they stand, as the x between two of them
    // shows, and the "dbo." in front of a table name goes too. A text without prefixes passes
    // unchanged.
    const Limpieza limpiezas[] = {
        {"[Microsoft][ODBC]No se pudo insertar", "No se pudo insertar"},
        {"[microsoft][odbc][SQL Server Native Client 11.0][SQL Server]Violación en dbo.NM_ENCAR",
         "Violación en NM_ENCAR"},
        {"[FireDAC][Phys]Clave duplicada", "Clave duplicada"},
        {"Sin prefijos", "Sin prefijos"},
        {"[SQL Server Native Client 12.0]x[SQL Server Native Client 10.0]", "x"},
    };
    for (const Limpieza& c : limpiezas)
        EXPECT_EQ(L::LimpiarMensaje(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    struct Texto {
        Variant codigo;
        const char* mensaje;
        const char* out;
    };
    // A numeric code is rounded to a whole number, so 7.6 becomes 8, while a text code is kept as
    // it is. A null code leaves the place before the colon empty instead of failing.
    const Texto textos[] = {
        {7.6, "Falla", "<b>8:</b>  Falla"},
        {12, "Falla", "<b>12:</b>  Falla"},
        {"E-7", "Falla", "<b>E-7:</b>  Falla"},
        {Variant::Null(), "Falla", "<b>:</b>  Falla"},
        // What a database message holds shows as text in the report, not as markup.
        {"<i>", "valor < 0 & nulo", "<b>&lt;i&gt;:</b>  valor &lt; 0 &amp; nulo"},
    };
    for (const Texto& c : textos)
        EXPECT_EQ(L::TextoError(c.codigo, QString::fromUtf8(c.mensaje)), QString::fromUtf8(c.out)) << c.out;

    // The engine name is compared exactly: "MSSQL" selects + and CHAR(), and the lower-case
    // "mssql" below falls to the form with || and CHR(). The WHERE clause trims and upper-cases
    // the stored user and program but only upper-cases the parameters, so a caller has to pass
    // them without trailing blanks.
    EXPECT_EQ(L::SentenciaUpdGnDloge(QStringLiteral("MSSQL")),
              QStringLiteral(
                  " UPDATE GN_DLOGE SET  TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + "
                  ":PST_TXT_ERRO  WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP AND "
                  "UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) AND UPPER(RTRIM(COD_PROG)) = "
                  "UPPER(:PST_COD_PROG) AND RMT_THRD = :PIN_RMT_THRD"));
    EXPECT_TRUE(L::SentenciaUpdGnDloge(QStringLiteral("mssql"))
                    .contains(QLatin1String(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ")));
    // List equality goes position by position, so this fixes the order of the parameters as well
    // as their names.
    EXPECT_EQ(ParseSQLParamNames(L::SentenciaInsGnDloge()),
              (QStringList{"PST_ACT_USUA", "PDT_ACT_HORA", "PST_ACT_ESTA", "PSM_COD_EMPR", "PIN_RMT_LOGP",
                           "PST_COD_USUA", "PST_COD_PROG", "PDT_FEC_PROC", "PIN_RMT_THRD", "PST_TXT_ERRO"}));
}

TEST(GnLibreProcesos, ClientLogAndErrorPackets) {
    TDtmGnLibre dtm;
    dtm.InicLog();
    EXPECT_FALSE(dtm.gBoIndErro);
    // The outer blanks and the driver prefix are removed before the code is put in front, which
    // gives "<b>8:</b>  Falla del proceso".
    dtm.GrabarLogCli(7.6, QStringLiteral("  [Microsoft][ODBC]Falla del proceso  "));
    EXPECT_TRUE(dtm.gBoIndErro);
    // This call adds a text without a code, and the 2000 characters are cut to 1024. It must add a
    // second entry, not extend the first.
    dtm.GrabarLogQ2Cli(QString(2000, u'x'));
    const QStringList lista = ErrorList(dtm);
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0], QStringLiteral("<b>8:</b>  Falla del proceso"));
    EXPECT_EQ(lista[1], QString(1024, u'x'));

    // The packet carries a list of texts as one string, and copying it appends to what is there: 2
    // entries plus 2 make 4. A text of 1500 characters arrives cut to 1024, like one logged
    // directly.
    dtm.CopiarErrores(L::PaqueteErrores({QStringLiteral("Empleado 7: sin contrato"), QString(1500, u'y')}));
    const QStringList copiados = ErrorList(dtm);
    ASSERT_EQ(copiados.size(), 4);
    EXPECT_EQ(copiados[2], QStringLiteral("Empleado 7: sin contrato"));
    EXPECT_EQ(copiados[3], QString(1024, u'y'));
    try {
        // An unreadable packet must raise an error before the list is touched; the count of 4
        // after the catch confirms that nothing was added or lost.
        dtm.CopiarErrores(QStringLiteral("no es un paquete"));
        ADD_FAILURE() << "a text that is no packet was read";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El paquete de errores no es válido")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(ErrorList(dtm).size(), 4);

    // Starting again empties the list.
    dtm.InicLog();
    EXPECT_TRUE(ErrorList(dtm).isEmpty());
    EXPECT_FALSE(dtm.gBoIndErro);

    TDateTime fin;
    const TDateTime antes = Now();
    // The end time comes back through the second argument. The clock runs on between the two
    // readings, so only the order can be checked, not an exact value.
    dtm.CerrarLog(antes, fin);
    EXPECT_GE(fin, antes);
}

TEST(GnLibreProcesos, ErrorTextFile) {
    QTemporaryDir dir;
    TDtmGnLibre dtm;
    // A title needs an open file; without one the call raises an error instead of dropping the
    // text.
    EXPECT_THROW(dtm.GrabarTitulo(QStringLiteral("Sin archivo")), EInOutError);
    // The logs folder does not exist in the new temporary directory, so opening the file has to
    // create it.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("logs/errores.txt"));
    dtm.AbrirArchivoErrores(path);
    EXPECT_TRUE(dtm.gBoArchivoAbierto);
    dtm.GrabarTitulo(QStringLiteral("Cálculo de encargos"));
    dtm.GrabarTitulo(QStringLiteral("Segundo"));
    dtm.CerrarArchivoErrores();
    EXPECT_FALSE(dtm.gBoArchivoAbierto);
    // Each title is followed by one blank and \r\n. The file is read only after it was closed, so
    // that no text is still held in a buffer.
    EXPECT_EQ(ReadFile(path), QStringLiteral("Cálculo de encargos \r\nSegundo \r\n"));
    // Opening again appends.
    dtm.AbrirArchivoErrores(path);
    dtm.GrabarTitulo(QStringLiteral("Tercero"));
    dtm.CerrarArchivoErrores();
    EXPECT_TRUE(ReadFile(path).endsWith(QStringLiteral("Segundo \r\nTercero \r\n")));
}

// ---- against the real server

// Forwards to the real server; refuses the EjecutarSQL statements on one table, and fails every
// apply while it is down (as a lost connection does).
class GateServer : public IAppServer {
public:
    // The inner server is held by reference and has to outlive the gate. With an empty table name
    // no statement is refused, which leaves down as the only way to cause a failure.
    explicit GateServer(IAppServer& inner, QString table = {}) : FInner(inner), FTable(std::move(table)) {}
    // Affects applies only: reads and named calls still go through while it is set.
    bool down = false;
    TProviderRecords AS_GetRecords(const QString& p, const QList<TProviderParam>& params,
                                   const Variant& t) override {
        return FInner.AS_GetRecords(p, params, t);
    }
    TApplyResult AS_ApplyUpdates(const QString& p, const std::vector<TDeltaRow>& d) override {
        // The shorter apply calls end in AS_ApplyUpdatesEx, so the down flag is tested in one
        // place and no variant can slip past it.
        return AS_ApplyUpdatesEx(p, d, -1, Variant());
    }
    TApplyResult AS_ApplyUpdatesMax(const QString& p, const std::vector<TDeltaRow>& d,
                                    int maxErrors) override {
        return AS_ApplyUpdatesEx(p, d, maxErrors, Variant());
    }
    TApplyResult AS_ApplyUpdatesEx(const QString& p, const std::vector<TDeltaRow>& d, int maxErrors,
                                   const Variant& text) override {
        if (down)
            throw Exception(QStringLiteral("Se perdió la conexión con el servidor de aplicaciones."));
        return FInner.AS_ApplyUpdatesEx(p, d, maxErrors, text);
    }
    TCallResult AS_Call(const QString& method, const VariantList& in) override {
        // The table is looked for as plain, case-sensitive text in the statement, which is the
        // first argument. The refusal is returned as result 1 with an error text, not thrown, so
        // the code under test has to check the result itself. A lost connection, in contrast,
        // arrives as an exception.
        if (!FTable.isEmpty() && method == QLatin1String("EjecutarSQL") && !in.isEmpty() &&
            in[0].AsString().contains(FTable))
            return {1, {}, QStringLiteral("la tabla %1 está bloqueada").arg(FTable)};
        return FInner.AS_Call(method, in);
    }

private:
    IAppServer& FInner;
    QString FTable;
};

// Logs in as DEMO and points both logDb and the module's own database at that one connection. The
// tests verify through db, which is opened separately.
class GnLibreProcesosServer : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip raised in the base SetUp returns from that function only, so without this check
        // the code below would go on without a server.
        if (IsSkipped())
            return;
        conn = Server().Connect(QString());
        const TCallResult login = ServerFixture::Login(*conn, QStringLiteral("DEMO"), QStringLiteral("demo"));
        ASSERT_EQ(login.result.AsInteger(), 0) << login.error.toStdString();
        // The first output value of the login names the database engine. Both connections receive
        // it because the log's statements differ from one engine to another.
        engine = login.out.value(0).AsString();
        logDb.setObjectName(QStringLiteral("DBProceso"));
        logDb.SetAppServer(conn.get());
        logDb.SetDriverName(engine);
        dtm.ConectarDBGnLibre(conn.get(), engine);
        db = Server().OpenDb();
    }
    // The assertion in here leaves this helper only, not the test that called it; a failed
    // statement is recorded and the test runs on.
    void Exec(const QString& sql, const VariantList& values = {}) {
        Variant out;
        QString error;
        // EjecutarSQL takes one list: the statement first, then its values in the order of the
        // parameters.
        VariantList in{sql};
        in << values;
        ASSERT_EQ(CallByName(*conn, QStringLiteral("EjecutarSQL"), Variant(in), out, error).AsInteger(), 0)
            << error.toStdString();
    }
    int Count(const QString& sql) { return Db::Scalar(*db, sql).AsInteger(); }
    // Starts a direct log for company 1 with a fixed process date, so tests vary just the log
    // number, the thread and the program.
    void Inic(qint32 log, qint32 thread, const QString& program = QStringLiteral("QNmEncar")) {
        dtm.InicLog(program, 1, log, &logDb, QStringLiteral("DEMO"), EncodeDate(2024, 3, 31), QString(),
                    thread);
    }

    // Members are destroyed in reverse order, so conn, declared first, outlives logDb and dtm,
    // which were given a plain pointer to it.
    std::unique_ptr<RemoteConnection> conn;
    QString engine;
    SDatabase logDb;
    TDtmGnLibre dtm;
    std::unique_ptr<IDbConnection> db;
};

TEST_P(GnLibreProcesosServer, DirectLogKeepsOneGrowingRowPerThread) {
    Inic(77, 1, QStringLiteral("qnmencar"));
    EXPECT_EQ(dtm.gStCodProg, "QNmEncar"); // the code as the program master spells it
    EXPECT_EQ(dtm.gStCodUsua, "DEMO");
    EXPECT_EQ(dtm.gInRmtLogP, 77);
    EXPECT_EQ(dtm.gDtFecProc, EncodeDate(2024, 3, 31));
    // Passing a database to InicLog moves the insert query onto it, away from the module's own
    // connection.
    EXPECT_EQ(dtm.QryGnDlogeIns->Connection(), &logDb);
    EXPECT_FALSE(dtm.gBoIndErro);

    // Log 77, thread 1 has no row yet, so this inserts one. The next call finds it and appends
    // after a line break, which is why 1500 characters can be added to the same row without a cut.
    dtm.GrabarLog(7.6, QStringLiteral("[Microsoft][ODBC]Falla uno"));
    EXPECT_TRUE(dtm.gBoIndErro);
    const QString larga(1500, u'x');
    dtm.GrabarLogQ2(larga); // appended whole
    Inic(77, 2);
    dtm.GrabarLog(1, larga); // a new row for the second thread: cut
    Inic(78, 1);
    dtm.GrabarLog(2, QStringLiteral("Otro proceso"));

    // The sort fixes the positions used below: (77, 1), (77, 2), (78, 1). Four logged texts give
    // three rows, because two of them share a log and a thread.
    const Db::TRows rows = Db::Query(
        *db, QStringLiteral("SELECT RMT_LOGP, RMT_THRD, TXT_ERRO, COD_PROG, ACT_ESTA, FEC_PROC FROM GN_DLOGE "
                            "ORDER BY RMT_LOGP, RMT_THRD"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][2].AsString(), QStringLiteral("<b>8:</b>  Falla uno\r\n") + larga);
    EXPECT_EQ(rows[0][3].AsString().trimmed(), "QNmEncar");
    EXPECT_EQ(rows[0][4].AsString(), "A");
    EXPECT_EQ(rows[0][5].AsDateTime(), EncodeDate(2024, 3, 31));
    EXPECT_EQ(rows[1][1].AsInteger(), 2);
    // The code prefix counts towards the limit: it takes 11 characters, so 1013 of the 1500
    // remain.
    EXPECT_EQ(rows[1][2].AsString(), (QStringLiteral("<b>1:</b>  ") + larga).left(1024));
    EXPECT_EQ(rows[2][0].AsInteger(), 78);
    EXPECT_EQ(rows[2][2].AsString(), "<b>2:</b>  Otro proceso");

    // A program that the master does not hold carries on with an empty program code.
    ASSERT_NO_THROW(Inic(79, 1, QStringLiteral("QNoExiste")));
    EXPECT_EQ(dtm.gStCodProg, QString());
    EXPECT_EQ(dtm.gInRmtLogP, 79);
    // A failure of the log's statements comes back behind "Error GrabarLog: ".
    Inic(80, 1);
    // The server is taken away after Inic, so that the failure happens in GrabarLog and not while
    // the log is being started.
    logDb.SetAppServer(nullptr);
    try {
        dtm.GrabarLog(1, QStringLiteral("sin servidor"));
        ADD_FAILURE() << "logged without a server";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.Message().toStdString();
    }
}

TEST_P(GnLibreProcesosServer, CachedLogWritesByFiftyAndLosesNothingOnFailure) {
    // The log writes through the gate while Count reads straight from the database, so the table
    // can still be checked while the gate is down.
    GateServer gate(*conn);
    logDb.SetAppServer(&gate);
    dtm.InicLogCache(QStringLiteral("QNmEncar"), 1, 90, &logDb, QStringLiteral("DEMO"),
                     EncodeDate(2024, 3, 31), QString(), 3);
    EXPECT_TRUE(dtm.gBoCacheLogErrores);
    const QString rowsSql = QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 90");
    // Codes 1 to 49 stay as pending changes in QryInsGnDlogeCache, so the table must still be
    // empty afterwards.
    for (int i = 1; i < 50; ++i)
        dtm.GrabarLog(i, QStringLiteral("error %1").arg(i));
    EXPECT_EQ(Count(rowsSql), 0);
    dtm.GrabarLog(50, QString(1500, u'z')); // the fiftieth row writes them all
    EXPECT_EQ(Count(rowsSql), 50);
    EXPECT_EQ(dtm.QryInsGnDlogeCache->ChangeCount(), 0);
    // One row is far from the next fifty and would stay pending; AplicarLogCache writes such a
    // remainder on request.
    dtm.GrabarLog(51, QStringLiteral("error 51"));
    EXPECT_TRUE(dtm.AplicarLogCache());
    EXPECT_EQ(Count(rowsSql), 51);
    // One row per error, each with its own generated number; a long text is cut.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE WHERE RMT_LOGP = 90")), 51);
    // The row of code 50 is found by its prefix, since each stored text begins with "<b>code:".
    // Its 1500 characters were cut on the way through the cache.
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 90 AND TXT_ERRO LIKE "
                                       "'<b>50:%'"))
            .AsString()
            .size(),
        1024);

    // The server out of reach: the failure is told and every row stays pending...
    dtm.GrabarLog(52, QStringLiteral("pendiente"));
    dtm.GrabarLog(53, QStringLiteral("pendiente"));
    gate.down = true;
    // The exception of the gate must not escape: AplicarLogCache turns it into false and keeps its
    // message in gStErrorLogCache.
    EXPECT_FALSE(dtm.AplicarLogCache());
    EXPECT_EQ(dtm.gStErrorLogCache, QStringLiteral("Se perdió la conexión con el servidor de aplicaciones."));
    // Rows 52 and 53 are still counted as changes, so a later call can send them again. Dropping
    // them here would lose errors without a trace.
    EXPECT_EQ(dtm.QryInsGnDlogeCache->ChangeCount(), 2);
    EXPECT_EQ(Count(rowsSql), 51);
    // ...until it can be written.
    gate.down = false;
    // The same two rows now go through, 51 + 2 = 53, and success also clears the message of the
    // earlier failure.
    EXPECT_TRUE(dtm.AplicarLogCache());
    EXPECT_TRUE(dtm.gStErrorLogCache.isEmpty());
    EXPECT_EQ(Count(rowsSql), 53);
}

TEST_P(GnLibreProcesosServer, ClearingStoredLogs) {
    // Two logs are stored so that the counts below can show that clearing log 60 leaves log 61
    // alone.
    Inic(60, 1);
    dtm.GrabarLog(1, QStringLiteral("uno"));
    Inic(61, 1);
    dtm.GrabarLog(1, QStringLiteral("otro log"));
    // Logging fills GN_DLOGE only, so the matching GN_LOGPR rows are inserted by hand.
    const QString insLogpr = QStringLiteral(
        "INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (:E, :L, :U, :P)");
    Exec(insLogpr, {1, 60, QStringLiteral("DEMO"), QStringLiteral("QNmEncar")});
    Exec(insLogpr, {1, 61, QStringLiteral("DEMO"), QStringLiteral("QNmEncar")});

    // A refusal of the second delete names it; the first one was done.
    GateServer refusing(*conn, QStringLiteral("GN_LOGPR"));
    try {
        dtm.LimpiarLogErrores(&refusing, 1, 60, QStringLiteral(" demo "), QStringLiteral("qnmencar"));
        ADD_FAILURE() << "refusal not reported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Error al Borrar el Log de Errores: la tabla GN_LOGPR está bloqueada"));
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 60")), 0);
    // Log 60 has no detail rows left, yet the refusal still counts: the result of the statement
    // decides, not the number of rows it would delete.
    GateServer refusingDetail(*conn, QStringLiteral("GN_DLOGE"));
    try {
        dtm.LimpiarLogErrores(&refusingDetail, 1, 60, QStringLiteral("DEMO"), QStringLiteral("QNmEncar"));
        ADD_FAILURE() << "refusal not reported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "Error al Borrar el Detalle del Log de Errores: la tabla GN_DLOGE está bloqueada"));
    }

    // User and program are compared trimmed and without regard to case.
    dtm.LimpiarLogErrores(conn.get(), 1, 60, QStringLiteral(" demo "), QStringLiteral("qnmencar"));
    // This row was still there until the last call, because both refused attempts ended before it
    // was deleted.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = 60")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = 61")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 61")), 1);

    Exec(QStringLiteral(
        "INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, EST_PROC) VALUES (1, 5, "
        "'DEMO', 'QNmEncar', 'P')"));
    // Number 4 matches no row. That is no error, and the row with number 5 has to survive it.
    dtm.LimpiarRegistroProc(conn.get(), 1, 4, QStringLiteral("DEMO"), QStringLiteral("QNmEncar"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO")), 1);
    dtm.LimpiarRegistroProc(conn.get(), 1, 5, QStringLiteral("demo"), QStringLiteral("QNMENCAR"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO")), 0);
    GateServer refusingProc(*conn, QStringLiteral("GN_RGPRO"));
    try {
        dtm.LimpiarRegistroProc(&refusingProc, 1, 5, QStringLiteral("DEMO"), QStringLiteral("QNmEncar"));
        ADD_FAILURE() << "refusal not reported";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Error al Borrar el Registro del Proceso: la tabla GN_RGPRO está bloqueada"));
    }
}

TEST_P(GnLibreProcesosServer, RecordCountersStayAboveTheTablesHighestNumber) {
    // The argument holds company, table and column. Names in lower case draw from the same counter
    // as those in upper case, which is stored under GN_DLOGF.
    const Variant flags = VarArrayOf({1, QStringLiteral("gn_dlogf"), QStringLiteral("rmt_flag")});
    EXPECT_EQ(dtm.GenerarRMT(flags), 1); // empty table, no counter yet
    // The table is still empty, but the first draw was remembered in the counter. A number is used
    // up when drawn, even if no row is ever stored with it.
    EXPECT_EQ(dtm.GenerarRMT(flags), 2);
    // Each company counts on its own, so company 2 starts at 1 although company 1 has reached 2.
    EXPECT_EQ(dtm.GenerarRMT(VarArrayOf({2, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")})), 1);
    // The counter behind the table's real maximum: the maximum plus one.
    Db::Exec(*db, QStringLiteral("INSERT INTO GN_DLOGF (COD_EMPR, RMT_FLAG, TXT_FLAG) VALUES (1, 10, 'x')"));
    // The counter stands at 2 and the table at 10; the higher one wins, and 10 + 1 = 11.
    EXPECT_EQ(dtm.GenerarRMT(flags), 11);
    // The counter ahead of the table: the counter plus one.
    Db::Exec(*db, QStringLiteral(
                      "UPDATE GN_CORMT SET RMT_MAXI = 20 WHERE COD_EMPR = 1 AND NOM_TABL = 'GN_DLOGF'"));
    // Now the counter at 20 is ahead of the table's 10, so the result is 21.
    EXPECT_EQ(dtm.GenerarRMT(flags), 21);
    const Db::TRows counters =
        Db::Query(*db, QStringLiteral("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT ORDER BY COD_EMPR"));
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_EQ(counters[0][1].AsString(), "GN_DLOGF");
    EXPECT_EQ(counters[0][2].AsInteger(), 21);
    EXPECT_EQ(counters[1][2].AsInteger(), 1);
    // A counter row without a number starts from the table.
    Db::Exec(*db, QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = NULL WHERE COD_EMPR = 1"));
    // With the counter empty only the table's 10 is left, so 11 is drawn a second time. Numbers
    // that were drawn but never stored are known to the counter alone.
    EXPECT_EQ(dtm.GenerarRMT(flags), 11);

    struct Bad {
        Variant in;
        const char* message;
    };
    // Table and column names cannot be bound as statement parameters, so they are checked before
    // use. The column must be numeric and the table must have COD_EMPR, because the highest number
    // is sought per company. The name with a semicolon is treated as one unknown table name.
    const Bad bad[] = {
        {VarArrayOf({1, QStringLiteral("NO_TABLA"), QStringLiteral("RMT_X")}),
         "La tabla NO_TABLA no existe."},
        {VarArrayOf({1, QStringLiteral("GN_USCLA"), QStringLiteral("CLA_HASH")}),
         "La tabla GN_USCLA no existe."},
        {VarArrayOf({1, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_X")}),
         "La columna RMT_X no existe en la tabla GN_DLOGF."},
        {VarArrayOf({1, QStringLiteral("GN_DLOGF"), QStringLiteral("TXT_FLAG")}),
         "La columna TXT_FLAG de la tabla GN_DLOGF no es numérica."},
        {VarArrayOf({1, QStringLiteral("GN_PAISE"), QStringLiteral("COD_PAIS")}),
         "La tabla GN_PAISE no tiene la columna COD_EMPR."},
        {VarArrayOf({1, QStringLiteral("GN_DLOGF; DROP TABLE GN_EMPRE"), QStringLiteral("RMT_FLAG")}),
         "La tabla GN_DLOGF; DROP TABLE GN_EMPRE no existe."},
        {VarArrayOf({1, QStringLiteral("GN_DLOGF")}),
         "GenerarRMT necesita la empresa, la tabla y la columna del consecutivo."},
    };
    for (const Bad& b : bad) {
        try {
            dtm.GenerarRMT(b.in);
            ADD_FAILURE() << b.message;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(b.message));
        }
    }
}

TEST_P(GnLibreProcesosServer, TwoSessionsNeverDrawTheSameNumber) {
    constexpr int kPorSesion = 25;
    std::vector<int> numeros[2];
    std::atomic<int> fallas{0};
    // Each thread opens its own connection and fills only its own vector, so the vectors need no
    // lock; the failure count is shared and therefore atomic. Exceptions are caught inside,
    // because one that left a thread function would end the whole program.
    auto trabajo = [&](int i) {
        try {
            auto c = Server().Connect();
            for (int n = 0; n < kPorSesion; ++n) {
                Variant out;
                QString error;
                const Variant r = CallByName(
                    *c, QStringLiteral("GenerarRMT"),
                    VarArrayOf({1, QStringLiteral("GN_RGPRO"), QStringLiteral("RMT_IPRO")}), out, error);
                if (r.AsInteger() != 0) {
                    ++fallas;
                    ADD_FAILURE() << error.toStdString();
                } else {
                    numeros[i].push_back(out[0].AsInteger());
                }
            }
        } catch (const Exception& e) {
            ++fallas;
            ADD_FAILURE() << e.Message().toStdString();
        }
    };
    std::thread a(trabajo, 0), b(trabajo, 1);
    a.join();
    b.join();
    EXPECT_EQ(fallas.load(), 0);
    // A set drops repeated numbers. Fifty different values with lowest 1 and highest 50 prove both
    // that no number was drawn twice and that none was left out.
    std::set<int> todos(numeros[0].begin(), numeros[0].end());
    todos.insert(numeros[1].begin(), numeros[1].end());
    EXPECT_EQ(todos.size(), std::size_t(2 * kPorSesion));
    EXPECT_EQ(*todos.begin(), 1);
    EXPECT_EQ(*todos.rbegin(), 2 * kPorSesion);
}

TEST_P(GnLibreProcesosServer, FlagLog) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("banderas/proceso.txt"));
    // InicBanderas receives no company, program or log number, so the fields an InicLog call would
    // have filled are set here.
    dtm.gSmCodigoEmpresa = 1;
    dtm.gStCodProg = QStringLiteral("QNmEncar");
    dtm.gInRmtLogP = 44;
    EXPECT_THROW(dtm.GenerarBandera(QStringLiteral("sin iniciar")), EDatabaseError);
    dtm.InicBanderas(file, &logDb, QStringLiteral("DEMO"), EncodeDate(2024, 4, 1));
    EXPECT_TRUE(dtm.gBoBanderasAbierto);
    ASSERT_NE(dtm.gQrTemporalB, nullptr);
    EXPECT_EQ(dtm.gQrTemporalB->Connection(), dtm.DBGnLibre);
    // These are the arguments for GenerarRMT, prepared once so that each flag can draw its
    // RMT_FLAG number.
    EXPECT_TRUE(dtm.gDataIB.SameAs(VarArrayOf({1, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")})));
    // One call writes a line to the file and a row to GN_DLOGF; both are checked after closing.
    dtm.GenerarBandera(QStringLiteral("Inicio del cálculo"));
    dtm.GenerarBandera(QStringLiteral("Fin del cálculo"));
    // Closing also gives up the temporary query, and a later GenerarBandera is refused just as it
    // was before the start.
    dtm.CerrarBanderas(TDateTime(), TDateTime());
    EXPECT_FALSE(dtm.gBoBanderasAbierto);
    EXPECT_EQ(dtm.gQrTemporalB, nullptr);
    EXPECT_EQ(ReadFile(file), QStringLiteral("Inicio del cálculo\r\nFin del cálculo\r\n"));

    const Db::TRows rows = Db::Query(
        *db, QStringLiteral(
                 "SELECT RMT_FLAG, TXT_FLAG, RMT_LOGP, COD_USUA, FEC_PROC FROM GN_DLOGF ORDER BY RMT_FLAG"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].AsInteger(), 1);
    EXPECT_EQ(rows[0][1].AsString(), QStringLiteral("Inicio del cálculo"));
    EXPECT_EQ(rows[1][0].AsInteger(), 2);
    EXPECT_EQ(rows[1][2].AsInteger(), 44);
    EXPECT_EQ(rows[1][3].AsString().trimmed(), "DEMO");
    EXPECT_EQ(rows[1][4].AsDateTime(), EncodeDate(2024, 4, 1));
    EXPECT_THROW(dtm.GenerarBandera(QStringLiteral("cerrado")), EDatabaseError);
}

TEST_P(GnLibreProcesosServer, ErrorReportReadsTheStoredDetail) {
    Inic(70, 1);
    // One error goes to the database and one to the in-memory list, since the report has to show
    // both sources together.
    dtm.GrabarLog(3, QStringLiteral("Falla guardada"));
    dtm.GrabarLogCli(4, QStringLiteral("Falla del cliente"));

    SClientDataSet empresa;
    empresa.setObjectName(QStringLiteral("QryGnEmpre"));
    empresa.SetProviderName(QStringLiteral("DtsGnEmpre"));
    empresa.SetRemoteServer(conn.get());
    // The report does not look up the company itself: the caller hands over an open dataset with
    // its data.
    empresa.SetCommandText(
        QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM "
                       "GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"));
    empresa.Params()[0]->SetAsSmallInt(1);
    empresa.Open();

    // Without the report engine the same content shows in a text window.
    InstalledScriptedDialogs dialogs;
    QString ventana, titulo;
    // The reply is queued first because the report window is modal and GenerarRptError does not
    // return until it closes. The texts are copied inside the handler, while the window still
    // exists.
    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        titulo = d->windowTitle();
        if (auto* t = d->findChild<QTextBrowser*>(QStringLiteral("TxtRptErrores")))
            ventana = t->toPlainText();
    });
    dtm.GenerarRptError(70, &empresa, false);
    EXPECT_EQ(titulo, QStringLiteral("Reporte Errores"));
    for (const char* parte :
         {"NIT: ", "Página: 1", "4: Falla del cliente", "3: Falla guardada", "Usuario: DEMO"})
        EXPECT_TRUE(ventana.contains(QString::fromUtf8(parte))) << parte << " in " << ventana.toStdString();
    // Errors from the in-memory list come before those stored on the server.
    EXPECT_LT(ventana.indexOf(QStringLiteral("Falla del cliente")),
              ventana.indexOf(QStringLiteral("Falla guardada")));
    EXPECT_FALSE(ventana.contains(QStringLiteral("<b>"))) << "the code shows in bold, not as a tag";

    QStringList shown;
    // The hook is shared by all instances and is called in place of the text window, so no second
    // dialog is queued. It receives the module with its datasets linked and reads the first field
    // of each, as a report engine would.
    L::RptErroresPreview() = [&](TDtmGnLibre& sender) {
        for (TRptDataLink* link : {&sender.frxDtsGnEmpre, &sender.frxDtsErrorres, &sender.frxDtsGnDloge}) {
            ASSERT_NE(link->DataSet, nullptr) << link->UserName.toStdString();
            link->DataSet->First();
            shown.append(link->UserName + QLatin1Char('=') + link->DataSet->Fields()[0]->AsString());
        }
        shown.append(sender.QryGnDloge->FieldByName(QStringLiteral("TXT_ERRO"))->AsString());
        Variant titulo;
        sender.RptErroresGetValue(QStringLiteral("gStTituloReporte"), titulo);
        shown.append(titulo.AsString());
    };
    dtm.GenerarRptError(70, &empresa, false);
    // The hook captures local variables of this test by reference, so it must be removed before
    // they go out of scope.
    L::RptErroresPreview() = nullptr;
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("QryGnEmpre=1"),
                           QStringLiteral("CdsRptErrores=<b>4:</b>  Falla del cliente"),
                           QStringLiteral("QryGnDloge=DEMO"), QStringLiteral("<b>3:</b>  Falla guardada"),
                           QStringLiteral("Reporte Errores")}));
    // Only the stored error is counted; the one logged for the client never reached GN_DLOGE.
    EXPECT_EQ(dtm.QryGnDloge->RecordCount(), 1);
    EXPECT_EQ(dtm.QryGnDloge->RemoteServer(), conn.get());
}

// Parameterized tests run only once their suite is instantiated, so the tests of the fixture
// depend on this line.
ZEL_SERVER_DB_TESTS(GnLibreProcesosServer);

} // namespace
