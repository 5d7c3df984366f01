/*
 * Pins down the structure and behaviour of a TDtmNmEncar by building one per test and comparing it
 * with literal expectations. The first tests need no database: one table of column definitions
 * drives both the check of the field objects and the check of the SELECT text, so a column change
 * must be made there and in the module together. The INI tests work on a temporary folder and
 * depend on the order of their AbrirIni calls, since each call finds what the previous step left
 * on disk. The tests on the server fixture write through EjecutarSQL and read the outcome back
 * with Scalar, using the same module and connection.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar_Codigos.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Strings.h"
#include "platform/data/Component.h"
#include "support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The assignment data module: its components, the assignment record's fields, the view without a
// form, EjecutarSQL and AbrirIni.

namespace {

// ---------------------------------------------------------------------------------------------
// The record, column by column: type, size (texts), required, provider key, caption.

enum TT { S16, I32, FLT, CUR, FIX, STR, DTM };

// One expected column. The position in kCampos matters as much as the contents, because the record
// test pairs entry i with data field i and the query test expects the SELECT list in this order.
// The size is compared only for FIX and STR, so the other types carry 0. The label holds UTF-8
// bytes and must be decoded as such, or accented captions such as "Código Empresa" would not
// match.
struct TCampo {
    const char* name;
    TT type;
    int size;
    bool req;
    bool key;
    const char* label;
};

// clang-format off
const TCampo kCampos[] = {
    {"COD_EMPR", S16, 0, 1, 1, "Código Empresa"},
    {"TIP_ENCA", FIX, 1, 1, 1, "Tipo Encargo"},
    {"POR_ENCA", FLT, 0, 0, 0, "Porcentaje Encargo"},
    {"COD_EMPL", FLT, 0, 1, 1, "Identificación"},
    {"NRO_CONT", FIX, 12, 1, 1, "Nro. Contrato"},
    {"COD_CARG", FIX, 6, 0, 0, "Cargo"},
    {"SUE_BASI", CUR, 0, 1, 0, "Sueldo Básico"},
    {"CON_FIJ1", CUR, 0, 0, 0, "Concepto Fijo 1"},
    {"CON_FIJ2", CUR, 0, 0, 0, "Concepto Fijo 2"},
    {"CON_FIJ3", CUR, 0, 0, 0, "Concepto Fijo 3"},
    {"RMT_PLAN", I32, 0, 1, 1, "Secuencial Planta"},
    {"COD_ESCA", FIX, 5, 0, 0, "Estado del Cargo"},
    {"COD_EMRE", FLT, 0, 1, 1, "Empleado Reemplazar"},
    {"NRO_CONR", FIX, 12, 1, 1, "Nro. Contrato Reemplazar"},
    {"COD_CARR", FIX, 6, 0, 0, "Cargo Reemplazar"},
    {"SUE_BASR", CUR, 0, 1, 0, "Sueldo Básico Reemplazar"},
    {"CON_FI1R", CUR, 0, 0, 0, "Concepto Fijo 1 Reemplazo "},
    {"CON_FI2R", CUR, 0, 0, 0, "Concepto Fijo 2 Reemplazo "},
    {"CON_FI3R", CUR, 0, 0, 0, "Concepto Fijo 3 Reemplazo "},
    {"RMT_PLAR", I32, 0, 1, 1, "Secuencial Planta Reemplazo"},
    {"COD_ESCR", FIX, 5, 0, 0, "Nuevo Estado"},
    {"FEC_INIC", DTM, 0, 1, 0, "Fecha Inicio Pago"},
    {"FEC_FINA", DTM, 0, 1, 0, "Fecha Final Pago"},
    {"TIP_ACTU", FIX, 1, 1, 1, "Tipo Actualización"},
    {"IND_ESTA", FIX, 1, 1, 0, "Indicador Estado"},
    {"COD_RESO", FIX, 10, 0, 0, "Número Resolución"},
    {"FEC_RESO", DTM, 0, 0, 0, "Fecha Resolución"},
    {"ACT_USUA", FIX, 8, 1, 0, "Usuario"},
    {"ACT_HORA", DTM, 0, 1, 0, "Fecha"},
    {"ACT_ESTA", FIX, 1, 1, 0, "Operación"},
    {"FEC_IENC", DTM, 0, 1, 1, "Fecha Inicial Encargo"},
    {"FEC_FENC", DTM, 0, 1, 1, "Fecha Final Encargo"},
    {"IND_PLAN", FIX, 1, 0, 0, "Actualiza Planta"},
    {"COD_ECPA", FIX, 5, 0, 0, "E.C. Planta Antiguo"},
    {"COD_ECPN", FIX, 5, 0, 0, "E.C. Planta Nuevo"},
    {"COD_ECRA", FIX, 5, 0, 0, "E.C. Empl.Reempl. Antiguo"},
    {"COD_ECRN", FIX, 5, 0, 0, "E.C. Empl.Reempl. Nuevo"},
    {"COD_EPRA", FIX, 5, 0, 0, "E.C. Planta Empl.Reempl. Antiguo"},
    {"COD_EPRN", FIX, 5, 0, 0, "E.C. Planta Empl.Reempl. Nuevo"},
    {"IND_INIC", FIX, 1, 0, 0, "Inició"},
    {"IND_FINA", FIX, 1, 0, 0, "Finalizó"},
    {"FEC_POSE", DTM, 0, 0, 0, "Fecha Posesión"},
    {"RES_POSE", FIX, 10, 0, 0, "Resolución Posesión"},
    {"CON_FIJ4", CUR, 0, 0, 0, "Concepto Fijo 4"},
    {"CON_FIJ5", CUR, 0, 0, 0, "Concepto Fijo 5"},
    {"CON_FIJ6", CUR, 0, 0, 0, "Concepto Fijo 6"},
    {"CON_FIJ7", CUR, 0, 0, 0, "Concepto Fijo 7"},
    {"CON_FIJ8", CUR, 0, 0, 0, "Concepto Fijo 8"},
    {"CON_FI4R", CUR, 0, 0, 0, "Concepto Fijo 4 Reemplazo "},
    {"CON_FI5R", CUR, 0, 0, 0, "Concepto Fijo 5 Reemplazo "},
    {"CON_FI6R", CUR, 0, 0, 0, "Concepto Fijo 6 Reemplazo "},
    {"CON_FI7R", CUR, 0, 0, 0, "Concepto Fijo 7 Reemplazo "},
    {"CON_FI8R", CUR, 0, 0, 0, "Concepto Fijo 8 Reemplazo "},
    {"FEC_INI4", DTM, 0, 0, 0, "Fecha Inicial 4"},
    {"FEC_FIN4", DTM, 0, 0, 0, "Fecha Final 4"},
    {"FEC_INI5", DTM, 0, 0, 0, "Fecha Inicial 5"},
    {"FEC_FIN5", DTM, 0, 0, 0, "Fecha Final 5"},
    {"FEC_INI6", DTM, 0, 0, 0, "Fecha Inicial 6"},
    {"FEC_FIN6", DTM, 0, 0, 0, "Fecha Final 6"},
    {"FEC_INI7", DTM, 0, 0, 0, "Fecha Inicial 7"},
    {"FEC_FIN7", DTM, 0, 0, 0, "Fecha Final 7"},
    {"FEC_INI8", DTM, 0, 0, 0, "Fecha Inicial 8"},
    {"FEC_FIN8", DTM, 0, 0, 0, "Fecha Final 8"},
    {"ENC_ATRA", FIX, 1, 0, 0, "Encargo Atrasado"},
    {"ENC_UNIC", FIX, 1, 0, 0, "Registro Unico del Encargo Total"},
    {"RMT_ENCA", I32, 0, 0, 0, "Secuencial Encargo"},
    {"RMT_ANTE", I32, 0, 0, 0, "Secuencial Anterior"},
    {"RES_NOMF", FIX, 10, 0, 0, "Resolución Nomb. Fin."},
    {"FEC_NOMF", DTM, 0, 0, 0, "Fecha Nomb. Fin."},
    {"RES_POSF", FIX, 10, 0, 0, "Resolución Pos. Fin."},
    {"FEC_POSF", DTM, 0, 0, 0, "Fecha Pos. Fin."},
    {"OCU_PADO", FIX, 1, 0, 0, "Ocupado"},
    {"MDE_ANTE", FIX, 5, 0, 0, "Motivo Dejación Contrato"},
    {"MDE_NUEV", FIX, 5, 0, 0, "Motivo Dejación Encargo"},
    {"NUM_OFIC", FIX, 50, 0, 0, "Nro. Oficio"},
    {"FEC_OFIC", DTM, 0, 0, 0, "Fecha de Oficio"},
    {"TOM_UBER", FIX, 1, 1, 0, "Tomar Ubicación Empleado a Remplazar"},
    {"COD_MOVI", FIX, 5, 0, 0, "Código Movimiento Inicial"},
    {"RES_MOVI", FIX, 10, 0, 0, "Resolución Movimiento"},
    {"FEC_RMOV", DTM, 0, 0, 0, "Fecha Resolución"},
    {"COD_MOVF", FIX, 5, 0, 0, "Código Movimiento Final"},
    {"RES_MOVF", FIX, 10, 0, 0, "Resolución"},
    {"FEC_RMOF", DTM, 0, 0, 0, "Fecha Resolución"},
    {"NOV_EMRE", FIX, 1, 0, 0, "Generar Novedad Empl. a Reemplazar "},
    {"SEC_CADE", FLT, 0, 0, 0, "Secuencial Cadena"},
    {"COD_PARV", FLT, 0, 0, 0, "Persona Autoriza Revocatoria"},
    {"OBS_REVO", FIX, 255, 0, 0, "Observaciones Revocatoria"},
    {"FEC_NOMI", DTM, 0, 0, 0, "Fecha Pago Nómina"},
    {"RES_PROR", STR, 10, 0, 0, "Nro. Resolución Prorroga"},
    {"FEC_PROR", DTM, 0, 0, 0, "Fecha Prorroga"},
    {"RMT_ENCR", I32, 0, 0, 0, "RMT Encargos"},
    {"EST_APRO", STR, 2, 0, 0, "Estado Solicitud"},
    {"POR_DIEN", FIX, 1, 0, 0, "Porcentaje por Diferencia de Encargos"},
    {"cas_cont", I32, 0, 0, 0, "Secuencial WorkFlow"},
    {"HOR_INIC", S16, 0, 0, 0, "Hora Inicial Reemplazo"},
    {"HOR_FINA", S16, 0, 0, 0, "Hora Final Reemplazo"},
    {"GAS_PERS", STR, 1, 0, 0, "Gastos Personal"},
    {"GAS_PERR", STR, 1, 0, 0, "Gastos Personal Remplazar"},
    {"ADJ_GUID", STR, 36, 0, 0, "Identificador GUID"},
    {"CRG_REML", STR, 20, 0, 0, "Cargo Relacionado Empleado"},
    {"CRG_REMR", STR, 20, 0, 0, "Cargo Relacionado a Reemplazar"},
    {"VAL_ENCA", FLT, 0, 0, 0, "Valor Mensual"},
    {"COD_AUTE", FLT, 0, 0, 0, "Persona que autoriza el encargo"},
    {"COD_ARBG", S16, 0, 0, 0, "Arbol Destino"},
    {"IDE_ARBG", FIX, 2, 0, 0, "Identificador Arbol Destino"},
    {"COD_NI1G", I32, 0, 0, 0, "Nivel 1 Destino"},
    {"COD_NI2G", I32, 0, 0, 0, "Nivel 2 Destino"},
    {"COD_NI3G", I32, 0, 0, 0, "Nivel 3 Destino"},
    {"COD_NI4G", I32, 0, 0, 0, "Nivel 4 Destino"},
    {"COD_NI5G", I32, 0, 0, 0, "Nivel 5 Destino"},
    {"COD_NI6G", I32, 0, 0, 0, "Nivel 6 Destino"},
    {"COD_NI7G", I32, 0, 0, 0, "Nivel 7 Destino"},
    {"RMT_NIVG", I32, 0, 0, 0, "Rmt Nivel Destino"},
    {"COD_ARBO", S16, 0, 0, 0, "Árbol Empleado"},
    {"IDE_ARBO", FIX, 2, 0, 0, "Identificación Árbol Empleado"},
    {"COD_NIV1", I32, 0, 0, 0, "Nivel 1 Empleado"},
    {"COD_NIV2", I32, 0, 0, 0, "Nivel 2 Empleado"},
    {"COD_NIV3", I32, 0, 0, 0, "Nivel 3 Empleado"},
    {"COD_NIV4", I32, 0, 0, 0, "Nivel 4 Empleado"},
    {"COD_NIV5", I32, 0, 0, 0, "Nivel 5 Empleado"},
    {"COD_NIV6", I32, 0, 0, 0, "Nivel 6 Empleado"},
    {"COD_NIV7", I32, 0, 0, 0, "Nivel 7 Empleado"},
    {"RMT_NIVE", I32, 0, 0, 0, "Secuencial del Árbol Empleado"},
    {"COD_ARBR", S16, 0, 0, 0, "Árbol Empleado a Reemplazar"},
    {"IDE_ARBR", FIX, 2, 0, 0, "Identificador del Árbol Empleado a Reemplazar"},
    {"COD_NI1R", I32, 0, 0, 0, "Nivel 1 Empleado a Reemplazar"},
    {"COD_NI2R", I32, 0, 0, 0, "Nivel 2 Empleado a Reemplazar"},
    {"COD_NI3R", I32, 0, 0, 0, "Nivel 3 Empleado a Reemplazar"},
    {"COD_NI4R", I32, 0, 0, 0, "Nivel 4 Empleado a Reemplazar"},
    {"COD_NI5R", I32, 0, 0, 0, "Nivel 5 Empleado a Reemplazar"},
    {"COD_NI6R", I32, 0, 0, 0, "Nivel 6 Empleado a Reemplazar"},
    {"COD_NI7R", I32, 0, 0, 0, "Nivel 7 Empleado a Reemplazar"},
    {"RMT_NIVR", I32, 0, 0, 0, "Secuencial del Árbol Empleado a Reemplazar"},
};
// clang-format on

TFieldType TypeOf(TT t) {
    // FLT and CUR give the same field type, so this mapping alone cannot tell an amount from a
    // plain number. The record test separates them by the field's Currency flag: SUE_BASI must
    // have it, POR_ENCA must not.
    switch (t) {
    case S16:
        return TFieldType::ftSmallint;
    case I32:
        return TFieldType::ftInteger;
    case FLT:
    case CUR:
        return TFieldType::ftFloat;
    case FIX:
        return TFieldType::ftFixedChar;
    case STR:
        return TFieldType::ftString;
    case DTM:
        return TFieldType::ftDateTime;
    }
    // Reached only by a value outside the enumerators, as each of them returns inside the switch.
    // Leaving out a default lets the compiler warn when a new TT has no case.
    return TFieldType::ftUnknown;
}

// Keeps the dataset's own field order and drops the calculated and lookup fields that live in the
// same list. Without the filter, the index would no longer line up with kCampos.
QList<TField*> DataFields(TDataSet* ds) {
    QList<TField*> out;
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkData)
            out.append(f);
    return out;
}

// Walks the table and the data fields side by side, so a column inserted in the middle of only one
// of them shows up as a mismatch on every later name, not just on the new one.
TEST(DNmEncar, TheRecordHasThe133ColumnsWithTheirDefinitions) {
    TDtmNmEncar dtm;
    const QList<TField*> fields = DataFields(dtm.QryNmEncar);
    // Both counts are fatal checks because the loop below indexes the table and the field list up
    // to 132; going on with a shorter one would read past its end.
    ASSERT_EQ(std::size(kCampos), 133u);
    ASSERT_EQ(fields.size(), 133);
    QStringList keys;
    for (int i = 0; i < 133; ++i) {
        const TCampo& c = kCampos[i];
        const TField* f = fields[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f->FieldName(), QString::fromLatin1(c.name));
        // The component name is the dataset name followed directly by the column name, for example
        // QryNmEncarCOD_EMPR.
        EXPECT_EQ(f->objectName(), QStringLiteral("QryNmEncar") + QLatin1String(c.name));
        EXPECT_EQ(f->DataType(), TypeOf(c.type));
        EXPECT_EQ(f->Currency(), c.type == CUR);
        // Size is a property of the text columns here: NRO_CONT must report 12, while an integer's
        // size is not looked at.
        if (c.type == FIX || c.type == STR) {
            EXPECT_EQ(f->Size(), c.size);
        }
        EXPECT_EQ(f->Required(), c.req);
        EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(f->ProviderFlags().testFlag(pfInKey), c.key);
        // A key column must also take part in the update's WHERE. The names are gathered in field
        // order, so the list checked after the loop fixes both which columns are keys and their
        // sequence.
        if (c.key) {
            EXPECT_TRUE(f->ProviderFlags().testFlag(pfInWhere));
            keys << f->FieldName();
        }
        // Every column is written by the apply, the key columns too (the user may change them).
        EXPECT_TRUE(f->ProviderFlags().testFlag(pfInUpdate));
    }
    // Eleven columns identify a row for the apply. RMT_ENCA is not among them, although other
    // statements look rows up by it, and being required is not enough either: SUE_BASI is required
    // but is no key.
    EXPECT_EQ(keys, QStringList({"COD_EMPR", "TIP_ENCA", "COD_EMPL", "NRO_CONT", "RMT_PLAN", "COD_EMRE",
                                 "NRO_CONR", "RMT_PLAR", "TIP_ACTU", "FEC_IENC", "FEC_FENC"}));

    // Formats and hidden columns.
    for (const char* n : {"CON_FIJ4", "CON_FIJ8", "CON_FI4R", "CON_FI8R"})
        EXPECT_EQ(dtm.QryNmEncar->FieldByName(QString::fromLatin1(n))->DisplayFormat(), "#,##0.00") << n;
    EXPECT_EQ(dtm.QryNmEncar->FieldByName("VAL_ENCA")->DisplayFormat(), "###,###,##0.00");
    EXPECT_TRUE(dtm.QryNmEncar->FieldByName("SUE_BASI")->DisplayFormat().isEmpty());
    // The hidden fields are of two kinds, two stored columns and the calculated DtfTipDocu, which
    // is why they are looked up by name in the dataset and not in the filtered data fields.
    for (const char* n : {"cas_cont", "ADJ_GUID", "DtfTipDocu"})
        EXPECT_FALSE(dtm.QryNmEncar->FieldByName(QString::fromLatin1(n))->Visible()) << n;
    // The counterpart of the hidden ones: it would fail if every field had been made invisible.
    EXPECT_TRUE(dtm.QryNmEncar->FieldByName("COD_EMPL")->Visible());
}

TEST(DNmEncar, TheRecordQueriesItsColumnsInOrderFromItsTable) {
    TDtmNmEncar dtm;
    SClientDataSet* q = dtm.QryNmEncar;
    EXPECT_EQ(q->ProviderName(), "DtsPNmEncar");
    EXPECT_EQ(q->SMainTable(), "NM_ENCAR");
    EXPECT_EQ(q->Params().Count(), 0);
    // The command text spans several lines; collapsing each run of white space to one space lets
    // the prefix, the suffix and the separators be compared whatever the line breaks.
    QString text = q->CommandText().simplified();
    ASSERT_TRUE(text.startsWith("SELECT ")) << text.toStdString();
    ASSERT_TRUE(text.endsWith(" FROM NM_ENCAR")) << text.toStdString();
    // Cuts off "SELECT " (7 characters) and " FROM NM_ENCAR" (14 characters), leaving the bare
    // column list. The two assertions above guarantee that both ends are present, so the length
    // cannot come out wrong.
    text = text.mid(7, text.size() - 7 - 14);
    QStringList expected;
    // The SQL names are all upper case while one field is not: cas_cont is expected here as
    // CAS_CONT, although the record test demands the lower-case field name.
    for (const TCampo& c : kCampos)
        expected << QString::fromLatin1(c.name).toUpper();
    EXPECT_EQ(text.split(QStringLiteral(", ")), expected);
    EXPECT_EQ(TDtmNmEncar::ColumnasNmEncar(), expected);
    // The SQL list is the command text line by line.
    EXPECT_EQ(q->SQL()->Text(), q->CommandText());
    // The keyword stands alone on the first line, so the columns start on the second; code that
    // edits the SQL list by line index depends on this.
    EXPECT_EQ(q->SQL()->Strings(0), "SELECT");
}

TEST(DNmEncar, CalculatedAndLookupFields) {
    TDtmNmEncar dtm;
    // The name is a bare pointer, so whatever it points to has to stay alive for as long as the
    // cases are used. String literals do; the generated level names need an owner of their own.
    struct Case {
        const char* name;
        int size;
    };
    QList<Case> cases = {
        {"DtfNmbCRGREML", 128},  {"DtfNmbCRGREMR", 128}, {"DtfApeParv", 40},      {"DtfNmbParv", 25},
        {"DtfNmbCade", 60},      {"DtfNmbEmpleado", 25}, {"DtfNmbEmpleadoR", 25}, {"DtfApeEmpleado", 25},
        {"DtfApeEmpleadoR", 25}, {"DtfCodInte", 6},      {"DtfCodInteR", 6},      {"DtfNmbCargo", 40},
        {"DtfNmbCargoR", 40},    {"DtfNmbEscar", 40},    {"DTfNMbEscarR", 40},    {"DtfNmbEscarPA", 40},
        {"DtfNmbEscarPN", 40},   {"DtfNmbEscarRA", 40},  {"DtfNmbEscarRPA", 40},  {"DtfNmbEscarRN", 40},
        {"DtfNmbEscarRPN", 40},  {"DtfTipDocu", 3},      {"DtfNmbCodMovi", 40},   {"DtfNmbCodMovf", 40},
        {"DtfNmbAute", 60},      {"DtfApeAute", 60},     {"DtfNmbArboD", 60},     {"DtfNmbArbolE", 40},
        {"DtfNmbArbolER", 40}};
    // Owns the bytes of the 21 generated names, three patterns for levels 1 to 7. For example,
    // "DtfNmbNivG#" with n = 3 becomes "DtfNmbNivG3". The cases below point into these arrays, so
    // a temporary QByteArray in their place would leave dangling names.
    static QList<QByteArray> levels;
    for (const char* pattern : {"DtfNmbNivG#", "DtfNmbNiv#", "DtfNmbNivRE#"})
        for (int n = 1; n <= 7; ++n)
            levels << QByteArray(pattern).replace('#', QByteArray::number(n));
    for (const QByteArray& l : levels)
        cases.append({l.constData(), 80});
    // 29 names written out plus 21 generated ones.
    ASSERT_EQ(cases.size(), 50);
    int calculated = 0;
    // Adds one for each field whose kind is calculated. Together with the name checks below, the
    // equal totals mean that a calculated field added to the module without a case here is noticed
    // too.
    for (TField* f : dtm.QryNmEncar->Fields())
        calculated += f->FieldKind() == fkCalculated;
    EXPECT_EQ(calculated, 50);
    for (const Case& c : cases) {
        const TField* f = dtm.QryNmEncar->FindField(QString::fromLatin1(c.name));
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->FieldName(), QString::fromLatin1(c.name)); // exact spelling, "DTfNMbEscarR" included
        EXPECT_EQ(f->FieldKind(), fkCalculated) << c.name;
        EXPECT_EQ(f->DataType(), TFieldType::ftString) << c.name;
        EXPECT_EQ(f->Size(), c.size) << c.name;
    }

    // The company name is the only field here that is not calculated but looked up: COD_EMPR of
    // the record is matched with COD_EMPR of another dataset and NOM_EMPR is returned. The source
    // starts out null because the module does not supply that dataset itself; it comes with the
    // view.
    const TField* empresa = dtm.QryNmEncar->FieldByName("DtfNmbEmpresa");
    EXPECT_EQ(empresa->FieldKind(), fkLookup);
    EXPECT_EQ(empresa->Size(), 80);
    EXPECT_EQ(empresa->KeyFields(), "COD_EMPR");
    EXPECT_EQ(empresa->LookupKeyFields(), "COD_EMPR");
    EXPECT_EQ(empresa->LookupResultField(), "NOM_EMPR");
    EXPECT_EQ(empresa->LookupDataSet(), nullptr);

    // The main form's company dataset becomes the lookup's source when the form attaches.
    TClientDataSet empresas;
    TNmEncarVistaSinForma vista;
    vista.FCdsGnEmpre = &empresas;
    dtm.SetVista(&vista);
    EXPECT_EQ(&dtm.Vista(), &vista);
    EXPECT_EQ(empresa->LookupDataSet(), &empresas);
    // Passing null brings back the module's own view without a form and clears the lookup source.
    // It also matters for lifetime: vista and empresas were declared after dtm and are destroyed
    // before it, so the module must not keep pointing at them.
    dtm.SetVista(nullptr);
    EXPECT_EQ(&dtm.Vista(), &dtm.VistaSinForma());
    EXPECT_EQ(empresa->LookupDataSet(), nullptr);
}

TEST(DNmEncar, ComponentsStateAndEvents) {
    {
        // The module lives in its own block so that its destruction can be observed: the global
        // DtmNmEncar must point to it inside and be null after the closing brace.
        TDtmNmEncar dtm;
        EXPECT_EQ(DtmNmEncar, &dtm);
        EXPECT_EQ(dtm.objectName(), "DtmNmEncar");
        // The order of this list is part of what is checked. Position 48 has to be the record's
        // dataset, and the audit setting is decided by whether a dataset comes before it.
        const QList<TClientDataSet*> all = dtm.Datasets();
        ASSERT_EQ(all.size(), 78);
        int plain = 0, audit = 0;
        for (int i = 0; i < all.size(); ++i) {
            TClientDataSet* ds = all[i];
            ASSERT_NE(ds, nullptr) << i;
            EXPECT_EQ(FindComponent(&dtm, ds->objectName()), ds);
            // Tells the project's own dataset class from the plain TClientDataSet. Exactly one
            // dataset, QryTemporal, may fail this cast. It has to come after the record, since all
            // 48 datasets with audit fields lie at positions 0 to 47 and leave no room for it
            // there.
            if (auto* s = qobject_cast<SClientDataSet*>(ds)) {
                EXPECT_EQ(s->Company(), 0);
                EXPECT_TRUE(s->AutoApply());
                audit += s->SAuditFields();
                // The 48 datasets before the record keep the audit-fields setting, the rest do not.
                EXPECT_EQ(s->SAuditFields(), i < 48) << ds->objectName().toStdString();
            } else {
                ++plain;
                EXPECT_EQ(ds, dtm.QryTemporal);
            }
        }
        EXPECT_EQ(plain, 1);
        EXPECT_EQ(audit, 48);
        EXPECT_EQ(all[48], dtm.QryNmEncar);
        EXPECT_EQ(dtm.QryTemporal->ProviderName(), "DtsPTemporal");

        // The report and its three dataset links.
        for (const char* n :
             {"frxRNmEncar", "frxPDFExport1", "frxDBQryNmEncar", "frxDBQryGnEmpre", "frxDBQryBiEmpleR"})
            EXPECT_NE(FindComponent(&dtm, QString::fromLatin1(n)), nullptr) << n;
        EXPECT_EQ(dtm.frxDBQryBiEmpleR->property("UserName").toString(), "QryBiEmpleR");
        EXPECT_EQ(dtm.frxDBQryGnEmpre->property("DataSet").value<QObject*>(), dtm.QryGnEmpre);
        // 78 datasets plus the five report components make 83. It is a lower bound, so the module
        // may own further components without breaking the test.
        EXPECT_GE(Components(&dtm).size(), 83);

        // Creation bound the record's scroll and post events and the four reconcile handlers.
        EXPECT_TRUE(bool(dtm.QryNmEncar->AfterScroll));
        EXPECT_TRUE(bool(dtm.QryNmEncar->BeforePost));
        // The casts to the common base give the braced list a single element type, which the loop
        // needs because the members are not all declared with that type.
        for (TClientDataSet* ds :
             {static_cast<TClientDataSet*>(dtm.QryNmEncar), static_cast<TClientDataSet*>(dtm.QryAcPlant),
              static_cast<TClientDataSet*>(dtm.QryBiEmple), static_cast<TClientDataSet*>(dtm.QryNmDeenc)})
            EXPECT_TRUE(bool(ds->OnReconcileError)) << ds->objectName().toStdString();

        // The state starts empty.
        EXPECT_FALSE(dtm.gBoEdit);
        EXPECT_EQ(dtm.gVrStateEncar, dsInactive);
        EXPECT_TRUE(dtm.gNiveles.empty());
        EXPECT_TRUE(dtm.gDtFecIenc.IsZero());
        // These two locations are globals, not members of the module, so the check depends on no
        // earlier code in the same process having left values in them.
        EXPECT_EQ(gUbicacionContrato.COD_ARBO, 0);
        EXPECT_TRUE(gUbicacionReemplazo.IDE_ARBO.isEmpty());

        // The company parameters read Null while their dataset is closed.
        EXPECT_TRUE(dtm.ParametroEncargo("VAL_TIEM").IsNull());
        EXPECT_EQ(TDtmNmEncar::ColumnasNmParen().size(), 45);
    }
    EXPECT_EQ(DtmNmEncar, nullptr);
}

TEST(DNmEncar, CodeTables) {
    using namespace CodigosNmEncar;
    // Comparing whole lists fixes the order of the codes as well as their presence, so reordering
    // a table fails here even when no code is lost.
    EXPECT_EQ(Codigos(TipEnca()), QStringList({"D", "F", "T", "C", "P", "O", "S", "A", "L"}));
    EXPECT_EQ(Nombre(TipEnca(), "L"), "Control de Tiempos");
    EXPECT_EQ(Nombre(TipEnca(), "F"), "Funciones/Comisión");
    EXPECT_EQ(Nombre(TipActu(), "N"), "Novedades");
    EXPECT_EQ(Codigos(IndEsta()), QStringList({"A", "I", "R"}));
    EXPECT_EQ(Nombre(EstApro(), "RE"), "Rechazado");
    EXPECT_EQ(Nombre(GasPers(), "T"), "Oficial");
    EXPECT_EQ(Codigos(ActEsta()), QStringList({"A", "M"}));
    // An unknown code gives an empty name and no error, so callers can show the result without
    // first checking that the code exists.
    EXPECT_EQ(Nombre(TipEnca(), "X"), QString());
    EXPECT_EQ(CamposSiNo().size(), 9);
}

TEST(DNmEncar, TheViewWithoutAFormRecordsWhatTheRulesAsk) {
    TDtmNmEncar dtm;
    INmEncarVista& v = dtm.Vista();
    v.MostrarPestana(INmEncarVista::TPestana::Empleado);
    v.HabilitarEmpleado(false);
    v.HabilitarConceptoFijo(4, QStringLiteral("BS"), true, QStringLiteral("R"));
    qint32 plan = 7;
    QString cargo, estado;
    double empleado = 0;
    // With no answer function set, the plant list behaves as if the user had chosen nothing: it
    // returns false and leaves the by-reference arguments alone, so plan keeps its 7.
    EXPECT_FALSE(v.ListaPlanta(TDateTime(), TDateTime(), plan, cargo, estado, empleado));
    EXPECT_EQ(plan, 7);
    // Plays the part of a user picking a row. The choice travels back through the reference
    // parameters, and the returned true tells the caller that they are valid.
    dtm.VistaSinForma().FListaPlanta = [](TDateTime, TDateTime, qint32& p, QString& c, QString& e,
                                          double& emp) {
        p = 16, c = QStringLiteral("PU2044"), e = QStringLiteral("1"), emp = 0;
        return true;
    };
    EXPECT_TRUE(v.ListaPlanta(TDateTime(), TDateTime(), plan, cargo, estado, empleado));
    EXPECT_EQ(plan, 16);
    // Booleans are logged as S or N, and the log order is not the argument order: (4, "BS", true,
    // "R") becomes "4 R S BS". ListaPlanta appears twice because the call that returned false is
    // recorded as well.
    EXPECT_EQ(dtm.VistaSinForma().Llamadas,
              QStringList({"MostrarPestana Empleado", "HabilitarEmpleado N", "HabilitarConceptoFijo 4 R S BS",
                           "ListaPlanta", "ListaPlanta"}));
    EXPECT_EQ(v.FStNombProg(), "QNmEncar");
}

// ---------------------------------------------------------------------------------------------
// The module's INI key

TEST(DNmEncar, AbrirIniCreatesTheFolderThenTheFileThenReads) {
    // Two levels of the path are missing at the start, so the first AbrirIni has to create the
    // whole chain and not just the last folder.
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("tervix/version");
    TDtmNmEncar dtm;
    dtm.SetCarpetaVersion(folder);

    EXPECT_FALSE(dtm.AbrirIni()); // creates the folder, reads nothing
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(folder + "/nomina.ini"));

    // Needs the folder made by the call before it. False again means that no value was read, which
    // is not treated as an error while the file is only now being created.
    EXPECT_FALSE(dtm.AbrirIni()); // creates the empty file
    EXPECT_TRUE(QFile::exists(folder + "/nomina.ini"));
    EXPECT_EQ(QFile(folder + "/nomina.ini").size(), 0);

    // Turns the outcome of a call into text so that it can be compared in one line; the marker for
    // no error cannot be confused with a real message.
    auto failure = [&]() -> QString {
        try {
            dtm.AbrirIni();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    };
    // From the third call on, the file exists, so an absent section is no longer tolerated and
    // raises. The message separates its two parts with a carriage return alone, not a line feed.
    EXPECT_EQ(failure(), "Error En La Lectura Del Archivo .INI\rSección Inexistente En El Archivo Plano.");
    {
        TIniFile ini(folder + "/nomina.ini");
        ini.WriteString("OTRA", "COD_ESCA", "3");
    }
    // COD_ESCA is present now, but under OTRA. The same error shows that the section name decides,
    // and that a matching key elsewhere in the file is not picked up.
    EXPECT_EQ(failure(), "Error En La Lectura Del Archivo .INI\rSección Inexistente En El Archivo Plano.");
    {
        TIniFile ini(folder + "/nomina.ini");
        // The section and key that AbrirIni looks for. The value differs from the 3 stored under
        // OTRA, so the final check also proves which of the two was read.
        ini.WriteString("QNMENCAR", "COD_ESCA", "5");
    }
    EXPECT_TRUE(dtm.AbrirIni());
    EXPECT_EQ(dtm.gStCodEsca, "5");
}

TEST(DNmEncar, AbrirIniReportsAFolderItCannotCreate) {
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath("archivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDtmNmEncar dtm;
    dtm.SetCarpetaVersion(tmp.filePath("archivo/version")); // a file stands where a folder must go
    try {
        dtm.AbrirIni();
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Only the fixed first part is compared, up to the carriage return; the detail after it is
        // left open because it describes the particular failure.
        EXPECT_TRUE(e.Message().startsWith("Error En La Lectura Del Archivo .INI\r"))
            << e.Message().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Statements through the server, on both databases

class DNmEncarServerTest : public ServerDbTest {
protected:
    // A skip raised in the base SetUp ends only that function, so it has to be tested here before
    // the connection is used.
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
    }
    void TearDown() override {
        // The module was given a pointer to the fixture's connection, so it is destroyed before
        // the base class tears down. Left to the member's destructor, it would go only afterwards.
        FDtm.reset();
        ServerDbTest::TearDown();
    }
    // Returns the first column of the row the query opens on, so it suits COUNT(*) queries, which
    // always give one row. The value is copied out before the dataset closes, and the dataset is
    // closed at both ends because each call gives it a new command text.
    Variant Scalar(const QString& sql) {
        FDtm->CdsTempo->Close();
        FDtm->CdsTempo->SetCommandText(sql);
        FDtm->CdsTempo->Open();
        const Variant v = FDtm->CdsTempo->Fields()[0]->Value();
        FDtm->CdsTempo->Close();
        return v;
    }
    QString Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
    std::unique_ptr<TDtmNmEncar> FDtm;
};

TEST_P(DNmEncarServerTest, EjecutarSQLRunsTheStatementWithItsValues) {
    TDtmNmEncar& d = *FDtm;
    const double employee = 79888111;
    // The values go by position, not by name: "S" fills :POCU_PADO, 1 fills :PCOD_EMPR and the
    // employee number fills :PCOD_EMPL. Swapping two of them would not be caught by the compiler.
    d.EjecutarSQL(QStringLiteral("UPDATE NM_ENCAR SET OCU_PADO = :POCU_PADO WHERE COD_EMPR = :PCOD_EMPR AND "
                                 "COD_EMPL = :PCOD_EMPL"),
                  {QStringLiteral("S"), 1, employee});
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = 79888111 "
                              "AND OCU_PADO = 'S'"))
            .AsInteger(),
        Scalar(
            QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = 79888111"))
            .AsInteger());

    // A statement without values goes as the text alone.
    d.EjecutarSQL(QStringLiteral("DELETE FROM NM_NOVED WHERE OBS_ERVA = 'NO EXISTE'"));

    // The string-list form: the lines as one statement.
    TStringList lines(QStringList{
        QStringLiteral("DELETE FROM NM_HSUEL"), QStringLiteral(" WHERE COD_EMPR = :P_COD_EMPR"),
        QStringLiteral("   AND COD_EMPL = :P_COD_EMPL"), QStringLiteral("   AND FEC_NOVE = :P_FEC_NOVE")});
    // There is no result to compare: the call passes by not throwing. The three values again
    // follow the order in which the placeholders appear across the lines.
    d.EjecutarSQL(lines, {1, employee, TDateTime::FromQDate(QDate(1990, 1, 1))});
}

TEST_P(DNmEncarServerTest, EjecutarSQLRaisesTheServersErrorText) {
    TDtmNmEncar& d = *FDtm;
    // A refused statement: the server's own text is the message.
    const QString unknown = Failure([&] { d.EjecutarSQL(QStringLiteral("UPDATE NM_NOEXISTE SET A = 1")); });
    EXPECT_NE(unknown, "(no error)");
    EXPECT_FALSE(unknown.isEmpty());
    // Sends the same refused statement straight to the server method, bypassing the module, to
    // obtain the raw error. Equality then shows that EjecutarSQL neither rewords nor prefixes it,
    // and the test needs no database-specific text.
    const TCallResult direct =
        Conn().AS_Call(QStringLiteral("EjecutarSQL"),
                       {Variant(VariantList{QStringLiteral("UPDATE NM_NOEXISTE SET A = 1")})});
    EXPECT_EQ(unknown, direct.error);
    // DDL is never run for a client.
    EXPECT_NE(Failure([&] { d.EjecutarSQL(QStringLiteral("DROP TABLE NM_ENCAR")); }), "(no error)");
    // Confirms that the refusal was real and not just reported: the table still exists and still
    // has rows.
    EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR")).AsInteger(), 0);
    // A duplicate row is refused with the server's text and writes nothing.
    TStringList dup(QStringList{
        QStringLiteral("UPDATE NM_ENCAR SET RMT_ENCA = :A WHERE COD_EMPR = 1 AND RMT_ENCA = :B")});
    // A takes 1 and B takes 2, so the statement tries to renumber record 2 of the company as 1, a
    // number already in use.
    EXPECT_EQ(Failure([&] {
                  d.EjecutarSQL(dup, {1, 2});
              }),
              "El registro ya existe: la llave o un valor único está repetido.");
    // Without a connection nothing is sent.
    d.SetRemoteServer(nullptr);
    // The connection is removed last, since Scalar and the calls above need it. The condition 1 =
    // 0 matches no row, so the statement would change nothing even if it were sent.
    EXPECT_NE(Failure([&] { d.EjecutarSQL(QStringLiteral("DELETE FROM NM_NOVED WHERE 1 = 0")); }),
              "(no error)");
}

// The module's insert statements (the detail row and the personnel movement) run through
// EjecutarSQL with their values in parameter order.
TEST_P(DNmEncarServerTest, TheInsertStatementsOfTheModuleRun) {
    TDtmNmEncar& d = *FDtm;
    const TDateTime now = TDateTime::FromQDateTime(QDateTime(QDate(2026, 9, 1), QTime(11, 5)));
    // These counts are fatal checks because the value lists below are built from the parameters; a
    // different number would mean that the statement itself has changed.
    ASSERT_EQ(d.QryInsDeenc->Params().Count(), 29);
    ASSERT_EQ(d.QryInsAcMreno->Params().Count(), 41);
    EXPECT_TRUE(d.QryInsDeenc->CommandText().startsWith("INSERT INTO NM_DEENC"));
    EXPECT_TRUE(d.QryInsAcMreno->CommandText().startsWith("INSERT INTO AC_MRENO"));

    // Keyed by parameter name so that only the values that matter are written out. Parameters
    // without an entry are sent as Null, and a misspelt key is not reported: its parameter would
    // simply go as Null.
    QHash<QString, Variant> deenc{{"PACT_USUA", QStringLiteral("DEMO")},
                                  {"PACT_HORA", now},
                                  {"PACT_ESTA", QStringLiteral("A")},
                                  {"PCOD_EMPR", 1},
                                  {"PCOD_EMPL", 79888111.0},
                                  {"PNRO_CONT", QStringLiteral("2014-0019")},
                                  {"PFEC_IENC", TDateTime::FromQDate(QDate(2026, 9, 1))},
                                  {"PCOD_CCOS", 300},
                                  {"PCOD_ARBO", 1},
                                  {"PIDE_ARBO", QStringLiteral("BI")}};
    // Filters on several of the inserted values, so the count rises only if each landed in its own
    // column; a list shifted by one position would not match. The count is taken before and after
    // because the table may already hold such rows.
    const QString deencCount =
        QStringLiteral("SELECT COUNT(*) AS N FROM NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = "
                       "79888111 AND COD_CCOS = 300 AND IDE_ARBO = 'BI'");
    const int before = Scalar(deencCount).AsInteger();
    // A hash has no useful order, so the parameters are walked to put the values in the sequence
    // the statement expects.
    VariantList values;
    for (const auto& p : d.QryInsDeenc->Params())
        values << deenc.value(p->Name(), Variant::Null());
    d.EjecutarSQL(*d.QryInsDeenc->SQL(), values);
    EXPECT_EQ(Scalar(deencCount).AsInteger(), before + 1);

    QHash<QString, Variant> mreno{{"PACT_USUA", QStringLiteral("DEMO")},
                                  {"PACT_HORA", now},
                                  {"PACT_ESTA", QStringLiteral("A")},
                                  {"PCOD_EMPR", 1},
                                  {"PCOD_EMPL", 79888111.0},
                                  {"PCOD_EMAP", 0},
                                  {"PTIP_REGI", QStringLiteral("Y")},
                                  {"PNRO_RESO", QStringLiteral("RES-0901")},
                                  {"PRMT_PLAN", 9}};
    // Without this the 29 values of the first insert would stay in front and the second would
    // receive 70 values for its 41 parameters.
    values.clear();
    for (const auto& p : d.QryInsAcMreno->Params())
        values << mreno.value(p->Name(), Variant::Null());
    // This insert goes through the plain text form of EjecutarSQL, while the one above used the
    // string list, so both forms are tried with a long list of values.
    d.EjecutarSQL(d.QryInsAcMreno->CommandText(), values);
    // Expects exactly one row, not one more than before, so it relies on no row of the company
    // having this resolution number beforehand.
    EXPECT_EQ(Scalar(QStringLiteral(
                         "SELECT COUNT(*) AS N FROM AC_MRENO WHERE COD_EMPR = 1 AND NRO_RESO = 'RES-0901'"))
                  .AsInteger(),
              1);
}

ZEL_SERVER_DB_TESTS(DNmEncarServerTest);

} // namespace
