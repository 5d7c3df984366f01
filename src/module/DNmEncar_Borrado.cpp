// The clean-up before an assignment is saved again (contract or novelty kind) and the
// organisational placement row of an assignment. Every statement runs through the server method
// EjecutarSQL with bound values; inside the assignment's save unit they commit with it or not at
// all.

#include "module/DNmEncar_Borrado.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"
#include "platform/data/UnitBatch.h"

#include <array>

using NmEncarApoyo::Consultar;
using NmEncarApoyo::TValores;

namespace {

// One statement from its lines, each on its own line.
QString Lineas(std::initializer_list<const char*> lineas) {
    QStringList out;
    for (const char* l : lineas)
        out.append(QString::fromUtf8(l));
    return out.join(QStringLiteral("\r\n"));
}

// Runs `paso`; a failure raises `mensaje`, a carriage return and the failure's own text. Inside
// the record's save unit the step's statements go with the save's next request (the session's
// server carries them): one that fails there raises this same message.
template <class F> void Paso(TDtmNmEncar& d, const QString& mensaje, F&& paso) {
    // The guard is built before the try and lives until the step returns, so the statements that
    // paso issues fall under this step's message.
    TDeferredStatements diferidas(d.RemoteServer(), mensaje);
    // Handlers are tried in order: the abort and the deferred failure are named before Exception
    // so that they leave with their own type and text. Caught by the general handler, they would
    // be wrapped in this step's message.
    try {
        paso();
    } catch (const EAbort&) {
        throw;
    } catch (const EDeferredStatement&) {
        throw; // an earlier step's statement: its message is that step's
    } catch (const Exception& e) {
        throw Exception(mensaje + u'\r' + e.Message());
    }
}

// 1. The curriculum row of the start movement: the contract's latest row takes over its active
// flag, then the row goes.
void HojaDeVida(TDtmNmEncar& d) {
    // The order matters: the flag has to be read from the row before the DELETE takes that row
    // away. With no row for the movement the lambda returns early, which ends only this step; the
    // caller goes on with its next one.
    Paso(d, QStringLiteral("Error Borrando Hoja de Vida Interna."), [&] {
        const qint16 empresa = TDtmNmEncar::Empresa();
        // One whole date serves both the search and the DELETE, which compares FEC_DEJA by
        // equality, so the time of day is cut off once, here.
        const TDateTime fecha(d.gDtFecRmov.DatePart());
        DtmGnLibre->ReConsultar(
            d.QryBiHvint, {empresa, d.gDoCodEmpl, d.gStNroCont, d.gStCodMovi, d.gStResMovi, fecha}, true);
        if (d.QryBiHvint->IsEmpty())
            return;
        const QString activo = d.QryBiHvint->FieldByName(QStringLiteral("IND_ACTI"))->AsString().trimmed();
        // An inactive flag (I) is not handed over; any other value, even a blank one, is. The
        // statement repeats the company, employee and contract parameters in its subquery, yet
        // four values are enough, because values are matched to the first appearance of each name.
        if (activo != QLatin1String("I"))
            d.EjecutarSQL(Lineas({"UPDATE BI_HVINT", "SET IND_ACTI = :P_IND_ACTI",
                                  "WHERE COD_EMPR = :P_COD_EMPR", "AND COD_EMPL = :P_COD_EMPL",
                                  "AND NRO_CONT = :P_NRO_CONT", "AND ACT_HORA = (SELECT MAX(ACT_HORA)",
                                  "FROM BI_HVINT", "WHERE COD_EMPR = :P_COD_EMPR",
                                  "AND COD_EMPL = :P_COD_EMPL", "AND NRO_CONT = :P_NRO_CONT)"}),
                          {activo, empresa, d.gDoCodEmpl, d.gStNroCont});
        // The curriculum has no key of its own: the row goes by the movement that found it.
        d.EjecutarSQL(
            Lineas({"DELETE FROM BI_HVINT", " WHERE COD_EMPR = :P_COD_EMPR", "   AND COD_EMPL = :P_COD_EMPL",
                    "   AND NRO_CONT = :P_NRO_CONT", "   AND COD_MDEJ = :P_COD_MDEJ",
                    "   AND RES_DEJA = :P_RES_DEJA", "   AND FEC_DEJA = :P_FEC_DEJA"}),
            {empresa, d.gDoCodEmpl, d.gStNroCont, d.gStCodMovi, d.gStResMovi, fecha});
        d.QryBiHvint->Close();
    });
}

// 6. The module's own novelties of the contract.
void Novedades(TDtmNmEncar& d) {
    // The remark text is what separates the module's own novelties from those entered elsewhere,
    // and it must equal the stored OBS_ERVA exactly. No date takes part in the condition, so rows
    // of earlier assignments on the same contract that carry this remark go as well.
    Paso(d, QStringLiteral("Error Borrando Novedades."), [&] {
        d.EjecutarSQL(
            Lineas({"DELETE FROM NM_NOVED", " WHERE COD_EMPR = :P_COD_EMPR", "   AND COD_EMPL = :P_COD_EMPL",
                    "   AND NRO_CONT = :P_NRO_CONT", "   AND OBS_ERVA = :P_OBS_ERVA"}),
            {TDtmNmEncar::Empresa(), d.gDoCodEmpl, d.gStNroCont, QStringLiteral("MODULO DE ENCARGOS")});
    });
}

// Deletes the contract's rows of one history table whose FEC_NOVE equals the given date. A table
// name cannot be a bound parameter, so it is pasted into the text; pass only literals from the
// code here, never a value that comes from data.
void BorrarHistorico(TDtmNmEncar& d, const char* tabla, TDateTime fecha, const QString& mensaje) {
    Paso(d, mensaje, [&] {
        d.EjecutarSQL(QStringLiteral("DELETE FROM %1\r\n").arg(QLatin1String(tabla)) +
                          Lineas({" WHERE COD_EMPR = :P_COD_EMPR", "   AND COD_EMPL = :P_COD_EMPL",
                                  "   AND NRO_CONT = :P_NRO_CONT", "   AND FEC_NOVE = :P_FEC_NOVE"}),
                      {TDtmNmEncar::Empresa(), d.gDoCodEmpl, d.gStNroCont, fecha});
    });
}

// 5. The contract's salary and concepts 1 to 3 from what its salary history still holds.
void SueldoDelContrato(TDtmNmEncar& d) {
    // Reads the two newest history rows and chooses among three outcomes: a non-zero latest salary
    // rewrites both the current and the previous columns, a zero one shifts the contract's own
    // values back, and an empty history changes nothing.
    Paso(d, QStringLiteral("Error Actualizando Contratos."), [&] {
        const qint16 empresa = TDtmNmEncar::Empresa();
        TDataSet* ds = d.QryNmEncar;
        TClientDataSet* t = d.CdsTempo;
        // The history is read with the record's employee and contract, while the updates below use
        // the captured ones, so both must denote the same contract. The descending order is what
        // makes the first row the latest and the second the one before it.
        Consultar(t,
                  {QStringLiteral("SELECT FEC_NOVE, SUE_BASI, CON_FIJ1, CON_FIJ2, CON_FIJ3"),
                   QStringLiteral("FROM NM_HSUEL"), QStringLiteral("WHERE COD_EMPR = :COD_EMPR"),
                   QStringLiteral("  AND COD_EMPL = :COD_EMPL"), QStringLiteral("  AND NRO_CONT = :NRO_CONT"),
                   QStringLiteral("ORDER BY FEC_NOVE DESC")},
                  {{QStringLiteral("COD_EMPR"), empresa},
                   {QStringLiteral("COD_EMPL"), ds->FieldByName(QStringLiteral("COD_EMPL"))->Value()},
                   {QStringLiteral("NRO_CONT"),
                    ds->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed()}});
        const bool hayFilas = !t->IsEmpty();
        // [0] salary, [1..3] concepts; the latest row and the one before it (0 when missing).
        std::array<double, 4> ultimo{}, anterior{};
        Variant fecha = Variant::Null();
        // Column 0 of the SELECT is the date, so the four amounts sit at columns 1 to 4. Changing
        // the column order there shifts what lands in each slot.
        auto leer = [t](std::array<double, 4>& v) {
            for (int i = 0; i < 4; ++i)
                v[std::size_t(i)] = t->Fields()[i + 1]->AsFloat();
        };
        // With rows of 1500 and, before it, 1200, ultimo[0] becomes 1500 and anterior[0] 1200.
        // With a single row, Next reaches the end and anterior keeps its zeros, so the previous
        // salary is written as 0.
        if (hayFilas) {
            t->First();
            fecha = t->Fields()[0]->Value();
            leer(ultimo);
            t->Next();
            if (!t->Eof())
                leer(anterior);
        }
        t->Close();
        // Company, employee and contract, in the order in which the WHERE clause of both updates
        // names them; the list is appended last to the values of either one.
        const VariantList llave{empresa, d.gDoCodEmpl, d.gStNroCont};
        // The latest row holds a real salary: it becomes the contract's current one and the row
        // before it fills the previous-value columns, whatever the contract held until now.
        if (ultimo[0] != 0) {
            QStringList sql{QStringLiteral("UPDATE NM_CONTR"),
                            QStringLiteral("   SET SUE_ANTE = :P_SUE_ANTE,"),
                            QStringLiteral("       ANT_FIJ1 = :P_ANT_FIJ1,"),
                            QStringLiteral("       ANT_FIJ2 = :P_ANT_FIJ2,"),
                            QStringLiteral("       ANT_FIJ3 = :P_ANT_FIJ3,"),
                            QStringLiteral("       SUE_BASI = :P_SUE_BASI,"),
                            QStringLiteral("       CON_FIJ1 = :P_CON_FIJ1,"),
                            QStringLiteral("       CON_FIJ2 = :P_CON_FIJ2,")};
            // Values go by position, so this list has to grow in step with the text. The third
            // concept is held back because the optional date stands between CON_FIJ2 and CON_FIJ3.
            VariantList valores{anterior[0], anterior[1], anterior[2], anterior[3],
                                ultimo[0],   ultimo[1],   ultimo[2]};
            // Without a date the column is left out of the statement and keeps its stored value.
            // Text and value are added together: 12 values with the date, 11 without it.
            if (!fecha.IsEmptyOrNull()) {
                sql << QStringLiteral("       FEC_SUEL = :PDTFEC_SUEL,");
                valores << fecha;
            }
            sql << QStringLiteral("       CON_FIJ3 = :P_CON_FIJ3")
                << QStringLiteral(" WHERE COD_EMPR = :P_COD_EMPR")
                << QStringLiteral("   AND COD_EMPL = :P_COD_EMPL")
                << QStringLiteral("   AND NRO_CONT = :P_NRO_CONT");
            // The key is appended as its three elements, not as one nested value, which completes
            // the positions of the WHERE clause.
            valores << ultimo[3] << llave;
            d.EjecutarSQL(sql.join(QStringLiteral("\r\n")), valores);
        } else if (hayFilas) {
            // The latest row has a salary of 0. SQL evaluates the right-hand sides against the row
            // as it was, so SUE_ANTE receives the old SUE_BASI although the same statement
            // replaces it. A contract at 1500 with history 0 and then 1200 ends with 1500 as
            // previous and 1200 as current; FEC_SUEL is not touched.
            d.EjecutarSQL(Lineas({"UPDATE NM_CONTR", "   SET SUE_ANTE = SUE_BASI,",
                                  "       ANT_FIJ1 = CON_FIJ1,", "       ANT_FIJ2 = CON_FIJ2,",
                                  "       ANT_FIJ3 = CON_FIJ3,", "       SUE_BASI = :P_SUE_BASI,",
                                  "       CON_FIJ1 = :P_CON_FIJ1,", "       CON_FIJ2 = :P_CON_FIJ2,",
                                  "       CON_FIJ3 = :P_CON_FIJ3", " WHERE COD_EMPR = :P_COD_EMPR",
                                  "   AND COD_EMPL = :P_COD_EMPL", "   AND NRO_CONT = :P_NRO_CONT"}),
                          VariantList{anterior[0], anterior[1], anterior[2], anterior[3]} + llave);
        }
        // No history at all: the contract keeps what it has (nothing to take its salary from).
    });
}

} // namespace

void BorradoActualizaContratos(TDtmNmEncar& d) {
    // Without a captured movement code and date there is no start movement to look for, so the
    // curriculum step is skipped and the rest still runs.
    if (!d.gStCodMovi.isEmpty() && d.gDtFecRmov.Val() > 0)
        HojaDeVida(d);
    // Adding 1 to a date moves it one day. For a payment start of 10 March, the salary rows dated
    // 10 and 11 March go, and below them the fixed-concept rows of 11 March only.
    BorrarHistorico(d, "NM_HSUEL", d.gDtFecInic, QStringLiteral("Error Borrando Histórico de Sueldos."));
    BorrarHistorico(d, "NM_HSUEL", d.gDtFecInic + 1, QStringLiteral("Error Borrando Histórico de Sueldos."));
    BorrarHistorico(d, "NM_HOCOF", d.gDtFecInic + 1,
                    QStringLiteral("Error Borrando Histórico de Otros Conceptos Fijos."));
    // Must come after the salary deletions: it takes the newest remaining row as the contract's
    // salary, and before them that could be the very row this assignment wrote.
    SueldoDelContrato(d);
    Novedades(d);
}

void BorradoActualizaNovedades(TDtmNmEncar& d) {
    HojaDeVida(d);
    Novedades(d);
}

// ---------------------------------------------------------------------------------------------
// Organisational placement

void InsertUbila(TDtmNmEncar& d) {
    // The numbered blocks each collect part of the row, and only the last one writes. They share
    // one dataset, which every Consultar closes and gives a new text, so each result is copied
    // into a local or into gNiveles before the next query.
    TDataSet* ds = d.QryNmEncar;
    TClientDataSet* t = d.QryTemporal;
    const qint16 empresa = TDtmNmEncar::Empresa();
    auto v = [ds](const char* campo) { return ds->FieldByName(QString::fromLatin1(campo))->Value(); };
    auto entero = [](const Variant& x) { return x.IsEmptyOrNull() ? 0 : x.AsInteger(); };
    const Variant empleado = v("COD_EMPL");
    const QString contrato = ds->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed();

    // 1. Level codes 1 to 7 of the new placement, walking the tree's nodes upward.
    d.gNiveles.assign(7, 0);
    Variant nodo = v("RMT_NIVE");
    // Stops at a null or zero parent, at a node that is not found, or after 64 steps, which keeps
    // a loop in the parent links from running forever. Node 30 (level 3, code 12) under 20 (level
    // 2, code 5) under 4 (level 1, code 1) gives 1, 5, 12, 0, 0, 0, 0.
    for (int vueltas = 0; !nodo.IsEmptyOrNull() && nodo.AsInteger() != 0 && vueltas < 64; ++vueltas) {
        Consultar(t,
                  {QStringLiteral(
                       "SELECT A.RMT_ANIV, A.COD_ARBO, A.COD_NIVE, A.NUM_NIVE,   A.RMT_ANTE, B.NOM_NIVE"),
                   QStringLiteral("FROM GN_ANIVE A, GN_NIVEL B"),
                   QStringLiteral("WHERE A.COD_EMPR = :PCOD_EMPR AND A.COD_ARBO = :PCOD_ARBO"),
                   QStringLiteral("  AND A.IDE_ARBO = :PIDE_ARBO AND A.RMT_ANIV = :PRMT_ANIV"),
                   QStringLiteral("  AND B.COD_EMPR = A.COD_EMPR AND B.COD_ARBO = A.COD_ARBO"),
                   QStringLiteral("  AND B.IDE_ARBO = A.IDE_ARBO AND B.NUM_NIVE = A.NUM_NIVE"),
                   QStringLiteral("  AND B.COD_NIVE = A.COD_NIVE AND B.IDE_NIVE = A.IDE_NIVE")},
                  {{QStringLiteral("PCOD_EMPR"), empresa},
                   {QStringLiteral("PCOD_ARBO"), v("COD_ARBO")},
                   {QStringLiteral("PIDE_ARBO"), v("IDE_ARBO")},
                   {QStringLiteral("PRMT_ANIV"), nodo}});
        if (t->IsEmpty())
            break;
        const int nivel = entero(t->FieldByName(QStringLiteral("NUM_NIVE"))->Value());
        // A node numbered outside 1 to 7 has no slot and is passed over, but the walk still
        // continues to its parent.
        if (nivel >= 1 && nivel <= 7)
            d.gNiveles[std::size_t(nivel - 1)] = entero(t->FieldByName(QStringLiteral("COD_NIVE"))->Value());
        nodo = t->FieldByName(QStringLiteral("RMT_ANTE"))->Value();
    }

    // 2. The previous placement: the employee's latest row, else the record's own.
    Consultar(t,
              {QStringLiteral(
                  "SELECT COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3,        COD_NIV4, COD_NIV5, "
                  "COD_NIV6, COD_NIV7, RMT_NIVE FROM AC_UBILA WHERE COD_EMPR = :PCOD_EMPR   AND COD_EMPL "
                  "= :PCOD_EMPL   AND RMT_UBIL = (SELECT MAX(RMT_UBIL) FROM AC_UBILA WHERE COD_EMPR = "
                  ":PCOD_EMPR AND COD_EMPL = :PCOD_EMPL)")},
              {{QStringLiteral("PCOD_EMPR"), empresa}, {QStringLiteral("PCOD_EMPL"), empleado}});
    VariantList anterior;
    // A previous row counts only when its tree, tree identifier and node are all present; a partly
    // filled one is treated as if there were none, so the two sources are never mixed.
    const bool previa =
        !t->IsEmpty() && !t->Fields()[0]->IsNull() && !t->Fields()[1]->IsNull() && !t->Fields()[9]->IsNull();
    for (int i = 0; i < 10; ++i)
        anterior.append(previa ? t->Fields()[i]->Value() : Variant());
    // The fallback replaces the ten empty values with ten from the record in the same order: tree,
    // identifier, seven levels, node. That order must match the columns ANT_CARB to ANT_RMTN.
    if (!previa) {
        anterior = {v("COD_ARBO"), v("IDE_ARBO")};
        for (int n = 1; n <= 7; ++n)
            anterior.append(v(QStringLiteral("COD_NIV%1").arg(n).toLatin1().constData()));
        anterior.append(v("RMT_NIVE"));
    }

    // 3. Cost centres of the contract.
    Consultar(
        t,
        {QStringLiteral("SELECT A.COD_CCOS, A.COD_CENP FROM NM_CONTR A WHERE A.COD_EMPR = :PCOD_EMPR   AND "
                        "A.COD_EMPL = :PCOD_EMPL   AND A.NRO_CONT = :PNRO_CONT ")},
        {{QStringLiteral("PCOD_EMPR"), empresa},
         {QStringLiteral("PCOD_EMPL"), empleado},
         {QStringLiteral("PNRO_CONT"), contrato}});
    const Variant ccos = t->IsEmpty() ? Variant::Null() : t->Fields()[0]->Value();
    const Variant cenp = t->IsEmpty() ? Variant::Null() : t->Fields()[1]->Value();

    // 4. Place of the unit (bound, not pasted into the text); no row leaves 0.
    Consultar(t,
              {QStringLiteral(
                  " SELECT COD_PAIS, COD_DPTO, COD_MPIO  FROM NM_RARDP  WHERE COD_EMPR = :PCOD_EMPR   AND "
                  "RMT_NIVE = :PRMT_NIVE")},
              {{QStringLiteral("PCOD_EMPR"), empresa}, {QStringLiteral("PRMT_NIVE"), entero(v("RMT_NIVE"))}});
    // The zeros stand for a missing row only; a row that exists passes its values on as they are,
    // nulls included.
    std::array<Variant, 3> lugar{Variant(0), Variant(0), Variant(0)};
    if (!t->IsEmpty())
        for (int i = 0; i < 3; ++i)
            lugar[std::size_t(i)] = t->Fields()[i]->Value();

    // 5. The role of the employee's latest staffing-history row.
    auto ultimaHistoria = [&](bool reemplazo) {
        Consultar(
            t,
            {QStringLiteral(" SELECT MAX(RMT_PLAH) AS RMTPLANH  FROM AC_PLANH  WHERE COD_EMPR =:PCOD_EMPR  "
                            "   AND COD_EMPL =:PCOD_EMPL ") +
             (reemplazo ? QStringLiteral(" AND COD_RTEM =:PCOD_EMPL ") : QString())},
            {{QStringLiteral("PCOD_EMPR"), empresa}, {QStringLiteral("PCOD_EMPL"), empleado}});
        // MAX without grouping returns one row even when nothing matches, holding null; entero
        // turns that into 0, which the caller reads as no history.
        return t->IsEmpty() ? 0 : entero(t->Fields()[0]->Value());
    };
    int historia = ultimaHistoria(false);
    if (historia == 0)
        historia = ultimaHistoria(true);
    // This search asks for the employee in COD_RTEM, not in COD_EMPL. When the chosen history row
    // names somebody else there, nothing is found and the role goes in as null.
    Consultar(t,
              {QStringLiteral(" SELECT NUM_ROLE  FROM AC_PLANH  WHERE COD_EMPR =:PCOD_EMPR     AND COD_RTEM "
                              "=:PCOD_EMPL    AND RMT_PLAH =:PRMT_PLAH ")},
              {{QStringLiteral("PCOD_EMPR"), empresa},
               {QStringLiteral("PCOD_EMPL"), empleado},
               {QStringLiteral("PRMT_PLAH"), historia}});
    const Variant rol = t->IsEmpty() ? Variant::Null() : t->Fields()[0]->Value();
    t->Close();

    // 6. The row. RMT_UBIL is drawn in the statement (highest plus one for the employee): a fixed
    // 0 would collide with the employee's previous placement.
    const QStringList columnas{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_EMPL", "NRO_CONT",
                               "COD_ARBO", "IDE_ARBO", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4",
                               "COD_NIV5", "COD_NIV6", "COD_NIV7", "RMT_NIVE", "COD_PAIS", "COD_DPTO",
                               "COD_MPIO", "FEC_RESO", "NRO_RESO", "COD_EMAU", "OBS_ERVA", "FEC_POSE",
                               "NRO_POSE", "RMT_UBIL", "COD_CCOS", "COD_CENP", "CAS_CONT", "ANT_CARB",
                               "ANT_IARB", "ANT_NIV1", "ANT_NIV2", "ANT_NIV3", "ANT_NIV4", "ANT_NIV5",
                               "ANT_NIV6", "ANT_NIV7", "ANT_RMTN", "COD_ESTA", "COD_MDEJ", "NUM_ROLE"};
    QStringList parametros;
    // Each column becomes its own parameter, COD_ARBO giving :PCOD_ARBO, except RMT_UBIL, whose
    // subquery takes no value of its own. The 42 columns therefore need 41 values.
    for (const QString& c : columnas)
        parametros.append(
            c == QLatin1String("RMT_UBIL")
                ? QStringLiteral("(SELECT COALESCE(MAX(RMT_UBIL), 0) + 1 FROM AC_UBILA WHERE COD_EMPR = "
                                 ":PCOD_EMPR AND COD_EMPL = :PCOD_EMPL)")
                : QStringLiteral(":P") + c);
    const Variant oficio = v("NUM_OFIC");
    // FindField is used because the record may lack this column, in which case null is written.
    const TField* cas = ds->FindField(QStringLiteral("CAS_CONT"));
    const Variant casCont = cas ? cas->Value() : Variant::Null();
    VariantList valores{
        d.Vista().CodUsua(), d.FechaServidor(), QStringLiteral("A"), empresa, empleado, contrato,
        v("COD_ARBO"),       v("IDE_ARBO")};
    for (int n = 0; n < 7; ++n)
        valores.append(d.gNiveles[std::size_t(n)]);
    // FEC_OFIC and NUM_OFIC each fill two columns, the RESO and the POSE one. A missing number
    // becomes 000 in NRO_RESO only.
    valores << v("RMT_NIVE") << lugar[0] << lugar[1] << lugar[2] << v("FEC_OFIC")
            << (oficio.IsEmptyOrNull() ? Variant(QStringLiteral("000")) : oficio) << v("COD_AUTE")
            << QStringLiteral("ENCARGO") << v("FEC_OFIC")
            << (oficio.IsEmptyOrNull() ? Variant(QString()) : oficio) << ccos << cenp << casCont;
    valores << anterior << QStringLiteral("A") << QString() << rol;
    // The values follow the parameters' first appearance (RMT_UBIL's reuses the company and the
    // employee, which come first).
    try {
        d.EjecutarSQL(QStringLiteral("INSERT INTO AC_UBILA (") + columnas.join(QStringLiteral(", ")) +
                          QStringLiteral(") VALUES (") + parametros.join(QStringLiteral(", ")) + u')',
                      valores);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error Insertando Ubicación Laboral: ") + e.Message());
    }
}
