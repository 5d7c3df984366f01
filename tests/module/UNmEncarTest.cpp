// The assignment form as the load export makes it, against the real server with the demo data:
// creation, the session start and the company change with everything that depends on the company.

#include "module/UNmEncar.h"

#include "features/excel/scExcelExport.h"
#include "features/export/UGnExcex.h"
#include "framework/controls/DLLUFORM.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/UGnLibre.h"
#include "framework/tree/DGnArbol.h"
#include "framework/tree/UArbol.h"
#include "module/DNmEncar.h"
#include "module/ModuleForms.h"
#include "module/ModuleLoad.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotAvailable.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FrmNmEncarTest : public ServerDbTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(FVersion.isValid());
        qputenv("ZEL_VERSION_DIR", FVersion.path().toLocal8Bit());
        ServerDbTest::SetUp();
    }

    void TearDown() override {
        UnloadModule();
        qunsetenv("ZEL_VERSION_DIR");
        FormatSettings().CurrencyString = QStringLiteral("$");
        ServerDbTest::TearDown();
    }

    void EscribirNitFijo(const QString& nit) {
        TIniFile ini(QDir(FVersion.path()).filePath(QStringLiteral("nomina.ini")));
        ini.WriteString(QStringLiteral("QNMENCAR"), QStringLiteral("NIT_FIJO"), nit);
    }

    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }

    // The module loaded as the host loads it; the form is not shown.
    TFrmNmEncar* Cargar() {
        TLoadArguments args{QStringLiteral("x"),
                            QStringLiteral("DCOM"),
                            QString(),
                            QStringLiteral("127.0.0.1:%1").arg(Server().Port()),
                            QStringLiteral("DEMO"),
                            QStringLiteral("demo"),
                            QStringLiteral("1CSSSSSSSSS"),
                            QString(),
                            QStringLiteral("1.0;")};
        LoadModule(args);
        auto* form = qobject_cast<TFrmNmEncar*>(ModuleObjects().MainForm());
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Loaded, and the session started as the first show starts it (errors reach the test).
    TFrmNmEncar* Iniciar() {
        TFrmNmEncar* form = Cargar();
        if (form)
            form->FormCreate(form);
        return form;
    }

    static void Empresa(TFrmNmEncar* form, const QString& code) {
        const int index = form->cmbEmpresa->Codigos().IndexOf(code);
        ASSERT_GE(index, 0) << code.toStdString();
        form->cmbEmpresa->SetItemIndex(index);
        form->cmbEmpresaChange(form->cmbEmpresa);
    }

    static QString Parametro(const QString& columna) {
        return DtmNmEncar->ParametroEncargo(columna).AsString().trimmed();
    }

    InstalledScriptedDialogs FDialogs;
    QTemporaryDir FVersion;
};

TEST_P(FrmNmEncarTest, TheLoadMakesTheModulesObjectsAndTheFormNamesItsProgramAndMaster) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ModuleObjects().Names(), QStringList({"TDtmGnLibre", "TDtmGnArbol", "TDtmNmEncar",
                                                    "TFrmNmEncar", "TFrmFunciones", "TCaptura"}));
    EXPECT_EQ(form->objectName(), "FrmNmEncar");
    EXPECT_EQ(form->Caption(),
              QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Maestro de Encargos"));
    EXPECT_EQ(form->NotasTervix->TituloForma, QStringLiteral("Maestro de Encargos"));
    EXPECT_EQ(Application().Title(), QStringLiteral("Maestro de Encargos"));

    EXPECT_EQ(Sesion().gStNombProg, "QNmEncar");
    EXPECT_EQ(form->FStNombProg, "QNmEncar");
    EXPECT_EQ(form->dtsFrm->DataSet(), DtmNmEncar->QryNmEncar);
    EXPECT_EQ(form->DBQbe1->Dataset(), DtmNmEncar->QryNmEncar);
    EXPECT_EQ(form->MasterDataSet(), DtmNmEncar->QryNmEncar);
    EXPECT_TRUE(gBoCalcNombres);
    EXPECT_FALSE(gBoRechazoAusentismo);
    EXPECT_EQ(form->QNotas1->Usuario, "DEMO");
    EXPECT_EQ(form->QNotas2->Usuario, "DEMO");
    EXPECT_FALSE(form->ActualizacionenGrupo1->Visible());
    EXPECT_EQ(form->GroupBox8->title(), QStringLiteral(" Oficio "));
    EXPECT_TRUE(form->QNivel2->isHidden());
    EXPECT_EQ(form->Edt("COD_EMPL")->DataField(), "cod_empl");
    EXPECT_EQ(form->Edt("COD_CARR")->DataField(), "cod_carr");
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Texts().join(u'|').toStdString();

    // The session's company is loaded: the master dataset is open (empty until a query), the
    // company's parameters and references are read and the library knows the company.
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_TRUE(DtmNmEncar->QryNmEncar->Active());
    EXPECT_EQ(Parametro("COD_EMPR"), "1");
    EXPECT_TRUE(DtmNmEncar->QryGnEmpre->Active());
    EXPECT_EQ(DtmNmEncar->QryGnEmpre->FieldByName("COD_EMPR")->AsInteger(), 1);
    for (SClientDataSet* ds :
         {DtmNmEncar->QryNmParenVPVAC, DtmNmEncar->QryNiveles, DtmNmEncar->QryPlanta, DtmNmEncar->QryConce,
          DtmNmEncar->QryEscar, DtmNmEncar->QryEscarR, DtmNmEncar->QryNmPocof, DtmNmEncar->QryNmDeenc,
          DtmNmEncar->QryNmParco, DtmNmEncar->QryGnNivel})
        EXPECT_TRUE(ds->Active()) << ds->objectName().toStdString();
    EXPECT_TRUE(DtmNmEncar->QryNmDeenc->IsEmpty());
    EXPECT_FALSE(DtmNmEncar->QryPlanta->IsEmpty());
    EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, 1);
    EXPECT_EQ(gSmPaisEmpresa, 1);
    EXPECT_EQ(form->DBLCmbCOD_ARBG->count(), 1) << "the company's fixed-structure trees";
    EXPECT_EQ(form->DBLCmbCOD_ARBG->Codigos().ToStringList(), QStringList({"1"}));
    // The trees are the tree data module's: the company's "BI" trees, fixed-structure ones shown.
    EXPECT_EQ(DtmGnArbol->QryGnArbol->Filter(), QStringLiteral("CAP_FIJA='S' "));
    EXPECT_TRUE(DtmGnArbol->QryGnArbol->Filtered());
    for (TDataSet* a = DtmGnArbol->QryGnArbol; !a->Eof(); a->Next())
        EXPECT_EQ(a->FieldByName("COD_EMPR")->AsInteger(), 1);

    // Querying the company shows its assignments in the grid, every column over a field.
    form->DBQbe1->Qquery(QString());
    TDataSet* ds = DtmNmEncar->QryNmEncar;
    ASSERT_FALSE(ds->IsEmpty());
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_EQ(ds->FieldByName("COD_EMPR")->AsInteger(), 1);
    TDBGridModel* grid = form->DBGFrm->GridModel();
    ASSERT_EQ(grid->columnCount(), 73);
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_NE(grid->Field(c), nullptr) << grid->Columns()[std::size_t(c)].FieldName.toStdString();
    EXPECT_EQ(grid->rowCount(), ds->RecordCount());
    ds->First();
    EXPECT_EQ(form->Edt("COD_EMPL")->text(), ds->FieldByName("COD_EMPL")->Text());
    EXPECT_EQ(form->Edt("NRO_CONT")->text(), ds->FieldByName("NRO_CONT")->Text());
}

TEST_P(FrmNmEncarTest, NotesButtonsWorkOnTheEmployeeCodesAndTheFormOnTheWholeForm) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    struct Caso {
        TQNotas* boton;
        const char* campo;
    };
    for (const Caso& c : {Caso{form->QNotas1, "COD_EMPL"}, Caso{form->QNotas2, "COD_EMRE"}}) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(c.boton->Campo, QLatin1String(c.campo));
        EXPECT_EQ(c.boton->DataSet(), DtmNmEncar->QryNmEncar);
        EXPECT_EQ(c.boton->Servidor(), form->DCOMCnction);
        EXPECT_EQ(c.boton->Forma, "FrmNmEncar");
    }
    // The master form's button stays on the whole form, with no notes in a fresh database.
    EXPECT_TRUE(form->NotasTervix->Campo.isEmpty());
    EXPECT_EQ(form->NotasTervix->DataSet(), nullptr);
    EXPECT_EQ(form->NotasTervix->Servidor(), form->DCOMCnction);
    EXPECT_FALSE(form->NotasTervix->ExistenNotas());
    // The grid starts in the master form's row and focus colours.
    EXPECT_EQ(form->DBGFrm->ColorFilaA(), ColorEntero(16514043));
    EXPECT_EQ(form->DBGFrm->ColorFoco(), ColorEntero(16744448));
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Texts().join(u'|').toStdString();
}

TEST_P(FrmNmEncarTest, GridColumnsOfPlacementAndNamesAreLockedGrey) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    const QColor gris(0xE9, 0xE9, 0xE9);
    struct Caso {
        const char* campo;
        bool gris;
        bool soloLectura;
    };
    const Caso casos[] = {
        {"DtfNmbCRGREML", true, true}, {"FEC_IENC", true, true},   {"COD_ARBO", true, true},
        {"COD_NIV4", true, true},      {"RMT_NIVR", true, true},   {"COD_NI7R", true, false},
        {"GAS_PERS", true, true},      {"GAS_PERR", true, true},   {"CRG_REML", true, true},
        {"COD_EMRE", false, false},    {"EST_APRO", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const int i = form->BuscarColumnaGrilla(QString::fromLatin1(c.campo));
        ASSERT_GE(i, 0);
        const TColumn& col = form->DBGFrm->GridModel()->Columns()[std::size_t(i)];
        EXPECT_EQ(col.Color == gris, c.gris);
        EXPECT_EQ(col.ReadOnly, c.soloLectura);
    }
    // The personnel-expense kinds are offered by name, and only there.
    TDBGridModel* model = form->DBGFrm->GridModel();
    DtmNmEncar->QryNmEncar->Insert(); // a row to edit
    const QStringList tipos{QStringLiteral("P-Permanente"), QStringLiteral("T-Transitorio")};
    for (const char* campo : {"GAS_PERS", "GAS_PERR"}) {
        SCOPED_TRACE(campo);
        const TField* f = DtmNmEncar->QryNmEncar->FindField(QString::fromLatin1(campo));
        ASSERT_NE(f, nullptr);
        const QModelIndex celda = model->index(0, model->ColumnOf(f));
        QWidget* editor = form->DBGFrm->itemDelegate()->createEditor(form->DBGFrm->viewport(),
                                                                     QStyleOptionViewItem(), celda);
        auto* lista = qobject_cast<QComboBox*>(editor);
        ASSERT_NE(lista, nullptr);
        QStringList items;
        for (int i = 0; i < lista->count(); ++i)
            items << lista->itemText(i);
        EXPECT_EQ(items, tipos);
        delete editor;
    }
    const TField* otro = DtmNmEncar->QryNmEncar->FindField(QStringLiteral("COD_EMRE"));
    QWidget* editor = form->DBGFrm->itemDelegate()->createEditor(
        form->DBGFrm->viewport(), QStyleOptionViewItem(), model->index(0, model->ColumnOf(otro)));
    EXPECT_EQ(qobject_cast<QComboBox*>(editor), nullptr);
    delete editor;
    DtmNmEncar->QryNmEncar->Cancel();
    EXPECT_EQ(form->BuscarColumnaGrilla("tip_enca"), 0);
    EXPECT_EQ(form->BuscarColumnaGrilla("EST_APRO"), 72);
    EXPECT_EQ(form->BuscarColumnaGrilla("NO_EXISTE"), -1);
}

TEST_P(FrmNmEncarTest, EachCompanyBringsItsParametersAndAssignmentTypes) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    const QStringList ocho{"D", "F", "T", "C", "P", "O", "S", "A"};
    struct Caso {
        const char* empresa;
        QStringList valores;
        bool destino;                      // CAM_DEPE
        TQPField* TFrmNmEncar::*reemplazo; // the one list of replaced employees shown
    };
    // Company 1 keeps time control, the destination unit and occupancy marks; company 2 works
    // with appointments and without them. Back to 1 the ninth type comes back.
    const Caso casos[] = {
        {"1", ocho + QStringList{"L"}, true, &TFrmNmEncar::QPFNmEncar},
        {"2", ocho, false, &TFrmNmEncar::QPFContratos},
        {"1", ocho + QStringList{"L"}, true, &TFrmNmEncar::QPFNmEncar},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.empresa);
        Empresa(form, QString::fromLatin1(c.empresa));
        EXPECT_EQ(Application().Tag, QString::fromLatin1(c.empresa).toInt());
        EXPECT_EQ(Parametro("COD_EMPR"), QString::fromLatin1(c.empresa));
        EXPECT_EQ(DtmNmEncar->QryGnEmpre->FieldByName("COD_EMPR")->AsString(),
                  QString::fromLatin1(c.empresa));
        EXPECT_EQ(DtmNmEncar->QryConce->Params()[0]->AsInteger(), QString::fromLatin1(c.empresa).toInt());
        EXPECT_EQ(DtmGnLibre->gSmCodigoEmpresa, QString::fromLatin1(c.empresa).toInt());
        EXPECT_EQ(form->DBRdoGrpTIP_ENCA->Values(), c.valores);
        EXPECT_EQ(form->DBRdoGrpTIP_ENCA->Items().value(1), QStringLiteral("Funciones/Comisión"));
        if (c.valores.size() == 9) {
            EXPECT_EQ(form->DBRdoGrpTIP_ENCA->Items().value(8), QStringLiteral("Control de Tiempos"));
        }
        EXPECT_EQ(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TsDepeDestino)),
                  c.destino);
        for (TQPField* b : {form->QPFldReemplazo, form->QPFNmEncar, form->QPFContratos})
            EXPECT_EQ(b->Visible(), b == form->*c.reemplazo) << b->objectName().toStdString();
        // The employee's contract and position come from the rules, not from the keyboard.
        EXPECT_FALSE(form->Edt("NRO_CONT")->isEnabled());
        EXPECT_FALSE(form->QPFldCOD_CARG->isEnabled());
        EXPECT_TRUE(form->Edt("COD_EMRE")->isEnabled());
        // ACT_SUCF "S" in both companies: the replaced employee's concepts 4 to 8 can be typed.
        EXPECT_TRUE(form->Edt("CON_FI5R")->isEnabled());
        EXPECT_TRUE(form->QsFechasConceptos.front()->isEnabled());
    }
}

TEST_P(FrmNmEncarTest, ACompanyThatDoesNotUpdateReplacedSalariesLocksThem) {
    Sql("UPDATE NM_PAREN SET ACT_SUCF = 'N' WHERE COD_EMPR = 2");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    Empresa(form, "2");
    for (const char* campo : {"SUE_BASR", "CON_FI1R", "CON_FI8R", "FEC_INI4", "FEC_FIN8"}) {
        EXPECT_FALSE(form->Edt(QString::fromLatin1(campo))->isEnabled()) << campo;
        EXPECT_EQ(form->Edt(QString::fromLatin1(campo))->palette().color(QPalette::Base),
                  TFrmNmEncar::ColorInfo());
    }
    for (TQsFecha* b : form->QsFechasConceptos)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    Empresa(form, "1");
    EXPECT_TRUE(form->Edt("FEC_FIN8")->isEnabled());
    EXPECT_TRUE(form->QsFechasConceptos.back()->isEnabled());
}

TEST_P(FrmNmEncarTest, TheFixedTaxNumberIsASettingOfTheInstallation) {
    struct Caso {
        const char* nit; // "" leaves the setting out
        bool empresa1, empresa2;
    };
    const Caso casos[] = {
        {"", false, false},         // without a setting no company is the fixed one
        {"900123456", true, false}, // company 1's tax number
        {"800654321", false, true}, // company 2's
        {"abc", false, false},      // not a number: no fixed number
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nit);
        if (*c.nit)
            EscribirNitFijo(QString::fromLatin1(c.nit));
        TFrmNmEncar* form = Iniciar();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(gBoEmpresaNitFijo, c.empresa1);
        EXPECT_EQ(form->Vista()->EmpresaNitFijo(), c.empresa1);
        Empresa(form, "2");
        EXPECT_EQ(gBoEmpresaNitFijo, c.empresa2);
        EXPECT_EQ(DtmNmEncar->CdsTempo->Active(), false);
        UnloadModule();
    }
}

TEST_P(FrmNmEncarTest, CountrySixNegatesTheContractStateAndAnotherCountryUndoesIt) {
    Sql("UPDATE GN_EMPRE SET PAI_EMPR = 6 WHERE COD_EMPR = 2");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryEmplTipcarg;
    const QString propio = q->CommandText();
    ASSERT_TRUE(propio.contains("(C.IND_ACTI = :P_IND_ACTI)"));
    EXPECT_EQ(gSmPaisEmpresa, 1);

    Empresa(form, "2");
    EXPECT_EQ(gSmPaisEmpresa, 6);
    EXPECT_EQ(form->Vista()->PaisEmpresa(), 6);
    EXPECT_TRUE(q->CommandText().contains("(C.IND_ACTI <> :P_IND_ACTI)")) << q->CommandText().toStdString();
    EXPECT_FALSE(q->CommandText().contains("IND_ACTI = :P_IND_ACTI"));
    // The same parameters in the same order, and the server runs the text.
    ASSERT_EQ(q->Params().Count(), 4);
    EXPECT_EQ(q->Params()[0]->Name(), "P_IND_ACTI");
    q->ParamByName("P_IND_ACTI")->SetAsString("I");
    q->ParamByName("P_COD_EMPR")->SetAsSmallInt(2);
    q->ParamByName("P_COD_EMPL")->SetAsFloat(0);
    q->ParamByName("P_TIP_CARG")->SetAsString("CA");
    EXPECT_NO_THROW(q->Open());
    q->Close();

    Empresa(form, "1");
    EXPECT_EQ(gSmPaisEmpresa, 1);
    EXPECT_EQ(q->CommandText(), propio);
    EXPECT_EQ(q->Params().Count(), 4);
}

TEST_P(FrmNmEncarTest, TheCompanysFlagsComeFromItsCountryAndGroup) {
    // Q0000008 for every company; Q0000224 only for the group of company 2, written with blanks.
    Sql("INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, VAL_VARI, TIP_DATO, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) "
        "VALUES ('Q0000008', 0, 0, 'S', 'C', 'DEMO', '2026-01-01 00:00:00', 'A')");
    Sql("INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, VAL_VARI, TIP_DATO, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) "
        "VALUES ('Q0000224', 2, 0, ' S ', 'C', 'DEMO', '2026-01-01 00:00:00', 'A')");
    Sql("INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, VAL_VARI, TIP_DATO, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) "
        "VALUES ('Q0000220', 0, 6, 'S', 'C', 'DEMO', '2026-01-01 00:00:00', 'A')");
    Sql("INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, VAL_VARI, TIP_DATO, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) "
        "VALUES ('Q0000017', 0, 1, 'S', 'C', 'DEMO', '2026-01-01 00:00:00', 'A')");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    struct Caso {
        const char* empresa;
        const char* v224;
    };
    for (const Caso& c : {Caso{"1", "N"}, Caso{"2", "S"}, Caso{"1", "N"}}) {
        SCOPED_TRACE(c.empresa);
        Empresa(form, QString::fromLatin1(c.empresa));
        EXPECT_EQ(form->gStVarBrenf, "S");
        EXPECT_EQ(form->Vista()->VarBrenf(), "S");
        EXPECT_EQ(DtmNmEncar->gStIndDian, "S") << "country 1";
        EXPECT_FALSE(DtmNmEncar->gBoBrenf220) << "a flag of country 6 only";
        EXPECT_EQ(DtmNmEncar->gStBrenf224, QString::fromLatin1(c.v224));
        // Flag 008 locks the employee's new contract and plan states.
        for (const char* campo : {"COD_ESCR", "DTfNMbEscarR", "COD_ECPN", "DtfNmbEscarPN"}) {
            EXPECT_FALSE(form->Edt(QString::fromLatin1(campo))->isEnabled()) << campo;
            EXPECT_EQ(form->Edt(QString::fromLatin1(campo))->palette().color(QPalette::Base),
                      TFrmNmEncar::ColorInfo());
        }
        EXPECT_FALSE(form->QPFldCOD_ESCR->isEnabled());
        EXPECT_FALSE(form->QPFldCOD_ECPN->isEnabled());
        // Flag 224 frees the replaced employee's position lookups at the next data change.
        form->ValidarParametros();
        EXPECT_EQ(form->QPFldCOD_CARR->isEnabled(), QLatin1String(c.v224) == QLatin1String("S"));
        EXPECT_EQ(form->QPFieldCrgRemr->isEnabled(), QLatin1String(c.v224) == QLatin1String("S"));
    }
    EXPECT_EQ(form->VerBrenFlags("Q9999999"), "N") << "a flag nobody defined";
}

TEST_P(FrmNmEncarTest, AFlagThatCannotBeReadNamesTheFlag) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryGnBrenf;
    q->SetCommandText("SELECT VAL_VARI FROM GN_NO_EXISTE WHERE COD_VARI = :PCODVARI AND PAI_VARI = :PCODPAIS "
                      "AND 1 = :PCODEMPR");
    try {
        form->VerBrenFlags("Q0000008");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Error leyendo BRENFLAG 'Q0000008': "))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(q->Active());
}

TEST_P(FrmNmEncarTest, InfoLabelsLinkEachLabelToItsProgramWithItsKeys) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    const auto& enlaces = form->QInfoAyuda1->Entradas();
    ASSERT_EQ(enlaces.size(), 11);
    struct Caso {
        TLabel* label;
        const char* programa;
        const char* llaves;
    };
    const Caso casos[] = {
        {form->LblSecCade, "QNmCenca", "SEC_CADE,SEC_CADE;"},
        {form->LblCOD_EMPL, "QBiEmple", "cod_empl,COD_EMPL;"},
        {form->LblNRO_CONT, "QNmContr", "cod_empl,COD_EMPL;nro_cont,NRO_CONT;"},
        {form->LblCOD_CARG, "QBiCargo", "cod_carg,COD_CARG;"},
        {form->LblCOD_EMRE, "QBiEmple", "cod_empl,COD_EMRE;"},
        {form->LblNRO_CORE, "QNmContr", "cod_empl,COD_EMRE;"},
        {form->LblCOD_CARR, "QBiCargo", "cod_carg,COD_CARR;"},
        {form->LblCRGREML, "QNmCarel", "COD_CARE,CRG_REML;"},
        {form->LblCRGREMR, "QNmCarel", "COD_CARE,CRG_REMR;"},
        {form->LblCodAute, "QBiEmple", "cod_empl,COD_AUTE;"},
        {form->Label5, "QNmEncar", ""},
    };
    for (int i = 0; i < 11; ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.programa);
        ASSERT_NE(c.label, nullptr);
        EXPECT_EQ(enlaces[i]->ObjetoLabel.data(), c.label);
        EXPECT_EQ(enlaces[i]->Path, QStringLiteral("zel-host --program ") + QLatin1String(c.programa));
        EXPECT_EQ(form->QInfoAyuda1->LlavesDe(c.label), QLatin1String(c.llaves));
        EXPECT_EQ(c.label->cursor().shape(), Qt::PointingHandCursor);
    }
    // Each label stands for the edit of its field.
    EXPECT_EQ(form->LblCOD_EMPL->buddy(), form->Edt("COD_EMPL"));
    EXPECT_EQ(form->LblNRO_CORE->buddy(), form->Edt("NRO_CONR"));

    // A company change links the labels again, without doubling them.
    Empresa(form, "2");
    EXPECT_EQ(form->QInfoAyuda1->Entradas().size(), 11u);
}

TEST_P(FrmNmEncarTest, ACompanyWithoutACurrencySymbolShowsTheSessionsCurrency) {
    // Company 1 keeps the peso ("$"); company 2 is left without a currency.
    Sql(QStringLiteral("UPDATE GN_EMPRE SET COD_MONE = NULL WHERE COD_EMPR = 2"));
    FormatSettings().CurrencyString = QStringLiteral("¤");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->gStMonedaSesion, QStringLiteral("¤"));
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("$"));
    Empresa(form, "2");
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("¤"));
}

// Print and preview show the assignment report (ReporteEncargoTest); the page set-up has nothing
// to open yet.
TEST_P(FrmNmEncarTest, PageSetUpSaysItIsNotAvailable) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    const QList<std::pair<std::function<void()>, QString>> comandos{
        {[form] { form->PrepararPgina1->OnClick(form->PrepararPgina1); }, QStringLiteral("Preparar Página")},
    };
    for (const auto& [comando, nombre] : comandos) {
        SCOPED_TRACE(nombre.toStdString());
        FDialogs.ClearHistory();
        comando();
        ASSERT_EQ(FDialogs.Count(ScriptedDialogs::Kind::MessageBox), 1);
        EXPECT_EQ(FDialogs.Last().text, NotAvailableText(nombre));
    }
}

// The form names the fixed concepts of both sides after the company's concept parameters when
// it starts and again at each company change; a concept the company does not use is hidden.
TEST_P(FrmNmEncarTest, TheStartAndEachCompanyNameTheFixedConcepts) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    const char* const company1[] = {"GR", "PT", "PA", "BS", "PR", "AT", "AA", "PC"};
    auto tab = [form](int n) {
        return form->PageControl5->indexOf(form->findChild<QWidget*>(QStringLiteral("TSConFij%1").arg(n)));
    };
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(form->Lbl(QStringLiteral("CON_FIJ%1").arg(n))->Caption(), QLatin1String(company1[n - 1]));
        EXPECT_EQ(form->Lbl(QStringLiteral("CON_FI%1R").arg(n))->Caption(), QLatin1String(company1[n - 1]));
        EXPECT_FALSE(form->Edt(QStringLiteral("CON_FIJ%1").arg(n))->isHidden());
        if (n >= 4) {
            EXPECT_EQ(form->PageControl5->tabText(tab(n)), QLatin1String(company1[n - 1]));
            EXPECT_TRUE(form->PageControl5->isTabVisible(tab(n)));
        }
    }
    // Company 2 uses fixed concepts 1 to 5 only.
    Empresa(form, "2");
    EXPECT_EQ(form->Lbl("CON_FIJ4")->Caption(), "BS");
    for (int n = 6; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(form->Edt(QStringLiteral("CON_FIJ%1").arg(n))->isHidden());
        EXPECT_TRUE(form->Lbl(QStringLiteral("CON_FIJ%1").arg(n))->isHidden());
        EXPECT_TRUE(form->Edt(QStringLiteral("CON_FI%1R").arg(n))->isHidden());
        EXPECT_FALSE(form->PageControl5->isTabVisible(tab(n)));
    }
    Empresa(form, "1");
    EXPECT_FALSE(form->Edt("CON_FIJ7")->isHidden());
    EXPECT_EQ(form->Lbl("CON_FIJ7")->Caption(), "AA");
}

// From the third tab on, a payment period past the end of the employee's transitory plan
// position is told (plan position 19 of the demo ends its transitory period on 31 Oct 2026).
TEST_P(FrmNmEncarTest, TheTabChangeTellsAPeriodPastTheTransitoryPosition) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    q->FieldByName("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 1)));
    q->FieldByName("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 31)));
    q->FieldByName("COD_EMPL")->SetAsFloat(1026777888);
    ASSERT_EQ(q->FieldByName("RMT_PLAN")->AsInteger(), 19);
    q->FieldByName("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 11, 30)));
    FDialogs.ClearHistory();
    form->PageControl1->setCurrentIndex(1); // the employee's own tab: no check
    EXPECT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Message), 0);
    form->PageControl1->setCurrentIndex(2);
    ASSERT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Message), 1);
    EXPECT_EQ(FDialogs.Last().text,
              "Fecha de transitoriedad (31/10/2026)en planta de personal es inferior a la "
              "fecha de  inicial o final del encargo.");
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    q->Cancel();
}

// A tree code of the record loads its view and a level record selects its node there.
TEST_P(FrmNmEncarTest, TheTreeViewsFollowTheRecordsTreeAndLevel) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    q->FieldByName("COD_ARBO")->SetAsInteger(1);
    ASSERT_GT(form->VirtualStringTree2->topLevelItemCount(), 0);
    EXPECT_EQ(form->VirtualStringTree1->topLevelItemCount(), 0);
    const qint32 raiz = TDtmGnArbol::DatosNodo(form->VirtualStringTree2->topLevelItem(0)).RMT_ANIV;
    q->FieldByName("RMT_NIVE")->SetAsInteger(raiz);
    ASSERT_NE(form->VirtualStringTree2->currentItem(), nullptr);
    EXPECT_EQ(TDtmGnArbol::DatosNodo(form->VirtualStringTree2->currentItem()).RMT_ANIV, raiz);

    // A double click on the destination tree takes the focused node as the record's level.
    q->FieldByName("COD_ARBG")->SetAsInteger(1);
    ASSERT_GT(form->VirtualStringTree1->topLevelItemCount(), 0);
    form->VirtualStringTree1->setCurrentItem(form->VirtualStringTree1->topLevelItem(0));
    FDialogs.ClearHistory();
    DtmGnArbol->gDobleClick(form->VirtualStringTree1);
    EXPECT_EQ(FDialogs.Count(), 0);
    EXPECT_EQ(q->FieldByName("RMT_NIVG")->AsInteger(),
              TDtmGnArbol::DatosNodo(form->VirtualStringTree1->topLevelItem(0)).RMT_ANIV);
    q->Cancel();
}

// The replaced tree's double click takes its node only for companies whose replaced side keeps
// its own tree (flag 224) and while the replaced level button is enabled.
TEST_P(FrmNmEncarTest, TheReplacedTreesDoubleClickTakesItsNodeOnlyUnderFlag224) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    q->FieldByName("COD_ARBR")->SetAsInteger(1);
    ASSERT_GT(form->VirtualStringTree3->topLevelItemCount(), 0);
    QTreeWidgetItem* raiz = form->VirtualStringTree3->topLevelItem(0);
    form->QNivel2->SetEnabled(true);
    DtmNmEncar->gStBrenf224 = QStringLiteral("N");
    form->VirtualStringTree3->setCurrentItem(raiz);
    DtmGnArbol->gDobleClick(form->VirtualStringTree3);
    EXPECT_TRUE(q->FieldByName("RMT_NIVR")->IsNull());

    DtmNmEncar->gStBrenf224 = QStringLiteral("S");
    form->VirtualStringTree3->setCurrentItem(raiz);
    DtmGnArbol->gDobleClick(form->VirtualStringTree3);
    EXPECT_EQ(q->FieldByName("RMT_NIVR")->AsInteger(), TDtmGnArbol::DatosNodo(raiz).RMT_ANIV);
    q->Cancel();
}

// The destination's level button: with no tree it refuses; the unit chosen in the level
// selector becomes the record's level record, and a cancelled selector changes nothing.
TEST_P(FrmNmEncarTest, TheDestinationLevelButtonTakesTheUnitChosenInTheSelector) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    if (q->FieldByName("COD_EMPR")->IsNull())
        q->FieldByName("COD_EMPR")->SetAsInteger(1);
    FDialogs.ClearHistory();
    form->QNivel1->click();
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(FDialogs.Last().text, "Código de Árbol no puede ser nulo!!!");
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    EXPECT_TRUE(q->FieldByName("RMT_NIVG")->IsNull());

    q->FieldByName("COD_ARBG")->SetAsInteger(1);
    qint32 elegido = 0;
    FDialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmGnArbol*>(d);
        ASSERT_TRUE(f);
        ASSERT_GT(f->vstGnArbol->topLevelItemCount(), 0);
        // A unit below the root: its children are read as the root opens.
        QTreeWidgetItem* raiz = f->vstGnArbol->topLevelItem(0);
        f->vstGnArbol->setCurrentItem(raiz);
        f->vstGnArbolDblClick();
        QTreeWidgetItem* unidad = raiz->childCount() > 0 ? raiz->child(0) : raiz;
        f->vstGnArbol->setCurrentItem(unidad);
        elegido = TFrmGnArbol::RmtAniv(unidad);
        f->BtnAceptarClick();
    });
    form->QNivel1->click();
    ASSERT_NE(elegido, 0);
    EXPECT_EQ(q->FieldByName("RMT_NIVG")->AsInteger(), elegido);
    // The destination tree shows the chosen unit.
    ASSERT_NE(form->VirtualStringTree1->currentItem(), nullptr);
    EXPECT_EQ(TDtmGnArbol::DatosNodo(form->VirtualStringTree1->currentItem()).RMT_ANIV, elegido);

    FDialogs.QueueModal(mrCancel);
    form->QNivel1->click();
    EXPECT_EQ(q->FieldByName("RMT_NIVG")->AsInteger(), elegido);
    q->Cancel();
}

TEST_P(FrmNmEncarTest, FixedConceptsAreNamedAndShownByName) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->HabilitarConceptoFijo(5, "PRIMA TECNICA", true, "E");
    EXPECT_EQ(form->Lbl("CON_FIJ5")->Caption(), "PRIMA TECNICA");
    EXPECT_FALSE(form->Edt("CON_FIJ5")->isHidden());
    form->HabilitarConceptoFijo(6, "", false, "E");
    EXPECT_TRUE(form->Lbl("CON_FIJ6")->isHidden());
    EXPECT_TRUE(form->Edt("CON_FIJ6")->isHidden());

    // The replaced employee's concept 4 to 8 is also the caption of its tab.
    form->HabilitarConceptoFijo(7, "BONIFICACION", true, "R");
    int index = form->PageControl5->indexOf(form->TSConFij7);
    EXPECT_EQ(form->PageControl5->tabText(index), "BONIFICACION");
    EXPECT_TRUE(form->PageControl5->isTabVisible(index));
    form->HabilitarConceptoFijo(8, "", false, "R");
    index = form->PageControl5->indexOf(form->TSConFij8);
    EXPECT_FALSE(form->PageControl5->isTabVisible(index));
    EXPECT_TRUE(form->Edt("CON_FI8R")->isHidden());
    form->HabilitarConceptoFijo(2, "GASTOS", true, "R");
    EXPECT_EQ(form->Lbl("CON_FI2R")->Caption(), "GASTOS");
}

// A replaced employee typed into the form and refused: the message is shown, the replaced side's
// tab comes to the front and the edit goes back to the field's value.
TEST_P(FrmNmEncarTest, ARefusedReplacedEmployeeShowsItsTab) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    q->FieldByName(QStringLiteral("TIP_ENCA"))->SetAsString(QStringLiteral("T"));
    q->FieldByName(QStringLiteral("FEC_INIC"))->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 1)));
    q->FieldByName(QStringLiteral("FEC_FINA"))->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 28)));
    q->FieldByName(QStringLiteral("COD_EMPL"))->SetAsFloat(80555777);
    form->PageControl1->setCurrentIndex(0);
    // The refusal reaches the form's exception handler (the suite's error box).
    QStringList mostrados;
    const auto manejador = Application().OnException;
    Application().OnException = [&](const Exception& e) { mostrados << e.Message(); };
    TDBEdit* edit = form->Edt(QStringLiteral("COD_EMRE"));
    edit->setText(QStringLiteral("39555666")); // no absences registered in February
    edit->textEdited(edit->text());
    EXPECT_FALSE(edit->UpdateRecord());
    Application().OnException = manejador;
    EXPECT_EQ(mostrados, QStringList{QStringLiteral(
                             "La Persona no Tiene Ausentismos Registrados Para las Fechas del Encargo.")});
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("COD_EMRE"))->IsNull());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NRO_CONR"))->IsNull());
    q->Cancel();
}

// The employee declined because of absences is cleared by the form with his contract, silently; a
// cleared employee is no identification to look up.
TEST_P(FrmNmEncarTest, AnEmployeeDeclinedForAbsencesIsClearedWithHisContract) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [q](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    q->Insert();
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 1, 1)));
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 1, 31)));
    f("FEC_IENC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 1, 1)));
    f("FEC_FENC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 1, 31)));
    FDialogs.QueueMessageAnswer(mrNo); // 26 days of sick leave in January: No
    EXPECT_THROW(f("COD_EMPL")->SetAsFloat(1015222333), EAbort);
    EXPECT_EQ(FDialogs.Count(), 1) << FDialogs.Last().text.toStdString();
    EXPECT_TRUE(f("COD_EMPL")->IsNull());
    EXPECT_TRUE(f("NRO_CONT")->IsNull());
    EXPECT_FALSE(gBoRechazoAusentismo);
    // A chosen employee can be cleared again by the user.
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 31)));
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 1)));
    f("FEC_FENC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 31)));
    f("FEC_IENC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 1)));
    f("COD_EMPL")->SetAsFloat(79456123);
    EXPECT_EQ(f("NRO_CONT")->AsString().trimmed(), "2015-0012");
    f("COD_EMPL")->Clear();
    EXPECT_TRUE(f("COD_EMPL")->IsNull());
    EXPECT_EQ(FDialogs.Count(), 1);
    q->Cancel();
}

// The vacancy button: a vacancy chosen in the picker becomes the replaced side through the field
// rules; a cancelled picker leaves the record as it was.
TEST_P(FrmNmEncarTest, TheVacancyButtonTakesTheChosenVacancy) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    q->Insert();
    f("TIP_ENCA")->SetAsString(QStringLiteral("T"));
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 7, 1)));
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 7, 31)));
    f("COD_EMPL")->SetAsFloat(80555777);
    FDialogs.ClearHistory();

    FDialogs.QueueModal(mrCancel);
    form->SBVacantes->click();
    EXPECT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Modal), 1);
    EXPECT_TRUE(f("COD_EMRE")->IsNull());
    EXPECT_TRUE(f("RMT_PLAR")->IsNull());

    FDialogs.QueueModal(mrOk, [](QDialog* d) {
        auto* picker = qobject_cast<TForm*>(d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->Caption(), "NOMINA - Cargo a Reemplazar de Planta");
        ASSERT_TRUE(DtmNmEncar->QryVacantes->Locate(QStringLiteral("RMT_PLAN"), 16));
        picker->SetModalResult(mrOk);
    });
    form->SBVacantes->click();
    EXPECT_EQ(f("RMT_PLAR")->AsInteger(), 16);
    EXPECT_EQ(f("COD_CARR")->AsString().trimmed(), "TA3124");
    EXPECT_FALSE(f("COD_EMRE")->IsNull());
    EXPECT_EQ(f("COD_EMRE")->AsFloat(), 0);
    EXPECT_EQ(f("NRO_CONR")->AsString().trimmed(), "0");
    EXPECT_EQ(f("COD_EPRA")->AsString().trimmed(), "6");
    EXPECT_DOUBLE_EQ(f("SUE_BASR")->AsFloat(), 3100000);
    q->Cancel();
}

// The type radio on a new record: the defaults and the controls of each type, and the replaced
// side emptied by the user's change (never by showing another record).
TEST_P(FrmNmEncarTest, TheTypeRadioSetsTheDefaultsOfANewRecord) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    auto elegir = [&](int index) {
        // As the user's click does: the field takes the value, then the radio's change runs.
        f("TIP_ENCA")->SetAsString(form->DBRdoGrpTIP_ENCA->Values().at(index));
        form->DBRdoGrpTIP_ENCAChange(form->DBRdoGrpTIP_ENCA);
    };
    struct Caso {
        int index;
        Variant porParametro; // NM_PAREN.POR_ENCA
        Variant porEnca;      // the record's percentage after the change (Null: cleared)
        const char* tipActu;
        bool tipoActualizacion; // RGTIP_ACTU enabled
        bool cadenaEscribible;  // POR_ENCA, SEC_CADE writable
        bool valor;             // VAL_ENCA edit enabled
        QChar letra;
    };
    const Caso casos[] = {
        {6, 0.0, 100.0, "N", false, false, false, u'S'},
        {6, 80.0, 80.0, "N", false, false, false, u'S'},
        {2, 80.0, Variant::Null(), "C", true, true, false, u'T'},
        {0, 80.0, 80.0, "N", false, true, true, u'D'},
        {1, 80.0, Variant::Null(), "N", false, true, false, u'F'},
        {0, 0.0, Variant::Null(), "N", false, true, true, u'D'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.index);
        q->Insert();
        DtmNmEncar->QryNmParen->Edit();
        DtmNmEncar->QryNmParen->FieldByName(QStringLiteral("POR_ENCA"))->SetValue(c.porParametro);
        f("COD_EMRE")->SetAsFloat(0); // without an employee no rule checks it
        f("POR_ENCA")->SetAsFloat(55);
        elegir(c.index);
        if (c.porEnca.IsNull())
            EXPECT_TRUE(f("POR_ENCA")->IsNull());
        else
            EXPECT_DOUBLE_EQ(f("POR_ENCA")->AsFloat(), c.porEnca.AsFloat());
        EXPECT_EQ(f("TIP_ACTU")->AsString().trimmed(), QString::fromLatin1(c.tipActu));
        EXPECT_EQ(form->RGTIP_ACTU->isEnabled(), c.tipoActualizacion);
        EXPECT_EQ(form->Edt(QStringLiteral("SEC_CADE"))->ReadOnly(), !c.cadenaEscribible);
        EXPECT_EQ(form->Edt(QStringLiteral("VAL_ENCA"))->isEnabled(), c.valor);
        EXPECT_EQ(gChTipEnca, c.letra);
        EXPECT_TRUE(f("COD_EMRE")->IsNull());
        EXPECT_EQ(form->DBCBPOR_DIEN->isEnabled(), c.index == 0);
        q->Cancel();
        DtmNmEncar->QryNmParen->Cancel();
    }

    // A type the record refused (the field keeps another) changes nothing; the type read is the
    // record's own, not the letter last applied.
    q->Insert();
    f("TIP_ENCA")->SetAsString(QStringLiteral("T"));
    f("COD_EMRE")->SetAsFloat(0);
    form->DBRdoGrpTIP_ENCA->Button(0)->setChecked(true);
    form->DBRdoGrpTIP_ENCAChange(form->DBRdoGrpTIP_ENCA);
    EXPECT_FALSE(f("COD_EMRE")->IsNull());
    EXPECT_EQ(gChTipEnca, u'D');
    EXPECT_EQ(form->TipoActual(), u'T');
    q->Cancel();
}

// A new record keeps its default type (D) without the radio changing: it takes that type's defaults
// and controls all the same, whatever the record shown before was, and is saved as the clerk left
// it.
TEST_P(FrmNmEncarTest, ANewRecordOfTheDefaultTypeTakesItsDefaultsAndIsSaved) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->DBQbe1->Qquery(QString());
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    struct Caso {
        Variant porParametro; // NM_PAREN.POR_ENCA
        Variant porEnca;      // the new record's percentage (Null: none)
    };
    const Caso casos[] = {{0.0, Variant::Null()}, {80.0, 80.0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porParametro.AsFloat());
        // The record shown before is of type T: its controls and letter are not the new record's.
        ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), 1));
        form->Total();
        form->RGTIP_ACTU->setEnabled(true);
        form->DBCBENC_UNIC->setEnabled(true);
        form->DBCBPOR_DIEN->setEnabled(false);
        Sql(QStringLiteral("UPDATE NM_PAREN SET POR_ENCA = %1 WHERE COD_EMPR = 1")
                .arg(c.porParametro.AsFloat()));
        DtmGnLibre->ReConsultar(DtmNmEncar->QryNmParen, {1}, true);
        form->QNvgdrFrm->Button(nbInsert)->click();
        ASSERT_EQ(q->State(), dsInsert);
        EXPECT_EQ(f("TIP_ENCA")->AsString().trimmed(), "D");
        EXPECT_EQ(f("TIP_ACTU")->AsString().trimmed(), "N");
        if (c.porEnca.IsNull())
            EXPECT_TRUE(f("POR_ENCA")->IsNull());
        else
            EXPECT_DOUBLE_EQ(f("POR_ENCA")->AsFloat(), c.porEnca.AsFloat());
        EXPECT_FALSE(form->RGTIP_ACTU->isEnabled());
        EXPECT_FALSE(form->DBCBENC_UNIC->isEnabled());
        EXPECT_TRUE(form->DBCBPOR_DIEN->isEnabled());
        EXPECT_TRUE(form->Edt(QStringLiteral("VAL_ENCA"))->isEnabled());
        EXPECT_FALSE(form->Edt(QStringLiteral("SEC_CADE"))->ReadOnly());
        // The new record's employee and contract stay open to the clerk.
        EXPECT_TRUE(form->Edt(QStringLiteral("NRO_CONT"))->isEnabled());
        EXPECT_TRUE(form->Edt(QStringLiteral("COD_EMPL"))->isEnabled());
        EXPECT_EQ(gChTipEnca, u'D');
        q->Cancel();
    }

    // The clerk's road: +, the dates, the employee, the replaced employee, save; the radio is
    // never touched (the company takes any replaced person, absences registered or not).
    Sql("UPDATE NM_PAREN SET UTI_AUSE = 'S', VAL_OCUP = 'N' WHERE COD_EMPR = 1");
    DtmGnLibre->ReConsultar(DtmNmEncar->QryNmParen, {1}, true);
    const double director = 79456123, subdirector = 52345678;
    form->QNvgdrFrm->Button(nbInsert)->click();
    ASSERT_EQ(q->State(), dsInsert);
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 1)));
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 10, 31)));
    EXPECT_FALSE(f("FEC_IENC")->IsNull());
    f("COD_EMPL")->SetAsFloat(director);
    f("NRO_CONT")->SetAsString(QStringLiteral("2015-0012"));
    f("COD_CARG")->SetAsString(QStringLiteral("DG0001"));
    f("SUE_BASI")->SetAsFloat(14800000);
    f("RMT_PLAN")->SetAsInteger(1);
    f("COD_ESCA")->SetAsString(QStringLiteral("2"));
    f("COD_EMRE")->SetAsFloat(subdirector);
    f("NRO_CONR")->SetAsString(QStringLiteral("2017-0034"));
    f("COD_CARR")->SetAsString(QStringLiteral("SD0001"));
    f("SUE_BASR")->SetAsFloat(11200000);
    f("RMT_PLAR")->SetAsInteger(2);
    f("COD_ESCR")->SetAsString(QStringLiteral("5"));
    const int rmt = f("RMT_ENCA")->AsInteger();
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    auto db = Server().OpenDb();
    const auto filas = Db::Query(*db, QStringLiteral("SELECT TIP_ENCA, TIP_ACTU FROM NM_ENCAR WHERE "
                                                     "COD_EMPR = 1 AND RMT_ENCA = %1")
                                          .arg(rmt));
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0].AsString().trimmed(), "D");
    EXPECT_EQ(filas[0][1].AsString().trimmed(), "N");
}

// The calculated names carry their labels: the grid, the export's field chooser and the exported
// workbook's title row (read back by openpyxl) show them, never a field's internal name.
TEST_P(FrmNmEncarTest, TheExportAndTheGridShowTheCalculatedNamesLabels) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->DBQbe1->Qquery(QString());
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    ASSERT_GT(q->RecordCount(), 0);
    auto interno = [](const QString& texto) {
        return texto.startsWith(QLatin1String("Dtf"), Qt::CaseInsensitive);
    };
    for (TField* f : q->Fields())
        EXPECT_FALSE(interno(f->DisplayLabel())) << f->FieldName().toStdString();
    EXPECT_EQ(q->FieldByName(QStringLiteral("DtfNmbNiv3"))->DisplayLabel(), "Nombre Nivel 3 Empleado");
    EXPECT_EQ(q->FieldByName(QStringLiteral("DtfNmbEmpresa"))->DisplayLabel(), "Nombre Empresa");
    TDBGridModel* grilla = form->DBGFrm->GridModel();
    const int columna = form->BuscarColumnaGrilla(QStringLiteral("DtfNmbEmpleado"));
    ASSERT_GE(columna, 0);
    EXPECT_EQ(grilla->headerData(columna, Qt::Horizontal).toString(), "Nombre Empleado");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("encargos.xlsx"));
    QStringList ofrecidos;
    FDialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* x = qobject_cast<TFrmExcelex*>(d);
        ASSERT_TRUE(x);
        ofrecidos = x->LstCdgDatos->Items();
        x->scExcelExport1->OnAbrirArchivo = [](const QString&) { return true; };
        x->SpdBttnAsociaTodo->Click();
        x->BtnAceptar->Click();
    });
    FDialogs.QueueFile(xlsx);
    form->SpExportaExcel->Click();
    EXPECT_TRUE(ofrecidos.contains(QStringLiteral("Apellido Empleado")));
    for (const QString& o : ofrecidos)
        EXPECT_FALSE(interno(o)) << o.toStdString();
    QProcess lector;
    lector.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                        "print(json.dumps([c.value for c in next(ws.iter_rows())]))\n"),
         xlsx});
    ASSERT_TRUE(lector.waitForFinished(120000));
    ASSERT_EQ(lector.exitCode(), 0) << lector.readAllStandardError().toStdString();
    const QJsonArray titulos = QJsonDocument::fromJson(lector.readAllStandardOutput()).array();
    EXPECT_GT(titulos.size(), 100);
    for (const QJsonValue& t : titulos)
        EXPECT_FALSE(interno(t.toString())) << t.toString().toStdString();
    EXPECT_TRUE(titulos.contains(QStringLiteral("Nombre Nivel 1 Destino")));
}

// The employee and the replaced employee picked from the form's lists: only the session company's
// contracts are listed, and the chosen ones go in through the field rules.
TEST_P(FrmNmEncarTest, EmployeeAndReplacedEmployeePickedFromTheirListsAreValidated) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(Captura, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    q->Insert();
    f("TIP_ENCA")->SetAsString(QStringLiteral("T"));
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 1)));
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 28)));
    // The employee from his list (the rows at once, without the criteria dialog first).
    form->QPField1->Tag = 0;
    FDialogs.QueueModal(mrOk, [&](QDialog*) {
        ASSERT_TRUE(Captura->CdsTmp->Locate(QStringLiteral("COD_EMPL"), 80555777.0));
        Captura->BitBtnAceptar->click();
    });
    form->QPField1->click();
    EXPECT_EQ(f("COD_EMPL")->AsFloat(), 80555777);
    EXPECT_EQ(f("NRO_CONT")->AsString().trimmed(), "2013-0015");
    EXPECT_EQ(f("RMT_PLAN")->AsInteger(), 14);
    form->QPFldReemplazo->Tag = 0;
    QStringList listados;
    FDialogs.QueueModal(mrOk, [&](QDialog*) {
        TDataSet* filas = Captura->CdsTmp;
        for (filas->First(); !filas->Eof(); filas->Next())
            listados << filas->FieldByName(QStringLiteral("COD_EMPL"))->AsString();
        ASSERT_TRUE(filas->Locate(QStringLiteral("COD_EMPL"), 1022333444.0));
        Captura->BitBtnAceptar->click();
    });
    form->QPFldReemplazo->click();
    EXPECT_TRUE(listados.contains(QStringLiteral("1022333444")));
    EXPECT_FALSE(listados.contains(QStringLiteral("71222333"))); // the second company's manager
    EXPECT_EQ(f("COD_EMRE")->AsFloat(), 1022333444);
    EXPECT_EQ(f("NRO_CONR")->AsString().trimmed(), "2022-0013");
    EXPECT_EQ(f("RMT_PLAR")->AsInteger(), 11);
    EXPECT_DOUBLE_EQ(f("SUE_BASR")->AsFloat(), 2200000);
    q->Cancel();
}

// The code lookups list the session company's rows and write the chosen code into their field;
// those of the edit only act while the record is edited.
TEST_P(FrmNmEncarTest, CodeLookupsFillTheirFieldFromTheCompanysRows) {
    // An assignment revoked on the server: the revoking person can be picked for it.
    Sql("UPDATE NM_ENCAR SET IND_ESTA = 'R' WHERE COD_EMPR = 1 AND RMT_ENCA = 2");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    struct Caso {
        TQPField* boton;
        const char* columna;
        Variant valor;
        const char* campo;
    };
    auto elegir = [&](const Caso& c) {
        SCOPED_TRACE(c.campo);
        QStringList listados;
        FDialogs.QueueModal(mrOk, [&](QDialog*) {
            TDataSet* filas = Captura->CdsTmp;
            for (filas->First(); !filas->Eof(); filas->Next())
                listados << filas->FieldByName(QString::fromLatin1(c.columna))->AsString().trimmed();
            ASSERT_TRUE(filas->Locate(QString::fromLatin1(c.columna), c.valor));
            Captura->BitBtnAceptar->click();
        });
        c.boton->click();
        ASSERT_EQ(FDialogs.Pending(), 0) << "the list was not shown";
        EXPECT_EQ(q->FieldByName(QString::fromLatin1(c.campo))->AsString().trimmed(),
                  c.valor.AsString().trimmed());
        // The button keeps the values it took.
        ASSERT_EQ(c.boton->Valores()->Count(), 1);
        EXPECT_EQ(c.boton->Valores()->Strings(0).trimmed(), c.valor.AsString().trimmed());
        // The second company's people never appear.
        EXPECT_FALSE(listados.contains(QStringLiteral("71222333")));
    };
    // Without an edit the edit's lookups show nothing.
    FDialogs.ClearHistory();
    form->QPField2->click();
    EXPECT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Modal), 0);
    q->Insert();
    // A change of position ("C") lets the replaced employee's related position be picked.
    form->DBRdoGrpTIP_ENCA->Button(3)->click();
    ASSERT_EQ(q->FieldByName(QStringLiteral("TIP_ENCA"))->AsString(), "C");
    ASSERT_TRUE(form->QPFieldCrgRemr->isEnabled());
    // A new assignment is not revoked: nobody revokes it.
    EXPECT_FALSE(form->QPFieldAutRevo->isEnabled());
    for (const Caso& c : {Caso{form->QPFldCOD_ESCR, "COD_ESCA", QStringLiteral("5"), "COD_ESCR"},
                          Caso{form->QPFldCOD_EPRN, "COD_ESCA", QStringLiteral("6"), "COD_EPRN"},
                          Caso{form->QPField2, "COD_EMPL", 52345678.0, "COD_AUTE"},
                          Caso{form->QPFieldCrgRemr, "COD_CARE", QStringLiteral("CR-TA-ARC"), "CRG_REMR"}})
        elegir(c);
    // The related position's info label reads the picked code from the record for the related
    // positions' program.
    EXPECT_EQ(form->QInfoAyuda1->Condicion(form->LblCRGREMR),
              QStringLiteral(" AND  UPPER(COD_CARE) = UPPER ('CR-TA-ARC')"));
    q->Cancel();

    form->DBQbe1->Qquery(QString());
    ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), 2));
    ASSERT_TRUE(form->QPFieldAutRevo->isEnabled());
    q->Edit();
    elegir({form->QPFieldAutRevo, "COD_EMPL", 79456123.0, "COD_PARV"});
    q->Cancel();
}

// A company that marks occupancy picks the replaced employee among the unoccupied active
// assignments: the holder's contract, the assignment's number and its concept 4 come with him.
TEST_P(FrmNmEncarTest, TheReplacedEmployeeOfAChainComesFromHisAssignment) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    q->Insert();
    f("TIP_ENCA")->SetAsString(QStringLiteral("T"));
    f("FEC_INIC")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 1)));
    f("FEC_FINA")->SetAsDateTime(TDateTime::FromQDate(QDate(2026, 2, 28)));
    f("COD_EMPL")->SetAsFloat(80555777);
    form->ValidarParametros();
    EXPECT_FALSE(form->QPFNmEncar->isHidden());
    EXPECT_TRUE(form->QPFldReemplazo->isHidden());
    QList<int> numeros;
    FDialogs.QueueModal(mrOk, [&](QDialog*) {
        TDataSet* filas = Captura->CdsTmp;
        for (filas->First(); !filas->Eof(); filas->Next())
            numeros << filas->FieldByName(QStringLiteral("RMT_ENCA"))->AsInteger();
        ASSERT_TRUE(filas->Locate(QStringLiteral("RMT_ENCA"), 5));
        Captura->BitBtnAceptar->click();
    });
    form->QPFNmEncar->click();
    // Active, unoccupied assignments that are neither commissions nor time control.
    EXPECT_TRUE(numeros.contains(5));
    EXPECT_FALSE(numeros.contains(1)); // occupied
    EXPECT_FALSE(numeros.contains(4)); // a commission
    EXPECT_FALSE(numeros.contains(6)); // inactive
    EXPECT_EQ(f("COD_EMRE")->AsFloat(), 1022333444);
    EXPECT_EQ(f("NRO_CONR")->AsString().trimmed(), "2022-0013");
    EXPECT_EQ(f("RMT_ANTE")->AsInteger(), 5);
    q->Cancel();
}

TEST_P(FrmNmEncarTest, ShowingTheFormStartsTheSessionOnce) {
    TFrmNmEncar* form = Cargar();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(DtmNmEncar->QryNmEncar->Active());
    form->show();
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_TRUE(DtmNmEncar->QryNmEncar->Active());
    EXPECT_EQ(Parametro("COD_EMPR"), "1");
    EXPECT_EQ(form->QInfoAyuda1->Entradas().size(), 11u);
    // The record's state drives the employee's edits: browsing keeps them locked on the first tab.
    form->PageControl1->setCurrentIndex(2);
    form->DBQbe1->Qquery(QString());
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(form->Edt("COD_EMPL")->isEnabled());
    form->hide();
    form->show();
    EXPECT_EQ(FDialogs.Count(), 0);
}

// Moving to another record sets the controls that follow its type and state: the update type and
// its check boxes for Total and Comisión (locked again for a late one), the revoking person for a
// revoked one, the difference check box for type D and the hours group for time control; the three
// tree views show the record's trees and levels.
TEST_P(FrmNmEncarTest, ScrollingSetsTheControlsOfEachRecordsTypeAndState) {
    struct Caso {
        int rmt;
        const char *tipo, *estado, *atrasado;
        bool actualizacion, unicoYNovedad, revocacion, diferencia, horas;
    };
    const Caso casos[] = {
        {1, "T", "A", "N", true, true, false, false, false},
        {2, "C", "R", "S", false, true, true, false, false},
        {3, "D", "A", "N", false, false, false, true, false},
        {4, "L", "I", "N", false, false, false, false, true},
        {5, "F", "R", "N", false, false, true, false, false},
        {6, "C", "A", "N", true, true, false, false, false},
        {4, "L", "I", "N", false, false, false, false, true},
        {1, "T", "A", "N", true, true, false, false, false},
    };
    for (const Caso& c : casos)
        Sql(QStringLiteral("UPDATE NM_ENCAR SET TIP_ENCA = '%1', IND_ESTA = '%2', ENC_ATRA = '%3' "
                           "WHERE COD_EMPR = 1 AND RMT_ENCA = %4")
                .arg(QLatin1String(c.tipo), QLatin1String(c.estado), QLatin1String(c.atrasado))
                .arg(c.rmt));
    // The first record's destination is the employee's own unit; the third has none.
    Sql("UPDATE NM_ENCAR SET COD_ARBG = COD_ARBO, IDE_ARBG = IDE_ARBO, RMT_NIVG = RMT_NIVE "
        "WHERE COD_EMPR = 1 AND RMT_ENCA = 1");
    Sql("UPDATE NM_ENCAR SET COD_ARBG = NULL, RMT_NIVG = NULL WHERE COD_EMPR = 1 AND RMT_ENCA = 3");
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->DBQbe1->Qquery(QString());
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    int nodos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rmt);
        ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), c.rmt));
        ASSERT_EQ(q->FieldByName("TIP_ENCA")->AsString().trimmed(), QLatin1String(c.tipo));
        // Each tree view shows the record's tree with its level's node selected.
        const std::tuple<const char*, const char*, QTreeWidget*> arboles[] = {
            {"COD_ARBG", "RMT_NIVG", form->VirtualStringTree1},
            {"COD_ARBO", "RMT_NIVE", form->VirtualStringTree2},
            {"COD_ARBR", "RMT_NIVR", form->VirtualStringTree3}};
        for (const auto& [arbol, nivel, vista] : arboles) {
            SCOPED_TRACE(arbol);
            if (q->FieldByName(QLatin1String(arbol))->IsNull()) {
                EXPECT_EQ(vista->topLevelItemCount(), 0);
                continue;
            }
            EXPECT_GT(vista->topLevelItemCount(), 0);
            if (q->FieldByName(QLatin1String(nivel))->IsNull())
                continue;
            ASSERT_NE(vista->currentItem(), nullptr);
            EXPECT_EQ(TDtmGnArbol::DatosNodo(vista->currentItem()).RMT_ANIV,
                      q->FieldByName(QLatin1String(nivel))->AsInteger());
            ++nodos;
        }
        EXPECT_EQ(form->RGTIP_ACTU->isEnabled(), c.actualizacion);
        EXPECT_EQ(form->DBCBENC_UNIC->isEnabled(), c.unicoYNovedad);
        EXPECT_EQ(form->DBCBNOV_EMRE->isEnabled(), c.unicoYNovedad);
        EXPECT_EQ(form->Edt("COD_PARV")->isEnabled(), c.revocacion);
        EXPECT_EQ(form->QPFieldAutRevo->isEnabled(), c.revocacion);
        EXPECT_EQ(form->DBCBPOR_DIEN->isEnabled(), c.diferencia);
        EXPECT_EQ(!form->GroupBox11->isHidden(), c.horas);
    }
    EXPECT_GE(nodos, 3);
    // The navigator's next button moves the record the same way.
    ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), 3));
    EXPECT_TRUE(form->DBCBPOR_DIEN->isEnabled());
    form->QNvgdrFrm->Button(nbNext)->click();
    EXPECT_NE(q->FieldByName("TIP_ENCA")->AsString().trimmed(), "D");
    EXPECT_FALSE(form->DBCBPOR_DIEN->isEnabled());
}

// The replaced employee's level button: with no tree it refuses; the unit chosen in the level
// selector becomes the replaced level record, selected in the replaced tree, and under flag 224 its
// levels fill the replaced level codes.
TEST_P(FrmNmEncarTest, TheReplacedLevelButtonTakesTheUnitChosenInTheSelector) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->DBQbe1->Qquery(QString());
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), 1));
    DtmNmEncar->gStBrenf224 = QStringLiteral("S");
    form->QNivel2->show();
    form->QNivel2->SetEnabled(true);
    q->Edit();
    q->FieldByName("COD_ARBR")->Clear();
    FDialogs.ClearHistory();
    form->QNivel2->click();
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().text, "Código de Árbol no puede ser nulo!!!");
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    EXPECT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Modal), 0);
    q->Cancel();

    // From a browsed record: the button puts it into edit state.
    ASSERT_TRUE(q->Locate(QStringLiteral("RMT_ENCA"), 1));
    ASSERT_FALSE(q->FieldByName("COD_ARBR")->IsNull());
    RNodoArbol raiz, unidad;
    FDialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmGnArbol*>(d);
        ASSERT_TRUE(f);
        ASSERT_GT(f->vstGnArbol->topLevelItemCount(), 0);
        QTreeWidgetItem* r = f->vstGnArbol->topLevelItem(0);
        f->vstGnArbol->setCurrentItem(r);
        f->vstGnArbolDblClick();
        ASSERT_GT(r->childCount(), 0);
        f->vstGnArbol->setCurrentItem(r->child(0));
        unidad.RMT_ANIV = TFrmGnArbol::RmtAniv(r->child(0));
        f->BtnAceptarClick();
    });
    form->QNivel2->click();
    ASSERT_NE(unidad.RMT_ANIV, 0);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("RMT_NIVR")->AsInteger(), unidad.RMT_ANIV);
    ASSERT_NE(form->VirtualStringTree3->currentItem(), nullptr);
    unidad = TDtmGnArbol::DatosNodo(form->VirtualStringTree3->currentItem());
    ASSERT_NE(form->VirtualStringTree3->currentItem()->parent(), nullptr);
    raiz = TDtmGnArbol::DatosNodo(form->VirtualStringTree3->currentItem()->parent());
    EXPECT_EQ(unidad.RMT_ANIV, q->FieldByName("RMT_NIVR")->AsInteger());
    EXPECT_EQ(unidad.NUM_NIVE, 2);
    EXPECT_EQ(q->FieldByName("COD_NI1R")->AsInteger(), raiz.COD_NIVE);
    EXPECT_EQ(q->FieldByName("COD_NI2R")->AsInteger(), unidad.COD_NIVE);
    EXPECT_EQ(q->FieldByName("COD_NI3R")->AsInteger(), 0);

    // A cancelled selector changes nothing.
    FDialogs.QueueModal(mrCancel);
    form->QNivel2->click();
    EXPECT_EQ(q->FieldByName("RMT_NIVR")->AsInteger(), unidad.RMT_ANIV);
    q->Cancel();
}

// The destination's level record typed into its edit: a number with no node in the destination
// tree is told and the focus goes back to the edit; a node of the tree is selected there.
TEST_P(FrmNmEncarTest, ALevelRecordWithoutANodeInTheDestinationTreeIsToldOnLeavingItsEdit) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    q->Insert();
    q->FieldByName("COD_ARBG")->SetAsInteger(1);
    ASSERT_GT(form->VirtualStringTree1->topLevelItemCount(), 0);
    const qint32 raiz = TDtmGnArbol::DatosNodo(form->VirtualStringTree1->topLevelItem(0)).RMT_ANIV;
    form->PageControl1->setCurrentWidget(form->TsDepeDestino);
    TDBEdit* edit = form->DBErmt_nive;
    auto escribirYSalir = [&](const QString& texto) {
        edit->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
        edit->setText(texto);
        edit->textEdited(texto);
        form->Edt("COD_ARBG")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };
    FDialogs.ClearHistory();
    escribirYSalir(QStringLiteral("987654"));
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(FDialogs.Last().text,
              QStringLiteral("No existe asociación de Niveles relacionada con este Identificador!!!"));
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(q->FieldByName("RMT_NIVG")->AsInteger(), 987654);

    FDialogs.ClearHistory();
    escribirYSalir(QString::number(raiz));
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_FALSE(edit->hasFocus());
    ASSERT_NE(form->VirtualStringTree1->currentItem(), nullptr);
    EXPECT_EQ(TDtmGnArbol::DatosNodo(form->VirtualStringTree1->currentItem()).RMT_ANIV, raiz);
    q->Cancel();
    form->hide();
}

ZEL_SERVER_DB_TESTS(FrmNmEncarTest);

} // namespace
