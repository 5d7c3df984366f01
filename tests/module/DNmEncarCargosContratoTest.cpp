#include "module/DNmEncarReglasFixture.h"

// The rules of the positions, the position states, the contract number, the movements, the chain
// and the two request flags, through the real dataset engine against the demo data of the first
// company.

namespace {

const double kTechnician = 79888111;     // contract 2014-0019, TA3124, union agreement 3,350,000 in TA3124
const double kDirector = 79456123;       // contract 2015-0012, payments accumulated up to 31 Jan 2026
const double kProfessional = 1019876543; // contract 2021-0027, salary 4,700,000, concept 3 90,000

class DNmEncarCargosContratoTest : public DNmEncarReglasTest {
public:
    // A new assignment of the technician in his contract for March 2026.
    void Nuevo() {
        Q()->Insert();
        F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
        Poner("COD_EMPL", kTechnician);
        Poner("NRO_CONT", QStringLiteral("2014-0019"));
        Poner("SUE_BASI", 3100000.0);
    }
};

TEST_P(DNmEncarCargosContratoTest, PositionsAndStatesExistAndAreNamed) {
    Nuevo();
    struct Caso {
        const char* campo;
        const char* valor; // nullptr: cleared
        QString mensaje;
        const char* nombre;
        QString esperado; // the name after the write
    };
    const QString cargo = QStringLiteral("Cargo no Existe en Base de Datos");
    const QString estado = QStringLiteral("Estado de Cargo No Existe En Base de Datos");
    const Caso casos[] = {
        {"COD_CARG", "PE2028", "(no error)", "DtfNmbCargo", "PROFESIONAL ESPECIALIZADO"},
        {"COD_CARG", "XX9999", cargo, "DtfNmbCargo", "PROFESIONAL ESPECIALIZADO"},
        {"COD_CARG", nullptr, "(no error)", "DtfNmbCargo", ""},
        {"COD_CARR", "DG0001", "(no error)", "DtfNmbCargoR", "DIRECTOR GENERAL"},
        {"COD_CARR", "ZZ0000", cargo, "DtfNmbCargoR", "DIRECTOR GENERAL"},
        {"COD_ECPA", "5", "(no error)", "DtfNmbEscarPA", "ENCARGO"},
        {"COD_ECPA", "99", estado, "DtfNmbEscarPA", "ENCARGO"},
        {"COD_ECPA", nullptr, "(no error)", "DtfNmbEscarPA", ""},
        {"COD_ESCR", "6", "(no error)", "DTfNMbEscarR", "VACANTE TEMPORAL"},
        {"COD_ECPN", "7", "(no error)", "DtfNmbEscarPN", "VACANTE DEFINITIVA"},
        {"COD_ECRA", "1", "(no error)", "DtfNmbEscarRA", "CARRERA ADMINISTRATIVA"},
        {"COD_EPRA", "2", "(no error)", "DtfNmbEscarRPA", "LIBRE NOMBRAMIENTO Y REMOCION"},
        {"COD_ECRN", "3", "(no error)", "DtfNmbEscarRN", "PROVISIONALIDAD"},
        {"COD_EPRN", "XX", estado, "DtfNmbEscarRPN", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + (c.valor ? c.valor : "(null)"));
        const QString antes = Txt(c.campo);
        EXPECT_EQ(Failure([&] {
                      if (c.valor)
                          F(c.campo)->SetAsString(QString::fromLatin1(c.valor));
                      else
                          F(c.campo)->Clear();
                  }),
                  c.mensaje);
        if (c.mensaje != QLatin1String("(no error)")) {
            EXPECT_EQ(Txt(c.campo), antes);
        }
        EXPECT_EQ(Txt(c.nombre), c.esperado);
    }
    EXPECT_EQ(FDtm->BuscarNombreEstadoDeCargo(Variant::Null(), true), "");
    EXPECT_EQ(FDtm->BuscarNombreEstadoDeCargo(QStringLiteral("99"), false), "");
    EXPECT_EQ(FDtm->BuscarNombreEstadoDeCargo(QStringLiteral(" 4 "), true), "PERIODO DE PRUEBA");
}

TEST_P(DNmEncarCargosContratoTest, ThePositionToCoverBringsItsOtherConcepts) {
    Nuevo();
    // A position without other concepts leaves the replaced side's concepts alone.
    Poner("CON_FI4R", 1.0);
    F("COD_CARR")->SetAsString(QStringLiteral("DG0001"));
    EXPECT_DOUBLE_EQ(F("CON_FI4R")->AsFloat(), 1);
    EXPECT_TRUE(F("FEC_INI4")->IsNull());
    // The professional position has concept 4 (350,000) and 6 at 0: both take the payment period.
    F("COD_CARR")->SetAsString(QStringLiteral("PU2044"));
    EXPECT_DOUBLE_EQ(F("CON_FI4R")->AsFloat(), 350000);
    EXPECT_DOUBLE_EQ(F("CON_FI6R")->AsFloat(), 0);
    EXPECT_EQ(F("FEC_INI4")->AsDateTime(), Day(2026, 3, 1));
    EXPECT_EQ(F("FEC_FIN6")->AsDateTime(), Day(2026, 3, 31));
    // Concepts 7 and 8 are not in the position's row: 0, and their periods stay empty.
    EXPECT_DOUBLE_EQ(F("CON_FI8R")->AsFloat(), 0);
    EXPECT_TRUE(F("FEC_INI8")->IsNull());
    EXPECT_TRUE(F("SUE_BASR")->IsNull());
    // With flag "Q0000017" the replaced salary is the position's.
    FDtm->gStIndDian = QStringLiteral("S");
    F("COD_CARR")->SetAsString(QStringLiteral("PE2028"));
    EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 6400000);
}

TEST_P(DNmEncarCargosContratoTest, AVacancyUnderFlag224TakesTheUnionSalary) {
    FDtm->gStBrenf224 = QStringLiteral("S");
    Nuevo();
    Poner("COD_EMRE", 0.0);
    // TA3124 of the technician's contract is in the union agreement (3,350,000; 240 hours a month).
    EXPECT_EQ(Failure([&] { F("COD_CARR")->SetAsString(QStringLiteral("TA3124")); }), "(no error)");
    EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 3350000);
    EXPECT_DOUBLE_EQ(F("CON_FI3R")->AsFloat(), 13958.33);
    // A salary above the agreement's stays.
    Poner("SUE_BASI", 3400000.0);
    F("COD_CARR")->SetAsString(QStringLiteral("TA3124"));
    EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 3400000);
    // Hours written with a comma read the same; letters are refused; none gives 0.
    struct Caso {
        const char* horas;
        QString mensaje;
        double conFi3r;
    };
    const Caso casos[] = {
        {"167,5", "(no error)", 20000.0},
        {"167.5", "(no error)", 20000.0},
        {"", "(no error)", 0.0},
        {"doscientas", "Problemas al Leer el valor en VARIG de la variable HOR_MESS.. ", 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.horas);
        Sql(QStringLiteral("UPDATE NM_VARIG SET VAL_VARI = '%1' WHERE COD_EMPR = 1 AND COD_VARI = 'HOR_MESS'")
                .arg(QLatin1String(c.horas)));
        EXPECT_EQ(Failure([&] { F("COD_CARR")->SetAsString(QStringLiteral("TA3124")); }), c.mensaje);
        if (c.mensaje == QLatin1String("(no error)")) {
            EXPECT_DOUBLE_EQ(F("CON_FI3R")->AsFloat(), c.conFi3r);
        }
    }
    // A position outside the agreement is refused.
    EXPECT_EQ(Failure([&] { F("COD_CARR")->SetAsString(QStringLiteral("PU2044")); }),
              QString::fromUtf8(
                  "El Cargo del Empleado que Reemplaza no se encuentra vinculado a ningún Sindicato .."));
    EXPECT_EQ(Txt("COD_CARR"), "TA3124");
}

TEST_P(DNmEncarCargosContratoTest, TheChangeOfThePositionToCoverTakesTheContractWhenTheCompanySaysSo) {
    struct Caso {
        QChar tipo;
        const char* sueCont;
        double sueBasr, conFi3r; // after PU2044 (4,700,000 / 90,000 in the position)
    };
    // The replaced professional's contract: 4,700,000 and concept 3 90,000; the position
    // PE2028: 6,400,000 and concept 3 120,000.
    const Caso casos[] = {
        {u'C', "N", 6400000, 120000}, // the position's values
        {u'P', "n", 6400000, 120000}, // in lower case too
        {u'C', "S", 4700000, 90000},  // the replaced contract's values
        {u'D', "S", -1, -1},          // another type: the change rule leaves the fields alone
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(1, char(c.tipo.unicode())) + c.sueCont);
        Nuevo();
        Poner("COD_EMRE", kProfessional);
        Poner("NRO_CONR", QStringLiteral("2021-0027"));
        Poner("SUE_BASR", -1.0);
        Poner("CON_FI3R", -1.0);
        Parametro("SUE_CONT", QString::fromLatin1(c.sueCont));
        gChTipEnca = c.tipo;
        EXPECT_EQ(Failure([&] { F("COD_CARR")->SetAsString(QStringLiteral("PE2028")); }), "(no error)");
        EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), c.sueBasr);
        EXPECT_DOUBLE_EQ(F("CON_FI3R")->AsFloat(), c.conFi3r);
        Q()->Cancel();
    }
    // The value helper takes the contract it is given, whatever QryNmContr last read.
    Nuevo();
    Poner("COD_EMRE", kProfessional);
    Parametro("SUE_CONT", QStringLiteral("S"));
    TDtmNmEncar::TContratoReemplazo contrato;
    contrato.Valido = true;
    contrato.SUE_BASI = 123;
    EXPECT_DOUBLE_EQ(FDtm->ValorConceptoReemplazo(0, 999, contrato), 123);
    contrato.Valido = false;
    EXPECT_DOUBLE_EQ(FDtm->ValorConceptoReemplazo(0, 999, contrato), 999);
}

TEST_P(DNmEncarCargosContratoTest, TheContractMarksALatePayrollDate) {
    // The director's payments were accumulated up to 31 January 2026 ("20260131 ULTIMO PAGO...").
    struct Caso {
        const char* nota; // OBS_ERVA of the contract
        TDateTime nomina; // FEC_NOMI
        const char* atrasado;
    };
    const Caso casos[] = {
        {nullptr, Day(2026, 1, 31), "N"},                   // on the date itself
        {nullptr, Day(2026, 1, 30), "S"},                   // one day before
        {"CONTRATO CON NOTAS", Day(2025, 1, 1), "N"},       // a note without a date names none
        {"20261399 FECHA IMPOSIBLE", Day(2025, 1, 1), "N"}, // nor does an impossible date
        {"2026013", Day(2025, 1, 1), "N"},                  // nor seven digits
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota ? c.nota : "(demo note)");
        if (c.nota)
            Sql(QStringLiteral(
                    "UPDATE NM_CONTR SET OBS_ERVA = '%1' WHERE COD_EMPR = 1 AND COD_EMPL = 79456123")
                    .arg(QLatin1String(c.nota)));
        Q()->Insert();
        F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
        Poner("COD_EMPL", kDirector);
        Poner("FEC_NOMI", c.nomina);
        Poner("ENC_ATRA", QStringLiteral("N"));
        Poner("GAS_PERS", QStringLiteral("X"));
        EXPECT_EQ(Failure([&] { F("NRO_CONT")->SetAsString(QStringLiteral("2015-0012")); }), "(no error)");
        EXPECT_EQ(Txt("ENC_ATRA"), c.atrasado);
        EXPECT_EQ(Txt("GAS_PERS"), "P");
        Q()->Cancel();
    }
}

TEST_P(DNmEncarCargosContratoTest, MovementsChainAndRequestFlags) {
    Q()->Insert();
    F("FEC_INIC")->SetAsDateTime(Day(2026, 2, 2));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 2, 28));
    const QString motivo = QStringLiteral("Motivo de Movimiento no Existe en Base de Datos");
    const QString estado = QStringLiteral("Valor No valido para Estado Solicitud");
    const QString atraso = QStringLiteral("Valor No valido para Encargo Atrasado, debe ser S o N");
    struct Caso {
        const char* campo;
        const char* valor;
        QString mensaje;
        const char* guardado; // the field afterwards
    };
    const Caso casos[] = {
        {"COD_MOVI", "01", "(no error)", "01"}, {"COD_MOVI", "77", motivo, "01"},
        {"COD_MOVI", "", "(no error)", ""},     {"COD_MOVF", "10", "(no error)", "10"},
        {"COD_MOVF", "99", motivo, "10"},       {"EST_APRO", "RE", "(no error)", "RE"},
        {"EST_APRO", "PE", "(no error)", "PE"}, {"EST_APRO", "ap", estado, "PE"},
        {"EST_APRO", "", estado, "PE"},         {"EST_APRO", "AP", "(no error)", "AP"},
        {"ENC_ATRA", "s", "(no error)", "S"},   {"ENC_ATRA", "n", "(no error)", "N"},
        {"ENC_ATRA", "x", atraso, "N"},         {"ENC_ATRA", "S", "(no error)", "S"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " '" + c.valor + "'");
        EXPECT_EQ(Failure([&] { F(c.campo)->SetAsString(QString::fromLatin1(c.valor)); }), c.mensaje);
        EXPECT_EQ(Txt(c.campo), c.guardado);
    }

    // The chain gives the assignment its period and its name; an unknown chain clears the name.
    F("SEC_CADE")->SetAsFloat(1);
    EXPECT_EQ(Txt("DtfNmbCade"), "CADENA JEFATURA DE TALENTO HUMANO 2026");
    EXPECT_EQ(F("FEC_IENC")->AsDateTime(), Day(2026, 2, 2));
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 5, 29));
    EXPECT_EQ(F("FEC_FINA")->AsDateTime(), Day(2026, 2, 28));
    F("SEC_CADE")->SetAsFloat(99);
    EXPECT_EQ(Txt("DtfNmbCade"), "");
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 5, 29));
    EXPECT_EQ(F("SEC_CADE")->AsFloat(), 99);
    F("SEC_CADE")->SetAsFloat(1);
    F("SEC_CADE")->Clear();
    EXPECT_EQ(Txt("DtfNmbCade"), "");
}

TEST_P(DNmEncarCargosContratoTest, AFutureStartIsCheckedWithTheServersDate) {
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    const TDateTime hoy = TDateTime(FDtm->FechaServidor().DatePart());
    Q()->Insert();
    EXPECT_EQ(Failure([&] { F("FEC_INIC")->SetAsDateTime(hoy + 2); }),
              "La fecha de inicio del encargo es superior a la fecha de registro");
    EXPECT_TRUE(F("FEC_INIC")->IsNull());
    EXPECT_EQ(Failure([&] { F("FEC_INIC")->SetAsDateTime(hoy - 1); }), "(no error)");
}

ZEL_SERVER_DB_TESTS(DNmEncarCargosContratoTest);

} // namespace
