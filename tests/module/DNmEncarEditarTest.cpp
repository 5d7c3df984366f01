#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>

// Editing and deleting saved assignments, through the real dataset engine and the real server
// with the demo data: the payroll-period lock, the values kept before an edit, the state rules
// of a delete and the rows removed with it, the state field and the fixed-concept names.

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// Demo assignments of the first company (RMT_ENCA).
const int kCadenaIniciada = 2; // chain 1, second link: active and started
const int kSinIniciar = 3;     // total replacement, active, not started, no chain
const int kPensionada = 6;     // of an employee on the pensioners' payroll (blocked periods)
const int kFinalizado = 8;     // inactive, started and finished
const double kPaula = 1032456789;
const double kDiego = 1019876543;
const double kAndres = 1020345678;

class DNmEncarEditarTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        Application().Tag = 1;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    // The master query holds every company's rows in the engine's order: locate by company too.
    void Ir(int rmt) {
        ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, rmt})));
    }
    qint64 Contar(const QString& sql, const Db::TParams& params = {}) {
        auto db = Server().OpenDb();
        return Db::Scalar(*db, sql, params).AsInteger();
    }
    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }
    qint64 Encargos(int rmt) {
        return Contar(QStringLiteral("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = :R"),
                      {{QStringLiteral("R"), rmt}});
    }
    qint64 Detalles(double empleado) {
        return Contar(QStringLiteral("SELECT COUNT(*) FROM NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                      {{QStringLiteral("E"), empleado}});
    }
    qint64 Cadena() { return Contar(QStringLiteral("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1")); }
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

const QString kBloqueado =
    QStringLiteral("Periodo de Registro se encuentra bloqueado!!.Consulte al Administrador del Sistema!!!");

TEST_P(DNmEncarEditarTest, AClosedPeriodRefusesEditAndDeleteAnOpenOneAllowsThem) {
    Ir(kPensionada);
    EXPECT_EQ(Failure([&] { Q()->Edit(); }), kBloqueado);
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(Failure([&] { Q()->Delete(); }), kBloqueado);
    EXPECT_EQ(Encargos(kPensionada), 1);

    // An open period: the edit starts and keeps the record as it was before it.
    Ir(kSinIniciar);
    Q()->Edit();
    EXPECT_EQ(Q()->State(), dsEdit);
    EXPECT_EQ(FDtm->gVrStateEncar, dsBrowse);
    EXPECT_TRUE(FDtm->gBoEdit);
    F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 20));
    F("TIP_ACTU")->SetAsString(QStringLiteral("C"));
    EXPECT_EQ(FDtm->gDtFecFina, Day(2026, 3, 27));
    EXPECT_EQ(FDtm->gDtFecFenc, Day(2026, 3, 27));
    EXPECT_EQ(FDtm->gDtFecIenc, Day(2026, 3, 2));
    EXPECT_EQ(FDtm->gDtFecInic, Day(2026, 3, 2));
    EXPECT_EQ(FDtm->gDtFecRmov, TDateTime()); // no start movement
    EXPECT_EQ(FDtm->gStTipActu, "N");
    EXPECT_EQ(FDtm->gStCodMovi, "");
    EXPECT_EQ(FDtm->gDoCodEmpl, kPaula);
    EXPECT_EQ(FDtm->gStNroCont, "2020-0011");
    Q()->Cancel();
}

TEST_P(DNmEncarEditarTest, StartedActiveOrFinishedAssignmentsAreNotDeleted) {
    struct Case {
        int rmt;
        const char* mensaje;
    };
    const Case cases[] = {{kCadenaIniciada, "No Puede Eliminar un Encargo Activo que ya inicio"},
                          {kFinalizado, "No Puede Eliminar un Encargo que ya finalizó"}};
    const qint64 cadena = Cadena();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rmt);
        Ir(c.rmt);
        const double empleado = F("COD_EMPL")->AsFloat();
        const qint64 detalles = Detalles(empleado);
        EXPECT_EQ(Failure([&] { Q()->Delete(); }), QString::fromUtf8(c.mensaje));
        EXPECT_EQ(Encargos(c.rmt), 1);
        EXPECT_EQ(Detalles(empleado), detalles);
        EXPECT_EQ(F("RMT_ENCA")->AsInteger(), c.rmt);
    }
    EXPECT_EQ(Cadena(), cadena);
}

TEST_P(DNmEncarEditarTest, ADeleteRemovesTheDetailRowAndTheChainMember) {
    // Without a chain: the detail row goes, the chains stay as they are.
    const qint64 cadena = Cadena();
    Ir(kSinIniciar);
    const qint64 dePaula = Detalles(kPaula); // her revoked assignment of 2025 has one too
    Q()->Delete();
    EXPECT_EQ(Encargos(kSinIniciar), 0);
    EXPECT_EQ(Detalles(kPaula), dePaula - 1);
    EXPECT_EQ(Cadena(), cadena);

    // A link of a chain that has not started: its member row goes, the header and the other
    // link stay.
    Sql(QStringLiteral("UPDATE NM_ENCAR SET IND_INIC = 'N' WHERE COD_EMPR = 1 AND RMT_ENCA = 2"));
    Q()->Close();
    Q()->Open();
    Ir(kCadenaIniciada);
    Q()->Delete();
    EXPECT_EQ(Encargos(kCadenaIniciada), 0);
    EXPECT_EQ(Detalles(kDiego), 0);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                     {{QStringLiteral("E"), kDiego}}),
              0);
    EXPECT_EQ(Cadena(), cadena - 1);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                     {{QStringLiteral("E"), kAndres}}),
              1);
}

TEST_P(DNmEncarEditarTest, ADeleteTheServerRefusesKeepsTheDependentRows) {
    Ir(kSinIniciar);
    const qint64 dePaula = Detalles(kPaula);
    // Someone else removed the assignment meanwhile: the server refuses the delete.
    Sql(QStringLiteral("DELETE FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 3"));
    EXPECT_NE(Failure([&] { Q()->Delete(); }), "(no error)");
    EXPECT_EQ(Detalles(kPaula), dePaula);
    EXPECT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, kSinIniciar})));
    // The next save is not taken for the refused delete.
    Ir(kSinIniciar + 1);
    const double empleado = F("COD_EMPL")->AsFloat();
    const qint64 detalles = Detalles(empleado);
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-CAMBIO"));
    Q()->Post();
    EXPECT_EQ(Q()->ChangeCount(), 0);
    EXPECT_EQ(Detalles(empleado), detalles);
}

TEST_P(DNmEncarEditarTest, TheStateAcceptsActiveAndInactiveOnly) {
    Ir(kSinIniciar);
    Q()->Edit();
    for (const char* v : {"R", "X", ""}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Failure([&] { F("IND_ESTA")->SetAsString(QString::fromLatin1(v)); }),
                  "Dato de Indicador de Estado No Válido.");
        EXPECT_EQ(F("IND_ESTA")->AsString().trimmed(), "A");
    }
    F("IND_ESTA")->SetAsString(QStringLiteral("I"));
    EXPECT_EQ(F("IND_ESTA")->AsString().trimmed(), "I");
    Q()->Cancel();
}

TEST_P(DNmEncarEditarTest, FixedConceptsAreNamedFromTheParametersOrHidden) {
    auto& llamadas = FDtm->VistaSinForma().Llamadas;
    llamadas.clear();
    FDtm->NombresOtrosConceptos(QStringLiteral("E"));
    ASSERT_EQ(llamadas.size(), 8);
    // Concepts 1 to 3 come from NM_PARCO (2, 3 and 4 in the demo).
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(llamadas[n - 1].startsWith(QStringLiteral("HabilitarConceptoFijo %1 E S ").arg(n)))
            << llamadas[n - 1].toStdString();
    EXPECT_GT(llamadas[0].size(), QStringLiteral("HabilitarConceptoFijo 1 E S ").size());

    // No concept parameters: all eight hidden, on both sides.
    Sql(QStringLiteral("DELETE FROM NM_PARCO WHERE COD_EMPR = 1"));
    Sql(QStringLiteral("DELETE FROM NM_POCOF WHERE COD_EMPR = 1"));
    FDtm->QryNmParco->Close();
    FDtm->QryNmPocof->Close();
    llamadas.clear();
    FDtm->NombresOtrosConceptos(QStringLiteral("E"));
    FDtm->NombresOtrosConceptos(QStringLiteral("R"));
    ASSERT_EQ(llamadas.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(llamadas[i], QStringLiteral("HabilitarConceptoFijo %1 %2 N ")
                                   .arg(i % 8 + 1)
                                   .arg(i < 8 ? QStringLiteral("E") : QStringLiteral("R")));
}

} // namespace

ZEL_SERVER_DB_TESTS(DNmEncarEditarTest);
