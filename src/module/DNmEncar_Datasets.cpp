// The datasets of the assignment data module: name, provider, query and parameters of each, in
// the order of the module. A form query carries its text (the provider runs it); a provider
// query carries only its parameters (the server holds the text); the ad-hoc datasets get their
// texts from the rules.
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "platform/core/Strings.h"
#include "platform/data/Params.h"

#include <QRegularExpression>

namespace {

enum class TConsulta {
    Formulario, // the module's own text
    Proveedor,  // the server's text
    AdHoc,      // texts set by the rules (or by the vacancy picker)
};

struct TDefDataset {
    SClientDataSet* TDtmNmEncar::*miembro; // null for QryTemporal, a plain client dataset
    const char* nombre;
    TConsulta consulta;
    const char* texto = nullptr; // form query, one line per '\n'
    // The parameters as the module spells them, in order: those of a provider query, or the
    // spelling of a form query's parameters (the text makes them in order of first appearance).
    const char* parametros = nullptr;
    const char* filtro = nullptr;
};

// "DtsP" and the dataset's name without its prefix, but for the three datasets that use another.
QString Proveedor(const QString& dataset) {
    if (dataset == QLatin1String("QryBiEmpleR"))
        return QStringLiteral("DtsPBiEmple");
    if (dataset == QLatin1String("QryGnEmpre"))
        return QStringLiteral("DtsGnEmpre");
    if (dataset == QLatin1String("CdsTempo"))
        return QStringLiteral("DtsTempo");
    QString base = dataset;
    if (base.startsWith(QLatin1String("Qry")) || base.startsWith(QLatin1String("Cds")))
        base = base.mid(3);
    return QStringLiteral("DtsP") + base;
}

TFieldType TipoDePar(const QString& t) {
    if (t == QLatin1String("SM"))
        return TFieldType::ftSmallint;
    if (t == QLatin1String("ST"))
        return TFieldType::ftString;
    if (t == QLatin1String("FL"))
        return TFieldType::ftFloat;
    if (t == QLatin1String("DT"))
        return TFieldType::ftDateTime;
    if (t == QLatin1String("IN"))
        return TFieldType::ftInteger;
    if (t == QLatin1String("BO"))
        return TFieldType::ftBoolean;
    return TFieldType::ftUnknown;
}

// The type a parameter's name declares: the company is a 16-bit code; otherwise the type pair
// after the leading "P" (PSM_COD_EMPR, PSTNRO_CONT, PFLSEC_CADE, PDTFEC_INIC, PINRMT_PLAN...).
// Names without the pair take the type of the value they receive.
TFieldType TipoParametro(const QString& name) {
    const QString n = name.toUpper();
    if (n.contains(QLatin1String("COD_EMPR")) || n.contains(QLatin1String("CODEMPR")))
        return TFieldType::ftSmallint;
    static const QRegularExpression pair(QStringLiteral("^P_?(SM|ST|FL|DT|IN|BO)_?[A-Z]{3}_[A-Z0-9]+$"));
    const QRegularExpressionMatch m = pair.match(n);
    return m.hasMatch() ? TipoDePar(m.captured(1)) : TFieldType::ftUnknown;
}

// A declared parameter: "NAME", or "NAME:XX" when the module states its type (XX a type pair).
struct TParamDecl {
    QString nombre;
    TFieldType tipo;
};
QList<TParamDecl> Parametros(const char* text) {
    QList<TParamDecl> out;
    if (!text)
        return out;
    for (const QString& w : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = w.indexOf(u':');
        if (colon < 0)
            out.append({w, TipoParametro(w)});
        else
            out.append({w.left(colon), TipoDePar(w.mid(colon + 1))});
    }
    return out;
}

QStringList Palabras(const char* text) {
    return text ? QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts) : QStringList();
}

// "A, B, C" lines of `perLine` columns each, every line but the last ending in a comma.
QStringList ListaColumnas(const QStringList& columns, const QString& prefix, int perLine) {
    QStringList lines;
    for (int i = 0; i < columns.size(); i += perLine) {
        QString line = prefix + columns.mid(i, perLine).join(QStringLiteral(", "));
        if (i + perLine < columns.size())
            line += u',';
        lines.append(line);
    }
    return lines;
}

// INSERT INTO `table` of `columns`, each bound to the parameter "P" + column.
QStringList TextoInsert(const QString& table, const QStringList& columns) {
    QStringList params;
    for (const QString& c : columns)
        params.append(QStringLiteral(":P") + c);
    QStringList lines{QStringLiteral("INSERT INTO ") + table};
    lines += ListaColumnas(columns, QStringLiteral("  "), 8);
    lines.first() += QStringLiteral(" (");
    lines.last() += u')';
    lines.append(QStringLiteral("VALUES ("));
    lines += ListaColumnas(params, QStringLiteral("  "), 8);
    lines.last() += u')';
    return lines;
}

QStringList Niveles(const char* pattern) {
    QStringList out;
    for (int i = 1; i <= 7; ++i)
        out.append(QString::fromLatin1(pattern).replace(u'#', QString::number(i)));
    return out;
}

// The detail row of an assignment, in the order of its table.
QStringList ColumnasNmDeenc() {
    return Palabras(
               "ACT_USUA ACT_HORA ACT_ESTA COD_EMPR COD_EMPL NRO_CONT FEC_IENC COD_CCOS COD_ARBO IDE_ARBO") +
           Niveles("COD_NIV#") + Palabras("RMT_NIVE COD_CCOR COD_ARBR IDE_ARBR") + Niveles("COD_NI#R") +
           Palabras("RMT_NIVR");
}

// The personnel movement, in the order of the module's statement.
QStringList ColumnasAcMreno() {
    return Palabras(
               "ACT_USUA ACT_HORA ACT_ESTA COD_EMPR COD_EMPL COD_EMAP TIP_REGI NRO_RESO FEC_RESO COD_MDEJ "
               "OBS_ERVA RMT_PLAN FEC_NOTI FEC_RESE PRO_NOMB PRO_ACEP COD_ESCA COD_CARG IND_REVO COD_CCOS "
               "COD_ARBO IDE_ARBO") +
           Niveles("COD_NIV#") +
           Palabras(
               "RMT_NIVE RMT_PLAA RES_ORDI FEC_RORD COD_CENP FEC_PRES ACT_PRES FEC_RETI FEC_RREV RES_REVO "
               "FEC_ACLA RES_ACLA");
}

const TDefDataset kDatasets[] = {
    // Provider query on the employee master; only employees with a code count.
    {&TDtmNmEncar::QryBiEmple, "QryBiEmple", TConsulta::Proveedor, nullptr, "P_COD_EMPR P_COD_EMPL",
     "COD_EMPL >= 0"},
    {&TDtmNmEncar::QryPlanta, "QryPlanta", TConsulta::Formulario,
     "SELECT COD_EMPL, COD_CARG, RMT_PLAN, COD_CCOS, RMT_NIVE,\n"
     "COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, COD_ESCA\n"
     "FROM AC_PLANT\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "ORDER BY COD_CARG",
     "CODEMPR"},
    {&TDtmNmEncar::QryCargos, "QryCargos", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_CARG, NOM_CARG, SUE_BASI,\n"
     "GAS_REPR,PRI_TECN,PRI_ANTI, COD_NIVE\n"
     "FROM    BI_CARGO\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND COD_CARG = :CODCARG",
     "CODEMPR CODCARG"},
    // The name of every unit of the company's trees, by node record number.
    {&TDtmNmEncar::QryNiveles, "QryNiveles", TConsulta::Formulario,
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
     "CODEMPR"},
    {&TDtmNmEncar::QryCCos, "QryCCos", TConsulta::Formulario,
     "SELECT COD_CCOS, NOM_CCOS\n"
     "FROM GN_CCOST\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND COD_CCOS = :CODCCOS",
     "CODEMPR CODCCOS"},
    // An empty shell for inserting internal curriculum rows.
    {&TDtmNmEncar::QryHVInt, "QryHVInt", TConsulta::Formulario,
     "SELECT *\n"
     "FROM BI_HVINT\n"
     "where cod_empr < 0"},
    {&TDtmNmEncar::QryNmContr, "QryNmContr", TConsulta::Proveedor, nullptr, "CODEMPR P_COD_EMPL P_NRO_CONT"},
    {&TDtmNmEncar::QryConce, "QryConce", TConsulta::Formulario,
     "select cod_conc, abr_conc, nom_conc\n"
     "from nm_conce\n"
     "where cod_empr = :CODEMPR",
     "CODEMPR"},
    {&TDtmNmEncar::QryEscar, "QryEscar", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_ESCA, NOM_ESCA, IND_ESCA\n"
     "FROM NM_ESCAR\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND COD_ESCA = :CODESCA",
     "CODEMPR CODESCA"},
    {&TDtmNmEncar::QryEscarR, "QryEscarR", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_ESCA, NOM_ESCA, IND_ESCA\n"
     "FROM NM_ESCAR\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "ORDER BY COD_ESCA",
     "CODEMPR"},
    {&TDtmNmEncar::QryBusEncar, "QryBusEncar", TConsulta::Proveedor},
    {&TDtmNmEncar::QryBorrar, "QryBorrar", TConsulta::Proveedor},
    {&TDtmNmEncar::QryNmGprot, "QryNmGprot", TConsulta::Formulario,
     "select a.cod_pare, b.dia_toma from nm_gprot a, nm_pares b\n"
     "where a.cod_empr = b.cod_empr  and a.cod_pare = b.cod_pare\n"
     "and a.cod_empr = :codempr  and a.cod_gpro = :codgpro",
     "codempr codgpro"},
    {&TDtmNmEncar::QryNmOcofi1, "QryNmOcofi1", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI,\n"
     "VAL_FIJ4, VAL_FIJ5, VAL_FIJ6, VAL_FIJ7, VAL_FIJ8\n"
     "FROM NM_OCOFI\n"
     "WHERE COD_EMPR = :CODEMPR",
     "CODEMPR"},
    {&TDtmNmEncar::QryNmPocof, "QryNmPocof", TConsulta::Formulario,
     "SELECT COD_EMPR, CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
     "VAL_NIV4, VAL_NIV5, VAL_NIV6, VAL_NIV7, VAL_NIV8\n"
     "FROM NM_POCOF\n"
     "WHERE COD_EMPR = :CODEMPR",
     "CODEMPR"},
    {&TDtmNmEncar::QryNmHOCOF, "QryNmHOCOF", TConsulta::Formulario,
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
     "CODEMPR CODEMPL NROCONT NUMCONC FECNOVE"},
    // The text is made from ColumnasNmParen().
    {&TDtmNmEncar::QryNmParen, "QryNmParen", TConsulta::Formulario, nullptr, "CODEMPR"},
    {&TDtmNmEncar::QryBiAcarg, "QryBiAcarg", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_CARG, CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
     "SUE_BAS2, CON_FIA1, CON_FIA2, CON_FIA3\n"
     "FROM BI_ACARG\n"
     "WHERE COD_EMPR = :CODEMPR",
     "CODEMPR"},
    // An empty shell for appending the detail row of a new assignment.
    {&TDtmNmEncar::QryNmDeenc, "QryNmDeenc", TConsulta::Formulario,
     "SELECT * FROM NM_DEENC WHERE COD_EMPR = :PCODEMPR AND 1=0", "pcodempr"},
    {&TDtmNmEncar::QryActualizaDeenc, "QryActualizaDeenc", TConsulta::Formulario,
     "SELECT *\n"
     "FROM NM_DEENC\n"
     "WHERE COD_EMPR = :pcodempr\n"
     "AND COD_EMPL = :pcodempl\n"
     "AND NRO_CONT = :pnrocont\n"
     "AND FEC_IENC = :pfecienc",
     "pcodempr pcodempl pnrocont pfecienc"},
    {&TDtmNmEncar::QryConsecutivo, "QryConsecutivo", TConsulta::Formulario,
     "SELECT MAX(RMT_ENCA) CONSE FROM NM_ENCAR WHERE COD_EMPR = :PCODEMPR", "PCODEMPR"},
    {&TDtmNmEncar::QryActOcup, "QryActOcup", TConsulta::Formulario,
     "SELECT OCU_PADO\n"
     "FROM NM_ENCAR\n"
     "WHERE COD_EMPR = :PCODEMPR\n"
     "AND RMT_ENCA = :PRMTANTE",
     "PCODEMPR PRMTANTE"},
    {&TDtmNmEncar::QryValReemp, "QryValReemp", TConsulta::Formulario,
     "SELECT COD_EMPL\n"
     "FROM NM_ENCAR\n"
     "WHERE COD_EMPR = :PCODEMPR\n"
     "AND COD_EMPL = :PCODEMRE\n"
     "AND OCU_PADO = 'N'",
     "PCODEMPR PCODEMRE"},
    {&TDtmNmEncar::QryValReempN, "QryValReempN", TConsulta::Formulario,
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
     "PCODEMPR PCODEMRE"},
    {&TDtmNmEncar::QryValReempNs, "QryValReempNs", TConsulta::Formulario,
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
     "PCODEMPR PCODEMRE"},
    // The vacancy picker writes the text and its parameters each time it lists the positions.
    {&TDtmNmEncar::QryVacantes, "QryVacantes", TConsulta::AdHoc},
    // The text is made from the detail row's columns; no rule runs it.
    {&TDtmNmEncar::QryInsDeenc, "QryInsDeenc", TConsulta::Formulario},
    {&TDtmNmEncar::QryAcPlant, "QryAcPlant", TConsulta::Proveedor, nullptr, "codempr rmtplan"},
    {&TDtmNmEncar::QryValVaca, "QryValVaca", TConsulta::Formulario,
     "SELECT COD_EMPR, RMT_PLAN, COD_EMPL, COD_CARG, COD_ESCA\n"
     "FROM AC_PLANT\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND RMT_PLAN = :RMTPLAN\n"
     "AND RMT_PLAN NOT IN (SELECT RMT_PLAR\n"
     "FROM NM_NOMEN\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND RMT_PLAR IS NOT NULL\n"
     "AND ACT_IVOS = 'S')",
     "CODEMPR RMTPLAN"},
    // The employee rule rebuilds the text (with or without the prototype's concepts); this is the
    // text without prototype.
    {&TDtmNmEncar::QryNmAusen, "QryNmAusen", TConsulta::Formulario,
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
     "CODEMPR PFLCOD_EMPL PSTNRO_CONT PDTFEC_INI1 PDTFEC_INI2 PDTFEC_FIN1 PDTFEC_FIN2 PDTFEC_INI3 "
     "PDTFEC_FIN3"},
    {&TDtmNmEncar::QryMdeja, "QryMdeja", TConsulta::Formulario,
     "SELECT COD_MDEJ, NOM_MDEJ\n"
     "FROM NM_MDEJA\n"
     "WHERE COD_EMPR = :CODEMPR\n"
     "AND COD_MDEJ = :CODMDEJ",
     "CODEMPR CODMDEJ"},
    // The chain header.
    {&TDtmNmEncar::QryNmCenca, "QryNmCenca", TConsulta::Formulario,
     "SELECT\n"
     "FEC_INIC, FEC_FINA, NOM_CADE\n"
     "FROM NM_CENCA\n"
     "WHERE COD_EMPR = :PSMCOD_EMPR\n"
     "AND SEC_CADE = :PFLSEC_CAD\n"
     "AND COD_EMPL IS NULL\n"
     "ORDER BY FEC_FINA",
     "PSMCOD_EMPR PFLSEC_CAD"},
    {&TDtmNmEncar::QryAcarg, "QryAcarg", TConsulta::Formulario,
     "SELECT CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8,\n"
     "CON_FIA4, CON_FIA5, CON_FIA6, CON_FIA7, CON_FIA8\n"
     "FROM BI_ACARG\n"
     "WHERE COD_EMPR = :PSMCOD_EMPR\n"
     "AND COD_CARG = :PSTCOD_CARG",
     "PSMCOD_EMPR PSTCOD_CARG"},
    // The active, unfinished assignments of a chain that replace an employee: the chain walk of
    // the record check writes their end dates, so the key columns of the record come along.
    {&TDtmNmEncar::QryUpdNmEncar, "QryUpdNmEncar", TConsulta::Formulario,
     "SELECT COD_EMPR, TIP_ENCA, COD_EMPL, NRO_CONT, RMT_PLAN, COD_EMRE,\n"
     "  NRO_CONR, RMT_PLAR, TIP_ACTU, FEC_IENC, FEC_FENC,\n"
     "  FEC_INIC, FEC_FINA, SEC_CADE, IND_ESTA, IND_FINA, RMT_ENCA, ACT_USUA, ACT_HORA, ACT_ESTA\n"
     "FROM NM_ENCAR\n"
     "WHERE COD_EMPR = :PSMCOD_EMPR\n"
     "AND COD_EMRE = :PFLCOD_EMRE\n"
     "AND SEC_CADE = :PFLSEC_CADE\n"
     "AND IND_ESTA = 'A'\n"
     "AND IND_FINA = 'N'",
     "PSMCOD_EMPR PFLCOD_EMRE PFLSEC_CADE"},
    {&TDtmNmEncar::QryNmEparc, "QryNmEparc", TConsulta::Formulario,
     "SELECT COD_EMPR, CTR_VSCA, CTR_CCAO, VAL_CAAX\n"
     "FROM NM_EPARC\n"
     "WHERE COD_EMPR = :CODEMPR",
     "CODEMPR"},
    // The curriculum rows of one leave movement; no rule reads them.
    {&TDtmNmEncar::QryBiHvint1, "QryBiHvint1", TConsulta::Formulario,
     "SELECT *\n"
     "FROM BI_HVINT\n"
     "WHERE COD_EMPR = :pcodempr\n"
     "AND COD_EMPL = :pcodempl\n"
     "AND NRO_CONT = :pnrocont\n"
     "AND COD_MDEJ = :pcodmdej\n"
     "AND RES_DEJA = :presdeja\n"
     "AND FEC_DEJA = :pfecdeja",
     "pcodempr pcodempl pnrocont pcodmdej presdeja pfecdeja"},
    {&TDtmNmEncar::QryValCadEnc, "QryValCadEnc", TConsulta::Formulario,
     "SELECT *\n"
     "FROM NM_CENCA\n"
     "WHERE COD_EMPR = :PCODEMPR AND\n"
     "FEC_FINA = :PFECFENC AND\n"
     "IND_ACTI = 'A'",
     "PCODEMPR PFECFENC"},
    // The internal curriculum row of one movement (reason, resolution, date).
    {&TDtmNmEncar::QryBiHvint, "QryBiHvint", TConsulta::Formulario,
     "SELECT *\n"
     "FROM BI_HVINT\n"
     "WHERE COD_EMPR = :pcodempr\n"
     "AND COD_EMPL = :pcodempl\n"
     "AND NRO_CONT = :pnrocont\n"
     "AND COD_MDEJ = :pcodmdej\n"
     "AND RES_DEJA = :presdeja\n"
     "AND FEC_DEJA = :pfecdeja",
     "pcodempr pcodempl pnrocont pcodmdej presdeja pfecdeja"},
    // For a company of country 6 the main form puts the contract state's condition the other way.
    {&TDtmNmEncar::QryEmplTipcarg, "QryEmplTipcarg", TConsulta::Formulario,
     "SELECT C.COD_EMPL\n"
     "FROM NM_CONTR C, AC_PLANT P\n"
     "WHERE (C.COD_EMPR = P.COD_EMPR) AND\n"
     "(C.COD_EMPL = P.COD_EMPL) AND\n"
     "(C.IND_ACTI = :P_IND_ACTI) AND\n"
     "(C.COD_EMPR = :P_COD_EMPR) AND\n"
     "(C.COD_EMPL = :P_COD_EMPL) AND\n"
     "(P.TIP_CARG = :P_TIP_CARG)",
     "P_IND_ACTI P_COD_EMPR P_COD_EMPL P_TIP_CARG"},
    {&TDtmNmEncar::QryEmplTipcargPeru, "QryEmplTipcargPeru", TConsulta::Formulario,
     "SELECT C.COD_EMPL\n"
     "FROM NM_CONTR C, AC_PLANT P\n"
     "WHERE (C.COD_EMPR = P.COD_EMPR) AND\n"
     "(C.COD_EMPL = P.COD_EMPL) AND\n"
     "(C.COD_EMPR = :P_COD_EMPR) AND\n"
     "(C.COD_EMPL = :P_COD_EMPL) AND\n"
     "(P.TIP_CARG = :P_TIP_CARG)",
     "P_COD_EMPR P_COD_EMPL P_TIP_CARG"},
    {&TDtmNmEncar::QryGnInfno, "QryGnInfno", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_PROG, TIP_MAIL, ASU_NTOM, CUE_RPOM, COR_EMPL, COR_JEIN, COR_JEES\n"
     "FROM GN_INFNO\n"
     "WHERE COD_EMPR = :P_COD_EMPR\n"
     "AND COD_PROG = :P_COD_PROG\n"
     "AND TIP_MAIL = :P_TIP_MAIL",
     "P_COD_EMPR P_COD_PROG P_TIP_MAIL"},
    // The recipients of a notification; the program code is compared in lower case.
    {&TDtmNmEncar::QryGnCorno, "QryGnCorno", TConsulta::Formulario,
     "SELECT COD_EMPR, COD_PROG, TIP_MAIL, RMT_CORN, DIR_CORR\n"
     "FROM GN_CORNO\n"
     "WHERE COD_EMPR = :P_COD_EMPR\n"
     "AND LOWER(COD_PROG) = LOWER(:P_COD_PROG)\n"
     "AND TIP_MAIL = :P_TIP_MAIL",
     "P_COD_EMPR P_COD_PROG P_TIP_MAIL"},
    // The text is made from the movement's columns; the movement rule passes it to EjecutarSQL.
    {&TDtmNmEncar::QryInsAcMreno, "QryInsAcMreno", TConsulta::Formulario},
    {&TDtmNmEncar::QryGnBrenf, "QryGnBrenf", TConsulta::Formulario,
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
     "PCODVARI:ST PCODPAIS:SM PCODEMPR"},
    {&TDtmNmEncar::QryNmEscar, "QryNmEscar", TConsulta::Formulario,
     "SELECT  *\n"
     "FROM NM_CONTR A, NM_ESCAR B\n"
     "WHERE  A.COD_EMPR =:PCODEMPR\n"
     "AND    A.COD_EMPL =  :PCODEMPL\n"
     "AND    A.NRO_CONT =  :PNROCONT\n"
     "AND    A.COD_EMPR = B.COD_EMPR\n"
     "AND    A.COD_ESCA = B.COD_ESCA",
     "PCODEMPR PCODEMPL PNROCONT"},
    // As QryNmEscar, for probation states only.
    {&TDtmNmEncar::QryNmEscarError, "QryNmEscarError", TConsulta::Formulario,
     "SELECT  *\n"
     "FROM NM_CONTR A, NM_ESCAR B\n"
     "WHERE  A.COD_EMPR =:PCODEMPR\n"
     "AND    A.COD_EMPL =  :PCODEMPL\n"
     "AND    A.NRO_CONT =  :PNROCONT\n"
     "AND    A.COD_EMPR = B.COD_EMPR\n"
     "AND    A.COD_ESCA = B.COD_ESCA\n"
     "AND    B.IND_ESCA = 'U'",
     "PCODEMPR PCODEMPL PNROCONT"},
    {&TDtmNmEncar::QryGnWebse, "QryGnWebse", TConsulta::Formulario,
     "SELECT WES_URLU, WES_SERV, WES_PEUR\n"
     "FROM GN_WEBSE\n"
     "WHERE COD_EMPR = :P_COD_EMPR\n"
     "AND TIP_SERV = :P_TIP_SERV",
     "P_COD_EMPR P_TIP_SERV"},
    {&TDtmNmEncar::CdsTempo, "CdsTempo", TConsulta::AdHoc},
    // The text is made from ColumnasNmEncar(); the master form adds the company and the query by
    // example.
    {&TDtmNmEncar::QryNmEncar, "QryNmEncar", TConsulta::Formulario},
    {&TDtmNmEncar::QryNmParenVPVAC, "QryNmParenVPVAC", TConsulta::Proveedor, nullptr, "P_COD_EMPR"},
    {&TDtmNmEncar::QryNmEscarVal, "QryNmEscarVal", TConsulta::Proveedor, nullptr, "P_COD_EMPR P_COD_ESCA"},
    {&TDtmNmEncar::QryNmAcPlantVal, "QryNmAcPlantVal", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_RMT_PLAN"},
    {&TDtmNmEncar::QryGnEmpre, "QryGnEmpre", TConsulta::Proveedor, nullptr, "PSM_COD_EMPR"},
    {&TDtmNmEncar::QryBiEmpleR, "QryBiEmpleR", TConsulta::Proveedor, nullptr, "P_COD_EMPR P_COD_EMPL"},
    {nullptr, "QryTemporal", TConsulta::AdHoc},
    {&TDtmNmEncar::QryNmCarel, "QryNmCarel", TConsulta::Proveedor, nullptr, "PSM_COD_EMPR PST_COD_CARE"},
    {&TDtmNmEncar::QryValNmAusen, "QryValNmAusen", TConsulta::Proveedor, nullptr,
     "PSMCOD_EMPR PFLCOD_EMPL PSTNRO_CONT PDTFEC_INIC PDTFEC_FINA"},
    {&TDtmNmEncar::QryValNmAusenFgn, "QryValNmAusenFgn", TConsulta::Proveedor, nullptr,
     "PSMCOD_EMPR PFLCOD_EMPL PSTNRO_CONT P_FEC_DESD P_FEC_HAST"},
    {&TDtmNmEncar::QryNmContrActiv, "QryNmContrActiv", TConsulta::Proveedor, nullptr,
     "PSMCOD_EMPR PFLCOD_EMPL"},
    {&TDtmNmEncar::QryNmParco, "QryNmParco", TConsulta::Proveedor, nullptr, "P_COD_EMPR"},
    {&TDtmNmEncar::QryNmAusenEncar, "QryNmAusenEncar", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST P_COD_PROT"},
    {&TDtmNmEncar::QryNmComisEncar, "QryNmComisEncar", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"},
    {&TDtmNmEncar::QryEncarReempl, "QryEncarReempl", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"},
    {&TDtmNmEncar::QryNmComisPror, "QryNmComisPror", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_DESD P_FEC_HAST"},
    {&TDtmNmEncar::QryGnAnive, "QryGnAnive", TConsulta::Proveedor, nullptr,
     "PSM_COD_EMPR PSM_COD_ARBO PST_IDE_ARBO PIN_RMT_ANIV"},
    {&TDtmNmEncar::QryGnArbol, "QryGnArbol", TConsulta::Proveedor, nullptr, "P_COD_EMPR P_COD_ARBO"},
    // Only "the company" is said of its parameter: the name is ours.
    {&TDtmNmEncar::QryGnNivel, "QryGnNivel", TConsulta::Proveedor, nullptr, "P_COD_EMPR"},
    {&TDtmNmEncar::QryNmEncarAnte, "QryNmEncarAnte", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_IND_ESTA P_TIP_INCA1 P_TIP_INCA2"},
    {&TDtmNmEncar::QryAcPlantReem, "QryAcPlantReem", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_COD_ESCA:IN"},
    {&TDtmNmEncar::QryBiCargo, "QryBiCargo", TConsulta::Proveedor, nullptr, "P_COD_EMPR P_COD_CARG"},
    // The company and the employee are named the way the module names them elsewhere.
    {&TDtmNmEncar::QryNmEncarExist, "QryNmEncarExist", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_TIP_ENCA P_IND_ESTA P_FEC_IENC P_FEC_FENC"},
    {&TDtmNmEncar::QryNmEncarExistRmt, "QryNmEncarExistRmt", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_TIP_ENCA P_IND_ESTA P_RMT_PLAR P_FEC_IENC P_FEC_FENC"},
    {&TDtmNmEncar::QryNmEncarActivo, "QryNmEncarActivo", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_IND_ESTA P_FEC_IENC P_FEC_FENC"},
    {&TDtmNmEncar::QryNmEncarFgn, "QryNmEncarFgn", TConsulta::Proveedor, nullptr,
     "P_COD_EMPR P_COD_EMPL P_NRO_CONT P_FEC_IENC P_FEC_FENC"},
    {&TDtmNmEncar::QryBpSinda, "QryBpSinda", TConsulta::Proveedor, nullptr,
     "COD_EMPR COD_EMPL NRO_CONT COD_CARG"},
    {&TDtmNmEncar::QryNmVarig, "QryNmVarig", TConsulta::Proveedor, nullptr, "COD_EMPR"},
    {&TDtmNmEncar::QryAcPlantNro, "QryAcPlantNro", TConsulta::Proveedor, nullptr, "COD_EMPR COD_EMPL"},
    // The currency code of the company; the name of the parameter is ours.
    {&TDtmNmEncar::QryGnMoned, "QryGnMoned", TConsulta::Proveedor, nullptr, "P_COD_MONE"},
};

// The first 48 datasets of the module keep the audit-fields setting on.
constexpr int kConCamposAuditoria = 48;

QStringList Texto(const TDefDataset& d) {
    const QString name = QString::fromLatin1(d.nombre);
    if (name == QLatin1String("QryNmEncar")) {
        QStringList lines{QStringLiteral("SELECT")};
        lines += ListaColumnas(TDtmNmEncar::ColumnasNmEncar(), QStringLiteral("  "), 8);
        lines.append(QStringLiteral("FROM NM_ENCAR"));
        return lines;
    }
    if (name == QLatin1String("QryNmParen")) {
        QStringList lines{QStringLiteral("SELECT")};
        lines += ListaColumnas(TDtmNmEncar::ColumnasNmParen(), QStringLiteral("  "), 8);
        lines.append(QStringLiteral("FROM NM_PAREN"));
        lines.append(QStringLiteral("WHERE COD_EMPR = :CODEMPR"));
        return lines;
    }
    if (name == QLatin1String("QryInsDeenc"))
        return TextoInsert(QStringLiteral("NM_DEENC"), ColumnasNmDeenc());
    if (name == QLatin1String("QryInsAcMreno"))
        return TextoInsert(QStringLiteral("AC_MRENO"), ColumnasAcMreno());
    return d.texto ? QString::fromUtf8(d.texto).split(u'\n') : QStringList();
}

} // namespace

const QStringList& TDtmNmEncar::ColumnasNmParen() {
    static const QStringList c =
        Palabras("COD_EMPR COD_SUEL COD_CON1 COD_CON2 COD_CON3 COD_RSUE COD_RCO1 COD_RCO2 COD_RCO3 VAL_NIVS "
                 "VAL_NIV1 VAL_NIV2 VAL_NIV3 VAL_PLAN VAL_OCUP USA_NOMB ACT_RECO ACT_CARF MAN_PLAN EMP_UNIC "
                 "TER_ENAU TOM_UBER COD_PROT NUM_DIAS UTI_AUSE VAL_TIPC TIP_CARG COD_CARR CHK_CARR INA_CARE "
                 "VAL_TIEM SIN_NING SIN_CONV SIN_SIND SIN_COLE SUE_CONT ACT_SUCF PER_ENEM POR_ENCA VAL_ULPA "
                 "CAM_DEPE ACT_DEPL ACT_USUA ACT_HORA ACT_ESTA");
    return c;
}

void TDtmNmEncar::CrearDatasets() {
    int index = 0;
    for (const TDefDataset& d : kDatasets) {
        const QString name = QString::fromLatin1(d.nombre);
        TClientDataSet* ds = nullptr;
        SClientDataSet* sds = nullptr;
        if (d.miembro) {
            sds = new SClientDataSet(this);
            sds->SetCompany(0);
            sds->SetSAuditFields(index < kConCamposAuditoria);
            this->*d.miembro = sds;
            ds = sds;
        } else {
            QryTemporal = new TClientDataSet(this);
            ds = QryTemporal;
        }
        ds->setObjectName(name);
        ds->SetProviderName(name == QLatin1String("QryTemporal") ? QStringLiteral("DtsPTemporal")
                                                                 : Proveedor(name));

        const QList<TParamDecl> declared = Parametros(d.parametros);
        const QStringList lines = Texto(d);
        if (!lines.isEmpty() && sds) {
            TStringList sql(lines);
            sds->SetSQL(&sql);
            // The text made the parameters in order of first appearance; they take the module's
            // spelling and type.
            for (const TParamDecl& p : declared)
                if (TParam* param = ds->Params().FindParam(p.nombre)) {
                    param->SetName(p.nombre);
                    param->SetDataType(p.tipo);
                }
        } else {
            for (const TParamDecl& p : declared)
                ds->Params().CreateParam(p.tipo, p.nombre);
        }
        for (const auto& p : ds->Params())
            if (p->DataType() == TFieldType::ftUnknown)
                p->SetDataType(TipoParametro(p->Name()));
        if (d.filtro) {
            ds->SetFilter(QString::fromLatin1(d.filtro));
            ds->SetFiltered(true);
        }
        ++index;
    }
    QryNmEncar->SetSMainTable(QStringLiteral("NM_ENCAR"));

    // Calculated names of the plan positions and of the vacancy list (their rules fill them).
    auto calc = [](TDataSet* ds, const char* name, int size) {
        NewField<TStringField>(ds, QString::fromLatin1(name), size, fkCalculated);
    };
    calc(QryPlanta, "DtfNmbDependencia", 50);
    calc(QryPlanta, "DtfNmbCargos", 40);
    calc(QryPlanta, "DtfNmbCcost", 90);

    // The vacancy list keeps its columns with the captions of the picker's grid.
    struct TCol {
        const char* name;
        TFieldType type;
        int size;
        const char* label;
    };
    const TCol vacantes[] = {
        {"COD_EMPL", TFieldType::ftFloat, 0, "Identificación"},
        {"COD_CARG", TFieldType::ftFixedChar, 6, "Cargo"},
        {"NOM_CARG", TFieldType::ftString, 40, nullptr},
        {"RMT_PLAN", TFieldType::ftInteger, 0, "Rmt Planta"},
        {"COD_CCOS", TFieldType::ftSmallint, 0, "Centro de Costo"},
        {"RMT_NIVE", TFieldType::ftInteger, 0, "Dependencia"},
        {"COD_NIV1", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV2", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV3", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV4", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV5", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV6", TFieldType::ftInteger, 0, nullptr},
        {"COD_NIV7", TFieldType::ftInteger, 0, nullptr},
        {"COD_ESCA", TFieldType::ftFixedChar, 5, "Estado de Cargo"},
        {"COD_ARBO", TFieldType::ftSmallint, 0, nullptr},
        {"IDE_ARBO", TFieldType::ftFixedChar, 2, nullptr},
    };
    for (const TCol& c : vacantes) {
        TField* f = CreateFieldOfType(c.type, this);
        f->setObjectName(QStringLiteral("QryVacantes") + QLatin1String(c.name));
        f->SetFieldName(QString::fromLatin1(c.name));
        f->SetSize(c.size);
        if (c.label)
            f->SetDisplayLabel(QString::fromUtf8(c.label));
        f->SetDataSet(QryVacantes);
    }
    calc(QryVacantes, "DtfNmbDependencia", 100);
    calc(QryVacantes, "DtfNmbCargos", 40);
    calc(QryVacantes, "DtfNmbCcost", 90);
}

QList<TClientDataSet*> TDtmNmEncar::Datasets() const {
    QList<TClientDataSet*> out;
    for (const TDefDataset& d : kDatasets)
        out.append(d.miembro ? this->*d.miembro : QryTemporal);
    return out;
}
