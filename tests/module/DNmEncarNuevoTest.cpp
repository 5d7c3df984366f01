#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

// A new assignment and the start of an edit on the assignment record, through the real dataset
// engine and the real server with the demo data: the defaults of a new record, the insert check,
// the audit columns of an edit, the cancel and the assignment type.

namespace {

class DNmEncarNuevoTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        Empresa(1);
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }
    // The company change as the main form makes it: the tag and the company's parameters.
    void Empresa(int empresa) {
        Application().Tag = empresa;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {empresa}, true);
        FDtm->QryNmEncar->Close();
        FDtm->QryNmEncar->Open();
    }
    QString Txt(const char* campo) const {
        return FDtm->QryNmEncar->FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
    }
    int Max(int empresa) {
        FDtm->CdsTempo->Close();
        FDtm->CdsTempo->SetCommandText(
            QStringLiteral("SELECT MAX(RMT_ENCA) AS M FROM NM_ENCAR WHERE COD_EMPR = :E"));
        FDtm->CdsTempo->ParamByName(QStringLiteral("E"))->SetValue(empresa);
        FDtm->CdsTempo->Open();
        const int m = FDtm->CdsTempo->Fields()[0]->AsInteger();
        FDtm->CdsTempo->Close();
        return m;
    }
    QString Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EAbort&) {
            return QStringLiteral("(abort)");
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
};

TEST_P(DNmEncarNuevoTest, ANewRecordTakesTheDefaultsOfItsCompany) {
    struct Case {
        int empresa;
        const char* brenf224;
        const char* tomUber; // the company's parameter
        const char* indInic;
    };
    for (const Case& c : {Case{1, "", "S", "N"}, Case{2, "S", "N", "S"}}) {
        SCOPED_TRACE(c.empresa);
        Empresa(c.empresa);
        FDtm->gStBrenf224 = QString::fromLatin1(c.brenf224);
        FDtm->gBoEdit = true;
        FDtm->VistaSinForma().Llamadas.clear();
        const int siguiente = Max(c.empresa) + 1;
        const TDateTime antes = TDateTime::FromQDateTime(QDateTime::currentDateTime().addSecs(-5));

        SClientDataSet* q = FDtm->QryNmEncar;
        q->Insert();
        ASSERT_EQ(q->State(), dsInsert);
        EXPECT_EQ(FDtm->gVrStateEncar, dsBrowse);
        EXPECT_FALSE(FDtm->gBoEdit);
        EXPECT_EQ(q->FieldByName("COD_EMPR")->AsInteger(), c.empresa);
        EXPECT_EQ(Txt("ACT_USUA"), "DEMO");
        EXPECT_GE(q->FieldByName("ACT_HORA")->AsDateTime(), antes);
        EXPECT_EQ(Txt("ACT_ESTA"), "A");
        EXPECT_EQ(Txt("IND_ESTA"), "A");
        EXPECT_EQ(Txt("IND_PLAN"), "N");
        EXPECT_EQ(Txt("IND_INIC"), QString::fromLatin1(c.indInic));
        for (const char* f : {"IND_FINA", "ENC_ATRA", "ENC_UNIC", "OCU_PADO", "POR_DIEN"})
            EXPECT_EQ(Txt(f), "N") << f;
        EXPECT_EQ(Txt("TIP_ENCA"), "D");
        EXPECT_EQ(Txt("TOM_UBER"), QString::fromLatin1(c.tomUber));
        for (const char* f : {"IDE_ARBG", "IDE_ARBO", "IDE_ARBR"})
            EXPECT_EQ(Txt(f), "BI") << f;
        EXPECT_EQ(q->FieldByName("RMT_ENCA")->AsInteger(), siguiente);
        EXPECT_EQ(Txt("EST_APRO"), "AP");
        EXPECT_TRUE(FDtm->QryPlanta->Active());
        EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains("HabilitarEmpleado S"));
        EXPECT_EQ(FDtm->VistaSinForma().Llamadas.contains("HabilitarNivelReemplazo S"), *c.brenf224 == 'S');

        // Cancelling the new record empties the form's tree views.
        q->Cancel();
        EXPECT_EQ(q->State(), dsBrowse);
        EXPECT_EQ(FDtm->VistaSinForma().Llamadas.last(), "LimpiarArboles");
    }
}

TEST_P(DNmEncarNuevoTest, TheFirstAssignmentOfACompanyIsNumberOne) {
    // The second demo company without its assignments (and what hangs from them).
    FDtm->EjecutarSQL(QStringLiteral("DELETE FROM NM_DEENC WHERE COD_EMPR = :E"), {2});
    FDtm->EjecutarSQL(QStringLiteral("DELETE FROM NM_ENCAR WHERE COD_EMPR = :E"), {2});
    Empresa(2);
    FDtm->QryNmEncar->Insert();
    EXPECT_EQ(FDtm->QryNmEncar->FieldByName("RMT_ENCA")->AsInteger(), 1);
    FDtm->QryNmEncar->Cancel();
}

TEST_P(DNmEncarNuevoTest, ACompanyWithoutParametersCannotCreateAssignments) {
    Application().Tag = 1;
    DtmGnLibre->ReConsultar(FDtm->QryNmParen, {77}, true); // no NM_PAREN row
    ASSERT_TRUE(FDtm->QryNmParen->IsEmpty());
    SClientDataSet* q = FDtm->QryNmEncar;
    const int filas = q->RecordCount();
    EXPECT_EQ(Failure([&] { q->Insert(); }), "No se han definido Parámetros de Encargos.");
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), filas);
}

TEST_P(DNmEncarNuevoTest, TheTypeAcceptsTheLettersOfTheCompany) {
    struct Case {
        int empresa; // 1: time control (VAL_TIEM "S"); 2: none
        const char* valor;
        bool aceptado;
    };
    const Case cases[] = {{1, "L", true}, {2, "L", false}, {2, "X", false}, {1, "Z", false},
                          {2, "T", true}, {2, "A", true},  {2, "S", true},  {2, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.empresa).arg(QLatin1String(c.valor)).toStdString());
        Empresa(c.empresa);
        SClientDataSet* q = FDtm->QryNmEncar;
        q->Insert();
        const QString error =
            Failure([&] { q->FieldByName("TIP_ENCA")->SetAsString(QString::fromLatin1(c.valor)); });
        if (c.aceptado) {
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(Txt("TIP_ENCA"), QString::fromLatin1(c.valor));
        } else {
            EXPECT_EQ(error, "Tipo de Encargo No Válido.");
            EXPECT_EQ(Txt("TIP_ENCA"), "D"); // the previous value stays
        }
        q->Cancel();
    }
    // Changing the type of a new record asks nothing.
    EXPECT_EQ(FDialogs.Count(), 0);
}

TEST_P(DNmEncarNuevoTest, EditingStampsTheRecordAndChangingItsTypeIsConfirmed) {
    SClientDataSet* q = FDtm->QryNmEncar;
    // A finished, inactive assignment (type P of the demo).
    ASSERT_TRUE(q->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 6})));
    ASSERT_EQ(Txt("IND_ESTA"), "I");
    ASSERT_EQ(Txt("IND_FINA"), "S");
    FDtm->gStBrenf224 = QStringLiteral("S");
    FDtm->VistaSinForma().Llamadas.clear();
    // Its employee is paid on the pensioners' payroll, whose demo periods are blocked: open them so
    // the payroll-period check lets the edit start.
    FDtm->EjecutarSQL(QStringLiteral("UPDATE NM_PERIO SET BLO_NOVE = 'N' WHERE COD_PARE = :P"), {3});

    q->Edit();
    EXPECT_TRUE(FDtm->gBoEdit);
    EXPECT_EQ(Txt("ACT_USUA"), "DEMO");
    EXPECT_EQ(Txt("ACT_ESTA"), "M");
    EXPECT_EQ(Txt("IND_ESTA"), "A");
    EXPECT_EQ(Txt("IND_FINA"), "N");
    EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains("HabilitarNivelReemplazo S"));

    // No: the type stays and so does the rest of the edit.
    q->FieldByName("COD_RESO")->SetAsString(QStringLiteral("RES-9999"));
    FDialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Failure([&] { q->FieldByName("TIP_ENCA")->SetAsString(QStringLiteral("T")); }), "(abort)");
    EXPECT_EQ(FDialogs.Last().text, "Desea Cambiar El Tipo de Encargo ?");
    EXPECT_EQ(FDialogs.Last().type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(Txt("TIP_ENCA"), "P");
    EXPECT_EQ(Txt("COD_RESO"), "RES-9999");
    // Writing back the saved type asks nothing; Yes takes the new one.
    const int shown = FDialogs.Count();
    q->FieldByName("TIP_ENCA")->SetAsString(QStringLiteral("P"));
    EXPECT_EQ(FDialogs.Count(), shown);
    FDialogs.QueueMessageAnswer(mrYes);
    q->FieldByName("TIP_ENCA")->SetAsString(QStringLiteral("T"));
    EXPECT_EQ(Txt("TIP_ENCA"), "T");

    // Cancelling the edit restores the saved values.
    q->Cancel();
    EXPECT_EQ(Txt("IND_ESTA"), "I");
    EXPECT_EQ(Txt("IND_FINA"), "S");
    EXPECT_EQ(Txt("TIP_ENCA"), "P");
    EXPECT_EQ(FDtm->VistaSinForma().Llamadas.last(), "LimpiarArboles");
}

ZEL_SERVER_DB_TESTS(DNmEncarNuevoTest);

} // namespace
