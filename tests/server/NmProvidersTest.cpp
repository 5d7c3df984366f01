/*
 * Runs the providers of one server module against demo data and checks what comes back. A table of
 * cases drives the broad test: each case names a provider, its parameters, the columns it must
 * answer and its row bounds, and the fixture opens it through the client connection and looks
 * fields up by name. The other tests follow one behaviour each: inserting and refusing
 * assignments, an ambiguous key, the vacancy list, values sent as parameters, a raw statement and
 * the seeding. Reads and calls go through the connection, while stored rows are checked with SQL
 * on the server's database. Expected numbers, dates and counts come from the demo data, so the two
 * have to change together.
 */
#include "support/ServerFixture.h"

#include "server/ProviderCatalog.h"
#include "server/ServerNm.h"
#include "server/db/DbUtil.h"
#include "server/schema/Schema.h"

#include <QSet>

#include <gtest/gtest.h>

// The providers of the assignment data module against the real server with the demo data, on
// SQLite and PostgreSQL: each provider with the parameters the module sends answers the columns
// the module reads; the assignment record resolves into NM_ENCAR with its key fields.

namespace {

// Serves both for parameters and for expected values, so a date sent and a date compared are built
// the same way, with no time of day.
Variant Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// One line of the case table, filled by position. The last three fields may be left out: a case
// that ends in 1, 1 demands exactly one row and checks no value, and one that ends in 7 demands
// seven rows or more.
struct TCase {
    const char* provider;
    // An empty list opens the provider without parameters. Names are written in the spelling that
    // goes with the provider, which is why CODEMPR, codempr and P_COD_EMPR all occur.
    QList<TProviderParam> params;
    // May be empty, as for DtsPBusEncar: the case then only demands that the provider opens
    // without an exception and that its row count fits.
    QStringList columns; // columns the module reads
    // A 0 here without an upper bound leaves the row count unchecked, so such a case tests the
    // columns alone.
    int minRows;
    int maxRows = -1;                  // -1: no upper bound
    const char* firstColumn = nullptr; // a value of the first row to check
    // Its type picks the comparison: a string is compared with the trimmed answer, everything else
    // through the equality of Variant. Variant::Null() is a real expectation, used for DIA_TOMA,
    // and differs from leaving firstColumn out.
    Variant firstValue = Variant();
};

// Empty parts are dropped, so a doubled or trailing blank does no harm. Long lists are written as
// adjacent literals that the compiler joins, so a piece needs a blank at its end or the last name
// runs into the first one of the next piece.
QStringList Cols(const char* list) {
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}
// Puts the numbers 1 to 7 in place of the #: "COD_NIV#" gives COD_NIV1 to COD_NIV7. Callers cut
// the list with mid: mid(3) skips three entries and leaves 4 to 7, and mid(3, 5) gives the same
// four because the list ends there.
QStringList Levels(const char* pattern) {
    QStringList out;
    for (int i = 1; i <= 7; ++i)
        out.append(QString::fromLatin1(pattern).replace(u'#', QString::number(i)));
    return out;
}
// Keeps the case table short; the name goes out exactly as written, without any change of case.
TProviderParam P(const char* name, const Variant& v) {
    return {QString::fromLatin1(name), v};
}

// Demo people of the first company used below.
const double kDirector = 79456123;       // holds plan 1
// The employee numbers are doubles because COD_EMPL is a ftFloat column. Whole numbers of this
// size are exact in a double, so comparing them for equality is reliable.
const double kHeadOfHr = 43765432;       // on maternity leave, replaced in chain 1
const double kSpecialist = 1020345678;   // covers the head (type D), chain 1, contract 2019-0045
const double kProfessional = 1019876543; // covers the specialist, contract 2021-0027
const double kTechnician = 79888111;     // commission (type F) on vacancy 16, contract 2014-0019
const double kProbation = 52987654;      // contract 2025-0102 in probation
const double kRehired = 1030111222;      // an ended contract and the active 2024-0071
const double kTransitory = 1026777888;   // plan 19 in a transitory state until 2026-10-31

// Builds the whole table anew on each call. The row counts and first values describe the demo
// data, so a demo row added or moved can break a case although its provider still works.
QList<TCase> Cases() {
    // The company number as a Variant, shared by nearly all the cases; the demo people above
    // belong to this company.
    const Variant c1 = 1;
    // A provider newly registered by RegisterNmProviders needs an entry here, or the coverage
    // check at the end of the first test fails. Give equal bounds when the demo data fixes the
    // count and only a minimum when more rows would be fine. Write expected strings without
    // padding, because only the answer is trimmed. Some numbers return in later tests: the three
    // vacancies of January are the plans 15, 18 and 19.
    return {
        {"DtsPBiEmple",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kDirector)},
         Cols("COD_EMPL NOM_EMPL APE_EMPL TIP_DOCU"),
         1,
         1,
         "NOM_EMPL",
         QStringLiteral("CARLOS ANDRES")},
        {"DtsPPlanta",
         {P("CODEMPR", c1)},
         Cols("COD_EMPL COD_CARG RMT_PLAN COD_CCOS RMT_NIVE COD_ESCA") + Levels("COD_NIV#"),
         19},
        {"DtsPCargos",
         {P("CODEMPR", c1), P("CODCARG", QStringLiteral("PE2028"))},
         Cols("COD_EMPR COD_CARG NOM_CARG SUE_BASI GAS_REPR PRI_TECN PRI_ANTI COD_NIVE"),
         1,
         1,
         "COD_NIVE",
         QStringLiteral("20")},
        {"DtsPNiveles", {P("CODEMPR", c1)}, Cols("COD_NIVE NOM_NIVE NUM_NIVE RMT_ANIV"), 7},
        {"DtsPCCos", {P("CODEMPR", c1), P("CODCCOS", 100)}, Cols("COD_CCOS NOM_CCOS"), 1, 1},
        {"DtsPHVInt",
         {},
         Cols("COD_EMPR COD_EMPL NRO_CONT COD_MDEJ RES_DEJA FEC_DEJA IND_ACTI OBS_ERVA"),
         0,
         0},
        {"DtsPNmContr",
         {P("CODEMPR", c1), P("P_COD_EMPL", kHeadOfHr), P("P_NRO_CONT", QStringLiteral("2012-0008"))},
         Cols("COD_EMPL NRO_CONT FEC_INGR FEC_PPRU COD_CARG COD_ESCA COD_CCOS COD_CENP COD_ARBO IDE_ARBO "
              "RMT_NIVE SUE_BASI "
              "CON_FIJ1 CON_FIJ2 CON_FIJ3 OBS_ERVA IND_ACTI RMT_PLAN GAS_PERS COD_CARE REG_SALA COD_GPRO "
              "COD_AREA "
              "COD_TNOM TIP_CONT TIP_REMU TIP_SALA FEC_CONT FEC_VENC FEC_NOMB RES_NOMB FEC_POSE RES_POSE "
              "COD_MDEJ "
              "RES_DEJA FEC_DEJA FEC_SUEL SUE_ANTE ANT_FIJ1 ANT_FIJ2 ANT_FIJ3") +
             Levels("COD_NIV#"),
         1,
         1,
         "COD_CARG",
         QStringLiteral("JO0001")},
        {"DtsPConce", {P("CODEMPR", c1)}, Cols("COD_CONC ABR_CONC NOM_CONC"), 15},
        {"DtsPEscar",
         {P("CODEMPR", c1), P("CODESCA", QStringLiteral("5"))},
         Cols("COD_EMPR COD_ESCA NOM_ESCA IND_ESCA"),
         1,
         1,
         "IND_ESCA",
         QStringLiteral("T")},
        {"DtsPEscarR", {P("CODEMPR", c1)}, Cols("COD_ESCA NOM_ESCA IND_ESCA"), 8},
        {"DtsPBusEncar", {}, {}, 0, 0},
        {"DtsPBorrar", {}, {}, 0, 0},
        {"DtsPNmGprot",
         {P("codempr", c1), P("codgpro", 1.0)},
         Cols("COD_PARE DIA_TOMA"),
         1,
         1,
         "DIA_TOMA",
         Variant::Null()},
        {"DtsPNmOcofi1",
         {P("CODEMPR", c1)},
         Cols("COD_EMPR COD_EMPL NRO_CONT IND_ACTI") + Levels("VAL_FIJ#").mid(3, 5),
         1},
        {"DtsPNmPocof",
         {P("CODEMPR", c1)},
         Levels("CON_FIJ#").mid(3) + Levels("VAL_NIV#").mid(3),
         1,
         1,
         "CON_FIJ4",
         5},
        {"DtsPNmHOCOF",
         {P("CODEMPR", c1), P("CODEMPL", kSpecialist), P("NROCONT", QStringLiteral("2019-0045")),
          P("NUMCONC", 4), P("FECNOVE", Day(2026, 3, 1))},
         Cols("COD_EMPR RMT_HOCO COD_EMPL NRO_CONT NUM_CONC FEC_NOVE VAL_CONC CAN_CONC SUE_BASI OBS_ERVA"),
         2,
         2,
         "VAL_CONC",
         350000.0},
        {"DtsPNmParen",
         {P("CODEMPR", c1)},
         Cols("COD_SUEL VAL_NIVS VAL_PLAN VAL_OCUP USA_NOMB EMP_UNIC TER_ENAU TOM_UBER COD_PROT NUM_DIAS "
              "UTI_AUSE VAL_TIPC "
              "TIP_CARG COD_CARR VAL_TIEM SUE_CONT ACT_SUCF PER_ENEM POR_ENCA VAL_ULPA CAM_DEPE ACT_DEPL"),
         1,
         1,
         "VAL_TIEM",
         QStringLiteral("S")},
        {"DtsPBiAcarg",
         {P("CODEMPR", c1)},
         Cols("COD_EMPR COD_CARG SUE_BAS2 CON_FIA1 CON_FIA2 CON_FIA3") + Levels("CON_FIJ#").mid(3),
         1},
        {"DtsPNmDeenc",
         {P("pcodempr", c1)},
         Cols("ACT_USUA COD_EMPR COD_EMPL NRO_CONT FEC_IENC COD_CCOS COD_CCOR RMT_NIVR"),
         0,
         0},
        {"DtsPActualizaDeenc",
         {P("pcodempr", c1), P("pcodempl", kSpecialist), P("pnrocont", QStringLiteral("2019-0045")),
          P("pfecienc", Day(2026, 2, 2))},
         Cols("COD_EMPL NRO_CONT FEC_IENC COD_CCOS COD_ARBO RMT_NIVE COD_ARBR RMT_NIVR"),
         1,
         1},
        {"DtsPConsecutivo", {P("PCODEMPR", c1)}, Cols("CONSE"), 1, 1, "CONSE", 14},
        {"DtsPActOcup",
         {P("PCODEMPR", c1), P("PRMTANTE", 1)},
         Cols("OCU_PADO"),
         1,
         1,
         "OCU_PADO",
         QStringLiteral("S")},
        {"DtsPValReemp", {P("PCODEMPR", c1), P("PCODEMRE", kProfessional)}, Cols("COD_EMPL"), 1, 1},
        {"DtsPValReempN", {P("PCODEMPR", c1), P("PCODEMRE", kProfessional)}, Cols("COD_EMPL"), 1, 1},
        {"DtsPValReempNs", {P("PCODEMPR", c1), P("PCODEMRE", kDirector)}, Cols("COD_EMPL"), 1, 1},
        {"DtsPVacantes",
         {P("CODEMPR", c1), P("FECINIC", Day(2026, 1, 1)), P("FECFINA", Day(2026, 1, 31))},
         Cols("COD_EMPL COD_CARG NOM_CARG RMT_PLAN COD_CCOS RMT_NIVE COD_ESCA COD_ARBO IDE_ARBO") +
             Levels("COD_NIV#"),
         3,
         3},
        {"DtsPNmAusen",
         {P("CODEMPR", c1), P("PFLCOD_EMPL", kHeadOfHr), P("PSTNRO_CONT", QStringLiteral("2012-0008")),
          P("PDTFEC_INI1", Day(2026, 3, 1)), P("PDTFEC_INI2", Day(2026, 3, 1)),
          P("PDTFEC_FIN1", Day(2026, 3, 31)), P("PDTFEC_FIN2", Day(2026, 3, 31)),
          P("PDTFEC_INI3", Day(2026, 3, 1)), P("PDTFEC_FIN3", Day(2026, 3, 31))},
         Cols("COD_EMPL NRO_CONT FEC_DESD FEC_HAST COD_CONC CAN_AUSE"),
         1,
         1,
         "COD_CONC",
         103},
        {"DtsPMdeja", {P("CODEMPR", c1), P("CODMDEJ", QStringLiteral("01"))}, Cols("NOM_MDEJ"), 1, 1},
        {"DtsPNmCenca",
         {P("PSMCOD_EMPR", c1), P("PFLSEC_CAD", 1.0)},
         Cols("FEC_INIC FEC_FINA NOM_CADE"),
         1,
         1,
         "FEC_FINA",
         Day(2026, 5, 29)},
        {"DtsPAcarg",
         {P("PSMCOD_EMPR", c1), P("PSTCOD_CARG", QStringLiteral("PE2028"))},
         Levels("CON_FIJ#").mid(3) + Levels("CON_FIA#").mid(3),
         1,
         1},
        {"DtsPUpdNmEncar",
         {P("PSMCOD_EMPR", c1), P("PFLCOD_EMRE", kSpecialist), P("PFLSEC_CADE", 1.0)},
         Cols("COD_EMPL SEC_CADE FEC_FINA FEC_FENC"),
         1,
         1,
         "COD_EMPL",
         kProfessional},
        {"DtsPNmEparc",
         {P("CODEMPR", c1)},
         Cols("COD_EMPR CTR_VSCA CTR_CCAO VAL_CAAX"),
         1,
         1,
         "VAL_CAAX",
         QStringLiteral("N")},
        {"DtsPBiHvint1",
         {P("pcodempr", c1), P("pcodempl", kSpecialist), P("pnrocont", QStringLiteral("2019-0045")),
          P("pcodmdej", QStringLiteral("01")), P("presdeja", QStringLiteral("RES-0201")),
          P("pfecdeja", Day(2026, 1, 28))},
         Cols("COD_EMPL NRO_CONT COD_MDEJ IND_ACTI"),
         1,
         1},
        {"DtsPValCadEnc",
         {P("PCODEMPR", c1), P("PFECFENC", Day(2026, 12, 31))},
         Cols("SEC_CADE NOM_CADE FEC_INIC FEC_FINA"),
         1,
         1},
        {"DtsPBiHvint",
         {P("pcodempr", c1), P("pcodempl", kSpecialist), P("pnrocont", QStringLiteral("2019-0045")),
          P("pcodmdej", QStringLiteral("01")), P("presdeja", QStringLiteral("RES-0201")),
          P("pfecdeja", Day(2026, 1, 28))},
         Cols("IND_ACTI ACT_HORA"),
         1,
         1,
         "IND_ACTI",
         QStringLiteral("A")},
        {"DtsPEmplTipcarg",
         {P("P_IND_ACTI", QStringLiteral("A")), P("P_COD_EMPR", c1), P("P_COD_EMPL", kSpecialist),
          P("P_TIP_CARG", QStringLiteral("CA"))},
         Cols("COD_EMPL"),
         1,
         1},
        {"DtsPEmplTipcargPeru",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kDirector), P("P_TIP_CARG", QStringLiteral("CA"))},
         Cols("COD_EMPL"),
         0,
         0},
        {"DtsPGnInfno",
         {P("P_COD_EMPR", c1), P("P_COD_PROG", QStringLiteral("QNmEncar")),
          P("P_TIP_MAIL", QStringLiteral("GE"))},
         Cols("ASU_NTOM CUE_RPOM COR_EMPL COR_JEIN COR_JEES"),
         1,
         1},
        {"DtsPGnCorno",
         {P("P_COD_EMPR", c1), P("P_COD_PROG", QStringLiteral("qnmencar")),
          P("P_TIP_MAIL", QStringLiteral("GE"))},
         Cols("DIR_CORR"),
         2,
         2},
        {"DtsPGnBrenf",
         {P("PCODVARI", QStringLiteral("Q0000008")), P("PCODPAIS", 1), P("PCODEMPR", c1)},
         Cols("VAL_VARI TIP_DATO"),
         0},
        {"DtsPNmEscar",
         {P("PCODEMPR", c1), P("PCODEMPL", kProbation), P("PNROCONT", QStringLiteral("2025-0102"))},
         Cols("COD_EMPL NRO_CONT FEC_PPRU IND_ESCA"),
         1,
         1,
         "IND_ESCA",
         QStringLiteral("U")},
        {"DtsPNmEscarError",
         {P("PCODEMPR", c1), P("PCODEMPL", kDirector), P("PNROCONT", QStringLiteral("2015-0012"))},
         Cols("IND_ESCA"),
         0,
         0},
        {"DtsPGnWebse",
         {P("P_COD_EMPR", c1), P("P_TIP_SERV", QStringLiteral("TRA"))},
         Cols("WES_URLU WES_SERV WES_PEUR"),
         0},
        {"DtsPNmEncar", {}, Cols("COD_EMPR TIP_ENCA COD_EMPL RMT_ENCA RMT_NIVR"), 17},
        {"DtsPNmParenVPVAC",
         {P("P_COD_EMPR", c1)},
         Cols("VAL_PLAN VAL_PVAC"),
         1,
         1,
         "VAL_PVAC",
         QStringLiteral("S")},
        {"DtsPNmEscarVal",
         {P("P_COD_EMPR", c1), P("P_COD_ESCA", QStringLiteral("5"))},
         Cols("IND_ESCA"),
         1,
         1,
         "IND_ESCA",
         QStringLiteral("T")},
        {"DtsPNmAcPlantVal",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kTransitory), P("P_RMT_PLAN", 19)},
         Cols("FEC_FINT"),
         1,
         1,
         "FEC_FINT",
         Day(2026, 10, 31)},
        {"DtsPNmCarel",
         {P("PSM_COD_EMPR", c1), P("PST_COD_CARE", QStringLiteral("CR-PE-TH"))},
         Cols("NOM_CARE"),
         1,
         1},
        {"DtsPValNmAusen",
         {P("PSMCOD_EMPR", c1), P("PFLCOD_EMPL", kHeadOfHr), P("PSTNRO_CONT", QStringLiteral("2012-0008")),
          P("PDTFEC_INIC", Day(2026, 4, 1)), P("PDTFEC_FINA", Day(2026, 4, 30))},
         Cols("FEC_DESD FEC_HAST"),
         1,
         1},
        {"DtsPValNmAusenFgn",
         {P("PSMCOD_EMPR", c1), P("PFLCOD_EMPL", kHeadOfHr), P("PSTNRO_CONT", QStringLiteral("2012-0008")),
          P("P_FEC_DESD", Day(2026, 4, 1)), P("P_FEC_HAST", Day(2026, 4, 30))},
         Cols("FEC_DESD FEC_HAST"),
         1,
         1},
        {"DtsPNmContrActiv",
         {P("PSMCOD_EMPR", c1), P("PFLCOD_EMPL", kRehired)},
         Cols("NRO_CONT"),
         1,
         1,
         "NRO_CONT",
         QStringLiteral("2024-0071")},
        {"DtsPNmParco", {P("P_COD_EMPR", c1)}, Cols("COD_CON1 COD_CON2 COD_CON3"), 1, 1, "COD_CON1", 2},
        {"DtsPNmAusenEncar",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kProfessional), P("P_NRO_CONT", QStringLiteral("2021-0027")),
          P("P_FEC_DESD", Day(2026, 8, 1)), P("P_FEC_HAST", Day(2026, 8, 31)),
          P("P_COD_PROT", Variant::Null())},
         Cols("NOM_CONC FEC_DESD FEC_HAST"),
         1,
         1,
         "NOM_CONC",
         QStringLiteral("LICENCIA NO REMUNERADA")},
        {"DtsPNmComisEncar",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kTechnician), P("P_NRO_CONT", QStringLiteral("2014-0019")),
          P("P_FEC_DESD", Day(2026, 2, 1)), P("P_FEC_HAST", Day(2026, 2, 28))},
         Cols("CONTEO"),
         1,
         1,
         "CONTEO",
         1},
        {"DtsPEncarReempl",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kTechnician), P("P_NRO_CONT", QStringLiteral("2014-0019")),
          P("P_FEC_DESD", Day(2026, 2, 1)), P("P_FEC_HAST", Day(2026, 2, 28))},
         Cols("CONTEO"),
         1,
         1,
         "CONTEO",
         1},
        {"DtsPNmComisPror",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kTechnician), P("P_NRO_CONT", QStringLiteral("2014-0019")),
          P("P_FEC_DESD", Day(2026, 2, 1)), P("P_FEC_HAST", Day(2026, 2, 28))},
         Cols("CONTEO"),
         1,
         1,
         "CONTEO",
         0},
        {"DtsPGnAnive",
         {P("PSM_COD_EMPR", c1), P("PSM_COD_ARBO", 1), P("PST_IDE_ARBO", QStringLiteral("BI")),
          P("PIN_RMT_ANIV", 1)},
         Cols("RMT_ANIV RMT_ANTE NUM_NIVE COD_NIVE NOM_NIVE"),
         1,
         1,
         "NUM_NIVE",
         1},
        {"DtsPGnArbol",
         {P("P_COD_EMPR", c1), P("P_COD_ARBO", 1)},
         Cols("COD_ARBO NOM_ARBO CAN_NIVE CAP_FIJA"),
         1,
         1,
         "CAN_NIVE",
         7},
        {"DtsPGnNivel", {P("P_COD_EMPR", c1)}, Cols("NUM_NIVE COD_NIVE NOM_NIVE"), 7},
        {"DtsPNmEncarAnte",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kSpecialist), P("P_IND_ESTA", QStringLiteral("A")),
          P("P_TIP_INCA1", QStringLiteral("T")), P("P_TIP_INCA2", QStringLiteral("D"))},
         Cols("RMT_PLAR COD_CARR RMT_PLAN COD_ESCA COD_ESCR COD_CARG"),
         1,
         1,
         "RMT_PLAR",
         4},
        {"DtsPAcPlantReem",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kTransitory), P("P_COD_ESCA", 5)},
         Cols("RMT_PLAN COD_CARG"),
         1,
         1,
         "RMT_PLAN",
         19},
        {"DtsPBiCargo",
         {P("P_COD_EMPR", c1), P("P_COD_CARG", QStringLiteral("JO0001"))},
         Cols("SUE_BASI GAS_REPR PRI_TECN PRI_ANTI"),
         1,
         1,
         "SUE_BASI",
         8900000.0},
        {"DtsPNmEncarExist",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kSpecialist), P("P_TIP_ENCA", QStringLiteral("D")),
          P("P_IND_ESTA", QStringLiteral("A")), P("P_FEC_IENC", Day(2026, 3, 1)),
          P("P_FEC_FENC", Day(2026, 3, 31))},
         Cols("CONTEO"),
         1,
         1,
         "CONTEO",
         1},
        {"DtsPNmEncarExistRmt",
         {P("P_COD_EMPR", c1), P("P_TIP_ENCA", QStringLiteral("D")), P("P_IND_ESTA", QStringLiteral("A")),
          P("P_RMT_PLAR", 4), P("P_FEC_IENC", Day(2026, 3, 1)), P("P_FEC_FENC", Day(2026, 3, 31))},
         Cols("CONTEO"),
         1,
         1,
         "CONTEO",
         1},
        {"DtsPNmEncarActivo",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kSpecialist), P("P_NRO_CONT", QStringLiteral("2019-0045")),
          P("P_IND_ESTA", QStringLiteral("A")), P("P_FEC_IENC", Day(2026, 3, 1)),
          P("P_FEC_FENC", Day(2026, 3, 31))},
         Cols("FEC_IENC FEC_FENC"),
         1,
         1,
         "FEC_IENC",
         Day(2026, 2, 2)},
        {"DtsPNmEncarFgn",
         {P("P_COD_EMPR", c1), P("P_COD_EMPL", kSpecialist), P("P_NRO_CONT", QStringLiteral("2019-0045")),
          P("P_FEC_IENC", Day(2026, 3, 1)), P("P_FEC_FENC", Day(2026, 3, 31))},
         Cols("FEC_IENC FEC_FENC"),
         1,
         1},
        {"DtsPBpSinda",
         {P("COD_EMPR", c1), P("COD_EMPL", kTechnician), P("NRO_CONT", QStringLiteral("2014-0019")),
          P("COD_CARG", QStringLiteral("TA3124"))},
         Cols("SUE_BACO"),
         1,
         1,
         "SUE_BACO",
         3350000.0},
        {"DtsPNmVarig", {P("COD_EMPR", c1)}, Cols("VAL_VARI"), 1, 1, "VAL_VARI", QStringLiteral("240")},
        {"DtsPAcPlantNro",
         {P("COD_EMPR", c1), P("COD_EMPL", kDirector)},
         Cols("RMT_PLAN COD_ESCA"),
         1,
         1,
         "RMT_PLAN",
         1},
        {"DtsPGnMoned", {P("P_COD_MONE", 1)}, Cols("SIM_MONE"), 1, 1, "SIM_MONE", QStringLiteral("$")},
        {"DtsPAcPlant",
         {P("codempr", c1), P("rmtplan", 19)},
         Cols("COD_CCOS COD_ARBO IDE_ARBO RMT_NIVE COD_ESCA COD_EMPR RMT_PLAN COD_RTEM MOV_RTEM ACT_HORA "
              "ACT_ESTA ACT_USUA") +
             Levels("COD_NIV#"),
         1,
         1,
         "COD_ESCA",
         QStringLiteral("5")},
        {"DtsPValVaca", {P("CODEMPR", c1), P("RMTPLAN", 17)}, Cols("RMT_PLAN"), 0, 0},
    };
}

// Parameterized fixture, so its tests are written with TEST_P. Conn() is the client's side, used
// for opening, applying and calling; Server() reaches the context and the database behind it, used
// for definitions and for checking what was stored.
class NmProvidersTest : public ServerDbTest {
protected:
    // Without a text the provider answers from its own definition; with one, the tests expect the
    // rows of that text, still under the provider's name. Errors of the server reach the caller as
    // an Exception, which only the case loop catches; elsewhere they fail the test.
    TProviderRecords Open(const QString& provider, const QList<TProviderParam>& params,
                          const Variant& text = Variant()) {
        return Conn().AS_GetRecords(provider, params, text);
    }
    // Searches the fields in order and returns the position of the first match, which is also the
    // index into a row. Case is ignored, so the test does not depend on how a database spells the
    // names of its result columns.
    static int Col(const TProviderRecords& r, const QString& name) {
        for (int i = 0; i < r.fields.size(); ++i)
            if (r.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        // A missing column gives -1, which fails the checks for 0 or more; it must not be used as
        // an index.
        return -1;
    }
};

// Every provider of the module answers its columns, filtered by its parameters; a provider whose
// query the module sends answers the same when the module's text comes with the request.
TEST_P(NmProvidersTest, EveryProviderAnswersTheColumnsTheModuleReads) {
    // A catalog of its own that holds just what RegisterNmProviders adds. The server's catalog is
    // asked for the definitions, but only this one tells which providers need a case.
    TProviderCatalog mine;
    RegisterNmProviders(mine);
    // Names are kept in upper case here and compared in upper case below, so a difference in
    // spelling between the table and the catalog does not count as a missing case.
    QSet<QString> covered;
    for (const TCase& k : Cases()) {
        const QString name = QString::fromLatin1(k.provider);
        // Adds the provider's name to any failure reported in this turn of the loop, since the
        // checks below do not all mention it.
        SCOPED_TRACE(k.provider);
        // Done before the provider is opened, so one that throws is reported for that alone and
        // not a second time as having no case.
        covered.insert(name.toUpper());
        const TProviderDef* def = Server().Context().Providers().Find(name);
        // Fatal, unlike most checks in this loop: def is read further down, and a provider missing
        // from the server ends the whole test.
        ASSERT_NE(def, nullptr);
        TProviderRecords r;
        // An exception of one provider is recorded as a failure and the loop goes on, so a single
        // run shows all the providers that fail to open. The rest of the turn is skipped because r
        // would be empty and its columns would be reported as missing too.
        try {
            r = Open(name, k.params);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        // Runs for empty answers as well: DtsPHVInt must return no rows and still describe its
        // eight columns. Each missing column is reported by itself.
        for (const QString& c : k.columns)
            EXPECT_GE(Col(r, c), 0) << "column " << c.toStdString();
        // The cast keeps the comparison between signed numbers, as the bounds are plain int.
        EXPECT_GE(int(r.rows.size()), k.minRows);
        // Zero is a bound like any other and demands an empty answer, so the test is for 0 or more
        // and not for a value other than 0.
        if (k.maxRows >= 0) {
            EXPECT_LE(int(r.rows.size()), k.maxRows);
        }
        // An empty answer is passed over here because the row count above has already failed if
        // the case wanted a row.
        if (k.firstColumn && !r.rows.empty()) {
            const int c = Col(r, QString::fromLatin1(k.firstColumn));
            // Stops the test before c is used as an index, since Col gives -1 for an unknown name.
            ASSERT_GE(c, 0);
            const Variant& got = r.rows.front()[c];
            // Fixed-length character columns can come back filled up with blanks: NRO_CONT has
            // size 12, so 2024-0071 with its nine characters may carry three more. Trimming the
            // answer makes the same expectation hold whether or not the padding arrives.
            if (k.firstValue.VarType() == TVarType::String) {
                EXPECT_EQ(got.AsString().trimmed(), k.firstValue.AsString()) << k.firstColumn;
            } else {
                // Numbers, dates and null are compared as Variant values without going through
                // text. The value is streamed by hand so that a failure shows what came back.
                EXPECT_TRUE(got == k.firstValue) << k.firstColumn << ": " << got.AsString().toStdString();
            }
        }
        // Only for providers marked as taking their text from the client and having a query on the
        // server. The second opening sends that very query with the same parameters and compares
        // the number of rows, not their contents.
        if (def->clientText && !def->sql.isEmpty()) {
            const TProviderRecords sent = Open(name, k.params, def->sql);
            EXPECT_EQ(sent.rows.size(), r.rows.size()) << "with the module's own text";
        }
    }
    // The check in the other direction: a provider of the module that nobody wrote a case for
    // fails by name. DtsTempo is left out here and is opened with a text of its own in the test of
    // pasted values.
    for (const TProviderDef& d : mine.All()) {
        if (d.name != QLatin1String("DtsTempo")) {
            EXPECT_TRUE(covered.contains(d.name.toUpper())) << d.name.toStdString() << " has no case";
        }
    }
}

// The assignment record: the 133 columns of NM_ENCAR in the table's order, with the eleven key
// fields the provider locates a row by.
TEST_P(NmProvidersTest, AssignmentRecordHasItsColumnsAndKeyFields) {
    const TTableDef* table = Server().Context().Schema().Table(QStringLiteral("NM_ENCAR"));
    ASSERT_NE(table, nullptr);
    // This count and the one of the fields below are fatal because the loop runs to 133 and
    // indexes both lists without looking at their sizes.
    ASSERT_EQ(table->Columns().size(), 133);
    const TProviderRecords r = Open(QStringLiteral("DtsPNmEncar"), {});
    ASSERT_EQ(r.fields.size(), 133);
    // The order of the names does not matter, as the list is only searched.
    const QStringList keys = Cols(
        "COD_EMPR TIP_ENCA COD_EMPL NRO_CONT RMT_PLAN COD_EMRE NRO_CONR RMT_PLAR TIP_ACTU FEC_IENC FEC_FENC");
    // Compares by position: column i of the table must be field i of the answer, so a swapped pair
    // fails even if both names are present.
    for (int i = 0; i < 133; ++i) {
        const TColumnDef& c = table->Columns()[i];
        const TProviderField& f = r.fields[i];
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.type, c.type) << c.name.toStdString();
        EXPECT_EQ(f.size, c.size) << c.name.toStdString();
        // Works both ways: a key field that lost its mark fails, and so does an ordinary column
        // that gained one.
        EXPECT_EQ(f.key, keys.contains(c.name)) << c.name.toStdString();
    }
    // The loop above only shows that schema and provider agree with each other, so a wrong type in
    // the schema could pass it. These samples state type, size and the required mark outright.
    struct TExpect {
        const char* name;
        TFieldType type;
        int size;
        bool required;
    };
    // Only the first entry names its type. The compiler deduces the list's element type from it,
    // and the bare braces after it are converted to the same type, so it has to keep the name if
    // the order changes.
    for (const TExpect& e : {TExpect{"COD_EMPR", TFieldType::ftSmallint, 0, true},
                             {"NRO_CONT", TFieldType::ftFixedChar, 12, true},
                             {"COD_EMPL", TFieldType::ftFloat, 0, true},
                             {"SUE_BASI", TFieldType::ftCurrency, 4, true},
                             {"FEC_IENC", TFieldType::ftDateTime, 0, true},
                             {"OBS_REVO", TFieldType::ftFixedChar, 255, false},
                             {"EST_APRO", TFieldType::ftString, 2, false},
                             {"RMT_ENCA", TFieldType::ftInteger, 0, false},
                             {"HOR_INIC", TFieldType::ftSmallint, 0, false},
                             {"TOM_UBER", TFieldType::ftFixedChar, 1, true}}) {
        const TColumnDef* c = table->Column(QString::fromLatin1(e.name));
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->type, e.type) << e.name;
        EXPECT_EQ(c->size, e.size) << e.name;
        EXPECT_EQ(c->required, e.required) << e.name;
    }
    // Every table of the module carries the audit columns.
    TSchema schema;
    // Filled with the tables of this module alone, so the check on the audit columns does not
    // reach tables that others may have put into the server's schema.
    RegisterNmTables(schema);
    for (const TTableDef* t : schema.Tables())
        for (const char* a : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"})
            EXPECT_NE(t->Column(QString::fromLatin1(a)), nullptr) << t->Name().toStdString() << " " << a;
}

// A new assignment goes into NM_ENCAR; a second one with the same number in the company is
// refused with a clear message and writes nothing.
TEST_P(NmProvidersTest, NewAssignmentIsAppliedAndARepeatedNumberIsRefused) {
    // Builds the insert of a complete assignment in which only the number and the start date vary.
    // Two rows made with the same number and different dates therefore differ in their dates and
    // in nothing else.
    auto newRow = [](int number, const QDate& start) {
        // The end is four days after the start, so a start on 7 September gives an end on the
        // 11th, five days with both ends counted.
        const Variant from = TDateTime::FromQDate(start), to = TDateTime::FromQDate(start.addDays(4));
        TDeltaRow d;
        d.kind = TUpdateKind::ukInsert;
        // COD_EMPR has to stay the first entry, because the last step of this test changes the
        // company through index 0. The contract number is sent with trailing blanks on purpose;
        // the check after the insert trims what it reads back.
        d.newValues = {{QStringLiteral("COD_EMPR"), 1},
                       {QStringLiteral("TIP_ENCA"), QStringLiteral("D")},
                       {QStringLiteral("COD_EMPL"), kTechnician},
                       {QStringLiteral("NRO_CONT"), QStringLiteral("2014-0019  ")},
                       {QStringLiteral("COD_CARG"), QStringLiteral("TA3124")},
                       {QStringLiteral("SUE_BASI"), Variant::Currency(3100000)},
                       {QStringLiteral("RMT_PLAN"), 9},
                       {QStringLiteral("COD_EMRE"), kProfessional},
                       {QStringLiteral("NRO_CONR"), QStringLiteral("2021-0027")},
                       {QStringLiteral("COD_CARR"), QStringLiteral("PU2044")},
                       {QStringLiteral("SUE_BASR"), Variant::Currency(4700000)},
                       {QStringLiteral("RMT_PLAR"), 7},
                       {QStringLiteral("FEC_INIC"), from},
                       {QStringLiteral("FEC_FINA"), to},
                       {QStringLiteral("TIP_ACTU"), QStringLiteral("C")},
                       {QStringLiteral("IND_ESTA"), QStringLiteral("A")},
                       {QStringLiteral("ACT_USUA"), QStringLiteral("DEMO")},
                       {QStringLiteral("ACT_HORA"),
                        TDateTime::FromQDateTime(QDateTime(QDate(2026, 9, 1), QTime(10, 0)))},
                       {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
                       {QStringLiteral("FEC_IENC"), from},
                       {QStringLiteral("FEC_FENC"), to},
                       {QStringLiteral("TOM_UBER"), QStringLiteral("S")},
                       {QStringLiteral("RMT_ENCA"), number},
                       {QStringLiteral("EST_APRO"), QStringLiteral("AP")}};
        return d;
    };
    // Takes the number the provider reports and adds one. With the 14 that the case table expects
    // from DtsPConsecutivo, the new assignment gets 15.
    const int next =
        Open(QStringLiteral("DtsPConsecutivo"), {P("PCODEMPR", 1)}).rows.front()[0].AsInteger() + 1;
    TApplyResult ok =
        Conn().AS_ApplyUpdates(QStringLiteral("DtsPNmEncar"), {newRow(next, QDate(2026, 9, 7))});
    // Fatal, since the later steps need the stored row. The message part is evaluated only when
    // the assertion fails, so front() is never called on an empty list.
    ASSERT_TRUE(ok.errors.isEmpty()) << ok.errors.front().message.toStdString();
    EXPECT_EQ(ok.applied, 1);
    // Reads the table directly with SQL, so the result does not depend on the provider under test.
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db,
                         QStringLiteral("SELECT NRO_CONT FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = :N"),
                         {{QStringLiteral("N"), next}})
                  .AsString()
                  .trimmed(),
              QStringLiteral("2014-0019"));

    // The start moves by a week, which makes FEC_IENC and FEC_FENC differ from the stored row. The
    // key fields are thus not the same, and the repeated number is what remains to refuse.
    const TApplyResult refused =
        Conn().AS_ApplyUpdates(QStringLiteral("DtsPNmEncar"), {newRow(next, QDate(2026, 9, 14))});
    EXPECT_EQ(refused.applied, 0);
    ASSERT_EQ(refused.errors.size(), 1);
    // The message must at least name the table; its exact wording is left open.
    EXPECT_TRUE(refused.errors.front().message.contains(QLatin1String("NM_ENCAR")))
        << refused.errors.front().message.toStdString();
    // Still one row with this number: the refused insert left nothing behind.
    EXPECT_EQ(Db::Scalar(*db,
                         QStringLiteral("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = :N"),
                         {{QStringLiteral("N"), next}})
                  .AsInteger(),
              1);

    // The same number in the other company is another assignment.
    TDeltaRow other = newRow(next, QDate(2026, 9, 14));
    // Index 0 is COD_EMPR in the list built by newRow. With company 2 the same number is accepted,
    // so numbers are unique within a company and not across the table.
    other.newValues[0].second = 2;
    EXPECT_EQ(Conn().AS_ApplyUpdates(QStringLiteral("DtsPNmEncar"), {other}).applied, 1);
}

// Two time-control assignments of one employee on one day share the eleven key fields: a change
// located by them (and by the original value of what it changes, the same in both) is refused
// instead of written into both.
TEST_P(NmProvidersTest, AmbiguousKeyOfTimeControlAssignmentsIsRefused) {
    // Reads one of the two rows by its number, which is unique in the company, to get its original
    // values as a client would hold them.
    const TProviderRecords r =
        Open(QStringLiteral("DtsPNmEncar"), {},
             QStringLiteral("SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 10"));
    ASSERT_EQ(r.rows.size(), 1u);
    TDeltaRow d;
    d.kind = TUpdateKind::ukModify;
    // Sends every column of the row as its old value, paired with the field names by position,
    // while the new values carry only what changes.
    for (int i = 0; i < r.fields.size(); ++i)
        d.oldValues.append({r.fields[i].name, r.rows.front()[i]});
    // Located by the hours it changed the row would be found alone: the ambiguity shows with a
    // change of what both rows share.
    d.newValues = {{QStringLiteral("POR_ENCA"), 55}};
    const TApplyResult res = Conn().AS_ApplyUpdates(QStringLiteral("DtsPNmEncar"), {d});
    EXPECT_EQ(res.applied, 0);
    ASSERT_EQ(res.errors.size(), 1);
    auto db = Server().OpenDb();
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral("SELECT HOR_FINA FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 10"))
            .AsInteger(),
        12);
}

// The vacancy list of the usual settings: vacant positions and occupied ones in a transitory
// state, without those covered in the period or held by an active appointment.
TEST_P(NmProvidersTest, VacancyListLeavesOutCoveredAndAppointedPositions) {
    // Returns the plan numbers of the vacancies in a period. They are sorted so that the
    // comparison does not depend on the order in which a database returns the rows.
    auto plans = [&](const QDate& from, const QDate& to) {
        const TProviderRecords r =
            Open(QStringLiteral("DtsPVacantes"), {P("CODEMPR", 1), P("FECINIC", TDateTime::FromQDate(from)),
                                                  P("FECFINA", TDateTime::FromQDate(to))});
        QList<int> out;
        for (const auto& row : r.rows)
            out.append(row[Col(r, QStringLiteral("RMT_PLAN"))].AsInteger());
        std::sort(out.begin(), out.end());
        return out;
    };
    // January: plan 16 is covered by a commission, plan 17 held by an appointment.
    EXPECT_EQ(plans(QDate(2026, 1, 1), QDate(2026, 1, 31)), (QList<int>{15, 18, 19}));
    // May: plan 15 covered since April, plan 18 since May 4th; plan 16 still covered.
    EXPECT_EQ(plans(QDate(2026, 5, 10), QDate(2026, 5, 20)), (QList<int>{19}));
    // November: every assignment on those plans has ended.
    EXPECT_EQ(plans(QDate(2026, 11, 1), QDate(2026, 11, 30)), (QList<int>{15, 16, 18, 19}));

    // With the flag of the special licences the picker asks for the movement states instead.
    const TProviderDef* def = Server().Context().Providers().Find(QStringLiteral("DtsPVacantes"));
    // Works on a copy of the server's query and swaps fragments of it, so the fragments below must
    // match that query character for character, line breaks included.
    QString text = def->sql;
    // The first form keeps a position that is vacant or whose state has IND_ESCA 'T'. The second
    // keeps one that is vacant or whose COD_ESCA is listed in AC_PAESC with movement type S, N or
    // G; the trimming removes padding before the lookup.
    text.replace(QStringLiteral("AND ((A.COD_EMPL = 0) OR (A.COD_EMPL <> 0 AND C.IND_ESCA = 'T'))"),
                 QStringLiteral("AND (LTRIM(RTRIM(A.COD_ESCA)) IN (SELECT COD_ESCA FROM AC_PAESC\n"
                                "WHERE COD_EMPR = :CODEMPR\n"
                                "AND TIP_MOVI IN ('S','N','G'))\n"
                                "OR (A.COD_EMPL = 0)  )"));
    // Adds a condition in front of the one on the dates. The IS NULL part is needed because in SQL
    // a null compared with <> is neither true nor false, and rows without a COD_MOVF would drop
    // out.
    text.replace(QStringLiteral("\nAND ((E.FEC_INIC"),
                 QStringLiteral("\nAND ((E.COD_MOVF <> '36') OR (E.COD_MOVF IS NULL))\nAND ((E.FEC_INIC"));
    // A replacement that finds nothing leaves the text as it is without any error. If neither
    // fragment were found, the opening below would only repeat the ordinary query.
    ASSERT_NE(text, def->sql);
    const TProviderRecords r =
        Open(QStringLiteral("DtsPVacantes"),
             {P("CODEMPR", 1), P("FECINIC", Day(2026, 1, 1)), P("FECFINA", Day(2026, 1, 31))}, text);
    QList<int> got;
    for (const auto& row : r.rows)
        got.append(row[Col(r, QStringLiteral("RMT_PLAN"))].AsInteger());
    std::sort(got.begin(), got.end());
    // The same plans as in January with the ordinary query: on the demo data both ways of choosing
    // the states agree.
    EXPECT_EQ(got, (QList<int>{15, 18, 19}));
}

// Values that the module's texts once pasted into the SQL travel as parameters: the position type
// of the vacancy list and the replaced employee's contract of the previous-assignment search, a
// quote inside them included.
TEST_P(NmProvidersTest, PastedValuesTravelAsParameters) {
    const TProviderDef* vacancies = Server().Context().Providers().Find(QStringLiteral("DtsPVacantes"));
    ASSERT_NE(vacancies, nullptr);
    // The condition is added at the very end, so the provider's query has to end inside its WHERE
    // clause; an ORDER BY there would break this text.
    const QString career = vacancies->sql + QStringLiteral("\nAND A.TIP_CARG = :TIP_CARG");
    // Sends the three usual parameters and TIP_CARG, which serves the added condition, and returns
    // the number of rows.
    auto listed = [&](const QString& type) {
        return Open(QStringLiteral("DtsPVacantes"),
                    {P("CODEMPR", 1), P("FECINIC", Day(2026, 1, 1)), P("FECFINA", Day(2026, 1, 31)),
                     P("TIP_CARG", type)},
                    career)
            .rows.size();
    };
    // All three vacancies of January have the type CA, so the filter keeps the full list.
    EXPECT_EQ(listed(QStringLiteral("CA")), 3u);
    // A quote inside a value must neither raise an SQL error nor match anything. Pasted into the
    // text it would have closed the literal early.
    EXPECT_EQ(listed(QStringLiteral("C'A")), 0u);

    // Finds assignments that touch a period: one that starts in it, one that ends in it, or one
    // that spans it. An assignment from 2 February to 15 April has both ends outside March, so
    // only the third branch finds it. The two dates occur three times each in the text but are
    // passed once, by name.
    const QString previous = QStringLiteral("select rmt_enca from nm_encar\n"
                                            "where cod_empr = :codempr\n"
                                            "  and cod_empl = :codempl\n"
                                            "  and nro_cont = :nrocont\n"
                                            "  and ((fec_ienc between :fecinic and :fecfina)\n"
                                            "    or (fec_fenc between :fecinic and :fecfina)\n"
                                            "    or (fec_ienc < :fecinic and fec_fenc > :fecfina))");
    // Gives the number of the first assignment found, or 0 when there is none. DtsTempo is the
    // provider used for such free texts.
    auto found = [&](const QString& contract) {
        const TProviderRecords r = Open(QStringLiteral("DtsTempo"),
                                        {P("codempr", 1), P("codempl", kSpecialist), P("nrocont", contract),
                                         P("fecinic", Day(2026, 3, 1)), P("fecfina", Day(2026, 3, 31))},
                                        previous);
        return r.rows.empty() ? 0 : r.rows.front()[0].AsInteger();
    };
    EXPECT_EQ(found(QStringLiteral("2019-0045")), 1);
    // Bound as a value, the whole string is compared with nro_cont and equals no contract, so the
    // words after the quote have no effect on the condition.
    EXPECT_EQ(found(QStringLiteral("2019-0045' OR '1'='1")), 0);
}

// The prototype's concepts do not count as absences; without prototype every absence counts.
TEST_P(NmProvidersTest, PrototypeLeavesItsConceptsOutOfTheAbsences) {
    // Counts the absences of one contract in August 2026 and varies nothing but the prototype, so
    // a different count can only come from it.
    auto count = [&](const Variant& prototype) {
        return Open(QStringLiteral("DtsPNmAusenEncar"),
                    {P("P_COD_EMPR", 1), P("P_COD_EMPL", kProfessional),
                     P("P_NRO_CONT", QStringLiteral("2021-0027")), P("P_FEC_DESD", Day(2026, 8, 1)),
                     P("P_FEC_HAST", Day(2026, 8, 31)), P("P_COD_PROT", prototype)})
            .rows.size();
    };
    // The one absence of that month is counted without a prototype. Prototype 1 leaves its concept
    // out, which gives 0, and prototype 2 does not, so it counts again.
    EXPECT_EQ(count(Variant::Null()), 1u);
    EXPECT_EQ(count(1), 0u);
    EXPECT_EQ(count(2), 1u);
}

// The personnel movement of an assignment, as the module sends it through EjecutarSQL: the text
// with 41 named parameters and the values in their order, most of them null.
TEST_P(NmProvidersTest, PersonnelMovementStatementRunsThroughEjecutarSQL) {
    // One list for everything: the columns of the INSERT, the names of the parameters and the
    // order of the values are all derived from it, so they cannot drift apart. It has 22 names,
    // seven levels and 12 more names, 41 in all.
    const QStringList cols =
        Cols("ACT_USUA ACT_HORA ACT_ESTA COD_EMPR COD_EMPL COD_EMAP TIP_REGI NRO_RESO FEC_RESO COD_MDEJ "
             "OBS_ERVA RMT_PLAN FEC_NOTI FEC_RESE PRO_NOMB PRO_ACEP COD_ESCA COD_CARG IND_REVO COD_CCOS "
             "COD_ARBO IDE_ARBO") +
        Levels("COD_NIV#") +
        Cols("RMT_NIVE RMT_PLAA RES_ORDI FEC_RORD COD_CENP FEC_PRES ACT_PRES FEC_RETI FEC_RREV "
             "RES_REVO FEC_ACLA RES_ACLA");
    ASSERT_EQ(cols.size(), 41);
    QStringList params;
    for (const QString& c : cols)
        params.append(QStringLiteral(":P") + c);
    // Gives INSERT INTO AC_MRENO (ACT_USUA, ...) VALUES (:PACT_USUA, ...). Both lists go into a
    // single arg call, which fills the two places in one pass.
    const QString sql = QStringLiteral("INSERT INTO AC_MRENO (%1) VALUES (%2)")
                            .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    // Holds values for 17 of the 41 columns; the other 24 are sent as null. A name that is not in
    // cols would go unused without any error.
    QHash<QString, Variant> v{
        {QStringLiteral("ACT_USUA"), QStringLiteral("DEMO")},
        {QStringLiteral("ACT_HORA"), TDateTime::FromQDateTime(QDateTime(QDate(2026, 9, 1), QTime(11, 5)))},
        {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
        {QStringLiteral("COD_EMPR"), 1},
        {QStringLiteral("COD_EMPL"), kTechnician},
        {QStringLiteral("COD_EMAP"), 0},
        {QStringLiteral("TIP_REGI"), QStringLiteral("Y")},
        {QStringLiteral("NRO_RESO"), QStringLiteral("RES-0900")},
        {QStringLiteral("FEC_RESO"), Day(2026, 8, 28)},
        {QStringLiteral("COD_MDEJ"), QStringLiteral("01")},
        {QStringLiteral("RMT_PLAN"), 9},
        {QStringLiteral("COD_ESCA"), QStringLiteral("5")},
        {QStringLiteral("COD_CARG"), QStringLiteral("PU2044")},
        {QStringLiteral("COD_CCOS"), 300},
        {QStringLiteral("COD_ARBO"), 1},
        {QStringLiteral("IDE_ARBO"), QStringLiteral("BI")},
        {QStringLiteral("COD_CENP"), 300}};
    // The text comes first and the 41 values follow in the order of their parameters, 42 entries
    // in all. They are matched by position, so no column may be skipped: one without a value still
    // needs its null.
    VariantList in{sql};
    for (const QString& c : cols)
        in.append(v.value(c, Variant::Null()));
    // The list is wrapped in one Variant, so the call gets a single argument that is a list and
    // not 42 arguments.
    const TCallResult res = Conn().AS_Call(QStringLiteral("EjecutarSQL"), {Variant(in)});
    // The result 0 stands for success; otherwise the error text of the call is shown.
    ASSERT_EQ(res.result.AsInteger(), 0) << res.error.toStdString();
    auto db = Server().OpenDb();
    EXPECT_EQ(
        Db::Scalar(
            *db, QStringLiteral("SELECT COUNT(*) FROM AC_MRENO WHERE COD_EMPR = 1 AND NRO_RESO = 'RES-0900'"))
            .AsInteger(),
        1);
}

// `seed --rows N` writes N assignments, each with its employee's contract, the replaced
// employee's contract (or a vacant plan position) and its detail row.
TEST_P(NmProvidersTest, SeedWritesConsistentAssignments) {
    // Returns the number of rows written per table. A table missing from the map reads as 0
    // through value() and fails the comparison.
    const QMap<QString, int> inserted = Server().Context().Seed(300);
    EXPECT_EQ(inserted.value(QStringLiteral("NM_ENCAR")), 300);
    EXPECT_EQ(inserted.value(QStringLiteral("NM_DEENC")), 300);
    auto db = Server().OpenDb();
    // Seeded rows carry the user SEED, which keeps the demo assignments out of the counts below.
    // The text starts with a blank because it is appended to SELECT COUNT(*).
    const QString seeded = QStringLiteral(" FROM NM_ENCAR E WHERE E.ACT_USUA = 'SEED'");
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*)") + seeded).AsInteger(), 300);
    // Counts the seeded rows that have no matching contract, so 0 means that every one has it. The
    // checks that follow use the same pattern.
    EXPECT_EQ(
        Db::Scalar(
            *db, QStringLiteral("SELECT COUNT(*)") + seeded +
                     QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM NM_CONTR C WHERE C.COD_EMPR = E.COD_EMPR "
                                    "AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = E.NRO_CONT)"))
            .AsInteger(),
        0);
    // A COD_EMRE of 0 marks a vacant position with nobody to replace, so those rows are left out;
    // for the others the contract must belong to the replaced employee.
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*)") + seeded +
                                  QStringLiteral(
                                      " AND E.COD_EMRE <> 0 AND NOT EXISTS (SELECT 1 FROM NM_CONTR C WHERE "
                                      "C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMRE AND C.NRO_CONT = "
                                      "E.NRO_CONR)"))
                  .AsInteger(),
              0);
    // Holds for all seeded rows, whether somebody is replaced or the position is vacant: RMT_PLAR
    // must be a position of the same company.
    EXPECT_EQ(
        Db::Scalar(
            *db, QStringLiteral("SELECT COUNT(*)") + seeded +
                     QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM AC_PLANT P WHERE P.COD_EMPR = E.COD_EMPR "
                                    "AND P.RMT_PLAN = E.RMT_PLAR)"))
            .AsInteger(),
        0);
    // The detail row is found by company, employee and start date, so these three have to be
    // written alike in both tables.
    EXPECT_EQ(
        Db::Scalar(
            *db, QStringLiteral("SELECT COUNT(*)") + seeded +
                     QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM NM_DEENC D WHERE D.COD_EMPR = E.COD_EMPR "
                                    "AND D.COD_EMPL = E.COD_EMPL AND D.FEC_IENC = E.FEC_IENC)"))
            .AsInteger(),
        0);
}

// Bodies written with TEST_P do not run until the suite is instantiated, so this line is what puts
// the tests above on the databases.
ZEL_SERVER_DB_TESTS(NmProvidersTest);

} // namespace
