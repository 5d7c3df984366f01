/*
 * Runs a small master form against a server that lives for one test. SetUp starts the server,
 * replaces the step that ends the application with a counter and fills the session's arguments. A
 * test may change these with Args and the database through OpenDb, and must do so before Start,
 * which creates the form and signs it in. The form notes its handlers in Log, so tests can compare
 * their order. TearDown destroys the form before the server and then resets what the whole process
 * shares.
 */
#pragma once

// The master form against the real server: a module form as a descendant builds it over the
// cost centres of a company (GN_CCOST, alias C), and the fixture that starts its session.

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/Ugnnorma.h"
#include "platform/core/Library.h"
#include "platform/core/SysUtils.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A const at this level is private to each file that includes the header, so several test files
// can share it without clashing. It is the key for both rights and kept charts.
const QString kProgram = QStringLiteral("QNmEncar");

// A module form as a descendant builds it: its master dataset with the handlers of its data
// module, named before the inherited session start runs.
class TFrmPrueba : public TfrmFormaMaestro {
public:
    // The table's alias C matters: the conditions the form adds to this text name their columns
    // with it, as in C.COD_EMPR = 2.
    explicit TFrmPrueba(const QString& commandText = QStringLiteral(
                            "SELECT C.COD_EMPR, C.COD_CCOS, C.NOM_CCOS, C.ACT_USUA, C.ACT_HORA, "
                            "C.ACT_ESTA FROM GN_CCOST C ORDER BY C.COD_CCOS"))
        : TfrmFormaMaestro(nullptr, QStringLiteral("FrmPrueba")) {
        NotasTervix->TituloForma = QStringLiteral("Centros de Costo");
        Qry = new SClientDataSet(this);
        Qry->setObjectName(QStringLiteral("QryGnCcost"));
        Qry->SetProviderName(QStringLiteral("DtsPTemporal"));
        Qry->SetSMainTable(QStringLiteral("GN_CCOST"));
        Qry->SetCommandText(commandText);
        NewField<TSmallintField>(Qry, QStringLiteral("COD_EMPR"));
        NewField<TSmallintField>(Qry, QStringLiteral("COD_CCOS"));
        NewField<TStringField>(Qry, QStringLiteral("NOM_CCOS"), 90);
        for (const char* f : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"}) {
            TField* field =
                f == QLatin1String("ACT_HORA")
                    ? static_cast<TField*>(NewField<TDateTimeField>(Qry, QString::fromLatin1(f)))
                    : static_cast<TField*>(NewField<TStringField>(Qry, QString::fromLatin1(f), 8));
            // These three stay out of the grid and of the mailed file, unless the form shows them
            // to an auditor.
            field->SetVisible(false);
        }
        // The data module's own handlers.
        Qry->BeforeEdit = [this](TDataSet*) { Log << QStringLiteral("BeforeEdit"); };
        Qry->BeforeInsert = [this](TDataSet*) { Log << QStringLiteral("BeforeInsert"); };
        Qry->BeforeDelete = [this](TDataSet*) {
            Log << QStringLiteral("BeforeDelete");
            // Abort throws the silent EAbort, after the name was noted, so a test can tell that
            // the handler was reached although no row was deleted.
            if (AbortarBorrado)
                Abort(); // the rows stay: the test looks only at the order
        };
        Qry->BeforePost = [this](TDataSet*) { Log << QStringLiteral("BeforePost"); };
        Qry->AfterApplyUpdates = [this](TClientDataSet*, Variant&) {
            Log << QStringLiteral("AfterApplyUpdates");
            if (AlAplicar)
                AlAplicar();
        };
        DBGFrm->GridModel()->AddColumn(QStringLiteral("COD_CCOS"));
        DBGFrm->GridModel()->AddColumn(QStringLiteral("NOM_CCOS"));
    }

    void FormCreate(QObject* Sender) override {
        // The program's name, the server and the dataset's links must be in place before the
        // inherited call, which signs in and may already open the dataset.
        Sesion().gStNombProg = kProgram;
        Qry->SetRemoteServer(Servidor());
        dtsFrm->SetDataSet(Qry);
        DBQbe1->SetDataset(Qry);
        TfrmFormaMaestro::FormCreate(Sender);
    }

    void cmbEmpresaChange(QObject* Sender) override {
        TfrmFormaMaestro::cmbEmpresaChange(Sender);
        // Noted after the inherited work, so whatever that work triggers comes earlier in Log.
        Log << QStringLiteral("cmbEmpresaChange");
    }

    SClientDataSet* Qry = nullptr;
    QStringList Log;
    bool AbortarBorrado = true;
    std::function<void()> AlAplicar; // run by the data module's AfterApplyUpdates
};

class UgnnormaServidor : public ::testing::TestWithParam<TTestDb> {
protected:
    void SetUp() override {
        // After a skip FServer and Form stay null. TearDown still runs, and resetting null
        // pointers does no harm.
        if (GetParam() == TTestDb::Postgres && !ServerFixture::PostgresConfigured())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        FServer = std::make_unique<ServerFixture>(GetParam());
        FPrevTerminar = TfrmFormaMaestro::OnTerminarAplicacion();
        TfrmFormaMaestro::OnTerminarAplicacion() = [this](TfrmFormaMaestro*) { ++Terminaciones; };
        Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"));
    }

    void TearDown() override {
        // The form goes while the server still answers, so it can end its session over a live
        // connection.
        Form.reset();
        FServer.reset();
        if (FPrevTerminar)
            TfrmFormaMaestro::OnTerminarAplicacion() = FPrevTerminar;
        ClearSessionArgs();
        Application().Tag = 0;
        Application().OnException = nullptr;
        Application().OnHint = nullptr;
        Application().OnModalBegin = nullptr;
        Application().OnModalEnd = nullptr;
        FormatSettings() = TFormatSettings();
    }

    void Args(const QString& user, const QString& password, const QString& type, const QString& filter = {}) {
        TSessionArgs& a = SessionArgs();
        // Starts from a blank set, so nothing of an earlier call survives in a field this one does
        // not fill.
        a = TSessionArgs{};
        a.gStTipoConexion = QStringLiteral("DCOM");
        a.gStServidor = QStringLiteral("127.0.0.1:%1").arg(FServer->Port());
        a.gStArgCodiUsua = user;
        a.gStArgPassWord = password;
        a.gStArgTipoUsua = type;
        a.gStFiltro = filter;
        a.gStCliVersion = QStringLiteral("1.0");
        a.gStCliDate = QStringLiteral("15/03/2024");
        a.gStServerGUID = QStringLiteral("{45A118D2-AAB9-4867-B9E3-5F29926A8275}");
        a.gStServerName = QStringLiteral("QNmEncar.QNmEncarDmr");
        a.gStServerGUIDNet = QStringLiteral("{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}");
        a.gStServerNameNet = QStringLiteral("QNmEncarBD.QNmEncar");
        a.gStPublicKeyToken = QStringLiteral("3f2a9c41d07b6e58");
    }

    // Rights of `user` for the program, as the server keeps them per program.
    void Derechos(const QString& user, const QString& rights) {
        // The user's rows are deleted first, for all programs, so a second call replaces the
        // rights instead of adding a duplicate row.
        auto db = FServer->OpenDb();
        Db::Exec(*db, QStringLiteral("DELETE FROM GN_UPROG WHERE COD_USUA = :U"),
                 {{QStringLiteral("U"), user}});
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_UPROG (COD_USUA, COD_PROG, PER_USUA, ACT_USUA, ACT_HORA, ACT_ESTA) "
                     "VALUES (:U, :P, :R, 'TEST', :H, 'A')"),
                 {{QStringLiteral("U"), user},
                  {QStringLiteral("P"), kProgram},
                  {QStringLiteral("R"), rights},
                  {QStringLiteral("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    }

    qint64 Ingresos(const QString& user) {
        auto db = FServer->OpenDb();
        return Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_INGRE WHERE COD_USUA = :U"),
                          {{QStringLiteral("U"), user}})
            .AsInt64();
    }

    // The audit rows of the cost centres: operation letter, user and record text.
    QList<QStringList> FilasAuditoria() {
        // Ordered by row number, so the tests can take the last entry as the newest.
        auto db = FServer->OpenDb();
        QList<QStringList> out;
        for (const auto& r : Db::Query(
                 *db, QStringLiteral("SELECT LOG_TIPO, LOG_USUA, LOG_REGI FROM GN_LOGBO WHERE LOG_TABL = "
                                     "'GN_CCOST' ORDER BY RMT_LOGB")))
            out.append({r[0].AsString().trimmed(), r[1].AsString().trimmed(), r[2].AsString()});
        return out;
    }

    TFrmPrueba& Start(std::unique_ptr<TFrmPrueba> form = {}) {
        // The form is stored before it starts: if FormCreate throws, Form still holds it and the
        // test can look at the state it was left in.
        Form = form ? std::move(form) : std::make_unique<TFrmPrueba>();
        Form->Created();
        Form->FormCreate(Form.get());
        return *Form;
    }

    // Members are destroyed in reverse order, so even without TearDown the form would go first and
    // the server last.
    std::unique_ptr<ServerFixture> FServer;
    InstalledScriptedDialogs Dialogos;
    std::unique_ptr<TFrmPrueba> Form;
    int Terminaciones = 0;

private:
    TfrmFormaMaestro::TTerminarEvent FPrevTerminar;
};
