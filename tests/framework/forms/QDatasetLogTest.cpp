/*
 * Drives a dataset logger through the edits, saves and deletes of real datasets and reads back
 * what it wrote to GN_LOGBO. PrepararContratos points a dataset at one employee's contracts,
 * SetDataSet attaches the logger, and each Post or Delete then runs the dataset's own handlers,
 * the set-up checks and the writing of the row. FilasLog fetches the trail over a separate
 * dataset, and MensajeDe turns a refusal into text that can be compared. Where audit rows must
 * fail, TServidorSinAuditoria stands between dataset and server. Handlers have to be on the
 * dataset before the logger is attached, because it chains the ones it finds then.
 */
#include "framework/forms/UQDatasetLog.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USQuery.h"
#include "platform/core/Exceptions.h"
#include "platform/core/System.h"
#include "platform/ui/Controls.h"
#include "remote/RemoteConnection.h"
#include "support/ServerFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The audit trail on a real server: the rows of GN_LOGBO written for saved modifications and
// deletes, the order of the chained handlers, and the set-up checks that refuse an operation.

namespace {

// A dataset of no client family: the logger has no way to write its rows. Without a meta-object
// of its own it reports the platform's class name.
class TMemoria : public TDataSet {
public:
    using TDataSet::TDataSet;

protected:
    // Serves a single row from memory, so there is a record for Delete to be refused on. The
    // definitions are cleared first so that opening again does not define COD_EMPL twice.
    void InternalOpen() override {
        FFieldDefs.Clear();
        FFieldDefs.Add(QStringLiteral("COD_EMPL"), TFieldType::ftInteger);
        std::vector<std::vector<Variant>> rows;
        rows.push_back({Variant(1)});
        SetRows(std::move(rows));
    }
};

// The real server, except that it refuses the audit rows while `rechazar` is set.
class TServidorSinAuditoria : public IAppServer {
public:
    // Only a reference is kept, so the wrapped server must outlive this object.
    explicit TServidorSinAuditoria(IAppServer& inner) : FInner(inner) {}
    bool rechazar = false;

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override {
        return FInner.AS_GetRecords(provider, params, commandText);
    }
    // An audit delta is recognised by its LOG_TIPO column, which the contracts query does not
    // select, so contract changes still pass while `rechazar` is set. One matching value refuses
    // the whole delta: nothing of it reaches the inner server, and the error text travels back in
    // the result instead of as an exception.
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override {
        for (const TDeltaRow& r : delta)
            for (const auto& [name, value] : r.newValues)
                if (rechazar && name == QLatin1String("LOG_TIPO"))
                    return {0, {{0, QStringLiteral("La tabla de auditoría no está disponible.")}}};
        return FInner.AS_ApplyUpdates(provider, delta);
    }
    TCallResult AS_Call(const QString& method, const VariantList& in) override {
        return FInner.AS_Call(method, in);
    }

private:
    IAppServer& FInner;
};

struct TFilaLog {
    QString tipo, usuario, tabla, texto, direcciones, maquina;
    TDateTime fecha;
    double empleado = 0;
};

const QString kEmpleado = QStringLiteral("79456123");
// NRO_CONT is fixed text of 12: the trail writes and compares it without its padding.
const QString kContrato = QStringLiteral("2015-0012");

// Sets an environment variable for the life of the object.
class TEnvVar {
public:
    // The old value and whether there was one are captured in the initialisers, before the body
    // overwrites the variable. The name is kept as a bare pointer, so it must outlive the object,
    // as a string literal does.
    TEnvVar(const char* name, const QByteArray& value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // qgetenv returns an empty array both for an unset variable and for an empty one, so FHad
    // decides between restoring the value and removing the variable.
    ~TEnvVar() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};

// The employee's contracts over the generic provider, as a form's master dataset reads them.
void PrepararContratos(TClientDataSet& ds, IAppServer& server,
                       const QString& from = QStringLiteral("FROM NM_CONTR")) {
    // The object name is part of what is tested: it is the prefix of the message a dataset raises
    // when its audit row cannot be written.
    ds.setObjectName(QStringLiteral("QryNmContr"));
    ds.SetProviderName(QStringLiteral("DtsPTemporal"));
    ds.SetRemoteServer(&server);
    // The text comes before the parameters, which are looked up by the names it contains. `from`
    // lets a caller lay out the FROM clause differently, for instance with a line break before the
    // table.
    ds.SetCommandText(
        QStringLiteral("SELECT COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, IND_ACTI ") + from +
        QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR AND COD_EMPL = :PFL_COD_EMPL ORDER BY NRO_CONT"));
    ds.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(1);
    ds.ParamByName(QStringLiteral("PFL_COD_EMPL"))->SetAsFloat(kEmpleado.toDouble());
    // The cast gives null for a plain TClientDataSet and for SQuery, so their main table stays
    // unset. The tests of those two classes depend on that: one takes the table from the SQL, the
    // other expects a refusal first.
    if (auto* sds = qobject_cast<SClientDataSet*>(&ds))
        sds->SetSMainTable(QStringLiteral("NM_CONTR"));
}

// Reads the whole trail with a dataset of its own, leaving the cursor and state of the one under
// test alone. The tests pass the real connection even when their dataset uses the refusing
// wrapper.
QList<TFilaLog> FilasLog(IAppServer& server) {
    TClientDataSet q;
    q.setObjectName(QStringLiteral("QryGnLogbo"));
    q.SetProviderName(QStringLiteral("DtsPTemporal"));
    q.SetRemoteServer(&server);
    // The loop reads the columns by position, so this list and the indexes 0 to 7 must change
    // together. The ordering is what lets the tests take last() as the row just written.
    q.SetCommandText(
        QStringLiteral("SELECT LOG_TIPO, LOG_USUA, LOG_FECH, LOG_TABL, LOG_REGI, LOG_DIRI, LOG_MAQU, "
                       "COD_EMPL FROM GN_LOGBO ORDER BY RMT_LOGB"));
    q.Open();
    QList<TFilaLog> out;
    for (; !q.Eof(); q.Next()) {
        TFilaLog f;
        // Type and user are trimmed so that padding does not spoil the comparison with "E" or
        // "DEMO". The text is left as it is, because its final line break is part of what the
        // tests expect.
        f.tipo = q.Fields()[0]->AsString().trimmed();
        f.usuario = q.Fields()[1]->AsString().trimmed();
        f.fecha = q.Fields()[2]->AsDateTime();
        f.tabla = q.Fields()[3]->AsString();
        f.texto = q.Fields()[4]->AsString();
        f.direcciones = q.Fields()[5]->AsString();
        f.maquina = q.Fields()[6]->AsString();
        f.empleado = q.Fields()[7]->AsFloat();
        out.append(f);
    }
    return out;
}

// Returns an empty string when nothing is thrown, so comparing with an expected message also fails
// if the operation goes through. Only Exception is caught; any other type reaches the test
// framework.
QString MensajeDe(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

class QDatasetLogServer : public ServerDbTest {
protected:
    // When the base class skips the test, `ds` and `log` stay null and the test body does not run.
    // The logger is created but not attached: each test calls SetDataSet itself, after installing
    // handlers or changing the server. Both objects belong to `form`, which deletes them.
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        ds = new SClientDataSet(&form);
        PrepararContratos(*ds, Conn());
        log = new TQDatasetLog(&form, QStringLiteral("QDtstLgFrm"));
        log->Usuario = QStringLiteral("DEMO");
    }
    // The server's own clock, so that the date of a row can be bracketed between two readings
    // without depending on the clock of the machine running the test.
    TDateTime HoraServidor() {
        return Conn().AS_Call(QStringLiteral("BuscarFechaServidor"), {}).result.AsDateTime();
    }
    // Runs a statement on the server behind the dataset's back; the bound values follow the SQL in
    // the same list. A failed ASSERT only leaves this function, so the calling test goes on,
    // already marked as failed.
    void Exec(const QString& sql, const VariantList& values = {}) {
        Variant out;
        QString error;
        VariantList in{sql};
        in << values;
        ASSERT_EQ(CallByName(Conn(), QStringLiteral("EjecutarSQL"), Variant(in), out, error).AsInteger(), 0)
            << error.toStdString();
    }
    // If Post is refused the exception leaves the dataset in dsEdit, and the caller has to Cancel
    // before doing anything else with it.
    void CambiarCargo(const QString& cargo) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("COD_CARG"))->SetAsString(cargo);
        ds->Post();
    }

    QObject form;
    SClientDataSet* ds = nullptr;
    TQDatasetLog* log = nullptr;
};

TEST_P(QDatasetLogServer, ModificationAndDeleteWriteRowsAndAnInsertNone) {
    TEnvVar maquina("COMPUTERNAME", "PC-NOMINA-07");
    // Written in lower case while the field is IND_ACTI: the name has to match regardless of case
    // for its line to appear in the texts below.
    log->FieldsToReportOnEdit = QStringLiteral("ind_acti");
    log->SetDataSet(ds);
    ds->Open();
    // The trail names a field by its display label, so the expected texts say "Cargo" where the
    // test without a label finds COD_CARG.
    ds->FieldByName(QStringLiteral("COD_CARG"))->SetDisplayLabel(QStringLiteral("Cargo"));
    ASSERT_EQ(ds->RecordCount(), 1);
    // Rows are counted from this baseline: one for the first save, two after the empty save and
    // still two after the insert, three after the delete.
    const int antes = int(FilasLog(Conn()).size());

    // A modification lists the changed field, every key field and the reported one.
    const TDateTime desde = HoraServidor();
    CambiarCargo(QStringLiteral("SD0001"));
    const TDateTime hasta = HoraServidor();
    QList<TFilaLog> filas = FilasLog(Conn());
    ASSERT_EQ(filas.size(), antes + 1);
    const TFilaLog e = filas.last();
    EXPECT_EQ(e.tipo, "E");
    EXPECT_EQ(e.usuario, "DEMO");
    EXPECT_GE(e.fecha, desde);
    EXPECT_LE(e.fecha, hasta);
    EXPECT_EQ(e.tabla, "NM_CONTR");
    EXPECT_EQ(e.texto, "COD_EMPR: Anterior = 1, Actual = 1\r\n"
                       "COD_EMPL: Anterior = " +
                           kEmpleado + ", Actual = " + kEmpleado +
                           "\r\n"
                           "NRO_CONT: Anterior = " +
                           kContrato + ", Actual = " + kContrato +
                           "\r\n"
                           "Cargo: Anterior = DG0001, Actual = SD0001\r\n"
                           "IND_ACTI: Anterior = A, Actual = A\r\n");
    // The addresses depend on the machine running the test, so they are compared with what the
    // logger itself reports. Unlike the text of the row, the list must not end in a line break.
    EXPECT_EQ(e.direcciones, log->DipMachine());
    EXPECT_FALSE(e.direcciones.endsWith(QLatin1String("\r\n")));
    EXPECT_EQ(e.maquina, "PC-NOMINA-07");
    EXPECT_EQ(e.empleado, kEmpleado.toDouble());
    EXPECT_EQ(log->TableName(), "NM_CONTR");
    EXPECT_EQ(log->FieldsPrimaryKey(), "COD_EMPR;COD_EMPL;NRO_CONT");

    // A save that changes nothing still lists the key and reported fields.
    ds->Edit();
    ds->Post();
    filas = FilasLog(Conn());
    ASSERT_EQ(filas.size(), antes + 2);
    EXPECT_EQ(filas.last().texto, "COD_EMPR: Anterior = 1, Actual = 1\r\n"
                                  "COD_EMPL: Anterior = " +
                                      kEmpleado + ", Actual = " + kEmpleado +
                                      "\r\n"
                                      "NRO_CONT: Anterior = " +
                                      kContrato + ", Actual = " + kContrato +
                                      "\r\n"
                                      "IND_ACTI: Anterior = A, Actual = A\r\n");

    // A new record writes nothing.
    ds->Append();
    // COD_CARG is not filled in, which is why the delete text further down has nothing after
    // "Cargo = ".
    ds->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("COD_EMPL"))->SetAsFloat(kEmpleado.toDouble());
    ds->FieldByName(QStringLiteral("NRO_CONT"))->SetAsString(QStringLiteral("2026-0999"));
    ds->FieldByName(QStringLiteral("IND_ACTI"))->SetAsString(QStringLiteral("I"));
    ds->Post();
    EXPECT_EQ(FilasLog(Conn()).size(), antes + 2);

    // A delete lists every data field with its value.
    ASSERT_EQ(ds->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed(), "2026-0999");
    // Delete acts on the current record; the assertion just before makes sure that is the new
    // contract and not the one the test started with.
    ds->Delete();
    filas = FilasLog(Conn());
    ASSERT_EQ(filas.size(), antes + 3);
    const TFilaLog d = filas.last();
    EXPECT_EQ(d.tipo, "D");
    EXPECT_EQ(d.usuario, "DEMO");
    EXPECT_EQ(d.tabla, "NM_CONTR");
    EXPECT_EQ(d.texto, "COD_EMPR = 1\r\nCOD_EMPL = " + kEmpleado +
                           "\r\nNRO_CONT = 2026-0999\r\nCargo = \r\nIND_ACTI = I\r\n");
    EXPECT_EQ(d.empleado, kEmpleado.toDouble());
    EXPECT_EQ(ds->RecordCount(), 1);

    // The idle timer runs after a row and stops itself once CloseTime has passed.
    ASSERT_TRUE(log->IdleTimer()->Enabled());
    EXPECT_EQ(log->IdleTimer()->Interval(), 60000);
    // The handler is called by hand instead of waiting for the 60000 ms interval. The first call
    // finds CloseTime not yet reached and leaves the timer on; with CloseTime at 0, the short
    // sleep guarantees that some time has passed, and the second call turns it off.
    log->IdleTimer()->OnTimer(log->IdleTimer());
    EXPECT_TRUE(log->IdleTimer()->Enabled());
    log->CloseTime = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log->IdleTimer()->OnTimer(log->IdleTimer());
    EXPECT_FALSE(log->IdleTimer()->Enabled());
}

TEST_P(QDatasetLogServer, ChainedHandlersRunFirstAndCanRefuse) {
    // The data module's handlers: each notes whether the logger had looked at the dataset yet
    // (its table name) and may refuse; the record check writes a field.
    QStringList orden;
    bool rehusar = false;
    TQDatasetLog* visto = log;
    // Builds one handler per event. `evento` is captured by value because it is gone once this
    // lambda returns, while the rest is captured by reference: changing `rehusar` or pointing
    // `visto` at another logger later affects the handlers already installed.
    auto modulo = [&](const char* evento) {
        return [&, evento](TDataSet* d) {
            orden << QStringLiteral("%1 tabla=%2").arg(QLatin1String(evento), visto->TableName());
            if (rehusar)
                throw Exception(QStringLiteral("Rehusado por el módulo"));
            // Holds only while an edit is being saved: BeforeEdit runs before the state changes,
            // and a delete is not an edit. So "sd0002" becomes "SD0002" in BeforePost, and finding
            // the upper-case value in the trail shows that the logger reads the fields after this
            // handler.
            if (d->State() == dsEdit) {
                TField* cargo = d->FieldByName(QStringLiteral("COD_CARG"));
                cargo->SetAsString(cargo->AsString().toUpper());
            }
        };
    };
    ds->BeforeEdit = modulo("edit");
    ds->BeforePost = modulo("post");
    ds->BeforeDelete = modulo("delete");
    log->SetDataSet(ds);
    log->SetDataSet(ds); // attaching again does not chain twice
    ds->Open();
    const int antes = int(FilasLog(Conn()).size());

    CambiarCargo(QStringLiteral("sd0002"));
    // Nothing after "tabla=" means the logger had not yet worked out the table when the handler
    // ran. Exactly two entries also show that the second SetDataSet did not chain the handlers
    // again.
    EXPECT_EQ(orden, QStringList({QStringLiteral("edit tabla="), QStringLiteral("post tabla=")}));
    QList<TFilaLog> filas = FilasLog(Conn());
    ASSERT_EQ(filas.size(), antes + 1);
    EXPECT_NE(filas.last().texto.indexOf(QLatin1String("COD_CARG: Anterior = DG0001, Actual = SD0002\r\n")),
              -1);

    // A refusal of the kept handler stops the save and the delete before any audit row.
    ds->Edit();
    ds->FieldByName(QStringLiteral("COD_CARG"))->SetAsString(QStringLiteral("PE2028"));
    // Set only after Edit, because the same handler body serves BeforeEdit and would already throw
    // there.
    rehusar = true;
    EXPECT_EQ(MensajeDe([&] { ds->Post(); }), "Rehusado por el módulo");
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    EXPECT_EQ(MensajeDe([&] { ds->Delete(); }), "Rehusado por el módulo");
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(FilasLog(Conn()).size(), antes + 1);
    rehusar = false;

    // Disabled: the chained handlers still run, no row is written.
    log->Enabled = false;
    orden.clear();
    CambiarCargo(QStringLiteral("JO0001"));
    EXPECT_EQ(orden.size(), 2);
    EXPECT_EQ(FilasLog(Conn()).size(), antes + 1);

    // Detached: the handlers found are back on the dataset.
    log->Enabled = true;
    log->SetDataSet(nullptr);
    orden.clear();
    CambiarCargo(QStringLiteral("DG0001"));
    EXPECT_EQ(orden.size(), 2);
    EXPECT_EQ(FilasLog(Conn()).size(), antes + 1);

    // A delete as the first operation of a new logger: the kept handler still runs first.
    TQDatasetLog otro(&form);
    otro.Usuario = QStringLiteral("DEMO");
    otro.SetDataSet(ds);
    // The handlers must now look at the new logger: `log` has known its table since the first
    // save, so its name would no longer be empty.
    visto = &otro;
    orden.clear();
    ds->Delete();
    EXPECT_EQ(orden, QStringList({QStringLiteral("delete tabla=")}));
    filas = FilasLog(Conn());
    ASSERT_EQ(filas.size(), antes + 2);
    EXPECT_EQ(filas.last().tipo, "D");
}

TEST_P(QDatasetLogServer, AChangeTheServerRefusesLeavesNoRow) {
    log->SetDataSet(ds);
    ds->Open();
    const int antes = int(FilasLog(Conn()).size());
    // Another user deletes the contract meanwhile: the save and the delete are refused.
    Exec(QStringLiteral("DELETE FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = :EMPL"),
         {kEmpleado.toDouble()});
    EXPECT_NE(
        MensajeDe([&] { CambiarCargo(QStringLiteral("SD0001")); }).indexOf(QLatin1String("otro usuario")),
        -1);
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    EXPECT_NE(MensajeDe([&] { ds->Delete(); }).indexOf(QLatin1String("otro usuario")), -1);
    EXPECT_EQ(FilasLog(Conn()).size(), antes);
}

TEST_P(QDatasetLogServer, AnAuditRowTheServerRefusesIsReported) {
    TServidorSinAuditoria servidor(Conn());
    // Goes in before Open, so that reading and saving both pass through the wrapper, which refuses
    // nothing until `rechazar` is set.
    ds->SetRemoteServer(&servidor);
    log->SetDataSet(ds);
    ds->Open();
    const int antes = int(FilasLog(Conn()).size());
    servidor.rechazar = true;
    const QString msg = MensajeDe([&] { CambiarCargo(QStringLiteral("SD0001")); });
    // Two prefixes: the dataset whose change was saved, then the one that failed to write the
    // audit row.
    EXPECT_EQ(msg, "QryNmContr: El cambio se guardó, pero no se pudo registrar la pista de auditoría: "
                   "CdsGnLogbo: La tabla de auditoría no está disponible.");
    // The change itself is saved.
    EXPECT_EQ(ds->State(), dsBrowse);
    // Reopening reads the record from the server again, so the value checked next is the stored
    // one and not what was left in memory.
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("COD_CARG"))->AsString(), "SD0001");
    EXPECT_EQ(FilasLog(Conn()).size(), antes);
}

ZEL_SERVER_DB_TESTS(QDatasetLogServer);

TEST(QDatasetLog, SetUpChecksRefuseTheOperation) {
    ServerFixture server;
    QObject form;
    SClientDataSet ds(&form);
    PrepararContratos(ds, server.Conn());
    TQDatasetLog log(&form);
    log.SetDataSet(&ds);
    ds.Open();

    // Each case breaks one setting and leaves the other valid, so the message tells which check
    // fired. A main table made only of blanks counts as missing.
    struct Case {
        const char* what;
        const char* mainTable;
        const char* usuario;
        const char* message;
    };
    const Case cases[] = {
        {"no main table", "  ", "DEMO", "La consulta no tiene asignada la tabla principal"},
        {"no user", "NM_CONTR", "", "No se ha asignado el campo usuario para las pistas de Auditoria"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings change after the logger was attached and the dataset opened, so the checks
        // have to look at them at each operation. Every refusal must leave the record in place or
        // the edit pending, and Cancel then prepares the next case.
        ds.SetSMainTable(QString::fromLatin1(c.mainTable));
        log.Usuario = QString::fromLatin1(c.usuario);
        EXPECT_EQ(MensajeDe([&] { ds.Delete(); }), c.message);
        EXPECT_EQ(ds.RecordCount(), 1);
        ds.Edit();
        ds.FieldByName(QStringLiteral("COD_CARG"))->SetAsString(QStringLiteral("SD0001"));
        EXPECT_EQ(MensajeDe([&] { ds.Post(); }), c.message);
        EXPECT_EQ(ds.State(), dsEdit);
        ds.Cancel();
    }
    EXPECT_TRUE(FilasLog(server.Conn()).isEmpty());

    // A dataset of no client family.
    TMemoria mem(&form);
    mem.setObjectName(QStringLiteral("MemPrueba"));
    TQDatasetLog logMem(&form);
    logMem.Usuario = QStringLiteral("DEMO");
    logMem.SetDataSet(&mem);
    mem.Open();
    // Attaching and opening do not fail on an unsupported dataset; there is just no log dataset,
    // and the refusal comes with the first operation.
    EXPECT_EQ(logMem.LogDataSet(), nullptr);
    EXPECT_EQ(MensajeDe([&] { mem.Delete(); }), "El componente TDataSet no tiene programación");
    EXPECT_EQ(mem.RecordCount(), 1);
}

TEST(QDatasetLog, PlainClientDataSetTakesTheTableAfterFromAndFailsLoudly) {
    ServerFixture server;
    TServidorSinAuditoria servidor(server.Conn());
    QObject form;
    TClientDataSet ds(&form);
    // The line break and the indentation make sure that finding the table does not depend on a
    // single space after FROM.
    PrepararContratos(ds, servidor, QStringLiteral("FROM\r\n  NM_CONTR"));
    TQDatasetLog log(&form);
    log.Usuario = QStringLiteral("DEMO");
    log.SetDataSet(&ds);
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("COD_CARG"))->SetAsString(QStringLiteral("SD0001"));
    ds.Post(); // stays in the change log: the row is written at once
    QList<TFilaLog> filas = FilasLog(server.Conn());
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].tabla, "NM_CONTR");
    EXPECT_EQ(filas[0].tipo, "E");

    // An audit row the server refuses stops the operation instead of being lost.
    servidor.rechazar = true;
    ds.Edit();
    ds.FieldByName(QStringLiteral("COD_CARG"))->SetAsString(QStringLiteral("SD0002"));
    // Unlike with SClientDataSet, the row is written before the post completes, so the bare error
    // comes through without saying that the change was saved, and the edit stays open.
    EXPECT_EQ(MensajeDe([&] { ds.Post(); }), "CdsGnLogbo: La tabla de auditoría no está disponible.");
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(FilasLog(server.Conn()).size(), 1);
}

TEST(QDatasetLog, DirectQueryTakesItsMainTableAndTheLocalClock) {
    ServerFixture server;
    QObject form;
    SQuery q(&form);
    PrepararContratos(q, server.Conn());
    TQDatasetLog log(&form);
    log.Usuario = QStringLiteral("DEMO");
    log.SetDataSet(&q);
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("COD_CARG"))->SetAsString(QStringLiteral("SD0001"));
    // No main table has been set for this class. The refusal keeps the edit open, so the later
    // Post saves the same change once the table is given.
    EXPECT_EQ(MensajeDe([&] { q.Post(); }), "QDataSetLog: La consulta no tiene asignada la tabla principal");
    q.SetSMainTable(QStringLiteral("NM_CONTR"));
    const QDateTime reloj(QDate(2026, 5, 4), QTime(10, 30, 15));
    // Fixes the local clock until the end of the test, so the date of the row can be compared
    // exactly and not within a range.
    TScopedClock fijo(reloj);
    q.Post();
    const QList<TFilaLog> filas = FilasLog(server.Conn());
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].tabla, "NM_CONTR");
    EXPECT_EQ(filas[0].fecha, TDateTime::FromQDateTime(reloj));
}

TEST(QDatasetLogList, OneLoggerPerDataset) {
    QObject form;
    SClientDataSet a(&form), b(&form), c(&form);
    TQDatasetLogList list(&form, QStringLiteral("ANA"));
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    TQDatasetLog* la = list.Items(0);
    EXPECT_EQ(la->parent(), &form);
    EXPECT_EQ(la->DataSet(), &a);
    EXPECT_EQ(la->Usuario, "ANA");

    // Adding again re-enables the logger it has and takes the list's user.
    la->Enabled = false;
    la->Usuario = QStringLiteral("OTRO");
    // Returns the existing position 0 and leaves the count at 2, so no second logger is created
    // for the same dataset.
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(la->Enabled);
    EXPECT_EQ(la->Usuario, "ANA");

    // Changes the loggers already in the list but not the list's own user, so the one added
    // afterwards for `c` still gets "ANA".
    list.SetUsua(QStringLiteral("LUIS"));
    EXPECT_EQ(list.Items(1)->Usuario, "LUIS");
    EXPECT_EQ(list.CodUsua(), "ANA");
    EXPECT_EQ(list.Add(&c), 2);
    EXPECT_EQ(list.Items(2)->Usuario, "ANA");

    // Remove only takes it out of the list; it stays attached and owned by the form.
    EXPECT_TRUE(list.Contains(&a));
    // Returns the position the logger had, or -1 when the dataset is not in the list. The ones
    // behind move up, so `b` goes from 1 to 0.
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.Remove(&a), -1);
    EXPECT_FALSE(list.Contains(&a));
    EXPECT_EQ(list.IndexOf(&b), 0);
    EXPECT_EQ(la->DataSet(), &a);
    EXPECT_EQ(form.findChildren<TQDatasetLog*>().size(), 3);

    // Without an owner the loggers belong to the application.
    TQDatasetLogList sinDueno(nullptr, QStringLiteral("ANA"));
    SClientDataSet d;
    sinDueno.Add(&d);
    EXPECT_EQ(sinDueno.Items(0)->parent(), QCoreApplication::instance());
    // Deleted by hand because the application that owns it outlives this test. The list must
    // notice the deletion and stop finding `d`.
    delete sinDueno.Items(0);
    EXPECT_EQ(sinDueno.IndexOf(&d), -1);
}

} // namespace
