/*
 * Exercises the rules that run as soon as a date, employee or hour is written to an unsaved
 * assignment record. The fixture opens the data module against the test server and the cases
 * insert a record, write fields in the order a user would, and read back what those writes filled
 * in, cleared or refused. Failures are compared as text, and answers to questions are queued
 * before the write that raises them. No case posts its record, so field rules alone are under test
 * here, apart from a static month calculation that needs no server.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>

// The payment and assignment periods, the payroll date and the hours of an assignment, through
// the real dataset engine and the demo data of the first company.

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// Employee codes are doubles because the code fields are written with SetAsFloat; whole numbers of
// this size are held exactly.
const double kDirector = 79456123;    // contract 2015-0012
const double kSubdirector = 52345678; // contract 2017-0034

TEST(DNmEncarFechas, MesInicialDe31Dias) {
    struct Caso {
        TDateTime ini, fin;
        bool esperado;
    };
    // The result is true when the starting month has 31 days and the period runs past or reaches
    // its last day. 10 January to 15 February passes day 31, April has only 30 days, and 1 to 30
    // March stops one day short. The last row ends on 30 March too, but a year later, so comparing
    // month numbers without the year would get it wrong.
    const Caso casos[] = {{Day(2024, 1, 10), Day(2024, 2, 15), true},
                          {Day(2024, 4, 10), Day(2024, 5, 15), false},
                          {Day(2024, 3, 1), Day(2024, 3, 31), true},
                          {Day(2024, 3, 1), Day(2024, 3, 30), false},
                          {Day(2024, 3, 1), Day(2025, 3, 30), true}}; // same month of another year
    for (const Caso& c : casos)
        EXPECT_EQ(TDtmNmEncar::MesInicialDe31Dias(c.ini, c.fin), c.esperado)
            << c.ini.ToQDate().toString(Qt::ISODate).toStdString() << " "
            << c.fin.ToQDate().toString(Qt::ISODate).toStdString();
}

class DNmEncarFechasTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip raised in the base SetUp returns here normally, so without this test the modules
        // would be built with no server to talk to.
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        FDtm->EnlazarReglasCampos();
        // The tag carries the number of the current company and has to agree with the {1} passed
        // to the parameter query below.
        Application().Tag = 1;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        // The data module goes first, while the connection it was given and the general module
        // still exist. TearDown also runs after a skipped SetUp, where both pointers are null and
        // reset does nothing.
        FDtm.reset();
        FLibre.reset();
        // The application object outlives the test, so the company number must not leak into the
        // next one.
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

public:
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    QString Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EAbort&) {
            // Caught ahead of Exception so that a silent stop stays distinguishable from a refusal
            // that has a message for the user.
            return QStringLiteral("(abort)");
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
    // A new assignment of the director in October 2026.
    void NuevoDirector() {
        Q()->Insert();
        F("FEC_INIC")->SetAsDateTime(Day(2026, 10, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, 10, 31));
        F("COD_EMPL")->SetAsFloat(kDirector);
    }

    // Built with the fixture, before SetUp runs, and declared ahead of the modules so that it is
    // destroyed after them.
    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
};

TEST_P(DNmEncarFechasTest, ThePaymentPeriodDrivesTheAssignmentPeriod) {
    Q()->Insert();
    F("FEC_INIC")->SetAsDateTime(Day(2026, 10, 1));
    EXPECT_EQ(F("FEC_IENC")->AsDateTime(), Day(2026, 10, 1));
    // The payment end fills only the assignment end; the assignment start already came from the
    // payment start.
    F("FEC_FINA")->SetAsDateTime(Day(2026, 10, 31));
    EXPECT_EQ(F("FEC_IENC")->AsDateTime(), Day(2026, 10, 1));
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 10, 31));

    // A replaced side chosen for the period is cleared when the period is written again.
    F("COD_EMRE")->SetAsFloat(kSubdirector);
    F("NRO_CONR")->SetAsString(QStringLiteral("2017-0034"));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 10, 30));
    EXPECT_TRUE(F("COD_EMRE")->IsNull());
    EXPECT_TRUE(F("NRO_CONR")->IsNull());
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 10, 30));

    // Start after end, either way round; the old value stays.
    EXPECT_EQ(Failure([&] { F("FEC_INIC")->SetAsDateTime(Day(2026, 11, 5)); }),
              "Fecha de Inicio de Encargo Es Inconsistente Con La Final!!!");
    EXPECT_EQ(F("FEC_INIC")->AsDateTime(), Day(2026, 10, 1));
    EXPECT_EQ(Failure([&] { F("FEC_FINA")->SetAsDateTime(Day(2026, 9, 5)); }),
              "Fecha de Inicio de Encargo Es Inconsistente Con La Final!!!");
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 10, 30));

    // The payroll date marks a late assignment only when it is after the start.
    F("FEC_NOMI")->SetAsDateTime(Day(2026, 10, 1));
    // Equal dates are not late: 1 October against a start of 1 October gives N, one day more gives
    // S.
    EXPECT_EQ(F("ENC_ATRA")->AsString().trimmed(), "N");
    F("FEC_NOMI")->SetAsDateTime(Day(2026, 10, 2));
    EXPECT_EQ(F("ENC_ATRA")->AsString().trimmed(), "S");
}

TEST_P(DNmEncarFechasTest, AccumulatedPaymentsStopAnEarlierEnd) {
    // The contract's note names 31 January 2026 as the date payments were accumulated to.
    FDtm->EjecutarSQL(
        QStringLiteral("UPDATE NM_CONTR SET OBS_ERVA = :OBS WHERE COD_EMPR = :E AND COD_EMPL = :C"),
        {QStringLiteral("20260131"), 1, kDirector});
    Q()->Insert();
    F("FEC_INIC")->SetAsDateTime(Day(2026, 1, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 1, 31));
    // Writing the employee also fills the contract number, which ties the record to the note
    // changed above. The period was written first, while no employee was chosen.
    F("COD_EMPL")->SetAsFloat(kDirector);
    ASSERT_EQ(F("NRO_CONT")->AsString().trimmed(), "2015-0012");
    // 15 January falls before the accumulated date of 31 January, so the shorter end is refused
    // outright.
    EXPECT_EQ(Failure([&] { F("FEC_FINA")->SetAsDateTime(Day(2026, 1, 15)); }),
              QString::fromUtf8(
                  "No se Permite la Edición del Registro para este Encargo que ya Tiene Pagos Acumulados"));
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 1, 31));

    // With flag 017 the user is asked; No keeps the end silently, Yes takes it.
    FDtm->gStIndDian = QStringLiteral("S");
    FDialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Failure([&] { F("FEC_FINA")->SetAsDateTime(Day(2026, 1, 15)); }), "(abort)");
    EXPECT_EQ(FDialogs.Last().text,
              QString::fromUtf8("El Registro para este Encargo ya Tiene Pagos Acumulados, Desea "
                                "Actualizar la Fecha de Finalización "));
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 1, 31));
    FDialogs.QueueMessageAnswer(mrYes);
    EXPECT_EQ(Failure([&] { F("FEC_FINA")->SetAsDateTime(Day(2026, 1, 15)); }), "(no error)");
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 1, 15));

    // A note that is not eight digits disables the check.
    FDtm->gStIndDian.clear();
    // One note is a digit short, the other has eight characters but no digits, so length and
    // content are both covered.
    for (const char* nota : {"2026013", "ABCDEFGH"}) {
        FDtm->EjecutarSQL(
            QStringLiteral("UPDATE NM_CONTR SET OBS_ERVA = :OBS WHERE COD_EMPR = :E AND COD_EMPL = :C"),
            {QString::fromLatin1(nota), 1, kDirector});
        EXPECT_EQ(Failure([&] { F("FEC_FINA")->SetAsDateTime(Day(2026, 1, 14)); }), "(no error)") << nota;
    }
}

TEST_P(DNmEncarFechasTest, AnEndThatClosesAChainIsAskedAbout) {
    // Chain 1 of the demo ends on 29 May 2026.
    Q()->Insert();
    F("FEC_INIC")->SetAsDateTime(Day(2026, 5, 1));
    FDialogs.QueueMessageAnswer(IDNO);
    // The assignment end is written directly here, not through the payment end, and the question
    // is raised inside that write.
    EXPECT_EQ(Failure([&] { F("FEC_FENC")->SetAsDateTime(Day(2026, 5, 29)); }), "(abort)");
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    EXPECT_EQ(FDialogs.Last().text,
              QString::fromUtf8("La Fecha 29/05/2026 está asociada a una Cadena de Encargo y no "
                                "ha sido seleccionada.\rDesea Continuar?"));
    // The payment end has not been written yet, so the refused date leaves the field empty, as it
    // was.
    EXPECT_TRUE(F("FEC_FENC")->IsNull());
    FDialogs.QueueMessageAnswer(IDYES);
    F("FEC_FENC")->SetAsDateTime(Day(2026, 5, 29));
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 5, 29));
    // The payment end takes the length of the assignment period.
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 5, 29));
}

TEST_P(DNmEncarFechasTest, Hours) {
    Q()->Insert();
    const QString inicial = QString::fromUtf8("La hora inicial debe ser un número entre 0 y 24.");
    const QString final = QString::fromUtf8("La hora final debe ser un número entre 0 y 24.");
    const QString menor = QStringLiteral("La hora final no puede ser menor que la hora inicial");
    const QString ocho =
        QStringLiteral("La diferencia entre la hora final y la hora inicial no pude superar 8 horas.");
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->SetAsInteger(16); }),
              QString::fromUtf8(
                  "No se puede colocar la hora final sin la hora inicial.  Digite la información de la "
                  "hora inicial antes de digitar la hora final."));
    EXPECT_EQ(Failure([&] { F("HOR_INIC")->SetAsInteger(25); }), inicial);
    EXPECT_EQ(Failure([&] { F("HOR_INIC")->SetAsInteger(-1); }), inicial);
    EXPECT_EQ(Failure([&] { F("HOR_INIC")->SetAsInteger(8); }), "(no error)");
    // 17 - 8 is 9 hours, one over the limit; 16, tried below, gives exactly 8 and is accepted.
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->SetAsInteger(17); }), ocho);
    // 25 is also more than 8 hours after the start, yet the range message appears, so the range is
    // checked before the difference.
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->SetAsInteger(25); }), final);
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->SetAsInteger(7); }), menor);
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->SetAsInteger(16); }), "(no error)");
    EXPECT_EQ(F("HOR_FINA")->AsInteger(), 16);
    // The start is held to the same limits against the stored end of 16: 7 would make 9 hours, and
    // 17 would come after the end.
    EXPECT_EQ(Failure([&] { F("HOR_INIC")->SetAsInteger(7); }), ocho);
    EXPECT_EQ(Failure([&] { F("HOR_INIC")->SetAsInteger(17); }), menor);
    EXPECT_EQ(F("HOR_INIC")->AsInteger(), 8);
    // The end hour can be cleared again (the start's rule accepts a start without an end).
    EXPECT_EQ(Failure([&] { F("HOR_FINA")->Clear(); }), "(no error)");
    EXPECT_TRUE(F("HOR_FINA")->IsNull());
}

// The TEST_P cases run only when instantiated with a parameter, which this supplies; the plain
// TEST above does not depend on it.
ZEL_SERVER_DB_TESTS(DNmEncarFechasTest);

} // namespace
