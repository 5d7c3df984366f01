// The fields of the assignment record QryNmEncar: its 133 data columns with their types, sizes,
// captions, required and key flags and formats; the calculated names; the company lookup.
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"

#include <vector>

namespace {

// Each kind maps to a field class in NuevoCampo, so a new kind needs a case there too. Cur is a
// float shown as money; Fix and Str are both text and differ only in the fixed-width flag.
enum class TTipo { Small, Int, Flt, Cur, Fix, Str, Fecha };

// The add helper fills the first six members by position, so their order must match its argument
// list. visible is left out of that call and changed afterwards through the reference add returns.
struct TColumna {
    QString nombre; // the field name (the column of the query is its upper-case form)
    TTipo tipo;
    // Length for the text kinds; numbers and dates carry 0.
    int tamano;
    QString etiqueta;
    bool requerido = false;
    QString formato; // display format
    bool visible = true;
};

// The provider key of the record: these columns locate the row when a change is applied.
const QStringList& Llave() {
    // All eleven are marked required in Columnas. The comparison with the names there is
    // case-sensitive, so a different spelling would quietly leave a column without its key flag.
    // FEC_IENC and FEC_FENC belong to the key although the date rules can rewrite them during an
    // edit; the payment dates do not belong to it.
    static const QStringList k{
        QStringLiteral("COD_EMPR"), QStringLiteral("TIP_ENCA"), QStringLiteral("COD_EMPL"),
        QStringLiteral("NRO_CONT"), QStringLiteral("RMT_PLAN"), QStringLiteral("COD_EMRE"),
        QStringLiteral("NRO_CONR"), QStringLiteral("RMT_PLAR"), QStringLiteral("TIP_ACTU"),
        QStringLiteral("FEC_IENC"), QStringLiteral("FEC_FENC")};
    return k;
}

// Both the field objects and the list of column names come from this table, so the two agree in
// names and order. It is built on the first call and shared from then on.
const std::vector<TColumna>& Columnas() {
    static const std::vector<TColumna> cols = [] {
        std::vector<TColumna> c;
        // The returned reference points into the vector and holds only until the next add, which
        // may move the elements. Use it in the same statement, as the hidden columns do.
        auto add = [&](const char* nombre, TTipo tipo, int tamano, const QString& etiqueta,
                       bool requerido = false, const char* formato = nullptr) -> TColumna& {
            // A null formato becomes an empty string, which CrearCamposNmEncar takes as no display
            // format.
            c.push_back({QString::fromLatin1(nombre), tipo, tamano, etiqueta, requerido,
                         formato ? QString::fromLatin1(formato) : QString()});
            return c.back();
        };
        auto u = [](const char* s) { return QString::fromUtf8(s); };
        // Columns numbered n from `from` to `to`: the name and the caption with '#' for n.
        auto serie = [&](const char* nombre, int from, int to, TTipo tipo, const char* etiqueta,
                         const char* formato = nullptr) {
            // "CON_FI#R" with 4 to 8 yields CON_FI4R to CON_FI8R, and the same number goes into
            // the caption. These columns get size 0 and are not required, so a text series would
            // need a size argument first.
            for (int n = from; n <= to; ++n) {
                const QString num = QString::number(n);
                // The temporary byte array lives until the call ends, and add copies the name into
                // a QString before that.
                add(QString::fromLatin1(nombre).replace(u'#', num).toLatin1().constData(), tipo, 0,
                    u(etiqueta).replace(u'#', num), false, formato);
            }
        };

        add("COD_EMPR", TTipo::Small, 0, u("Código Empresa"), true);
        add("TIP_ENCA", TTipo::Fix, 1, u("Tipo Encargo"), true);
        add("POR_ENCA", TTipo::Flt, 0, u("Porcentaje Encargo"));
        // Held as a double: whole numbers stay exact up to 2^53, so a ten-digit identification
        // beyond the 32-bit range keeps its digits.
        add("COD_EMPL", TTipo::Flt, 0, u("Identificación"), true);
        add("NRO_CONT", TTipo::Fix, 12, u("Nro. Contrato"), true);
        add("COD_CARG", TTipo::Fix, 6, u("Cargo"));
        add("SUE_BASI", TTipo::Cur, 0, u("Sueldo Básico"), true);
        // Slots 1 to 3 have neither a display format nor dates; slots 4 to 8 are declared further
        // down with both.
        serie("CON_FIJ#", 1, 3, TTipo::Cur, "Concepto Fijo #");
        add("RMT_PLAN", TTipo::Int, 0, u("Secuencial Planta"), true);
        add("COD_ESCA", TTipo::Fix, 5, u("Estado del Cargo"));
        // Required, yet the validation of FEC_INIC reads a 0 here as nobody being replaced.
        add("COD_EMRE", TTipo::Flt, 0, u("Empleado Reemplazar"), true);
        add("NRO_CONR", TTipo::Fix, 12, u("Nro. Contrato Reemplazar"), true);
        add("COD_CARR", TTipo::Fix, 6, u("Cargo Reemplazar"));
        add("SUE_BASR", TTipo::Cur, 0, u("Sueldo Básico Reemplazar"), true);
        serie("CON_FI#R", 1, 3, TTipo::Cur, "Concepto Fijo # Reemplazo ");
        add("RMT_PLAR", TTipo::Int, 0, u("Secuencial Planta Reemplazo"), true);
        add("COD_ESCR", TTipo::Fix, 5, u("Nuevo Estado"));
        add("FEC_INIC", TTipo::Fecha, 0, u("Fecha Inicio Pago"), true);
        add("FEC_FINA", TTipo::Fecha, 0, u("Fecha Final Pago"), true);
        add("TIP_ACTU", TTipo::Fix, 1, u("Tipo Actualización"), true);
        add("IND_ESTA", TTipo::Fix, 1, u("Indicador Estado"), true);
        add("COD_RESO", TTipo::Fix, 10, u("Número Resolución"));
        add("FEC_RESO", TTipo::Fecha, 0, u("Fecha Resolución"));
        add("ACT_USUA", TTipo::Fix, 8, u("Usuario"), true);
        add("ACT_HORA", TTipo::Fecha, 0, u("Fecha"), true);
        add("ACT_ESTA", TTipo::Fix, 1, u("Operación"), true);
        // On a record without a chain, the validation of FEC_FINA overwrites this date and the
        // next with the payment dates.
        add("FEC_IENC", TTipo::Fecha, 0, u("Fecha Inicial Encargo"), true);
        add("FEC_FENC", TTipo::Fecha, 0, u("Fecha Final Encargo"), true);
        add("IND_PLAN", TTipo::Fix, 1, u("Actualiza Planta"));
        add("COD_ECPA", TTipo::Fix, 5, u("E.C. Planta Antiguo"));
        add("COD_ECPN", TTipo::Fix, 5, u("E.C. Planta Nuevo"));
        add("COD_ECRA", TTipo::Fix, 5, u("E.C. Empl.Reempl. Antiguo"));
        add("COD_ECRN", TTipo::Fix, 5, u("E.C. Empl.Reempl. Nuevo"));
        add("COD_EPRA", TTipo::Fix, 5, u("E.C. Planta Empl.Reempl. Antiguo"));
        add("COD_EPRN", TTipo::Fix, 5, u("E.C. Planta Empl.Reempl. Nuevo"));
        add("IND_INIC", TTipo::Fix, 1, u("Inició"));
        add("IND_FINA", TTipo::Fix, 1, u("Finalizó"));
        add("FEC_POSE", TTipo::Fecha, 0, u("Fecha Posesión"));
        add("RES_POSE", TTipo::Fix, 10, u("Resolución Posesión"));
        serie("CON_FIJ#", 4, 8, TTipo::Cur, "Concepto Fijo #", "#,##0.00");
        serie("CON_FI#R", 4, 8, TTipo::Cur, "Concepto Fijo # Reemplazo ", "#,##0.00");
        // Gives FEC_INI4, FEC_FIN4, FEC_INI5 and so on to FEC_FIN8. The payment date rules build
        // the same names from the slot number, so renaming a pair here breaks them.
        for (int n = 4; n <= 8; ++n) {
            const QString num = QString::number(n);
            add(QStringLiteral("FEC_INI%1").arg(n).toLatin1().constData(), TTipo::Fecha, 0,
                QStringLiteral("Fecha Inicial ") + num);
            add(QStringLiteral("FEC_FIN%1").arg(n).toLatin1().constData(), TTipo::Fecha, 0,
                QStringLiteral("Fecha Final ") + num);
        }
        add("ENC_ATRA", TTipo::Fix, 1, u("Encargo Atrasado"));
        add("ENC_UNIC", TTipo::Fix, 1, u("Registro Unico del Encargo Total"));
        add("RMT_ENCA", TTipo::Int, 0, u("Secuencial Encargo"));
        add("RMT_ANTE", TTipo::Int, 0, u("Secuencial Anterior"));
        add("RES_NOMF", TTipo::Fix, 10, u("Resolución Nomb. Fin."));
        add("FEC_NOMF", TTipo::Fecha, 0, u("Fecha Nomb. Fin."));
        add("RES_POSF", TTipo::Fix, 10, u("Resolución Pos. Fin."));
        add("FEC_POSF", TTipo::Fecha, 0, u("Fecha Pos. Fin."));
        add("OCU_PADO", TTipo::Fix, 1, u("Ocupado"));
        add("MDE_ANTE", TTipo::Fix, 5, u("Motivo Dejación Contrato"));
        add("MDE_NUEV", TTipo::Fix, 5, u("Motivo Dejación Encargo"));
        add("NUM_OFIC", TTipo::Fix, 50, u("Nro. Oficio"));
        add("FEC_OFIC", TTipo::Fecha, 0, u("Fecha de Oficio"));
        add("TOM_UBER", TTipo::Fix, 1, u("Tomar Ubicación Empleado a Remplazar"), true);
        add("COD_MOVI", TTipo::Fix, 5, u("Código Movimiento Inicial"));
        add("RES_MOVI", TTipo::Fix, 10, u("Resolución Movimiento"));
        add("FEC_RMOV", TTipo::Fecha, 0, u("Fecha Resolución"));
        add("COD_MOVF", TTipo::Fix, 5, u("Código Movimiento Final"));
        add("RES_MOVF", TTipo::Fix, 10, u("Resolución"));
        add("FEC_RMOF", TTipo::Fecha, 0, u("Fecha Resolución"));
        add("NOV_EMRE", TTipo::Fix, 1, u("Generar Novedad Empl. a Reemplazar "));
        // Left optional, because an empty value is how the date rules recognise an assignment
        // outside a chain.
        add("SEC_CADE", TTipo::Flt, 0, u("Secuencial Cadena"));
        add("COD_PARV", TTipo::Flt, 0, u("Persona Autoriza Revocatoria"));
        add("OBS_REVO", TTipo::Fix, 255, u("Observaciones Revocatoria"));
        add("FEC_NOMI", TTipo::Fecha, 0, u("Fecha Pago Nómina"));
        add("RES_PROR", TTipo::Str, 10, u("Nro. Resolución Prorroga"));
        add("FEC_PROR", TTipo::Fecha, 0, u("Fecha Prorroga"));
        add("RMT_ENCR", TTipo::Int, 0, u("RMT Encargos"));
        add("EST_APRO", TTipo::Str, 2, u("Estado Solicitud"));
        add("POR_DIEN", TTipo::Fix, 1, u("Porcentaje por Diferencia de Encargos"));
        // The field keeps this lower-case name, while the list from ColumnasNmEncar shows it in
        // capitals. It is hidden from view but created like the rest.
        add("cas_cont", TTipo::Int, 0, u("Secuencial WorkFlow")).visible = false;
        add("HOR_INIC", TTipo::Small, 0, u("Hora Inicial Reemplazo"));
        add("HOR_FINA", TTipo::Small, 0, u("Hora Final Reemplazo"));
        add("GAS_PERS", TTipo::Str, 1, u("Gastos Personal"));
        add("GAS_PERR", TTipo::Str, 1, u("Gastos Personal Remplazar"));
        add("ADJ_GUID", TTipo::Str, 36, u("Identificador GUID")).visible = false;
        add("CRG_REML", TTipo::Str, 20, u("Cargo Relacionado Empleado"));
        add("CRG_REMR", TTipo::Str, 20, u("Cargo Relacionado a Reemplazar"));
        add("VAL_ENCA", TTipo::Flt, 0, u("Valor Mensual"), false, "###,###,##0.00");
        add("COD_AUTE", TTipo::Flt, 0, u("Persona que autoriza el encargo"));
        add("COD_ARBG", TTipo::Small, 0, u("Arbol Destino"));
        add("IDE_ARBG", TTipo::Fix, 2, u("Identificador Arbol Destino"));
        // The number sits before the final letter: COD_NI1G to COD_NI7G here and COD_NI1R to
        // COD_NI7R for the replaced employee, but COD_NIV1 to COD_NIV7 for the employee. The seven
        // levels match the seven names per side that CrearCamposNmEncar adds.
        serie("COD_NI#G", 1, 7, TTipo::Int, "Nivel # Destino");
        add("RMT_NIVG", TTipo::Int, 0, u("Rmt Nivel Destino"));
        add("COD_ARBO", TTipo::Small, 0, u("Árbol Empleado"));
        add("IDE_ARBO", TTipo::Fix, 2, u("Identificación Árbol Empleado"));
        serie("COD_NIV#", 1, 7, TTipo::Int, "Nivel # Empleado");
        add("RMT_NIVE", TTipo::Int, 0, u("Secuencial del Árbol Empleado"));
        add("COD_ARBR", TTipo::Small, 0, u("Árbol Empleado a Reemplazar"));
        add("IDE_ARBR", TTipo::Fix, 2, u("Identificador del Árbol Empleado a Reemplazar"));
        serie("COD_NI#R", 1, 7, TTipo::Int, "Nivel # Empleado a Reemplazar");
        add("RMT_NIVR", TTipo::Int, 0, u("Secuencial del Árbol Empleado a Reemplazar"));
        return c;
    }();
    return cols;
}

TField* NuevoCampo(TTipo tipo, QObject* owner) {
    switch (tipo) {
    case TTipo::Small:
        return new TSmallintField(owner);
    case TTipo::Int:
        return new TIntegerField(owner);
    case TTipo::Flt:
        return new TFloatField(owner);
    case TTipo::Cur: {
        auto* f = new TFloatField(owner);
        f->SetCurrency(true);
        return f;
    }
    case TTipo::Fix:
        // The second argument is the only difference from Str: it marks fixed-width text, which is
        // why the date rules trim contract numbers before using them.
        return new TStringField(owner, true);
    case TTipo::Str:
        return new TStringField(owner);
    case TTipo::Fecha:
        return new TDateTimeField(owner);
    }
    // Reached only with a value outside the enum. The caller uses the pointer without a test, so
    // each kind must have its case.
    return nullptr;
}

} // namespace

// The names come in table order, so the position of a column in Columnas is also its position
// here. Calculated and lookup fields are left out, because the query has no columns for them.
const QStringList& TDtmNmEncar::ColumnasNmEncar() {
    static const QStringList names = [] {
        QStringList out;
        for (const TColumna& c : Columnas())
            out.append(c.nombre.toUpper());
        return out;
    }();
    return names;
}

void TDtmNmEncar::CrearCamposNmEncar() {
    // The properties are set while the field is still detached, and SetDataSet comes last, so the
    // dataset receives a finished field.
    for (const TColumna& c : Columnas()) {
        TField* f = NuevoCampo(c.tipo, this);
        // FEC_INIC becomes QryNmEncarFEC_INIC, the same stem its date handlers carry in their
        // names.
        f->setObjectName(QStringLiteral("QryNmEncar") + c.nombre);
        f->SetFieldName(c.nombre);
        f->SetSize(c.tamano);
        f->SetDisplayLabel(c.etiqueta);
        f->SetRequired(c.requerido);
        f->SetVisible(c.visible);
        if (!c.formato.isEmpty())
            f->SetDisplayFormat(c.formato);
        // Columns outside the key keep the provider flags a new field starts with.
        if (Llave().contains(c.nombre))
            f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        f->SetDataSet(QryNmEncar);
    }

    // The names shown beside the codes; the calculation handler fills them. Their labels are the
    // captions of the grid, the exports and the field choosers.
    struct TCalculado {
        QString nombre;
        int tamano;
        QString etiqueta;
        bool visible = true;
    };
    auto c = [](const char* nombre, int tamano, const char* etiqueta, bool visible = true) {
        return TCalculado{QString::fromLatin1(nombre), tamano, QString::fromUtf8(etiqueta), visible};
    };
    // The list is not const because the level names are appended below. Fields are created in one
    // pass at the end, so the order of this vector becomes the order of the calculated fields.
    std::vector<TCalculado> calculados = {
        c("DtfNmbCRGREML", 128, "Nombre Cargo Relacionado"),
        c("DtfNmbCRGREMR", 128, "Nombre Cargo Relacionado a Reemplazar"),
        c("DtfApeParv", 40, "Apellido Autoriza Revocatoria"),
        c("DtfNmbParv", 25, "Nombre Autoriza Revocatoria"),
        c("DtfNmbCade", 60, "Nombre Cadena"),
        c("DtfNmbEmpleado", 25, "Nombre Empleado"),
        c("DtfNmbEmpleadoR", 25, "Nombre Empleado a Reemplazar"),
        c("DtfApeEmpleado", 25, "Apellido Empleado"),
        c("DtfApeEmpleadoR", 25, "Apellido Empleado a Reemplazar"),
        c("DtfCodInte", 6, "Código Interno"),
        c("DtfCodInteR", 6, "Código Interno a Reemplazar"),
        c("DtfNmbCargo", 40, "Nombre Cargo"),
        c("DtfNmbCargoR", 40, "Nombre Cargo a Reemplazar"),
        c("DtfNmbEscar", 40, "Nombre Estado Cargo"),
        c("DTfNMbEscarR", 40, "Nombre Nuevo Estado"),
        c("DtfNmbEscarPA", 40, "Nombre E.C. Planta Antiguo"),
        c("DtfNmbEscarPN", 40, "Nombre E.C. Planta Nuevo"),
        c("DtfNmbEscarRA", 40, "Nombre E.C. Empl.Reempl. Antiguo"),
        c("DtfNmbEscarRPA", 40, "Nombre E.C. Planta Empl.Reempl. Antiguo"),
        c("DtfNmbEscarRN", 40, "Nombre E.C. Empl.Reempl. Nuevo"),
        c("DtfNmbEscarRPN", 40, "Nombre E.C. Planta Empl.Reempl. Nuevo"),
        c("DtfTipDocu", 3, "Tipo Documento", false),
        c("DtfNmbCodMovi", 40, "Nombre Movimiento Inicial"),
        c("DtfNmbCodMovf", 40, "Nombre Movimiento Final"),
        c("DtfNmbAute", 60, "Nombre Autoriza"),
        c("DtfApeAute", 60, "Apellido Autoriza"),
        c("DtfNmbArboD", 60, "Nombre Árbol Destino"),
    };
    // The names of the seven levels of the destination, the employee and the replaced employee.
    auto niveles7 = [&](const char* patron, const char* lado) {
        // "DtfNmbNivG#" gives DtfNmbNivG1 to DtfNmbNivG7, each 80 characters wide, with captions
        // such as "Nombre Nivel 3 Destino".
        for (int n = 1; n <= 7; ++n)
            calculados.push_back({QString::fromLatin1(patron).replace(u'#', QString::number(n)), 80,
                                  QStringLiteral("Nombre Nivel %1 ").arg(n) + QString::fromUtf8(lado)});
    };
    // DtfNmbArboD closes the list above, so the destination tree's name stands just before its
    // levels. The next two groups keep that order by appending their tree name first.
    niveles7("DtfNmbNivG#", "Destino");
    calculados.push_back(c("DtfNmbArbolE", 40, "Árbol Empleado"));
    niveles7("DtfNmbNiv#", "Empleado");
    calculados.push_back(c("DtfNmbArbolER", 40, "Árbol Empleado a Reemplazar"));
    niveles7("DtfNmbNivRE#", "Empleado a Reemplazar");
    for (const TCalculado& cal : calculados) {
        // The fkCalculated kind marks values worked out for each record instead of stored, so a
        // name listed here needs a matching assignment in the calculation handler or it stays
        // blank.
        TField* f = NewField<TStringField>(QryNmEncar, cal.nombre, cal.tamano, fkCalculated);
        f->SetDisplayLabel(cal.etiqueta);
        f->SetVisible(cal.visible);
    }

    // The company's name, from the main form's company dataset.
    TField* empresa = NewField<TStringField>(QryNmEncar, QStringLiteral("DtfNmbEmpresa"), 80, fkLookup);
    empresa->SetDisplayLabel(QStringLiteral("Nombre Empresa"));
    // The record's COD_EMPR is matched with the COD_EMPR of the lookup dataset, and NOM_EMPR of
    // the row found becomes the value. Only the column names are set here; the field also needs
    // its lookup dataset assigned before a name can appear.
    empresa->SetKeyFields(QStringLiteral("COD_EMPR"));
    empresa->SetLookupKeyFields(QStringLiteral("COD_EMPR"));
    empresa->SetLookupResultField(QStringLiteral("NOM_EMPR"));
}
