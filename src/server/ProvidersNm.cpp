#include "server/ServerNm.h"

#include "server/ProviderCatalog.h"

// The providers of the assignment data module's datasets. A dataset's provider is "DtsP" followed by
// the dataset's name without its prefix. Where the module sends a form query, the provider's text
// is that query; where the provider's query is the server's own, it answers the columns the module
// reads, filtered by the parameters it sends (the comment of each says so). Providers of a form query
// accept the module's text (checked by the client SQL rules) and keep the same text for a client that
// sends none. Every value reaches the database as a bound parameter.

namespace {

void Query(TProviderCatalog& c, const char* name, const char* sql, bool clientText = false) {
    TProviderDef d;
    d.name = QString::fromLatin1(name);
    d.sql = QString::fromUtf8(sql);
    d.clientText = clientText;
    d.readOnly = true;
    c.Add(std::move(d));
}

void Updatable(TProviderCatalog& c, const char* name, const char* sql, const char* table,
               const QStringList& keys, bool clientText = false) {
    TProviderDef d;
    d.name = QString::fromLatin1(name);
    d.sql = QString::fromUtf8(sql);
    d.clientText = clientText;
    d.table = QString::fromLatin1(table);
    d.keyFields = keys;
    c.Add(std::move(d));
}

} // namespace

void RegisterNmProviders(TProviderCatalog& c) {
    // Written from the meaning: one employee of the company (also the replaced employee of the report).
    Updatable(c, "DtsPBiEmple",
              "SELECT COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, TIP_DOCU, COD_INTE\n"
              "FROM BI_EMPLE\n"
              "WHERE COD_EMPR = :P_COD_EMPR\n"
              "AND COD_EMPL = :P_COD_EMPL",
              "BI_EMPLE", {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL")});

    Query(c, "DtsPPlanta",
          "SELECT COD_EMPL, COD_CARG, RMT_PLAN, COD_CCOS, RMT_NIVE,\n"
          "COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, COD_ESCA\n"
          "FROM AC_PLANT\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "ORDER BY COD_CARG",
          true);

    Query(c, "DtsPCargos",
          "SELECT COD_EMPR, COD_CARG, NOM_CARG, SUE_BASI,\n"
          "GAS_REPR,PRI_TECN,PRI_ANTI, COD_NIVE\n"
          "FROM    BI_CARGO\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_CARG = :CODCARG",
          true);

    // Written from the meaning: the name of every unit of the company's trees, by node record number.
    Query(c, "DtsPNiveles",
          "SELECT AN.COD_NIVE, NV.NOM_NIVE, AN.NUM_NIVE, AN.RMT_ANIV\n"
          "FROM GN_ANIVE AN, GN_NIVEL NV\n"
          "WHERE AN.COD_EMPR = NV.COD_EMPR\n"
          "AND AN.COD_ARBO = NV.COD_ARBO\n"
          "AND AN.IDE_ARBO = NV.IDE_ARBO\n"
          "AND AN.NUM_NIVE = NV.NUM_NIVE\n"
          "AND AN.COD_NIVE = NV.COD_NIVE\n"
          "AND AN.IDE_NIVE = NV.IDE_NIVE\n"
          "AND AN.COD_EMPR = :CODEMPR\n"
          "ORDER BY AN.RMT_ANIV",
          true);

    // Written from the meaning: one cost centre.
    Query(c, "DtsPCCos",
          "SELECT COD_CCOS, NOM_CCOS\n"
          "FROM GN_CCOST\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_CCOS = :CODCCOS",
          true);

    // An empty shell for inserting internal curriculum rows.
    Updatable(c, "DtsPHVInt",
              "SELECT *\n"
              "FROM BI_HVINT\n"
              "where cod_empr < 0",
              "BI_HVINT",
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
               QStringLiteral("COD_MDEJ"), QStringLiteral("RES_DEJA"), QStringLiteral("FEC_DEJA")},
              true);

    // Written from the meaning: the contract row of an employee by company, employee and number.
    Query(c, "DtsPNmContr",
          "SELECT *\n"
          "FROM NM_CONTR\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT");

    Query(c, "DtsPConce",
          "select cod_conc, abr_conc, nom_conc\n"
          "from nm_conce\n"
          "where cod_empr = :CODEMPR",
          true);

    // Written from the meaning: one position state.
    Query(c, "DtsPEscar",
          "SELECT COD_EMPR, COD_ESCA, NOM_ESCA, IND_ESCA\n"
          "FROM NM_ESCAR\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_ESCA = :CODESCA",
          true);

    // Written from the meaning: every position state of the company.
    Query(c, "DtsPEscarR",
          "SELECT COD_EMPR, COD_ESCA, NOM_ESCA, IND_ESCA\n"
          "FROM NM_ESCAR\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "ORDER BY COD_ESCA",
          true);

    // No rule reads it and no columns are declared for it: an empty list of assignments.
    Query(c, "DtsPBusEncar",
          "SELECT COD_EMPR, RMT_ENCA, TIP_ENCA, COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, FEC_IENC, FEC_FENC\n"
          "FROM NM_ENCAR\n"
          "WHERE 1 = 0");

    // No rule reads it and no columns are declared for it: an empty list.
    Query(c, "DtsPBorrar",
          "SELECT COD_EMPR, RMT_ENCA\n"
          "FROM NM_ENCAR\n"
          "WHERE 1 = 0");

    Query(c, "DtsPNmGprot",
          "select a.cod_pare, b.dia_toma from nm_gprot a, nm_pares b\n"
          "where a.cod_empr = b.cod_empr  and a.cod_pare = b.cod_pare\n"
          "and a.cod_empr = :codempr  and a.cod_gpro = :codgpro",
          true);

    // Written from the meaning: the other fixed concepts of the company's contracts.
    Query(c, "DtsPNmOcofi1",
          "SELECT COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI,\n"
          "VAL_FIJ4, VAL_FIJ5, VAL_FIJ6, VAL_FIJ7, VAL_FIJ8\n"
          "FROM NM_OCOFI\n"
          "WHERE COD_EMPR = :CODEMPR",
          true);

    // Written from the meaning: the company's concept codes 4 to 8 and their level flags.
    Query(c, "DtsPNmPocof",
          "SELECT COD_EMPR, CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
          "VAL_NIV4, VAL_NIV5, VAL_NIV6, VAL_NIV7, VAL_NIV8\n"
          "FROM NM_POCOF\n"
          "WHERE COD_EMPR = :CODEMPR",
          true);

    Query(c, "DtsPNmHOCOF",
          "SELECT COD_EMPR, RMT_HOCO, COD_EMPL, NRO_CONT,\n"
          "NUM_CONC, FEC_NOVE, VAL_CONC, CAN_CONC,\n"
          "SUE_BASI, OBS_ERVA\n"
          "FROM NM_HOCOF\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_EMPL = :CODEMPL\n"
          "AND NRO_CONT = :NROCONT\n"
          "AND NUM_CONC = :NUMCONC\n"
          "AND FEC_NOVE <= :FECNOVE\n"
          "ORDER BY FEC_NOVE DESC",
          true);

    // The company's assignment parameters.
    Query(c, "DtsPNmParen",
          "SELECT\n"
          "  COD_EMPR, COD_SUEL, COD_CON1, COD_CON2, COD_CON3, COD_RSUE, COD_RCO1, COD_RCO2,\n"
          "  COD_RCO3, VAL_NIVS, VAL_NIV1, VAL_NIV2, VAL_NIV3, VAL_PLAN, VAL_OCUP, USA_NOMB,\n"
          "  ACT_RECO, ACT_CARF, MAN_PLAN, EMP_UNIC, TER_ENAU, TOM_UBER, COD_PROT, NUM_DIAS,\n"
          "  UTI_AUSE, VAL_TIPC, TIP_CARG, COD_CARR, CHK_CARR, INA_CARE, VAL_TIEM, SIN_NING,\n"
          "  SIN_CONV, SIN_SIND, SIN_COLE, SUE_CONT, ACT_SUCF, PER_ENEM, POR_ENCA, VAL_ULPA,\n"
          "  CAM_DEPE, ACT_DEPL, ACT_USUA, ACT_HORA, ACT_ESTA\n"
          "FROM NM_PAREN\n"
          "WHERE COD_EMPR = :CODEMPR",
          true);

    // Written from the meaning: the other concepts of every position of the company.
    Query(c, "DtsPBiAcarg",
          "SELECT COD_EMPR, COD_CARG, CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
          "SUE_BAS2, CON_FIA1, CON_FIA2, CON_FIA3\n"
          "FROM BI_ACARG\n"
          "WHERE COD_EMPR = :CODEMPR",
          true);

    // An empty shell for appending the detail row of a new assignment.
    Updatable(c, "DtsPNmDeenc", "SELECT * FROM NM_DEENC WHERE COD_EMPR = :PCODEMPR AND 1=0", "NM_DEENC",
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
               QStringLiteral("FEC_IENC")},
              true);

    // Written from the meaning: the detail row of one assignment.
    Updatable(c, "DtsPActualizaDeenc",
              "SELECT *\n"
              "FROM NM_DEENC\n"
              "WHERE COD_EMPR = :pcodempr\n"
              "AND COD_EMPL = :pcodempl\n"
              "AND NRO_CONT = :pnrocont\n"
              "AND FEC_IENC = :pfecienc",
              "NM_DEENC",
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
               QStringLiteral("FEC_IENC")},
              true);

    Query(c, "DtsPConsecutivo", "SELECT MAX(RMT_ENCA) CONSE FROM NM_ENCAR WHERE COD_EMPR = :PCODEMPR", true);

    // Written from the meaning: the occupancy mark of one assignment by its number.
    Query(c, "DtsPActOcup",
          "SELECT OCU_PADO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :PCODEMPR\n"
          "AND RMT_ENCA = :PRMTANTE",
          true);

    // Written from the meaning: the employee's assignments that are not marked occupied.
    Query(c, "DtsPValReemp",
          "SELECT COD_EMPL\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :PCODEMPR\n"
          "AND COD_EMPL = :PCODEMRE\n"
          "AND OCU_PADO = 'N'",
          true);

    // Written from the meaning: as DtsPValReemp, and the employee is not replaced by an active appointment.
    Query(c, "DtsPValReempN",
          "SELECT COD_EMPL\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :PCODEMPR\n"
          "AND COD_EMPL = :PCODEMRE\n"
          "AND OCU_PADO = 'N'\n"
          "AND COD_EMPL NOT IN\n"
          "(SELECT COD_EMRE FROM NM_NOMEN\n"
          " WHERE COD_EMPR = :PCODEMPR\n"
          "   AND ACT_IVOS = 'S'\n"
          "   AND COD_EMRE IS NOT NULL)",
          true);

    // Written from the meaning: the employee's contracts that are not inactive, when no active appointment
    // replaces him.
    Query(c, "DtsPValReempNs",
          "SELECT cod_empl\n"
          "FROM nm_contr\n"
          "WHERE cod_empr = :PCODEMPR\n"
          "AND cod_empl = :PCODEMRE\n"
          "AND ind_acti <> 'I'\n"
          "AND cod_empl NOT IN\n"
          "(SELECT COD_EMRE FROM NM_NOMEN\n"
          " WHERE COD_EMPR = :PCODEMPR\n"
          "   AND ACT_IVOS = 'S'\n"
          "   AND COD_EMRE IS NOT NULL)",
          true);

    // The vacancy picker sends its own text for the company's settings; this is the text for the
    // usual settings (period filter, vacant or transitory positions). Positions covered in the period
    // by an active assignment and those an active appointment holds are left out with NOT EXISTS, so
    // a row without plan record never empties the list (the picker's own text also leaves out the
    // assignment being edited). The picker binds the position type of the career condition as the
    // parameter :TIPCARG ("AND A.TIP_CARG = :TIPCARG").
    Query(c, "DtsPVacantes",
          "SELECT DISTINCT A.COD_EMPL, A.COD_CARG, B.NOM_CARG, A.RMT_PLAN, A.COD_CCOS, A.RMT_NIVE,\n"
          "A.COD_NIV1, A.COD_NIV2, A.COD_NIV3, A.COD_NIV4, A.COD_NIV5, A.COD_NIV6,\n"
          "A.COD_NIV7, A.COD_ESCA, A.COD_ARBO, A.IDE_ARBO\n"
          "FROM AC_PLANT A, BI_CARGO B, NM_ESCAR C\n"
          "WHERE A.COD_EMPR = B.COD_EMPR\n"
          "AND A.COD_CARG = B.COD_CARG\n"
          "AND A.COD_EMPR = C.COD_EMPR\n"
          "AND A.COD_ESCA = C.COD_ESCA\n"
          "AND A.COD_EMPR = :CODEMPR\n"
          "AND ((A.COD_EMPL = 0) OR (A.COD_EMPL <> 0 AND C.IND_ESCA = 'T'))\n"
          "AND NOT EXISTS (SELECT 1\n"
          "FROM NM_ENCAR E\n"
          "WHERE E.COD_EMPR = :CODEMPR\n"
          "AND E.RMT_PLAR = A.RMT_PLAN\n"
          "AND E.IND_ESTA = 'A'\n"
          "AND ((E.FEC_INIC BETWEEN :FECINIC AND :FECFINA)\n"
          "OR (E.FEC_FINA BETWEEN :FECINIC AND :FECFINA)\n"
          "OR (E.FEC_INIC < :FECINIC AND E.FEC_FINA > :FECFINA)))\n"
          "AND NOT EXISTS (SELECT 1\n"
          "FROM NM_NOMEN N\n"
          "WHERE N.COD_EMPR = :CODEMPR\n"
          "AND N.RMT_PLAR = A.RMT_PLAN\n"
          "AND N.ACT_IVOS = 'S')",
          true);

    // Written from the meaning: one position of the staffing plan by its record number.
    Updatable(c, "DtsPAcPlant",
              "SELECT cod_ccos, cod_arbo, ide_arbo, cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5,\n"
              "cod_niv6, cod_niv7, rmt_nive, COD_ESCA, cod_empr, rmt_plan, COD_RTEM, MOV_RTEM,\n"
              "act_hora, act_esta, act_usua\n"
              "FROM AC_PLANT\n"
              "WHERE cod_empr = :codempr\n"
              "AND rmt_plan = :rmtplan",
              "AC_PLANT", {QStringLiteral("COD_EMPR"), QStringLiteral("RMT_PLAN")});

    // Written from the meaning: a plan position that no active appointment holds.
    Query(c, "DtsPValVaca",
          "SELECT COD_EMPR, RMT_PLAN, COD_EMPL, COD_CARG, COD_ESCA\n"
          "FROM AC_PLANT\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND RMT_PLAN = :RMTPLAN\n"
          "AND RMT_PLAN NOT IN (SELECT RMT_PLAR\n"
          "FROM NM_NOMEN\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND RMT_PLAR IS NOT NULL\n"
          "AND ACT_IVOS = 'S')",
          true);

    // The employee rule sends its own text (with or without the prototype's concepts); this is the
    // text without prototype.
    Query(c, "DtsPNmAusen",
          "SELECT *\n"
          "  FROM NM_AUSEN\n"
          " WHERE COD_EMPR = :CODEMPR AND\n"
          "       COD_EMPL = :PFLCOD_EMPL AND\n"
          "       NRO_CONT = :PSTNRO_CONT AND\n"
          "       ((:PDTFEC_INI1 >= FEC_DESD AND\n"
          "         :PDTFEC_INI2 <= FEC_HAST) OR\n"
          "        (:PDTFEC_FIN1 >= FEC_DESD AND\n"
          "         :PDTFEC_FIN2 <= FEC_HAST) OR\n"
          "        (:PDTFEC_INI3 < FEC_DESD AND\n"
          "         :PDTFEC_FIN3 > FEC_HAST))",
          true);

    // Written from the meaning: the name of a movement reason.
    Query(c, "DtsPMdeja",
          "SELECT COD_MDEJ, NOM_MDEJ\n"
          "FROM NM_MDEJA\n"
          "WHERE COD_EMPR = :CODEMPR\n"
          "AND COD_MDEJ = :CODMDEJ",
          true);

    Query(c, "DtsPNmCenca",
          "SELECT\n"
          "FEC_INIC, FEC_FINA, NOM_CADE\n"
          "FROM NM_CENCA\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND SEC_CADE = :PFLSEC_CAD\n"
          "AND COD_EMPL IS NULL\n"
          "ORDER BY FEC_FINA",
          true);

    // Written from the meaning: the other concepts of one position.
    Query(c, "DtsPAcarg",
          "SELECT CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
          "CON_FIA4, CON_FIA5, CON_FIA6, CON_FIA7, CON_FIA8\n"
          "FROM BI_ACARG\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND COD_CARG = :PSTCOD_CARG",
          true);

    // Written from the meaning: the active, unfinished assignments of a chain that replace an employee;
    // the chain walk writes their end dates.
    Updatable(c, "DtsPUpdNmEncar",
              "SELECT COD_EMPR, TIP_ENCA, COD_EMPL, NRO_CONT, RMT_PLAN, COD_EMRE,\n"
              "  NRO_CONR, RMT_PLAR, TIP_ACTU, FEC_IENC, FEC_FENC,\n"
              "  FEC_INIC, FEC_FINA, SEC_CADE, IND_ESTA, IND_FINA, RMT_ENCA, ACT_USUA, ACT_HORA, ACT_ESTA\n"
              "FROM NM_ENCAR\n"
              "WHERE COD_EMPR = :PSMCOD_EMPR\n"
              "AND COD_EMRE = :PFLCOD_EMRE\n"
              "AND SEC_CADE = :PFLSEC_CADE\n"
              "AND IND_ESTA = 'A'\n"
              "AND IND_FINA = 'N'",
              "NM_ENCAR",
              {QStringLiteral("COD_EMPR"), QStringLiteral("TIP_ENCA"), QStringLiteral("COD_EMPL"),
               QStringLiteral("NRO_CONT"), QStringLiteral("RMT_PLAN"), QStringLiteral("COD_EMRE"),
               QStringLiteral("NRO_CONR"), QStringLiteral("RMT_PLAR"), QStringLiteral("TIP_ACTU"),
               QStringLiteral("FEC_IENC"), QStringLiteral("FEC_FENC")},
              true);

    // Written from the meaning: the company's further assignment parameters.
    Query(c, "DtsPNmEparc",
          "SELECT COD_EMPR, CTR_VSCA, CTR_CCAO, VAL_CAAX\n"
          "FROM NM_EPARC\n"
          "WHERE COD_EMPR = :CODEMPR",
          true);

    // No rule reads it: the curriculum rows of one movement, with the parameter names of DtsPBiHvint.
    Query(c, "DtsPBiHvint1",
          "SELECT *\n"
          "FROM BI_HVINT\n"
          "WHERE COD_EMPR = :pcodempr\n"
          "AND COD_EMPL = :pcodempl\n"
          "AND NRO_CONT = :pnrocont\n"
          "AND COD_MDEJ = :pcodmdej\n"
          "AND RES_DEJA = :presdeja\n"
          "AND FEC_DEJA = :pfecdeja",
          true);

    Query(c, "DtsPValCadEnc",
          "SELECT *\n"
          "FROM NM_CENCA\n"
          "WHERE COD_EMPR = :PCODEMPR AND\n"
          "FEC_FINA = :PFECFENC AND\n"
          "IND_ACTI = 'A'",
          true);

    // Written from the meaning: the internal curriculum row of one movement (reason, resolution, date).
    Updatable(c, "DtsPBiHvint",
              "SELECT *\n"
              "FROM BI_HVINT\n"
              "WHERE COD_EMPR = :pcodempr\n"
              "AND COD_EMPL = :pcodempl\n"
              "AND NRO_CONT = :pnrocont\n"
              "AND COD_MDEJ = :pcodmdej\n"
              "AND RES_DEJA = :presdeja\n"
              "AND FEC_DEJA = :pfecdeja",
              "BI_HVINT",
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
               QStringLiteral("COD_MDEJ"), QStringLiteral("RES_DEJA"), QStringLiteral("FEC_DEJA")},
              true);

    // For a company of country 6 the main form sends the same text with the contract state negated.
    Query(c, "DtsPEmplTipcarg",
          "SELECT C.COD_EMPL\n"
          "FROM NM_CONTR C, AC_PLANT P\n"
          "WHERE (C.COD_EMPR = P.COD_EMPR) AND\n"
          "(C.COD_EMPL = P.COD_EMPL) AND\n"
          "(C.IND_ACTI = :P_IND_ACTI) AND\n"
          "(C.COD_EMPR = :P_COD_EMPR) AND\n"
          "(C.COD_EMPL = :P_COD_EMPL) AND\n"
          "(P.TIP_CARG = :P_TIP_CARG)",
          true);

    // Written from the meaning: as DtsPEmplTipcarg without the contract state.
    Query(c, "DtsPEmplTipcargPeru",
          "SELECT C.COD_EMPL\n"
          "FROM NM_CONTR C, AC_PLANT P\n"
          "WHERE (C.COD_EMPR = P.COD_EMPR) AND\n"
          "(C.COD_EMPL = P.COD_EMPL) AND\n"
          "(C.COD_EMPR = :P_COD_EMPR) AND\n"
          "(C.COD_EMPL = :P_COD_EMPL) AND\n"
          "(P.TIP_CARG = :P_TIP_CARG)",
          true);

    // Written from the meaning: the notification template of a program and mail type.
    Query(c, "DtsPGnInfno",
          "SELECT COD_EMPR, COD_PROG, TIP_MAIL, ASU_NTOM, CUE_RPOM, COR_EMPL, COR_JEIN, COR_JEES\n"
          "FROM GN_INFNO\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_PROG = :P_COD_PROG\n"
          "AND TIP_MAIL = :P_TIP_MAIL",
          true);

    // Written from the meaning: the recipients of a notification (program code in any case).
    Query(c, "DtsPGnCorno",
          "SELECT COD_EMPR, COD_PROG, TIP_MAIL, RMT_CORN, DIR_CORR\n"
          "FROM GN_CORNO\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND LOWER(COD_PROG) = LOWER(:P_COD_PROG)\n"
          "AND TIP_MAIL = :P_TIP_MAIL",
          true);

    Query(c, "DtsPGnBrenf",
          " SELECT VAL_VARI, TIP_DATO\n"
          "FROM GN_BRENF\n"
          "WHERE (COD_VARI = :PCODVARI)\n"
          "AND (PAI_VARI = :PCODPAIS OR PAI_VARI = 0)\n"
          "AND (\n"
          "EXISTS (\n"
          "SELECT DISTINCT 1 FROM GN_EMPRE\n"
          "WHERE COD_EMPR = :PCODEMPR\n"
          "AND EMP_VARI = COD_BRFL\n"
          ") OR\n"
          "(EMP_VARI = 0)\n"
          ")",
          true);

    Query(c, "DtsPNmEscar",
          "SELECT  *\n"
          "FROM NM_CONTR A, NM_ESCAR B\n"
          "WHERE  A.COD_EMPR =:PCODEMPR\n"
          "AND    A.COD_EMPL =  :PCODEMPL\n"
          "AND    A.NRO_CONT =  :PNROCONT\n"
          "AND    A.COD_EMPR = B.COD_EMPR\n"
          "AND    A.COD_ESCA = B.COD_ESCA",
          true);

    // Written from the meaning: as DtsPNmEscar, for probation states only.
    Query(c, "DtsPNmEscarError",
          "SELECT  *\n"
          "FROM NM_CONTR A, NM_ESCAR B\n"
          "WHERE  A.COD_EMPR =:PCODEMPR\n"
          "AND    A.COD_EMPL =  :PCODEMPL\n"
          "AND    A.NRO_CONT =  :PNROCONT\n"
          "AND    A.COD_EMPR = B.COD_EMPR\n"
          "AND    A.COD_ESCA = B.COD_ESCA\n"
          "AND    B.IND_ESCA = 'U'",
          true);

    // Written from the meaning: the address of a web service of the company.
    Query(c, "DtsPGnWebse",
          "SELECT WES_URLU, WES_SERV, WES_PEUR\n"
          "FROM GN_WEBSE\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND TIP_SERV = :P_TIP_SERV",
          true);

    // The ad-hoc queries of the assignment rules (client text, values always bound).
    Query(c, "DtsTempo", "", true);

    // The assignments; the master form adds the company condition and the query by example.
    Updatable(c, "DtsPNmEncar",
              "SELECT\n"
              "  COD_EMPR, TIP_ENCA, POR_ENCA, COD_EMPL, NRO_CONT, COD_CARG, SUE_BASI, CON_FIJ1,\n"
              "  CON_FIJ2, CON_FIJ3, RMT_PLAN, COD_ESCA, COD_EMRE, NRO_CONR, COD_CARR, SUE_BASR,\n"
              "  CON_FI1R, CON_FI2R, CON_FI3R, RMT_PLAR, COD_ESCR, FEC_INIC, FEC_FINA, TIP_ACTU,\n"
              "  IND_ESTA, COD_RESO, FEC_RESO, ACT_USUA, ACT_HORA, ACT_ESTA, FEC_IENC, FEC_FENC,\n"
              "  IND_PLAN, COD_ECPA, COD_ECPN, COD_ECRA, COD_ECRN, COD_EPRA, COD_EPRN, IND_INIC,\n"
              "  IND_FINA, FEC_POSE, RES_POSE, CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
              "  CON_FI4R, CON_FI5R, CON_FI6R, CON_FI7R, CON_FI8R, FEC_INI4, FEC_FIN4, FEC_INI5,\n"
              "  FEC_FIN5, FEC_INI6, FEC_FIN6, FEC_INI7, FEC_FIN7, FEC_INI8, FEC_FIN8, ENC_ATRA,\n"
              "  ENC_UNIC, RMT_ENCA, RMT_ANTE, RES_NOMF, FEC_NOMF, RES_POSF, FEC_POSF, OCU_PADO,\n"
              "  MDE_ANTE, MDE_NUEV, NUM_OFIC, FEC_OFIC, TOM_UBER, COD_MOVI, RES_MOVI, FEC_RMOV,\n"
              "  COD_MOVF, RES_MOVF, FEC_RMOF, NOV_EMRE, SEC_CADE, COD_PARV, OBS_REVO, FEC_NOMI,\n"
              "  RES_PROR, FEC_PROR, RMT_ENCR, EST_APRO, POR_DIEN, CAS_CONT, HOR_INIC, HOR_FINA,\n"
              "  GAS_PERS, GAS_PERR, ADJ_GUID, CRG_REML, CRG_REMR, VAL_ENCA, COD_AUTE, COD_ARBG,\n"
              "  IDE_ARBG, COD_NI1G, COD_NI2G, COD_NI3G, COD_NI4G, COD_NI5G, COD_NI6G, COD_NI7G,\n"
              "  RMT_NIVG, COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5,\n"
              "  COD_NIV6, COD_NIV7, RMT_NIVE, COD_ARBR, IDE_ARBR, COD_NI1R, COD_NI2R, COD_NI3R,\n"
              "  COD_NI4R, COD_NI5R, COD_NI6R, COD_NI7R, RMT_NIVR\n"
              "FROM NM_ENCAR",
              "NM_ENCAR",
              {QStringLiteral("COD_EMPR"), QStringLiteral("TIP_ENCA"), QStringLiteral("COD_EMPL"),
               QStringLiteral("NRO_CONT"), QStringLiteral("RMT_PLAN"), QStringLiteral("COD_EMRE"),
               QStringLiteral("NRO_CONR"), QStringLiteral("RMT_PLAR"), QStringLiteral("TIP_ACTU"),
               QStringLiteral("FEC_IENC"), QStringLiteral("FEC_FENC")},
              true);

    // Written from the meaning: the plan and transitory-position flags of the company.
    Query(c, "DtsPNmParenVPVAC",
          "SELECT VAL_PLAN, VAL_PVAC\n"
          "FROM NM_PAREN\n"
          "WHERE COD_EMPR = :P_COD_EMPR");

    // Written from the meaning: the kind of a position state ("T" transitory).
    Query(c, "DtsPNmEscarVal",
          "SELECT IND_ESCA\n"
          "FROM NM_ESCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_ESCA = :P_COD_ESCA");

    // Written from the meaning: the end of the transitory period of the employee's plan position.
    Query(c, "DtsPNmAcPlantVal",
          "SELECT FEC_FINT\n"
          "FROM AC_PLANT\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND RMT_PLAN = :P_RMT_PLAN");

    // Written from the meaning: the name of a related position.
    Query(c, "DtsPNmCarel",
          "SELECT COD_CARE, NOM_CARE\n"
          "FROM NM_CAREL\n"
          "WHERE COD_EMPR = :PSM_COD_EMPR\n"
          "AND COD_CARE = :PST_COD_CARE");

    // Written from the meaning: the absences of the contract that overlap the period.
    Query(c, "DtsPValNmAusen",
          "SELECT COD_EMPL, NRO_CONT, COD_CONC, FEC_DESD, FEC_HAST, CAN_AUSE\n"
          "FROM NM_AUSEN\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND COD_EMPL = :PFLCOD_EMPL\n"
          "AND NRO_CONT = :PSTNRO_CONT\n"
          "AND FEC_DESD <= :PDTFEC_FINA\n"
          "AND FEC_HAST >= :PDTFEC_INIC");

    // Written from the meaning: the absences of the contract in the period, and its special licences
    // (active total assignments that the employee holds elsewhere).
    Query(c, "DtsPValNmAusenFgn",
          "SELECT FEC_DESD, FEC_HAST\n"
          "FROM NM_AUSEN\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND COD_EMPL = :PFLCOD_EMPL\n"
          "AND NRO_CONT = :PSTNRO_CONT\n"
          "AND FEC_DESD <= :P_FEC_HAST\n"
          "AND FEC_HAST >= :P_FEC_DESD\n"
          "UNION ALL\n"
          "SELECT FEC_IENC, FEC_FENC\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND COD_EMPL = :PFLCOD_EMPL\n"
          "AND NRO_CONT = :PSTNRO_CONT\n"
          "AND TIP_ENCA = 'T'\n"
          "AND IND_ESTA = 'A'\n"
          "AND FEC_IENC <= :P_FEC_HAST\n"
          "AND FEC_FENC >= :P_FEC_DESD");

    // Written from the meaning: the employee's active contract (the latest first).
    Query(c, "DtsPNmContrActiv",
          "SELECT NRO_CONT\n"
          "FROM NM_CONTR\n"
          "WHERE COD_EMPR = :PSMCOD_EMPR\n"
          "AND COD_EMPL = :PFLCOD_EMPL\n"
          "AND IND_ACTI = 'A'\n"
          "ORDER BY FEC_INGR DESC, NRO_CONT");

    // Written from the meaning: the company's concept codes of the fixed concepts 1 to 3.
    Query(c, "DtsPNmParco",
          "SELECT COD_CON1, COD_CON2, COD_CON3\n"
          "FROM NM_PARCO\n"
          "WHERE COD_EMPR = :P_COD_EMPR");

    // Written from the meaning: the absences of the contract that overlap the period, leaving out the
    // concepts of the prototype (a null prototype leaves out nothing).
    Query(c, "DtsPNmAusenEncar",
          "SELECT C.NOM_CONC, A.FEC_DESD, A.FEC_HAST\n"
          "FROM NM_AUSEN A\n"
          "LEFT JOIN NM_CONCE C ON C.COD_EMPR = A.COD_EMPR AND C.COD_CONC = A.COD_CONC\n"
          "WHERE A.COD_EMPR = :P_COD_EMPR\n"
          "AND A.COD_EMPL = :P_COD_EMPL\n"
          "AND A.NRO_CONT = :P_NRO_CONT\n"
          "AND A.FEC_DESD <= :P_FEC_HAST\n"
          "AND A.FEC_HAST >= :P_FEC_DESD\n"
          "AND A.COD_CONC NOT IN (SELECT COD_CONC FROM NM_PROTO\n"
          "                      WHERE COD_EMPR = :P_COD_EMPR\n"
          "                        AND COD_PROT = :P_COD_PROT)\n"
          "ORDER BY A.FEC_DESD");

    // Written from the meaning: the number of the employee's active commissions (assignments of type "F")
    // in the period.
    Query(c, "DtsPNmComisEncar",
          "SELECT CAST(COUNT(*) AS INTEGER) AS CONTEO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT\n"
          "AND IND_ESTA = 'A'\n"
          "AND FEC_IENC <= :P_FEC_HAST\n"
          "AND FEC_FENC >= :P_FEC_DESD\n"
          "AND TIP_ENCA = 'F'");

    // Written from the meaning: the number of the employee's active assignments in the period.
    Query(c, "DtsPEncarReempl",
          "SELECT CAST(COUNT(*) AS INTEGER) AS CONTEO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT\n"
          "AND IND_ESTA = 'A'\n"
          "AND FEC_IENC <= :P_FEC_HAST\n"
          "AND FEC_FENC >= :P_FEC_DESD");

    // Written from the meaning: the number of the employee's extended commissions in the period.
    Query(c, "DtsPNmComisPror",
          "SELECT CAST(COUNT(*) AS INTEGER) AS CONTEO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT\n"
          "AND IND_ESTA = 'A'\n"
          "AND FEC_IENC <= :P_FEC_HAST\n"
          "AND FEC_FENC >= :P_FEC_DESD\n"
          "AND TIP_ENCA = 'F'\n"
          "AND FEC_PROR IS NOT NULL");

    // Written from the meaning: one node of a tree with its unit name.
    Query(c, "DtsPGnAnive",
          "SELECT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE, NV.NOM_NIVE\n"
          "FROM GN_ANIVE AN\n"
          "LEFT JOIN GN_NIVEL NV ON NV.COD_EMPR = AN.COD_EMPR AND NV.COD_ARBO = AN.COD_ARBO\n"
          "  AND NV.IDE_ARBO = AN.IDE_ARBO AND NV.NUM_NIVE = AN.NUM_NIVE\n"
          "  AND NV.COD_NIVE = AN.COD_NIVE AND NV.IDE_NIVE = AN.IDE_NIVE\n"
          "WHERE AN.COD_EMPR = :PSM_COD_EMPR\n"
          "AND AN.COD_ARBO = :PSM_COD_ARBO\n"
          "AND AN.IDE_ARBO = :PST_IDE_ARBO\n"
          "AND AN.RMT_ANIV = :PIN_RMT_ANIV");

    // Written from the meaning: one tree of the company.
    Query(c, "DtsPGnArbol",
          "SELECT COD_EMPR, COD_ARBO, IDE_ARBO, NOM_ARBO, CAN_NIVE, CAP_FIJA\n"
          "FROM GN_ARBOL\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_ARBO = :P_COD_ARBO");

    // Written from the meaning, with a parameter name of ours: the unit names of the company's trees.
    Query(c, "DtsPGnNivel",
          "SELECT COD_EMPR, COD_ARBO, IDE_ARBO, NUM_NIVE, COD_NIVE, IDE_NIVE, NOM_NIVE\n"
          "FROM GN_NIVEL\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "ORDER BY COD_ARBO, NUM_NIVE, COD_NIVE");

    // Written from the meaning: the employee's latest assignment in a state and of one of two types.
    Query(c, "DtsPNmEncarAnte",
          "SELECT RMT_PLAR, COD_CARR, RMT_PLAN, COD_ESCA, COD_ESCR, COD_CARG, RMT_ENCA, FEC_IENC, FEC_FENC\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND IND_ESTA = :P_IND_ESTA\n"
          "AND TIP_ENCA IN (:P_TIP_INCA1, :P_TIP_INCA2)\n"
          "ORDER BY FEC_IENC DESC, RMT_ENCA DESC");

    // Written from the meaning: the plan position the employee holds in a position state; the state
    // comes as a number and is compared as the state's code.
    Query(c, "DtsPAcPlantReem",
          "SELECT RMT_PLAN, COD_CARG\n"
          "FROM AC_PLANT\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND TRIM(COD_ESCA) = CAST(:P_COD_ESCA AS VARCHAR(5))\n"
          "ORDER BY RMT_PLAN");

    // Written from the meaning: the salary and the fixed concepts 1 to 3 of a position.
    Query(c, "DtsPBiCargo",
          "SELECT SUE_BASI, GAS_REPR, PRI_TECN, PRI_ANTI\n"
          "FROM BI_CARGO\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_CARG = :P_COD_CARG");

    // Written from the meaning, with parameter names of ours for the company and the employee: the
    // number of the employee's assignments of a type and state that overlap the period.
    Query(c, "DtsPNmEncarExist",
          "SELECT CAST(COUNT(*) AS INTEGER) AS CONTEO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND TIP_ENCA = :P_TIP_ENCA\n"
          "AND IND_ESTA = :P_IND_ESTA\n"
          "AND FEC_IENC <= :P_FEC_FENC\n"
          "AND FEC_FENC >= :P_FEC_IENC");

    // Written from the meaning, with a parameter name of ours for the company: the number of assignments
    // of a type and state on a plan position that overlap the period.
    Query(c, "DtsPNmEncarExistRmt",
          "SELECT CAST(COUNT(*) AS INTEGER) AS CONTEO\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND TIP_ENCA = :P_TIP_ENCA\n"
          "AND IND_ESTA = :P_IND_ESTA\n"
          "AND RMT_PLAR = :P_RMT_PLAR\n"
          "AND FEC_IENC <= :P_FEC_FENC\n"
          "AND FEC_FENC >= :P_FEC_IENC");

    // Written from the meaning: the employee's assignments of the contract in a state that overlap the
    // period.
    Query(c, "DtsPNmEncarActivo",
          "SELECT FEC_IENC, FEC_FENC\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT\n"
          "AND IND_ESTA = :P_IND_ESTA\n"
          "AND FEC_IENC <= :P_FEC_FENC\n"
          "AND FEC_FENC >= :P_FEC_IENC\n"
          "ORDER BY FEC_IENC");

    // Written from the meaning: the employee's assignments of the contract that overlap the period.
    Query(c, "DtsPNmEncarFgn",
          "SELECT FEC_IENC, FEC_FENC\n"
          "FROM NM_ENCAR\n"
          "WHERE COD_EMPR = :P_COD_EMPR\n"
          "AND COD_EMPL = :P_COD_EMPL\n"
          "AND NRO_CONT = :P_NRO_CONT\n"
          "AND FEC_IENC <= :P_FEC_FENC\n"
          "AND FEC_FENC >= :P_FEC_IENC\n"
          "ORDER BY FEC_IENC");

    // Written from the meaning: the union base salary of the contract in a position.
    Query(c, "DtsPBpSinda",
          "SELECT SUE_BACO\n"
          "FROM BP_SINDA\n"
          "WHERE COD_EMPR = :COD_EMPR\n"
          "AND COD_EMPL = :COD_EMPL\n"
          "AND NRO_CONT = :NRO_CONT\n"
          "AND COD_CARG = :COD_CARG");

    // Written from the meaning: the monthly working hours of the company.
    Query(c, "DtsPNmVarig",
          "SELECT VAL_VARI\n"
          "FROM NM_VARIG\n"
          "WHERE COD_EMPR = :COD_EMPR\n"
          "AND COD_VARI = 'HOR_MESS'");

    // Written from the meaning: every plan position of the employee.
    Query(c, "DtsPAcPlantNro",
          "SELECT RMT_PLAN, COD_ESCA\n"
          "FROM AC_PLANT\n"
          "WHERE COD_EMPR = :COD_EMPR\n"
          "AND COD_EMPL = :COD_EMPL\n"
          "ORDER BY RMT_PLAN");

    // Written from the meaning, with a parameter name of ours: the symbol of a currency.
    Query(c, "DtsPGnMoned",
          "SELECT COD_MONE, SIM_MONE\n"
          "FROM GN_MONED\n"
          "WHERE COD_MONE = :P_COD_MONE");
}
