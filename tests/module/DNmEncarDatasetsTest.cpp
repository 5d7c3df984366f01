/*
 * Opens the datasets of TDtmNmEncar against a server and compares what comes back with fixed
 * tables of expectations. Cases() holds one row per dataset, and the first parameterised test
 * walks it: find the dataset by name, compare provider and parameter names, bind the values, open,
 * check columns and rows, close. The fixture gives each parameterised test its own module on the
 * test connection. Two further server tests cover the declared fields of QryNmEncar and the
 * datasets whose text is set at run time. The plain tests at the end build a module without a
 * connection and check only its SQL texts and parameter types.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "platform/core/Strings.h"
#include "platform/data/Component.h"
#include "platform/data/Params.h"
#include "support/ServerFixture.h"

#include <QSet>

#include <gtest/gtest.h>

// Every dataset of the assignment data module opened against the real server with the demo
// data: its provider, its parameters in the module's order with the values the rules give them,
// and the columns the rules read. On SQLite and PostgreSQL.

namespace {

// Wraps a calendar date as a Variant so it can stand in a row's value list, as a parameter or as
// an expected first value. As an expected value it takes the numeric branch of the comparison,
// because it is not a string.
Variant Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// Turns a blank-separated literal into a list of names. Long lists are written as adjacent
// literals, so each piece needs its trailing blank: without it "RMT_NIVE" and "COD_CCOR" would
// fuse into one name and the column check would fail. Empty parts are skipped, so a doubled blank
// does not produce an empty name.
QStringList Words(const char* list) {
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}
// Builds numbered column names by putting each number of the closed range in place of '#'.
// Levels("COD_NIV#") gives COD_NIV1 to COD_NIV7, Levels("COD_NI#R") gives COD_NI1R to COD_NI7R,
// and Levels("VAL_FIJ#", 4, 8) gives the five names VAL_FIJ4 to VAL_FIJ8.
QStringList Levels(const char* pattern, int from = 1, int to = 7) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QString::fromLatin1(pattern).replace(u'#', QString::number(i)));
    return out;
}

// People and positions of the first demo company.
const double kDirector = 79456123;       // holds plan position 1
// Used with contract 2012-0008. The absence queries ask for 1 to 31 March and 1 to 30 April 2026
// and must each find at least one row, so the demo data has to keep an absence that answers both
// periods.
const double kHeadOfHr = 43765432;       // on leave, replaced in chain 1
// The rows tie this person to position 4: QryNmEncarAnte must return RMT_PLAR 4 first, and
// QryNmEncarExistRmt, asked for type D on position 4 in March 2026, must return a CONTEO of
// exactly 1. Demo data that adds another match there breaks the second check.
const double kSpecialist = 1020345678;   // covers the head (type D), chain 1, contract 2019-0045
// Bound as PCODEMRE in QryValReemp and QryValReempN, and as the employee in QryNmAusenEncar for
// August 2026, where the last parameter, P_COD_PROT, is deliberately a null Variant and a row must
// still come back.
const double kProfessional = 1019876543; // covers the specialist, contract 2021-0027
// The three queries that return CONTEO for this person all use 1 to 28 February 2026. Only the
// presence of a row is checked there, not the number in CONTEO.
const double kTechnician = 79888111;     // commission (type F), contract 2014-0019
// QryNmEscar joins the contract to its NM_ESCAR row through COD_ESCA, and the first row must read
// IND_ESCA "U". Changing the COD_ESCA of this contract in the demo data can therefore fail that
// row.
const double kProbation = 52987654;      // contract 2025-0102 in probation
// Having two contracts is the point: QryNmContrActiv receives only the company and the employee,
// and its first row must be 2024-0071, which shows that the ended contract does not come first.
const double kRehired = 1030111222;      // an ended contract and the active 2024-0071
// Position 19 links three rows: QryAcPlant and QryNmAcPlantVal receive it as a parameter, while
// QryAcPlantReem receives only the employee and state 5 and must find 19 by itself.
const double kTransitory = 1026777888;   // plan position 19 in a transitory state

// One expectation per dataset. Rows are filled by position, so the order of these fields matters:
// a row may stop early and keep the defaults, but one that sets firstColumn must first write {}
// for pending.
struct TCase {
    const char* dataset;
    // Spelled out because it cannot be derived from the dataset's name: QryBiEmple and QryBiEmpleR
    // share DtsPBiEmple, and QryGnEmpre uses DtsGnEmpre without the P that the other Qry rows have
    // after Dts.
    const char* provider;
    // Compared with case, so pcodempr and PCODEMPR are different here. The spelling is that of the
    // dataset's parameter and not of its SQL: QryNmDeenc lists pcodempr although its text writes
    // :PCODEMPR.
    QStringList params;  // in the module's order and spelling
    // Matched to params by index and not by name. Swapping two values still passes the size check
    // and only shows up as a failed open or as wrong rows.
    VariantList values;  // one per parameter
    // An empty list checks no column, as for QryValNmAusen, where opening and finding a row is all
    // that matters. QryNmParen and QryNmEncar take their lists from the module's own static
    // functions, so those two follow the module when its columns change.
    QStringList columns; // columns the rules read
    // A lower bound, so extra demo rows do no harm. Zero still proves that the dataset opens and
    // answers its columns; it is the only possible bound for texts such as the one of QryNmDeenc,
    // whose "1=0" rejects every row. QryConsecutivo can ask for 1 even on an empty table, because
    // a MAX without grouping always returns one row.
    int minRows = 0;
    QStringList pending = {};          // columns the server does not answer yet (reported, not checked)
    // Compared only when the dataset has rows. A row that sets it should therefore also ask for at
    // least one record, as the ones here do; with a minimum of zero an empty result would pass
    // without a comparison.
    const char* firstColumn = nullptr; // a value of the first row that shows the filter at work
    Variant firstValue = Variant();
};

// Builds the whole table anew on each call. The name pointers refer to string literals, so copies
// of a row stay valid after the function returns.
QList<TCase> Cases() {
    // The company code that nearly all rows bind. Other ones in the table are different keys that
    // happen to be equal, such as the 1.0 for a chain in QryNmCenca, written as a double to suit a
    // parameter declared ftFloat.
    const Variant c1 = 1;
    // Bound to different parameters according to the dataset: P_IND_ACTI in QryEmplTipcarg,
    // P_IND_ESTA in the QryNmEncar lookups.
    const Variant a = QStringLiteral("A");
    // A new module dataset needs a row here or an entry in kNotOpened, and the total checked at
    // the end of the walk must grow with it. Where a first value is expected, the result depends
    // on the query's order: QryNmCenca sorts by FEC_FINA ascending, so 29 May 2026 must be the
    // earliest end among the rows of chain 1 that have no employee.
    return {
        {"QryBiEmple",
         "DtsPBiEmple",
         Words("P_COD_EMPR P_COD_EMPL"),
         {c1, kDirector},
         Words("COD_EMPL NOM_EMPL APE_EMPL TIP_DOCU"),
         1,
         {},
         "NOM_EMPL",
         QStringLiteral("CARLOS ANDRES")},
        {"QryPlanta",
         "DtsPPlanta",
         Words("CODEMPR"),
         {c1},
         Words("COD_EMPL COD_CARG RMT_PLAN COD_CCOS RMT_NIVE COD_ESCA") + Levels("COD_NIV#"),
         10},
        {"QryCargos",
         "DtsPCargos",
         Words("CODEMPR CODCARG"),
         {c1, QStringLiteral("JO0001")},
         Words("COD_EMPR COD_CARG NOM_CARG SUE_BASI GAS_REPR PRI_TECN PRI_ANTI COD_NIVE"),
         1},
        {"QryNiveles",
         "DtsPNiveles",
         Words("CODEMPR"),
         {c1},
         Words("COD_NIVE NOM_NIVE NUM_NIVE RMT_ANIV"),
         7},
        {"QryCCos", "DtsPCCos", Words("CODEMPR CODCCOS"), {c1, 100}, Words("COD_CCOS NOM_CCOS"), 1},
        {"QryHVInt", "DtsPHVInt", {}, {}, Words("COD_EMPR COD_EMPL NRO_CONT IND_ACTI OBS_ERVA"), 0},
        {"QryNmContr",
         "DtsPNmContr",
         Words("CODEMPR P_COD_EMPL P_NRO_CONT"),
         {c1, kHeadOfHr, QStringLiteral("2012-0008")},
         Words("FEC_INGR FEC_PPRU COD_CARG COD_ESCA COD_CCOS COD_CENP COD_ARBO IDE_ARBO RMT_NIVE SUE_BASI "
               "CON_FIJ1 "
               "CON_FIJ2 CON_FIJ3 OBS_ERVA IND_ACTI RMT_PLAN GAS_PERS COD_CARE") +
             Levels("COD_NIV#"),
         1},
        {"QryConce", "DtsPConce", Words("CODEMPR"), {c1}, Words("cod_conc abr_conc nom_conc"), 1},
        {"QryEscar",
         "DtsPEscar",
         Words("CODEMPR CODESCA"),
         {c1, QStringLiteral("5")},
         Words("COD_EMPR COD_ESCA NOM_ESCA IND_ESCA"),
         1,
         {},
         "IND_ESCA",
         QStringLiteral("T")},
        {"QryEscarR", "DtsPEscarR", Words("CODEMPR"), {c1}, Words("COD_ESCA NOM_ESCA IND_ESCA"), 2},
        {"QryBusEncar", "DtsPBusEncar", {}, {}, {}, 0},
        {"QryBorrar", "DtsPBorrar", {}, {}, {}, 0},
        {"QryNmGprot", "DtsPNmGprot", Words("codempr codgpro"), {c1, 1}, Words("cod_pare dia_toma"), 1},
        {"QryNmOcofi1",
         "DtsPNmOcofi1",
         Words("CODEMPR"),
         {c1},
         Words("COD_EMPR COD_EMPL NRO_CONT IND_ACTI") + Levels("VAL_FIJ#", 4, 8),
         0},
        {"QryNmPocof",
         "DtsPNmPocof",
         Words("CODEMPR"),
         {c1},
         Levels("CON_FIJ#", 4, 8) + Levels("VAL_NIV#", 4, 8),
         1},
        {"QryNmHOCOF",
         "DtsPNmHOCOF",
         Words("CODEMPR CODEMPL NROCONT NUMCONC FECNOVE"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), 4, Day(2026, 3, 1)},
         Words("FEC_NOVE VAL_CONC"),
         1},
        {"QryNmParen", "DtsPNmParen", Words("CODEMPR"), {c1}, TDtmNmEncar::ColumnasNmParen(), 1},
        {"QryBiAcarg",
         "DtsPBiAcarg",
         Words("CODEMPR"),
         {c1},
         Words("COD_CARG SUE_BAS2 CON_FIA1 CON_FIA2 CON_FIA3") + Levels("CON_FIJ#", 4, 8),
         1},
        {"QryNmDeenc",
         "DtsPNmDeenc",
         Words("pcodempr"),
         {c1},
         Words("ACT_USUA ACT_HORA ACT_ESTA COD_EMPR COD_EMPL NRO_CONT FEC_IENC COD_CCOS COD_ARBO IDE_ARBO "
               "RMT_NIVE "
               "COD_CCOR COD_ARBR IDE_ARBR RMT_NIVR") +
             Levels("COD_NIV#") + Levels("COD_NI#R"),
         0},
        {"QryActualizaDeenc",
         "DtsPActualizaDeenc",
         Words("pcodempr pcodempl pnrocont pfecienc"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), Day(2026, 2, 2)},
         Words("COD_EMPL NRO_CONT FEC_IENC COD_CCOS"),
         1},
        {"QryConsecutivo", "DtsPConsecutivo", Words("PCODEMPR"), {c1}, Words("CONSE"), 1},
        {"QryActOcup", "DtsPActOcup", Words("PCODEMPR PRMTANTE"), {c1, 1}, Words("OCU_PADO"), 1},
        {"QryValReemp",
         "DtsPValReemp",
         Words("PCODEMPR PCODEMRE"),
         {c1, kProfessional},
         Words("COD_EMPL"),
         1},
        {"QryValReempN",
         "DtsPValReempN",
         Words("PCODEMPR PCODEMRE"),
         {c1, kProfessional},
         Words("COD_EMPL"),
         1},
        {"QryValReempNs",
         "DtsPValReempNs",
         Words("PCODEMPR PCODEMRE"),
         {c1, kDirector},
         Words("cod_empl"),
         1},
        // The picker sets the text and the parameters; here the provider's own text for a period.
        {"QryVacantes",
         "DtsPVacantes",
         Words("CODEMPR FECINIC FECFINA"),
         {c1, Day(2026, 1, 1), Day(2026, 1, 31)},
         Words("COD_EMPL COD_CARG NOM_CARG RMT_PLAN COD_CCOS RMT_NIVE COD_ESCA COD_ARBO IDE_ARBO") +
             Levels("COD_NIV#"),
         1},
        {"QryAcPlant",
         "DtsPAcPlant",
         Words("codempr rmtplan"),
         {c1, 19},
         Words("cod_ccos cod_arbo ide_arbo rmt_nive COD_ESCA cod_empr rmt_plan COD_RTEM MOV_RTEM act_hora "
               "act_esta "
               "act_usua") +
             Levels("cod_niv#"),
         1},
        {"QryValVaca", "DtsPValVaca", Words("CODEMPR RMTPLAN"), {c1, 17}, Words("RMT_PLAN"), 0},
        {"QryNmAusen",
         "DtsPNmAusen",
         Words("CODEMPR PFLCOD_EMPL PSTNRO_CONT PDTFEC_INI1 PDTFEC_INI2 PDTFEC_FIN1 PDTFEC_FIN2 PDTFEC_INI3 "
               "PDTFEC_FIN3"),
         {c1, kHeadOfHr, QStringLiteral("2012-0008"), Day(2026, 3, 1), Day(2026, 3, 1), Day(2026, 3, 31),
          Day(2026, 3, 31), Day(2026, 3, 1), Day(2026, 3, 31)},
         Words("FEC_DESD FEC_HAST can_ause"),
         1},
        {"QryMdeja", "DtsPMdeja", Words("CODEMPR CODMDEJ"), {c1, QStringLiteral("01")}, Words("NOM_MDEJ"), 1},
        {"QryNmCenca",
         "DtsPNmCenca",
         Words("PSMCOD_EMPR PFLSEC_CAD"),
         {c1, 1.0},
         Words("FEC_INIC FEC_FINA NOM_CADE"),
         1,
         {},
         "FEC_FINA",
         Day(2026, 5, 29)},
        {"QryAcarg",
         "DtsPAcarg",
         Words("PSMCOD_EMPR PSTCOD_CARG"),
         {c1, QStringLiteral("PE2028")},
         Levels("CON_FIJ#", 4, 8) + Levels("CON_FIA#", 4, 8),
         1},
        {"QryUpdNmEncar",
         "DtsPUpdNmEncar",
         Words("PSMCOD_EMPR PFLCOD_EMRE PFLSEC_CADE"),
         {c1, kSpecialist, 1.0},
         Words("COD_EMPL SEC_CADE FEC_FINA FEC_FENC"),
         1},
        {"QryNmEparc",
         "DtsPNmEparc",
         Words("CODEMPR"),
         {c1},
         Words("COD_EMPR CTR_VSCA CTR_CCAO VAL_CAAX"),
         1},
        {"QryBiHvint1",
         "DtsPBiHvint1",
         Words("pcodempr pcodempl pnrocont pcodmdej presdeja pfecdeja"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), QStringLiteral("01"), QStringLiteral("RES-0201"),
          Day(2026, 1, 28)},
         Words("COD_EMPL NRO_CONT COD_MDEJ IND_ACTI"),
         1},
        {"QryValCadEnc",
         "DtsPValCadEnc",
         Words("PCODEMPR PFECFENC"),
         {c1, Day(2026, 12, 31)},
         Words("SEC_CADE FEC_INIC FEC_FINA"),
         1},
        {"QryBiHvint",
         "DtsPBiHvint",
         Words("pcodempr pcodempl pnrocont pcodmdej presdeja pfecdeja"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), QStringLiteral("01"), QStringLiteral("RES-0201"),
          Day(2026, 1, 28)},
         Words("IND_ACTI ACT_HORA"),
         1},
        {"QryEmplTipcarg",
         "DtsPEmplTipcarg",
         Words("P_IND_ACTI P_COD_EMPR P_COD_EMPL P_TIP_CARG"),
         {a, c1, kSpecialist, QStringLiteral("CA")},
         Words("COD_EMPL"),
         1},
        {"QryEmplTipcargPeru",
         "DtsPEmplTipcargPeru",
         Words("P_COD_EMPR P_COD_EMPL P_TIP_CARG"),
         {c1, kSpecialist, QStringLiteral("CA")},
         Words("COD_EMPL"),
         1},
        {"QryGnInfno",
         "DtsPGnInfno",
         Words("P_COD_EMPR P_COD_PROG P_TIP_MAIL"),
         {c1, QStringLiteral("QNmEncar"), QStringLiteral("GE")},
         Words("ASU_NTOM CUE_RPOM COR_EMPL COR_JEIN COR_JEES"),
         1},
        {"QryGnCorno",
         "DtsPGnCorno",
         Words("P_COD_EMPR P_COD_PROG P_TIP_MAIL"),
         {c1, QStringLiteral("QNMENCAR"), QStringLiteral("GE")},
         Words("DIR_CORR"),
         1},
        {"QryGnBrenf",
         "DtsPGnBrenf",
         Words("PCODVARI PCODPAIS PCODEMPR"),
         {QStringLiteral("Q0000008"), 1, c1},
         Words("VAL_VARI TIP_DATO"),
         0},
        {"QryNmEscar",
         "DtsPNmEscar",
         Words("PCODEMPR PCODEMPL PNROCONT"),
         {c1, kProbation, QStringLiteral("2025-0102")},
         Words("COD_EMPL NRO_CONT FEC_PPRU IND_ESCA"),
         1,
         {},
         "IND_ESCA",
         QStringLiteral("U")},
        {"QryNmEscarError",
         "DtsPNmEscarError",
         Words("PCODEMPR PCODEMPL PNROCONT"),
         {c1, kProbation, QStringLiteral("2025-0102")},
         Words("IND_ESCA"),
         1},
        {"QryGnWebse",
         "DtsPGnWebse",
         Words("P_COD_EMPR P_TIP_SERV"),
         {c1, QStringLiteral("TRA")},
         Words("WES_URLU WES_SERV WES_PEUR"),
         0},
        {"QryNmEncar", "DtsPNmEncar", {}, {}, TDtmNmEncar::ColumnasNmEncar(), 10},
        {"QryNmParenVPVAC", "DtsPNmParenVPVAC", Words("P_COD_EMPR"), {c1}, Words("VAL_PLAN VAL_PVAC"), 1},
        {"QryNmEscarVal",
         "DtsPNmEscarVal",
         Words("P_COD_EMPR P_COD_ESCA"),
         {c1, QStringLiteral("5")},
         Words("IND_ESCA"),
         1},
        {"QryNmAcPlantVal",
         "DtsPNmAcPlantVal",
         Words("P_COD_EMPR P_COD_EMPL P_RMT_PLAN"),
         {c1, kTransitory, 19},
         Words("FEC_FINT"),
         1},
        {"QryGnEmpre",
         "DtsGnEmpre",
         Words("PSM_COD_EMPR"),
         {c1},
         Words("COD_EMPR INI_EMPR NOM_EMPR BMP_REPO NIT_EMPR PAI_EMPR COD_MONE"),
         1},
        {"QryBiEmpleR",
         "DtsPBiEmple",
         Words("P_COD_EMPR P_COD_EMPL"),
         {c1, kHeadOfHr},
         Words("COD_EMPL NOM_EMPL APE_EMPL"),
         1},
        {"QryNmCarel",
         "DtsPNmCarel",
         Words("PSM_COD_EMPR PST_COD_CARE"),
         {c1, QStringLiteral("CR-PE-TH")},
         Words("NOM_CARE"),
         1},
        {"QryValNmAusen",
         "DtsPValNmAusen",
         Words("PSMCOD_EMPR PFLCOD_EMPL PSTNRO_CONT PDTFEC_INIC PDTFEC_FINA"),
         {c1, kHeadOfHr, QStringLiteral("2012-0008"), Day(2026, 4, 1), Day(2026, 4, 30)},
         {},
         1},
        {"QryValNmAusenFgn",
         "DtsPValNmAusenFgn",
         Words("PSMCOD_EMPR PFLCOD_EMPL PSTNRO_CONT P_FEC_DESD P_FEC_HAST"),
         {c1, kHeadOfHr, QStringLiteral("2012-0008"), Day(2026, 4, 1), Day(2026, 4, 30)},
         {},
         1},
        {"QryNmContrActiv",
         "DtsPNmContrActiv",
         Words("PSMCOD_EMPR PFLCOD_EMPL"),
         {c1, kRehired},
         Words("NRO_CONT"),
         1,
         {},
         "NRO_CONT",
         QStringLiteral("2024-0071")},
        {"QryNmParco", "DtsPNmParco", Words("P_COD_EMPR"), {c1}, Words("COD_CON1 COD_CON2 COD_CON3"), 1},
        {"QryNmAusenEncar",
         "DtsPNmAusenEncar",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST P_COD_PROT"),
         {c1, kProfessional, QStringLiteral("2021-0027"), Day(2026, 8, 1), Day(2026, 8, 31), Variant::Null()},
         Words("NOM_CONC FEC_DESD FEC_HAST"),
         1},
        {"QryNmComisEncar",
         "DtsPNmComisEncar",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"),
         {c1, kTechnician, QStringLiteral("2014-0019"), Day(2026, 2, 1), Day(2026, 2, 28)},
         Words("CONTEO"),
         1},
        {"QryEncarReempl",
         "DtsPEncarReempl",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"),
         {c1, kTechnician, QStringLiteral("2014-0019"), Day(2026, 2, 1), Day(2026, 2, 28)},
         Words("CONTEO"),
         1},
        {"QryNmComisPror",
         "DtsPNmComisPror",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"),
         {c1, kTechnician, QStringLiteral("2014-0019"), Day(2026, 2, 1), Day(2026, 2, 28)},
         Words("CONTEO"),
         1},
        {"QryGnAnive",
         "DtsPGnAnive",
         Words("PSM_COD_EMPR PSM_COD_ARBO PST_IDE_ARBO PIN_RMT_ANIV"),
         {c1, 1, QStringLiteral("BI"), 1},
         Words("RMT_ANIV RMT_ANTE NUM_NIVE COD_NIVE NOM_NIVE"),
         1},
        {"QryGnArbol",
         "DtsPGnArbol",
         Words("P_COD_EMPR P_COD_ARBO"),
         {c1, 1},
         Words("COD_ARBO NOM_ARBO CAP_FIJA"),
         1},
        {"QryGnNivel", "DtsPGnNivel", Words("P_COD_EMPR"), {c1}, Words("NUM_NIVE COD_NIVE NOM_NIVE"), 7},
        {"QryNmEncarAnte",
         "DtsPNmEncarAnte",
         Words("P_COD_EMPR P_COD_EMPL P_IND_ESTA P_TIP_INCA1 P_TIP_INCA2"),
         {c1, kSpecialist, a, QStringLiteral("T"), QStringLiteral("D")},
         Words("RMT_PLAR COD_CARR RMT_PLAN COD_ESCA COD_ESCR COD_CARG"),
         1,
         {},
         "RMT_PLAR",
         4},
        {"QryAcPlantReem",
         "DtsPAcPlantReem",
         Words("P_COD_EMPR P_COD_EMPL P_COD_ESCA"),
         {c1, kTransitory, 5},
         Words("RMT_PLAN COD_CARG"),
         1,
         {},
         "RMT_PLAN",
         19},
        {"QryBiCargo",
         "DtsPBiCargo",
         Words("P_COD_EMPR P_COD_CARG"),
         {c1, QStringLiteral("JO0001")},
         Words("SUE_BASI GAS_REPR PRI_TECN PRI_ANTI"),
         1},
        {"QryNmEncarExist",
         "DtsPNmEncarExist",
         Words("P_COD_EMPR P_COD_EMPL P_TIP_ENCA P_IND_ESTA P_FEC_IENC P_FEC_FENC"),
         {c1, kSpecialist, QStringLiteral("D"), a, Day(2026, 3, 1), Day(2026, 3, 31)},
         Words("CONTEO"),
         1},
        {"QryNmEncarExistRmt",
         "DtsPNmEncarExistRmt",
         Words("P_COD_EMPR P_TIP_ENCA P_IND_ESTA P_RMT_PLAR P_FEC_IENC P_FEC_FENC"),
         {c1, QStringLiteral("D"), a, 4, Day(2026, 3, 1), Day(2026, 3, 31)},
         Words("CONTEO"),
         1,
         {},
         "CONTEO",
         1},
        {"QryNmEncarActivo",
         "DtsPNmEncarActivo",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_IND_ESTA P_FEC_IENC P_FEC_FENC"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), a, Day(2026, 3, 1), Day(2026, 3, 31)},
         Words("FEC_IENC FEC_FENC"),
         1},
        {"QryNmEncarFgn",
         "DtsPNmEncarFgn",
         Words("P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_IENC P_FEC_FENC"),
         {c1, kSpecialist, QStringLiteral("2019-0045"), Day(2026, 3, 1), Day(2026, 3, 31)},
         Words("FEC_IENC FEC_FENC"),
         1},
        {"QryBpSinda",
         "DtsPBpSinda",
         Words("COD_EMPR COD_EMPL NRO_CONT COD_CARG"),
         {c1, kTechnician, QStringLiteral("2014-0019"), QStringLiteral("TA3124")},
         Words("SUE_BACO"),
         1},
        {"QryNmVarig", "DtsPNmVarig", Words("COD_EMPR"), {c1}, Words("VAL_VARI"), 1},
        {"QryAcPlantNro",
         "DtsPAcPlantNro",
         Words("COD_EMPR COD_EMPL"),
         {c1, kDirector},
         Words("RMT_PLAN COD_ESCA"),
         1},
        {"QryGnMoned", "DtsPGnMoned", Words("P_COD_MONE"), {1}, Words("SIM_MONE"), 1},
    };
}

// The datasets that are not opened as they stand: the two insert statements (run through
// EjecutarSQL) and the two ad-hoc datasets (opened below with texts of the rules).
const QStringList kNotOpened{"QryInsDeenc", "QryInsAcMreno", "CdsTempo", "QryTemporal"};

// Gives every parameterised test a fresh module, so texts, parameters or open datasets left by one
// test cannot reach the next.
class DNmEncarDatasetsTest : public ServerDbTest {
protected:
    // The base fixture goes first because Conn() is used right after it.
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip raised inside the base SetUp only leaves that function, so this one has to stop
        // by itself; otherwise it would go on to use a connection the skipped fixture may not have
        // prepared.
        if (IsSkipped())
            return;
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
    }
    // Runs in the reverse order of SetUp: the module, whose datasets work through the connection,
    // is destroyed before the base fixture is torn down. GoogleTest also calls this after a skip,
    // when the pointer is still null and reset() does nothing.
    void TearDown() override {
        FDtm.reset();
        ServerDbTest::TearDown();
    }
    std::unique_ptr<TDtmNmEncar> FDtm;
};

// Walks the table with two levels of strictness. An EXPECT records a failure and the walk goes on;
// an ASSERT leaves the whole test, so a missing dataset or a wrong parameter list also hides the
// results of the rows after it and the coverage check.
TEST_P(DNmEncarDatasetsTest, EveryDatasetOpensOnItsProviderWithItsParameters) {
    TDtmNmEncar& d = *FDtm;
    QSet<QString> covered;
    for (const TCase& k : Cases()) {
        SCOPED_TRACE(k.dataset);
        const QString name = QString::fromLatin1(k.dataset);
        // Recorded before anything can fail, so a dataset that does not open is reported once and
        // not a second time as uncovered.
        covered.insert(name);
        auto* ds = FindComponentAs<TClientDataSet>(&d, name);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->ProviderName(), QString::fromLatin1(k.provider));
        if (name == QLatin1String("QryVacantes")) {
            // Its text and parameters come from the vacancy picker.
            EXPECT_TRUE(ds->CommandText().isEmpty());
            // Must be empty before the parameters are created below, because CreateParam adds to
            // the list. For this dataset the later comparison of names only confirms what the test
            // itself created; the real checks are the empty text, the open and the columns.
            ASSERT_EQ(ds->Params().Count(), 0);
            for (const QString& p : k.params)
                ds->Params().CreateParam(TFieldType::ftUnknown, p);
        }
        QStringList names;
        for (const auto& p : ds->Params())
            names << p->Name();
        ASSERT_EQ(names, k.params);
        // Guards the loop below, which indexes both lists by the same i.
        ASSERT_EQ(k.values.size(), k.params.size());
        for (int i = 0; i < k.values.size(); ++i)
            ds->Params()[i]->SetValue(k.values[i]);
        try {
            ds->Open();
        } catch (const Exception& e) {
            ADD_FAILURE() << "open: " << e.Message().toStdString();
            // Nothing after this point makes sense on a dataset that did not open, so the walk
            // moves to the next row and skips the column checks and Close.
            continue;
        }
        for (const QString& c : k.columns) {
            const bool answered = ds->FieldDefs().IndexOf(c) >= 0;
            // A pending column never fails the test: if it is missing, that is written to the test
            // report as a property, and if it is present, nothing is recorded. The match ignores
            // case, unlike the one for parameter names.
            if (k.pending.contains(c, Qt::CaseInsensitive)) {
                if (!answered)
                    RecordProperty(("pending_" + name + "_" + c).toStdString(),
                                   "not answered by the server yet");
                continue;
            }
            EXPECT_TRUE(answered) << "column " << c.toStdString();
            if (answered) {
                // FieldDefs describes the columns of the answer, while FindField looks among the
                // dataset's field objects. Both are needed, since a dataset with declared fields
                // can receive a column for which it has no field.
                EXPECT_NE(ds->FindField(c), nullptr) << "field " << c.toStdString();
            }
        }
        EXPECT_GE(ds->RecordCount(), k.minRows);
        if (k.firstColumn && !ds->IsEmpty()) {
            ds->First();
            const Variant v = ds->FieldByName(QString::fromLatin1(k.firstColumn))->Value();
            // Text is compared after trimming, because fixed-length character columns can come
            // back padded with blanks. Everything else is compared as a floating-point number,
            // which covers integers such as position 19 as well as dates.
            if (k.firstValue.VarType() == TVarType::String)
                EXPECT_EQ(v.AsString().trimmed(), k.firstValue.AsString()) << k.firstColumn;
            else
                EXPECT_EQ(v.AsFloat(), k.firstValue.AsFloat()) << k.firstColumn;
        }
        ds->Close();
    }
    // Every dataset of the module is in the table or opened by the tests below.
    for (TClientDataSet* ds : d.Datasets())
        EXPECT_TRUE(covered.contains(ds->objectName()) || kNotOpened.contains(ds->objectName()))
            << ds->objectName().toStdString();
    // With the four names in kNotOpened, the table has to supply 74 different datasets. The loop
    // above finds a module dataset without a row; this total also notices a row entered twice,
    // since the set counts it once, and a dataset that was added or removed on purpose.
    EXPECT_EQ(covered.size() + kNotOpened.size(), 78);
}

// The record opens with its declared fields bound to the server's columns: the same texts' sizes,
// the same key, and the filter of the employee master drops the employees without a code.
TEST_P(DNmEncarDatasetsTest, TheRecordsFieldsMatchTheServersColumns) {
    TDtmNmEncar& d = *FDtm;
    d.QryNmEncar->Open();
    // Fatal, because the reads from the first record further down need a record to stand on.
    ASSERT_GT(d.QryNmEncar->RecordCount(), 0);
    for (TField* f : d.QryNmEncar->Fields()) {
        // Only data fields are stored in a server column; calculated and lookup fields have no
        // definition to compare with.
        if (f->FieldKind() != fkData)
            continue;
        SCOPED_TRACE(f->FieldName().toStdString());
        const TFieldDef* def = d.QryNmEncar->FieldDefs().Find(f->FieldName());
        ASSERT_NE(def, nullptr);
        // Type and size are compared for text fields only. For other fields the test checks just
        // that the column exists and that its key and required marks agree.
        if (f->DataType() == TFieldType::ftFixedChar || f->DataType() == TFieldType::ftString) {
            EXPECT_EQ(def->DataType, f->DataType());
            EXPECT_EQ(def->Size, f->Size());
        }
        // The key mark is compared in both directions: a field flagged pfInKey whose column is not
        // in the key fails, and so does a key column whose field lacks the flag.
        EXPECT_EQ(def->InKey, f->ProviderFlags().testFlag(pfInKey));
        EXPECT_EQ(def->Required, f->Required());
    }
    // A company code, an employee and a fixed text read back as the fields' types.
    d.QryNmEncar->First();
    EXPECT_GT(d.QryNmEncar->FieldByName("COD_EMPR")->AsInteger(), 0);
    EXPECT_GT(d.QryNmEncar->FieldByName("COD_EMPL")->AsFloat(), 0);
    // Also fails if the first record has an empty TIP_ENCA, since the size would then be 0.
    EXPECT_EQ(d.QryNmEncar->FieldByName("TIP_ENCA")->AsString().size(), 1);
    d.QryNmEncar->Close();

    // The dataset is not opened here; only its setting is checked. A null code does not satisfy
    // "COD_EMPL >= 0", which is how such employees drop out, and the text has no effect unless
    // Filtered is on, hence the second check.
    EXPECT_EQ(d.QryBiEmple->Filter(), "COD_EMPL >= 0");
    EXPECT_TRUE(d.QryBiEmple->Filtered());
}

// The ad-hoc datasets run the texts the rules give them.
TEST_P(DNmEncarDatasetsTest, TheAdHocDatasetsRunTheRulesTexts) {
    // Both datasets must start with a provider but no text, since the rules supply the SQL at run
    // time. The two halves then use the two ways of giving it: a list of lines through SetSQL and
    // one string through SetCommandText.
    TDtmNmEncar& d = *FDtm;
    EXPECT_EQ(d.CdsTempo->ProviderName(), "DtsTempo");
    EXPECT_EQ(d.QryTemporal->ProviderName(), "DtsPTemporal");
    EXPECT_TRUE(d.CdsTempo->CommandText().isEmpty());
    EXPECT_TRUE(d.QryTemporal->CommandText().isEmpty());

    // The fixed tax number check of the company change.
    TStringList lines(QStringList{"select nit_empr", "from gn_empre", "where cod_empr = :P_COD_EMPR",
                                  "and nit_empr = :P_NIT_EMPR"});
    d.CdsTempo->SetSQL(&lines);
    // No parameter is created by hand here: the lookup right after SetSQL relies on the parameters
    // having been taken from the :names in the text. The text must therefore be set before the
    // values.
    d.CdsTempo->ParamByName("P_COD_EMPR")->SetAsSmallInt(1);
    // A number no demo company may have, so the query must return zero rows. The column must be
    // described even so, and it must be found as NIT_EMPR although the text selects it in lower
    // case.
    d.CdsTempo->ParamByName("P_NIT_EMPR")->SetAsInteger(-1);
    d.CdsTempo->Open();
    EXPECT_TRUE(d.CdsTempo->FieldDefs().IndexOf("NIT_EMPR") >= 0);
    EXPECT_EQ(d.CdsTempo->RecordCount(), 0);
    d.CdsTempo->Close();

    // A contract's prototype group, as the payroll-period check reads it.
    d.QryTemporal->SetCommandText("SELECT COD_GPRO FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = "
                                  ":P_COD_EMPL AND NRO_CONT = "
                                  ":P_NRO_CONT");
    d.QryTemporal->ParamByName("P_COD_EMPR")->SetValue(1);
    d.QryTemporal->ParamByName("P_COD_EMPL")->SetValue(kHeadOfHr);
    d.QryTemporal->ParamByName("P_NRO_CONT")->SetValue(QStringLiteral("2012-0008"));
    d.QryTemporal->Open();
    // Company, employee and contract number together must pick exactly one contract; two rows
    // would fail as well as none.
    EXPECT_EQ(d.QryTemporal->RecordCount(), 1);
    d.QryTemporal->Close();
}

ZEL_SERVER_DB_TESTS(DNmEncarDatasetsTest);

// ---------------------------------------------------------------------------------------------
// No server needed: the texts the module gives line by line, and the declared parameter types.

TEST(DNmEncarDatasets, FormQueriesKeepTheirTextsLineByLine) {
    // Built without SetRemoteServer, so the texts must be in place as soon as the module is
    // constructed.
    TDtmNmEncar d;
    struct Case {
        SClientDataSet* ds;
        QStringList lines;
    };
    // Some texts carry logic worth knowing. QryNmAusen finds overlaps: for 1 to 31 March, an
    // absence from 25 February to 5 March matches because the start falls inside it, and one from
    // 10 to 20 March matches only through the last branch. QryNmHOCOF sorts the dates up to
    // FECNOVE in descending order, so its first row is the latest one on or before that date. In
    // QryGnBrenf a row with PAI_VARI 0 or EMP_VARI 0 matches whatever country or company is asked
    // for.
    const Case cases[] = {
        {d.QryPlanta,
         {"SELECT COD_EMPL, COD_CARG, RMT_PLAN, COD_CCOS, RMT_NIVE,",
          "COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, COD_ESCA", "FROM AC_PLANT",
          "WHERE COD_EMPR = :CODEMPR", "ORDER BY COD_CARG"}},
        {d.QryCargos,
         {"SELECT COD_EMPR, COD_CARG, NOM_CARG, SUE_BASI,", "GAS_REPR,PRI_TECN,PRI_ANTI, COD_NIVE",
          "FROM    BI_CARGO", "WHERE COD_EMPR = :CODEMPR", "AND COD_CARG = :CODCARG"}},
        {d.QryHVInt, {"SELECT *", "FROM BI_HVINT", "where cod_empr < 0"}},
        {d.QryConce, {"select cod_conc, abr_conc, nom_conc", "from nm_conce", "where cod_empr = :CODEMPR"}},
        {d.QryNmGprot,
         {"select a.cod_pare, b.dia_toma from nm_gprot a, nm_pares b",
          "where a.cod_empr = b.cod_empr  and a.cod_pare = b.cod_pare",
          "and a.cod_empr = :codempr  and a.cod_gpro = :codgpro"}},
        {d.QryNmHOCOF,
         {"SELECT COD_EMPR, RMT_HOCO, COD_EMPL, NRO_CONT,", "NUM_CONC, FEC_NOVE, VAL_CONC, CAN_CONC,",
          "SUE_BASI, OBS_ERVA", "FROM NM_HOCOF", "WHERE COD_EMPR = :CODEMPR", "AND COD_EMPL = :CODEMPL",
          "AND NRO_CONT = :NROCONT", "AND NUM_CONC = :NUMCONC", "AND FEC_NOVE <= :FECNOVE",
          "ORDER BY FEC_NOVE DESC"}},
        {d.QryNmDeenc, {"SELECT * FROM NM_DEENC WHERE COD_EMPR = :PCODEMPR AND 1=0"}},
        {d.QryConsecutivo, {"SELECT MAX(RMT_ENCA) CONSE FROM NM_ENCAR WHERE COD_EMPR = :PCODEMPR"}},
        {d.QryNmCenca,
         {"SELECT", "FEC_INIC, FEC_FINA, NOM_CADE", "FROM NM_CENCA", "WHERE COD_EMPR = :PSMCOD_EMPR",
          "AND SEC_CADE = :PFLSEC_CAD", "AND COD_EMPL IS NULL", "ORDER BY FEC_FINA"}},
        {d.QryValCadEnc,
         {"SELECT *", "FROM NM_CENCA", "WHERE COD_EMPR = :PCODEMPR AND", "FEC_FINA = :PFECFENC AND",
          "IND_ACTI = 'A'"}},
        {d.QryEmplTipcarg,
         {"SELECT C.COD_EMPL", "FROM NM_CONTR C, AC_PLANT P", "WHERE (C.COD_EMPR = P.COD_EMPR) AND",
          "(C.COD_EMPL = P.COD_EMPL) AND", "(C.IND_ACTI = :P_IND_ACTI) AND", "(C.COD_EMPR = :P_COD_EMPR) AND",
          "(C.COD_EMPL = :P_COD_EMPL) AND", "(P.TIP_CARG = :P_TIP_CARG)"}},
        {d.QryNmEscar,
         {"SELECT  *", "FROM NM_CONTR A, NM_ESCAR B", "WHERE  A.COD_EMPR =:PCODEMPR",
          "AND    A.COD_EMPL =  :PCODEMPL", "AND    A.NRO_CONT =  :PNROCONT",
          "AND    A.COD_EMPR = B.COD_EMPR", "AND    A.COD_ESCA = B.COD_ESCA"}},
        {d.QryGnBrenf,
         {" SELECT VAL_VARI, TIP_DATO", "FROM GN_BRENF", "WHERE (COD_VARI = :PCODVARI)",
          "AND (PAI_VARI = :PCODPAIS OR PAI_VARI = 0)", "AND (", "EXISTS (",
          "SELECT DISTINCT 1 FROM GN_EMPRE", "WHERE COD_EMPR = :PCODEMPR", "AND EMP_VARI = COD_BRFL", ") OR",
          "(EMP_VARI = 0)", ")"}},
        {d.QryNmAusen,
         {"SELECT *", "  FROM NM_AUSEN", " WHERE COD_EMPR = :CODEMPR AND",
          "       COD_EMPL = :PFLCOD_EMPL AND", "       NRO_CONT = :PSTNRO_CONT AND",
          "       ((:PDTFEC_INI1 >= FEC_DESD AND", "         :PDTFEC_INI2 <= FEC_HAST) OR",
          "        (:PDTFEC_FIN1 >= FEC_DESD AND", "         :PDTFEC_FIN2 <= FEC_HAST) OR",
          "        (:PDTFEC_INI3 < FEC_DESD AND", "         :PDTFEC_FIN3 > FEC_HAST))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ds->objectName().toStdString());
        QStringList lines;
        for (int i = 0; i < c.ds->SQL()->Count(); ++i)
            lines << c.ds->SQL()->Strings(i);
        // The comparison is exact, so leading blanks, double blanks and the place of each line
        // break all count; the first line of QryGnBrenf, for instance, begins with a blank.
        EXPECT_EQ(lines, c.lines);
        // The text that is sent and the list of lines must agree, so a change to one that does not
        // reach the other is caught here.
        EXPECT_EQ(c.ds->CommandText(), c.ds->SQL()->Text());
    }
}

TEST(DNmEncarDatasets, ParametersTakeTheTypesTheModuleDeclares) {
    // Again no connection: the types have to be known before any server describes the columns.
    TDtmNmEncar d;
    struct Case {
        TClientDataSet* ds;
        const char* param;
        TFieldType type;
    };
    // The samples cover the naming rule and its limits. Letters after the P can give the type, as
    // FL for float, ST for string, DT for date and time and IN for integer. PIN_RMT_ANIV and
    // PIND_REVO begin with the same three letters, yet only the first may become an integer.
    // QryInsAcMreno is never opened by these tests, so this is the one place where a parameter of
    // it is checked.
    const Case cases[] = {
        {d.QryGnBrenf, "PCODVARI", TFieldType::ftString}, // stated for the flag query
        {d.QryGnBrenf, "PCODPAIS", TFieldType::ftSmallint},
        {d.QryGnBrenf, "PCODEMPR", TFieldType::ftSmallint}, // every company parameter
        {d.QryNmContr, "CODEMPR", TFieldType::ftSmallint},
        {d.QryNmCenca, "PFLSEC_CAD", TFieldType::ftFloat}, // the type pair of the name
        {d.QryValNmAusen, "PSTNRO_CONT", TFieldType::ftString},
        {d.QryValNmAusen, "PDTFEC_INIC", TFieldType::ftDateTime},
        {d.QryGnAnive, "PIN_RMT_ANIV", TFieldType::ftInteger},
        {d.QryAcPlantReem, "P_COD_ESCA", TFieldType::ftInteger},  // a state given as a number
        {d.QryNmEncarExist, "P_TIP_ENCA", TFieldType::ftUnknown}, // the value's own type
        {d.QryInsAcMreno, "PIND_REVO", TFieldType::ftUnknown},    // a column, not a type pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ds->ParamByName(QString::fromLatin1(c.param))->DataType(), c.type) << c.param;
}

} // namespace
