/*
 * Follows a session of the master form from sign-in to close, on each database the suite runs
 * with. Most tests prepare arguments or rows, call Start and then look at three things: the
 * dialogs shown, the times the form asked to end, and the handlers noted in Log. Tests that need
 * rows to edit or delete first reopen the dataset with the form's original query. The last three
 * tests use a form without a server and put back the shared hooks themselves.
 */
#include "framework/forms/UgnnormaServidor.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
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

// The master form against the real server and its demo data: login, rights, the handlers in
// front of the master dataset, the company switch and the initial filter. The master dataset of
// the test form is the cost centres of a company (GN_CCOST, alias C).

namespace {

class UgnnormaSesion : public UgnnormaServidor {};

TEST_P(UgnnormaSesion, LoginRefusedShowsTheServersTextAndEndsTheForm) {
    // Replaces the arguments SetUp prepared. Only the password is wrong, so the server's refusal
    // can have no other cause.
    Args(QStringLiteral("DEMO"), QStringLiteral("equivocada"), QStringLiteral("1CSSSSSSSSS"));
    Start();
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral("No fue posible iniciar la sesión en el servidor de aplicaciones.\r"
                             "Error al iniciar sesión: Usuario o contraseña incorrectos."));
    EXPECT_EQ(Dialogos.Last().flags, unsigned(MB_OK | MB_ICONERROR));
    // The form asks for the end through the hook, which the fixture only counts, so the test
    // process goes on and the form can still be examined.
    EXPECT_EQ(Terminaciones, 1);
    EXPECT_TRUE(Form->Terminado());
    EXPECT_FALSE(Form->Qry->Active());
}

TEST_P(UgnnormaSesion, UnreachableServerShowsTheConnectionFailureAndEndsTheForm) {
    // A port nobody listens on: the listener is stopped first.
    FServer->StopServer();
    Start();
    ASSERT_EQ(Dialogos.Count(), 1);
    // Only the opening is compared, because the rest is the text of the connection failure.
    EXPECT_TRUE(Dialogos.Last().text.startsWith(
        QStringLiteral("No fue posible iniciar la sesión en el servidor de aplicaciones.\r")))
        << Dialogos.Last().text.toStdString();
    EXPECT_EQ(Terminaciones, 1);
    EXPECT_EQ(Form->cmbEmpresa->count(), 0);
}

TEST_P(UgnnormaSesion, NoUserEndsTheStartBeforeTheServer) {
    Args(QString(), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"));
    Start();
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text, QStringLiteral("Tervix\rNo Existe Usuario de Conexión a Tervix!!"));
    EXPECT_EQ(Dialogos.Last().type, TMsgDlgType::mtError);
    EXPECT_EQ(Terminaciones, 1);
    EXPECT_TRUE(Form->Terminado());
    // The missing user must be noticed before the form tries to reach the server.
    EXPECT_FALSE(Form->DCOMCnction->Connected());
}

TEST_P(UgnnormaSesion, RefusalFlagShowsTheTextAndEnds) {
    auto db = FServer->OpenDb();
    // The password below is the right one, so the refusal can come only from the state of the
    // account.
    Db::Exec(*db, QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'I' WHERE COD_USUA = 'DIGITA'"));
    Args(QStringLiteral("DIGITA"), QStringLiteral("digita"), QStringLiteral("1DSSSSSSSSS"));
    Start();
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral("Tervix\rEl usuario DIGITA está inactivo. Comuníquese con el "
                             "administrador del sistema."));
    EXPECT_EQ(Dialogos.Last().caption, QStringLiteral("Centros de Costo"));
    // The mask 0xF0 keeps the icon bits of the message box flags, so the check does not depend on
    // which buttons it has.
    EXPECT_EQ(Dialogos.Last().flags & 0xF0u, unsigned(MB_ICONERROR));
    EXPECT_EQ(Terminaciones, 1);
    EXPECT_FALSE(Form->Qry->Active());
}

TEST_P(UgnnormaSesion, UserWithoutCompaniesSeesNoRows) {
    auto db = FServer->OpenDb();
    // Sign-in still succeeds without these rows, which makes this case differ from the refusals
    // above: one message, but no request to end.
    Db::Exec(*db, QStringLiteral("DELETE FROM GN_UEMPR WHERE COD_USUA = 'DEMO'"));
    TFrmPrueba& f = Start();
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral("El Usuario \"DEMO\" no tiene permisos para la(s) empresa(s) del sistema."));
    EXPECT_EQ(Dialogos.Last().caption, QStringLiteral("Centros de Costo")); // the application title
    EXPECT_EQ(Terminaciones, 0);                                            // the form stays open
    EXPECT_TRUE(f.SinEmpresas());
    EXPECT_FALSE(f.DBQbe1->isEnabled());
    // Nothing can open the master dataset: it would show every company's rows.
    EXPECT_THROW(f.Qry->Open(), EAbort);
    EXPECT_FALSE(f.Qry->Active());
    EXPECT_EQ(f.cmbEmpresa->count(), 0);
}

TEST_P(UgnnormaSesion, SessionStartsOnceAndTheChainNeverCallsItself) {
    // Start is not used here. The session has to begin by showing the form, and the repeated
    // shows, the direct FormCreate and the second wiring of handlers must all find it already
    // begun.
    auto form = std::make_unique<TFrmPrueba>();
    TFrmPrueba& f = *form;
    Form = std::move(form);
    f.show();
    f.hide();
    f.show();
    f.FormCreate(&f);
    f.ConectarEventosMaestro();
    EXPECT_EQ(Ingresos(QStringLiteral("DEMO")), 1);
    EXPECT_EQ(f.Log.count(QStringLiteral("cmbEmpresaChange")), 1);
    ASSERT_TRUE(f.Qry->Active());
    f.Qry->Close();
    f.Qry->SetCommandText(f.DBQbe1->SQLOrig());
    f.Qry->Open();
    ASSERT_FALSE(f.Qry->IsEmpty());
    f.Log.clear();
    f.Qry->Edit();
    // A check wrapped twice around the handler would note the name twice, and one that called
    // itself would never return.
    EXPECT_EQ(f.Log, QStringList{QStringLiteral("BeforeEdit")});
    f.Qry->Cancel();

    // The close records the exit of the session.
    f.close();
    auto db = FServer->OpenDb();
    EXPECT_FALSE(
        Db::Scalar(*db, QStringLiteral("SELECT FEC_SALI FROM GN_INGRE WHERE COD_USUA = 'DEMO'")).IsNull());
}

TEST_P(UgnnormaSesion, OtherConnectionKindNamesTheServerThroughSetAppserver) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"));
    SessionArgs().gStTipoConexion = QStringLiteral("NET");
    // The address for this kind of connection is kept outside the session's arguments and is
    // shared by the process. It is set before the start and cleared right after, so later tests
    // don't see it.
    TDCOMConnection::SetAddressSetting(QStringLiteral("NET"),
                                       QStringLiteral("127.0.0.1:%1").arg(FServer->Port()));
    TFrmPrueba& f = Start();
    TDCOMConnection::SetAddressSetting(QStringLiteral("NET"), QString());
    EXPECT_TRUE(f.DCOMCnction->ComputerName().isEmpty());
    EXPECT_EQ(f.DCOMCnction->ServerNameNet(), QStringLiteral("QNmEncarBD.QNmEncar"));
    EXPECT_EQ(f.DCOMCnction->PublicKeyToken(), QStringLiteral("3f2a9c41d07b6e58"));
    EXPECT_TRUE(f.InfoBde->Caption().endsWith(QStringLiteral("     Protocolo: NET")));
    auto db = FServer->OpenDb();
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral("SELECT TIP_CONE FROM GN_INGRE WHERE COD_USUA = 'DEMO'")).AsString(),
        QStringLiteral("NET"));
}

TEST_P(UgnnormaSesion, RightsOfTheUserTypes) {
    // Each case gives a user, a string of rights and the state expected of buttons, menus and
    // dataset. In SNSSSNSNS the N's are second, sixth and eighth, and the falses expected are
    // insert, grupoActReg and grupoBorReg. In SSSNSSSSS the fourth letter alone turns off edit,
    // navigation and printing, yet the dataset does not become read-only.
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* type;
        const char* programRights; // rights kept for the program ("" for the user's own)
        bool edit, insert, del, navigate, print, readOnly;
        bool grupoActReg, grupoActGen, grupoBorReg, grupoBorGen;
        bool auditor;
    };
    // A string of five letters gives no right at all, although each of them is S: the form must
    // not read a short string as permission.
    const Case cases[] = {
        {"C with nine flags", "DEMO", "demo", "1CSSSSSSSSS", "SNSSSNSNS", true, false, true, true, true,
         false, false, true, false, true, false},
        {"C with five flags: no right", "DEMO", "demo", "1CSSSSSSSSS", "SSSSS", false, false, false, false,
         false, true, false, false, false, false, false},
        {"D with group flags S,N,S,N", "DIGITA", "digita", "1DSSSSSSSSS", "", true, true, true, true, true,
         false, true, false, true, false, false},
        {"A: consult and print, no change", "AUDITOR", "auditor", "1ASSSSSSSSS", "", false, false, false,
         true, true, true, false, false, false, false, true},
        {"consult N disables printing", "DEMO", "demo", "1CSSSSSSSSS", "SSSNSSSSS", false, true, true, false,
         false, false, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string writes no row, so that user keeps the rights of the account. The three
        // DEMO cases each write their own, so none of them runs with the rights of the one before.
        if (*c.programRights)
            Derechos(QString::fromLatin1(c.user), QString::fromLatin1(c.programRights));
        Args(QString::fromLatin1(c.user), QString::fromLatin1(c.password), QString::fromLatin1(c.type));
        TFrmPrueba& f = Start();
        TQNavegador* nav = f.QNvgdrFrm;
        EXPECT_EQ(nav->ButtonVisible(nbEdit), c.edit);
        EXPECT_EQ(nav->ButtonVisible(nbInsert), c.insert);
        EXPECT_EQ(nav->ButtonVisible(nbDelete), c.del);
        EXPECT_EQ(nav->ButtonVisible(nbNext), c.navigate);
        EXPECT_EQ(f.DBQbe1->isEnabled(), c.navigate);
        EXPECT_EQ(f.spbReporte->isEnabled(), c.print);
        EXPECT_EQ(f.SpExportaExcel->isEnabled(), c.print);
        EXPECT_EQ(f.Imprimir1->isEnabled(), c.print);
        EXPECT_EQ(nav->ButtonVisible(nbPost), !c.readOnly);
        EXPECT_EQ(f.Qry->ReadOnly(), c.readOnly);
        EXPECT_EQ(f.LogRegistro2->isVisible(), c.grupoActReg);
        EXPECT_EQ(f.LogGeneral2->isVisible(), c.grupoActGen);
        EXPECT_EQ(f.LogRegistro1->isVisible(), c.grupoBorReg);
        EXPECT_EQ(f.LogGeneral1->isVisible(), c.grupoBorGen);
        // The parent menu shows when at least one of its two entries does, so it never opens
        // empty.
        EXPECT_EQ(f.ActualizacionenGrupo1->isVisible(), c.grupoActReg || c.grupoActGen);
        EXPECT_EQ(f.BorradoenGrupo1->isVisible(), c.grupoBorReg || c.grupoBorGen);
        EXPECT_EQ(Sesion().gBoAuditor, c.auditor);
        EXPECT_EQ(Sesion().gStPermImprimir, c.print ? QStringLiteral("S") : QStringLiteral("N"));
        // The data module's BeforeEdit runs only after the right allowed the edit.
        f.Qry->Close();
        f.Qry->SetCommandText(f.DBQbe1->SQLOrig());
        f.Qry->Open();
        EXPECT_EQ(f.dtsFrm->AutoEdit(), c.edit);
        f.Log.clear();
        if (c.edit) {
            f.Qry->Edit();
            EXPECT_EQ(f.Log, QStringList{QStringLiteral("BeforeEdit")});
            f.Qry->Cancel();
        } else {
            // The refusal comes before the data module's handler: the dataset stays in browse and
            // Log stays empty.
            EXPECT_THROW(f.Qry->Edit(), Exception);
            EXPECT_EQ(f.Qry->State(), dsBrowse);
            EXPECT_TRUE(f.Log.isEmpty());
        }
        if (c.auditor) {
            QStringList columns;
            // The test form gives its grid two columns and hides these three fields, so finding
            // them here means the session added them for the auditor.
            for (const TColumn& col : f.DBGFrm->GridModel()->Columns())
                columns << col.FieldName.toUpper();
            EXPECT_TRUE(columns.contains(QStringLiteral("ACT_USUA")));
            EXPECT_TRUE(columns.contains(QStringLiteral("ACT_HORA")));
            EXPECT_TRUE(columns.contains(QStringLiteral("ACT_ESTA")));
        }
        // This case's form is destroyed before the next one signs in with other arguments.
        Form.reset();
        ClearSessionArgs();
    }
}

TEST_P(UgnnormaSesion, DeleteAsksFirstAndNoLeavesTheRecord) {
    TFrmPrueba& f = Start();
    f.Qry->Close();
    f.Qry->SetCommandText(f.DBQbe1->SQLOrig());
    f.Qry->Open();
    const int before = f.Qry->RecordCount();
    ASSERT_GT(before, 0);
    // The answer is queued first because the question is asked in the middle of Delete.
    Dialogos.QueueMessageAnswer(IDNO);
    f.Log.clear();
    EXPECT_THROW(f.Qry->Delete(), EAbort); // the silent abort: nothing is shown
    EXPECT_EQ(f.Qry->RecordCount(), before);
    EXPECT_TRUE(f.Log.isEmpty());
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text, QStringLiteral("Eliminar Registro ?"));
    EXPECT_EQ(Dialogos.Last().caption, Application().Title());
    EXPECT_EQ(Dialogos.Last().flags, unsigned(MB_YESNO | MB_ICONQUESTION));

    // Yes: the data module's handler runs after the question.
    Dialogos.QueueMessageAnswer(IDYES);
    // The test form's handler aborts by default, so "yes" ends in EAbort just as "no" does. The
    // entry in Log is what tells the two apart.
    EXPECT_THROW(f.Qry->Delete(), EAbort);
    EXPECT_EQ(f.Log, QStringList{QStringLiteral("BeforeDelete")});
    EXPECT_EQ(f.Qry->RecordCount(), before);

    // Without the delete right there is no question at all.
    Sesion().gStPermBorrar = QStringLiteral("N");
    Dialogos.ClearHistory();
    f.Log.clear();
    EXPECT_THROW(f.Qry->Delete(), EAbort);
    EXPECT_EQ(Dialogos.Count(), 0);
    EXPECT_TRUE(f.Log.isEmpty());
}

TEST_P(UgnnormaSesion, CompanyZeroHidesInsertAndRefusesIt) {
    // Company 0 stands for every company of the system.
    auto db = FServer->OpenDb();
    const TDateTime now = TDateTime::FromQDateTime(QDateTime::currentDateTime());
    // The company must exist and also be granted to the user, or the form's list would not offer
    // it.
    Db::Exec(
        *db,
        QStringLiteral(
            "INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, COD_LANG, ACT_USUA, "
            "ACT_HORA, ACT_ESTA) VALUES (0, 'TODAS', 'TODAS LAS EMPRESAS', 0, 1, 0, 'TEST', :H, 'A')"),
        {{QStringLiteral("H"), now}});
    Db::Exec(*db,
             QStringLiteral(
                 "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ('DEMO', 0, "
                 "'TEST', :H, 'A')"),
             {{QStringLiteral("H"), now}});
    TFrmPrueba& f = Start();
    ASSERT_EQ(f.cmbEmpresa->Codigos().ToStringList(), (QStringList{"0", "1", "2"}));
    // Company 0 is first in the list, yet the form must begin with company 1. Application().Tag
    // carries the current company's code.
    EXPECT_EQ(f.cmbEmpresa->CodigoActual(), QStringLiteral("1"));
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_TRUE(f.QNvgdrFrm->ButtonVisible(nbInsert));
    EXPECT_EQ(f.CdsGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString().trimmed(),
              QStringLiteral("COMPAÑIA DE DEMOSTRACION UNO S.A."));

    // Chooses a company as a click would: the index is looked up by code, and the change handler
    // is then called by hand.
    auto pick = [&](const QString& code) {
        f.cmbEmpresa->SetItemIndex(f.cmbEmpresa->Codigos().IndexOf(code));
        f.cmbEmpresa->OnChange(f.cmbEmpresa);
    };
    pick(QStringLiteral("0"));
    EXPECT_EQ(Application().Tag, 0);
    EXPECT_FALSE(f.QNvgdrFrm->ButtonVisible(nbInsert));
    EXPECT_TRUE(f.Qry->Active());
    EXPECT_TRUE(f.Qry->IsEmpty());
    // 1=0 is true for no row, so the dataset opens with its columns and without data, and no
    // condition on a company code is added.
    EXPECT_TRUE(f.Qry->CommandText().contains(QStringLiteral("1=0")));
    EXPECT_FALSE(f.Qry->CommandText().contains(QStringLiteral("COD_EMPR =")));
    f.Log.clear();
    EXPECT_THROW(f.Qry->Append(), EAbort);
    EXPECT_EQ(f.Qry->State(), dsBrowse);
    EXPECT_EQ(f.Qry->ChangeCount(), 0);
    EXPECT_TRUE(f.Log.isEmpty()); // the data module never saw an insert

    pick(QStringLiteral("2"));
    EXPECT_EQ(Application().Tag, 2);
    EXPECT_TRUE(f.QNvgdrFrm->ButtonVisible(nbInsert));
    EXPECT_EQ(Sesion().gStPrefTipoUsua, QStringLiteral("2"));
    // The condition is replaced with each choice, so neither 1=0 nor the earlier company stays in
    // the query. The panel's colour marks a company that is not the user's own and goes back to
    // the button colour with company 1.
    EXPECT_TRUE(f.Qry->CommandText().contains(QStringLiteral("C.COD_EMPR = 2")));
    EXPECT_EQ(f.Panel4->Color(), QApplication::palette().color(QPalette::ToolTipBase)); // not the user's own
    f.Log.clear();
    f.Qry->Append();
    EXPECT_EQ(f.Log, QStringList{QStringLiteral("BeforeInsert")});
    f.Qry->Cancel();

    pick(QStringLiteral("1"));
    EXPECT_EQ(f.Panel4->Color(), QApplication::palette().color(QPalette::Button));
}

TEST_P(UgnnormaSesion, InitialFilterWithAliasFindsTheRow) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"),
         QStringLiteral("AND UPPER(NOM_CCOS) = 'operaciones' AND COD_CCOS = 200"));
    TFrmPrueba& f = Start();
    // The company's condition comes first. Each filter column then gets the alias, also inside
    // UPPER, and each value becomes a numbered parameter. The row is found although the filter has
    // the name in small letters and compares it with UPPER, so the bound value has to be in
    // capitals.
    EXPECT_TRUE(f.Qry->CommandText().contains(
        QStringLiteral("WHERE C.COD_EMPR = :PSM_FILTRO_EMPR AND UPPER(C.NOM_CCOS) = :P_FILTRO_1 AND "
                       "C.COD_CCOS = :P_FILTRO_2 ORDER "
                       "BY C.COD_CCOS")))
        << qPrintable(f.Qry->CommandText());
    ASSERT_EQ(f.Qry->RecordCount(), 1);
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger(), 200);
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1);
    EXPECT_FALSE(Sesion().gBoFiltroCampo);
}

// The load keeps "AND(COD_CCOS=200)" as the session's filter: the form reads the same condition.
TEST_P(UgnnormaSesion, InitialFilterInParenthesesAsTheLoadKeepsIt) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"),
         QStringLiteral("AND(COD_CCOS=200)"));
    TFrmPrueba& f = Start();
    // "AND(" without a blank must be read like the plain form of the filter: one row, and no
    // message.
    ASSERT_EQ(f.Qry->RecordCount(), 1);
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger(), 200);
    EXPECT_EQ(Dialogos.Count(), 0);
}

TEST_P(UgnnormaSesion, InitialFilterWithoutRowsAppendsTheFilteredValues) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"),
         QStringLiteral("AND COD_CCOS = 5 AND NOM_CCOS = 'Nuevo Centro'"));
    TFrmPrueba& f = Start();
    // No cost centre matches code 5 with that name, so the form starts a new record with the
    // filter's values filled in: 5 and Nuevo Centro.
    EXPECT_EQ(f.Qry->State(), dsInsert);
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger(), 5);
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString(), QStringLiteral("Nuevo Centro"));
    // The company is chosen before the record is started, so the insert is already made under a
    // current company.
    EXPECT_EQ(f.Log, (QStringList{QStringLiteral("cmbEmpresaChange"), QStringLiteral("BeforeInsert")}));
    f.Qry->Cancel();
}

TEST_P(UgnnormaSesion, InitialFilterValueIsBoundNeverPasted) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"),
         QStringLiteral("AND COD_CCOS = 1 OR 1=1"));
    // The text after the equals sign, "1 OR 1=1", is taken as one value. The field holds small
    // integers, so the conversion fails and the OR never becomes part of the query.
    try {
        Start();
        FAIL() << "a value that is no number of the field must be refused";
    } catch (const EConvertError& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("El valor \"1 OR 1=1\" del filtro inicial no es válido para el campo COD_CCOS."));
    }
    EXPECT_FALSE(Form->Qry->Active());
    EXPECT_FALSE(Sesion().gBoFiltroCampo);
}

// A failed initial filter leaves no data to work on, and the trail is on before any query.
TEST_P(UgnnormaSesion, AFailedInitialFilterLeavesNoDataToEditAndTheTrailOn) {
    Args(QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"),
         QStringLiteral("AND COD_CCOS = 1 OR 1=1"));
    EXPECT_THROW(Start(), EConvertError);
    // Start threw before it could return a reference, but it had stored the form, which is still
    // there to examine.
    TFrmPrueba& f = *Form;
    // The audit logger is already on the dataset although the start failed, because it is attached
    // before the filter is applied.
    EXPECT_EQ(f.QDtstLgFrm->DataSet(), f.Qry);
    EXPECT_TRUE(f.QDtstLgFrm->Enabled);
    // The form uses the same block as for a user without companies, so a later Open can't show
    // rows that the filter should have held back.
    EXPECT_TRUE(f.SinEmpresas());
    EXPECT_THROW(f.Qry->Open(), EAbort);
    EXPECT_FALSE(f.Qry->Active());
    EXPECT_FALSE(f.DBGFrm->isEnabled());
    EXPECT_FALSE(f.QNvgdrFrm->isEnabled());
}

TEST_P(UgnnormaSesion, UncaughtExceptionsReachTheErrorLibraryWithTheirKind) {
    if (FindLibraryFile(QStringLiteral("ZelError.dll")).isEmpty())
        GTEST_SKIP() << "libZelError.so is not built";
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("errores.log"));
    // Set before the form starts, so the library finds the path when it writes its first line.
    qputenv("ZEL_ERROR_LOG", log.toLocal8Bit());
    TFrmPrueba& f = Start();
    // The first two go through the application's handler, which the form has set; the later ones
    // call the form's method directly. A null exception must also give a line, of kind G.
    Application().HandleException(EConvertError(QStringLiteral("'x' no es un número")));
    Application().HandleException(EAbort()); // silent: never shown
    f.AppException(nullptr);
    struct Case {
        // Held by pointer so that each keeps its real class. Copied into a plain Exception, they
        // would lose the type from which the kind is found.
        std::unique_ptr<Exception> e;
        char kind;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<EDatabaseError>(QStringLiteral("tabla bloqueada")), 'D'});
    cases.push_back({std::make_unique<EReconcileError>(QStringLiteral("registro cambiado")), 'D'});
    cases.push_back({std::make_unique<EOutOfResources>(QStringLiteral("sin ventanas")), 'R'});
    cases.push_back({std::make_unique<TervixException>(QStringLiteral("otra cosa")), 'X'});
    for (const Case& c : cases)
        f.AppException(c.e.get());
    // Running out of memory is passed on to the caller and writes no line.
    EXPECT_THROW(f.AppException(std::make_unique<EOutOfMemory>(QStringLiteral("memoria")).get()),
                 EOutOfMemory);
    qunsetenv("ZEL_ERROR_LOG");

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Six lines: the conversion error, the null exception and the four cases. EAbort and
    // EOutOfMemory add none.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("C\t0\tCentros de Costo\t'x' no es un número"));
    EXPECT_EQ(lines[1], QStringLiteral("G\t0\tCentros de Costo\t"));
    // The first two lines belong to the calls before the loop, so case i is on line i + 2.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[int(i) + 2].left(1), QString(QLatin1Char(cases[i].kind))) << i;
}

// The audit trail goes on the master dataset last: its wrappers are the outermost handlers, around
// the master form's checks and the data module's own handlers, and its row of a saved change goes
// out only after the server took the change.
TEST_P(UgnnormaSesion, TheAuditTrailWrapsTheMasterAndDataModuleHandlers) {
    TFrmPrueba& f = Start();
    EXPECT_EQ(f.QDtstLgFrm->DataSet(), f.Qry);
    EXPECT_TRUE(f.QDtstLgFrm->Enabled);
    EXPECT_EQ(f.QDtstLgFrm->Usuario, QStringLiteral("DEMO"));
    EXPECT_FALSE(f.DatasetLogList()->Contains(f.Qry)); // one logger for the master dataset
    f.Qry->Close();
    f.Qry->SetCommandText(f.DBQbe1->SQLOrig());
    f.Qry->Open();
    ASSERT_GT(f.Qry->RecordCount(), 1);
    // Rows may exist already, so the later checks compare against this count and not against fixed
    // numbers.
    const QList<QStringList> antes = FilasAuditoria();

    // A saved change: the data module's handlers run inside the audit step, whose row is already
    // written when the data module's after-apply step runs.
    int filasAlAplicar = -1;
    f.AlAplicar = [&] { filasAlAplicar = int(FilasAuditoria().size()); };
    const QString anterior = f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString();
    f.Log.clear();
    f.Qry->Edit();
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("CENTRO AUDITADO"));
    f.Qry->Post();
    EXPECT_EQ(f.Log, (QStringList{QStringLiteral("BeforeEdit"), QStringLiteral("BeforePost"),
                                  QStringLiteral("AfterApplyUpdates")}));
    QList<QStringList> filas = FilasAuditoria();
    ASSERT_EQ(filas.size(), antes.size() + 1);
    // The count taken inside the after-apply step equals the final one, so the audit row was
    // already written at that moment.
    EXPECT_EQ(filasAlAplicar, filas.size());
    EXPECT_EQ(filas.last().value(0), QStringLiteral("E"));
    EXPECT_EQ(filas.last().value(1), QStringLiteral("DEMO"));
    EXPECT_TRUE(filas.last().value(2).contains(QStringLiteral("NOM_CCOS: Anterior = ") + anterior +
                                               QStringLiteral(", Actual = CENTRO AUDITADO")))
        << qPrintable(filas.last().value(2));

    // A change the server refuses (the name is required) leaves no audit row.
    f.AlAplicar = nullptr;
    f.Qry->Edit();
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->Clear();
    EXPECT_THROW(f.Qry->Post(), Exception);
    // Depending on where the refusal came from, the record may still be open for editing. It is
    // cancelled so that the deletes below start from browse.
    if (f.Qry->State() != dsBrowse)
        f.Qry->Cancel();
    EXPECT_EQ(FilasAuditoria().size(), antes.size() + 1);

    // A delete the user declines at the master form's question writes nothing; one confirmed
    // goes through the data module's rules and then writes its "D" row.
    const int registros = f.Qry->RecordCount();
    Dialogos.QueueMessageAnswer(IDNO);
    EXPECT_THROW(f.Qry->Delete(), EAbort);
    EXPECT_EQ(FilasAuditoria().size(), antes.size() + 1);
    // Lets the delete go through this time; the handler still notes its name.
    f.AbortarBorrado = false;
    f.Log.clear();
    // Read before the delete, because afterwards another row is the current one.
    const QString codigo = f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsString();
    Dialogos.QueueMessageAnswer(IDYES);
    f.Qry->Delete();
    EXPECT_EQ(f.Log.value(0), QStringLiteral("BeforeDelete"));
    EXPECT_EQ(f.Qry->RecordCount(), registros - 1);
    filas = FilasAuditoria();
    ASSERT_EQ(filas.size(), antes.size() + 2);
    EXPECT_EQ(filas.last().value(0), QStringLiteral("D"));
    // The line end is part of the search, so code 10 can't be taken for the start of 100.
    EXPECT_TRUE(
        filas.last().value(2).contains(QStringLiteral("COD_CCOS = ") + codigo + QStringLiteral("\r\n")));

    // A new record writes no row.
    f.Log.clear();
    f.Qry->Append();
    f.Qry->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(1);
    f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->SetAsInteger(987);
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("CENTRO NUEVO"));
    f.Qry->Post();
    // Still two more than at the start: one for the edit and one for the delete.
    EXPECT_EQ(FilasAuditoria().size(), antes.size() + 2);
}

TEST(UgnnormaForma, ViewsHintsAndModalWindows) {
    // Created() alone is enough for views, hints and menus. FormCreate is not called, so nothing
    // signs in.
    TfrmFormaMaestro f;
    f.Created();
    // Table view: the grid alone; form view: the detail panel alone.
    f.SpeedButton1Click(nullptr);
    EXPECT_TRUE(f.VistaTabla());
    EXPECT_TRUE(f.ScBFrm->isHidden());
    EXPECT_FALSE(f.DBGFrm->isHidden());
    f.DBGFrmDblClick(nullptr);
    EXPECT_FALSE(f.VistaTabla());
    EXPECT_TRUE(f.DBGFrm->isHidden());
    EXPECT_FALSE(f.ScBFrm->isHidden());
    f.Tabla1Click(nullptr);
    EXPECT_TRUE(f.ScBFrm->isHidden());

    f.ObjectMouseEnter(f.SpExportaExcel);
    EXPECT_EQ(f.PD->Caption(), QStringLiteral("Exportar a Excel"));
    f.ObjectMouseLeave(f.SpExportaExcel);
    EXPECT_EQ(f.PD->Caption(), TfrmFormaMaestro::TextoReposoHint());

    {
        // The scope reports the start of a modal window to the form and, when it is destroyed, its
        // end. The form turns off its parts one by one, because disabling the form itself would
        // also disable a modal window inside it.
        TModalScope modal;
        EXPECT_FALSE(f.DBGFrm->isEnabled());
        EXPECT_FALSE(f.Panel2->isEnabled());
        EXPECT_TRUE(f.isEnabled()); // the modal window lives inside the form
    }
    EXPECT_TRUE(f.DBGFrm->isEnabled());
    EXPECT_TRUE(f.Panel2->isEnabled());

    // The run-time components and "&Parámetros" before the "?" menu.
    ASSERT_NE(f.ListComponents(), nullptr);
    for (const char* name : {"mnuparametros", "MnuIGnBrenf", "MnuParametrosDependInfo", "QLngDefiTervix"})
        EXPECT_NE(f.ListComponents()->ItemByName(QString::fromLatin1(name)), nullptr) << name;
    // Counted back from the "?" menu, so entries added further to the left don't disturb the
    // check.
    const int help = f.MMnFrm->IndexOf(f.Interrogacion1);
    EXPECT_EQ(f.MMnFrm->Items(help - 1)->objectName(), QStringLiteral("MnuParametros"));
    // These tests have no fixture to clean up, and the hooks of a form that is about to go must
    // not stay behind in the shared application.
    Application().OnModalBegin = nullptr;
    Application().OnModalEnd = nullptr;
}

// Rights reach the suite's navigators of the detail panel only: a navigator of another class
// keeps every button its form gave it.
TEST(UgnnormaForma, DetailRightsReachOnlyTheSuitesNavigators) {
    TfrmFormaMaestro f;
    f.Created();
    QWidget* detalle = new QWidget(f.ScBFrm);
    // The suite's navigator sits one widget deeper than the other one, so the rights must be
    // carried down through plain containers and not just to direct children.
    auto* suite = new TQNavegador(new QWidget(detalle), QStringLiteral("QNavegador2"));
    auto* otro = new TDBNavigator(detalle, QStringLiteral("DBNavigator1"));
    const QString N = QStringLiteral("N"), S = QStringLiteral("S");

    // The N is second, and insert is the button that disappears; edit and save remain.
    f.AplicarPermisosControles(f.ScBFrm, {S, N, S, S});
    EXPECT_FALSE(suite->ButtonVisible(nbInsert));
    EXPECT_TRUE(suite->ButtonVisible(nbEdit));
    EXPECT_TRUE(suite->ButtonVisible(nbPost));

    // Without any right, even save and cancel go. Refresh stays, since it changes no record.
    f.AplicarPermisosControles(f.ScBFrm, {N, N, N, N});
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel})
        EXPECT_FALSE(suite->ButtonVisible(b)) << int(b);
    for (TNavigateBtn b : {nbFirst, nbNext, nbInsert, nbDelete, nbEdit, nbPost, nbCancel})
        EXPECT_TRUE(otro->ButtonVisible(b)) << int(b);
    EXPECT_TRUE(suite->ButtonVisible(nbRefresh));
}

// The about box comes from the factory the module's load installs, shown through the dialog
// service from the "?" menu and from the logo; without a factory the command says it is not
// available yet.
TEST(UgnnormaForma, AboutCommandShowsTheInstalledDialog) {
    InstalledScriptedDialogs dialogs;
    // The factory is shared by all the master forms. It is put back at the end, because the one
    // set below refers to this test's own list.
    const TFrmCliAncestro::TDialogFactory previa = TfrmFormaMaestro::AboutDialogFactory();
    TfrmFormaMaestro f;
    f.Created();
    ASSERT_EQ(f.AcercadeTervix1->parent(), f.Interrogacion1);

    // Without a factory the command must answer with a message and not call through an empty
    // function.
    TfrmFormaMaestro::AboutDialogFactory() = nullptr;
    f.AcercadeTervix1->OnClick(f.AcercadeTervix1);
    ASSERT_EQ(dialogs.Count(), 1);
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("La opción \"Acerca de Tervix\" aún no está disponible."));
    dialogs.ClearHistory();

    QList<QWidget*> duenos;
    TfrmFormaMaestro::AboutDialogFactory() = [&](QWidget* owner) {
        duenos << owner;
        auto* d = new QDialog(owner);
        d->setWindowTitle(QStringLiteral("Acerca de"));
        return d;
    };
    QPointer<QDialog> mostrado;
    // The callback receives the dialog while it is shown. The QPointer must be null afterwards,
    // which proves that the form freed it.
    dialogs.QueueModal(mrOk, [&](QDialog* d) { mostrado = d; });
    f.AcercadeTervix1->OnClick(f.AcercadeTervix1);
    ASSERT_EQ(dialogs.Count(ScriptedDialogs::Kind::Modal), 1);
    EXPECT_EQ(dialogs.Last().caption, QStringLiteral("Acerca de"));
    EXPECT_EQ(duenos, QList<QWidget*>{&f});
    EXPECT_TRUE(mostrado.isNull()); // the form frees the box once it is closed

    // A click on the logo is the same command.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.ImgTervix, &press);
    QApplication::sendEvent(f.ImgTervix, &release);
    // The history was not cleared after the menu's command, so the logo's dialog makes two.
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::Modal), 2);

    TfrmFormaMaestro::AboutDialogFactory() = previa;
    Application().OnModalBegin = nullptr;
    Application().OnModalEnd = nullptr;
}

// Runs the suite's TEST_P tests with databases as parameters. The plain TEST cases above need no
// such step and run once.
ZEL_SERVER_DB_TESTS(UgnnormaSesion);

} // namespace
