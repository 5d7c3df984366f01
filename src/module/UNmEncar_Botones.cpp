// The assignment form's vacancy button (the replaced side of the record from a vacancy of the
// staffing plan chosen in the vacancy picker), its lookup buttons, its level buttons, the level
// record edit and the tree views' double clicks; every value goes in through the field's rules,
// every value of a lookup's SQL is bound.

#include "module/UNmEncar.h"

#include "framework/controls/DLLUFORM.h"
#include "framework/data/USClientDataSet.h"
#include "framework/tree/DGnArbol.h"
#include "module/DNmEncar.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QTimer>

// Works in three steps: the picker fills four local values, the flag gStBrenf224 decides whether
// the replaced side is taken from the vacancy's tree position or from its staffing plan record and
// position, and the employee and position states are written last. The writes go straight into the
// current record, so a failure halfway leaves the earlier ones in place.
void TFrmNmEncar::SBVacantesClick(QObject* Sender) {
    (void)Sender;
    // FDtm is a QPointer, so it turns null by itself if the data module is destroyed before the
    // form; the same guard opens the other handlers that reach the dataset.
    if (!FDtm)
        return;
    SClientDataSet* q = FDtm->QryNmEncar;
    // The picker only opens on a record that is already being edited or inserted; this handler
    // doesn't put a browsed record into edit state.
    if (q->State() != dsEdit && q->State() != dsInsert)
        return;
    auto campo = [&](const char* nombre) { return q->FieldByName(QString::fromLatin1(nombre)); };
    // The picker is inside the try as well, so an exception raised while it is open gets the same
    // message prefix as one raised by a field write.
    try {
        qint32 rmtPlan = 0;
        QString codCarg, codEsca;
        double codEmpl = 0;
        // A cancelled picker leaves the record as it was.
        if (!Vista()->ListaPlanta(campo("FEC_IENC")->AsDateTime(), campo("FEC_FENC")->AsDateTime(), rmtPlan,
                                  codCarg, codEsca, codEmpl))
            return;
        // With the flag on "S" the values come from the current row of QryVacantes, not from
        // rmtPlan and codCarg, so that dataset must still stand on the chosen vacancy here.
        // Contract and plan record are set to zero in this branch.
        if (FDtm->gStBrenf224 == QLatin1String("S")) {
            TDataSet* v = FDtm->QryVacantes;
            campo("NRO_CONR")->SetAsString(QStringLiteral("0"));
            campo("RMT_PLAR")->SetAsInteger(0);
            campo("COD_ARBR")->SetValue(v->FieldValue(QStringLiteral("COD_ARBO")));
            campo("IDE_ARBR")->SetValue(v->FieldValue(QStringLiteral("IDE_ARBO")));
            campo("RMT_NIVR")->SetValue(v->FieldValue(QStringLiteral("RMT_NIVE")));
            // Copies the seven level codes one by one; the target name has the number before the
            // final R, so for n = 3 COD_NIV3 goes into COD_NI3R. SetValue passes the value on as a
            // variant, without going through text or a number.
            for (int n = 1; n <= 7; ++n)
                q->FieldByName(QStringLiteral("COD_NI%1R").arg(n))
                    ->SetValue(v->FieldValue(QStringLiteral("COD_NIV%1").arg(n)));
        } else {
            // Without the flag, the plan record and the position code identify the vacancy, and
            // this handler writes neither the tree nor the level fields.
            campo("RMT_PLAR")->SetAsInteger(rmtPlan);
            campo("COD_CARR")->SetAsString(codCarg);
        }
        // The replaced employee is set to zero in both branches, so an employee from an earlier
        // choice does not stay on the record when the condition further down does not hold.
        campo("COD_EMRE")->SetAsFloat(0);
        // One state code from the picker fills both COD_EPRA and COD_EPRN.
        campo("COD_EPRA")->SetAsString(codEsca);
        campo("COD_EPRN")->SetAsString(codEsca);
        // The vacancy's employee is written only when both flags differ from "S"; with either one
        // on "S" the zero written above stays. It comes last, so rules that run on this write find
        // the plan, position and state already in the record.
        if (Vista()->VarBrenf() != QLatin1String("S") && FDtm->gStBrenf224 != QLatin1String("S"))
            campo("COD_EMRE")->SetAsFloat(codEmpl);
    } catch (const EAbort&) {
        // EAbort is the conventional silent cancel, so it passes on unchanged; the clause has to
        // stand before the general one, which would otherwise turn a cancel into an error message.
        throw;
    } catch (const Exception& e) {
        // The new exception keeps the original text behind the prefix but not the original type,
        // so callers can't tell the cases apart by class.
        throw Exception(QStringLiteral("Consultando Vacantes ") + e.Message());
    }
}

namespace {

// Runs the lookup of `boton` in the shared search dialog with the values its query binds: the
// chosen row's columns go into the record's fields in the button's order.
void Buscar(TQPField* boton, const QList<QPair<const char*, Variant>>& valores) {
    // Captura is a shared pointer that may still be null; raising here gives the user a readable
    // message instead of a null access.
    if (!Captura)
        throw Exception(QStringLiteral("La lista de búsqueda no está disponible."));
    // Values bound by an earlier click are dropped first, so a button whose query changes between
    // clicks starts with just the values given here.
    boton->Params().Clear();
    for (const auto& [nombre, valor] : valores)
        boton->SetParam(QString::fromLatin1(nombre), valor);
    Captura->LlamarCaptura(boton);
}

} // namespace

// Builds the employee query anew at each click, because the company's parameters and the record's
// type can change between two clicks. The chosen row fills the employee's side of the record
// through Buscar.
void TFrmNmEncar::QPField1Click(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    const QString valTipc = FDtm->ParametroEncargo(QStringLiteral("VAL_TIPC")).AsString().trimmed();
    const QString carrera = FDtm->ParametroEncargo(QStringLiteral("COD_CARR")).AsString().trimmed();
    const bool porCarrera = valTipc == QLatin1String("S") && !carrera.isEmpty() && TipoActual() == u'C';
    QStringList sql{QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, B.COD_CARG,"),
                    QStringLiteral("       B.SUE_BASI, B.CON_FIJ1, B.CON_FIJ2, B.CON_FIJ3, B.COD_ESCA,"),
                    QStringLiteral("       B.GAS_PERS, B.COD_CARE")};
    // The two forms of the query differ in more than the join: the one over AC_PLANT takes
    // contracts in state 'A' only, while the other takes those in any state but 'I'. TIPCARG
    // appears only in the first text, though it is handed to Buscar in both cases.
    if (porCarrera)
        sql << QStringLiteral("FROM BI_EMPLE A, NM_CONTR B, AC_PLANT P")
            << QStringLiteral("WHERE A.COD_EMPR = :CODEMPR") << QStringLiteral("  AND B.IND_ACTI = 'A'")
            << QStringLiteral("  AND A.COD_EMPR = B.COD_EMPR")
            << QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL")
            << QStringLiteral("  AND B.COD_EMPR = P.COD_EMPR")
            << QStringLiteral("  AND B.COD_EMPL = P.COD_EMPL")
            << QStringLiteral("  AND P.TIP_CARG = :TIPCARG");
    else
        sql << QStringLiteral("FROM BI_EMPLE A, NM_CONTR B") << QStringLiteral("WHERE A.COD_EMPR = :CODEMPR")
            << QStringLiteral("  AND B.IND_ACTI <> 'I'") << QStringLiteral("  AND A.COD_EMPR = B.COD_EMPR")
            << QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL");
    QPField1->SQL()->Assign(sql);
    QPField1->SetDataSet(FDtm->QryNmEncar);
    QPField1->SetTitulo(QStringLiteral(" Lista de Empleados"));
    // The twelve titles follow the order of the twelve selected columns; a column added to the
    // SELECT needs its title at the same position.
    QPField1->SetTitulos({QString::fromUtf8("Identificación"), QStringLiteral("Nombre"),
                          QStringLiteral("Apellido"), QStringLiteral("Nro Contrato"),
                          QString::fromUtf8("Código Cargo"), QString::fromUtf8("Sueldo Básico"),
                          QStringLiteral("Concepto Fijo 1"), QStringLiteral("Concepto Fijo 2"),
                          QStringLiteral("Concepto Fijo 3"), QStringLiteral("Estado de Cargo"),
                          QStringLiteral("Gastos de Personal"), QStringLiteral("Cargo Relacionado")});
    // The contract number stands before the employee code, the same order the replaced employee's
    // lookup relies on. Columns that are selected but not named here, such as SUE_BASI or the
    // fixed concepts, are shown in the list and not copied.
    QPField1->SetVariables({QStringLiteral("NRO_CONT"), QStringLiteral("COD_EMPL"),
                            QStringLiteral("COD_CARG"), QStringLiteral("COD_ESCA"),
                            QStringLiteral("GAS_PERS")});
    // Source columns and record fields have the same names on the employee's side, so one list
    // serves as both.
    QPField1->SetDestino(*QPField1->Variables());
    Buscar(QPField1, {{"CODEMPR", Variant(TDtmNmEncar::Empresa())}, {"TIPCARG", Variant(carrera)}});
}

// The counterpart of QPField1Click for the replaced side: it also rebuilds its query at each
// click, but its columns go into fields with other names, so it gives a separate destination list.
void TFrmNmEncar::QPFldReemplazoClick(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    const QString valTipc = FDtm->ParametroEncargo(QStringLiteral("VAL_TIPC")).AsString().trimmed();
    const QString tipCarg = FDtm->ParametroEncargo(QStringLiteral("TIP_CARG")).AsString().trimmed();
    const bool brenf224 = FDtm->gStBrenf224 == QLatin1String("S");
    // Four conditions must hold together: the parameter VAL_TIPC on "S", a position type defined,
    // a record of type 'C', and the flag gStBrenf224 not on "S". If one fails, AC_PLANT stays out
    // of the query and the list is not narrowed by position type.
    const bool porCarrera =
        valTipc == QLatin1String("S") && !tipCarg.isEmpty() && TipoActual() == u'C' && !brenf224;
    QStringList sql{
        QStringLiteral("SELECT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.NRO_CONT, A.COD_CARG, C.NOM_CARG,"),
        QStringLiteral("       A.COD_ARBO, A.IDE_ARBO, A.COD_NIV1, A.COD_NIV2, A.COD_NIV3, A.COD_NIV4,"),
        QStringLiteral("       A.COD_NIV5, A.COD_NIV6, A.COD_NIV7, A.RMT_NIVE, A.GAS_PERS, A.COD_CARE"),
        porCarrera ? QStringLiteral("FROM NM_CONTR A, BI_EMPLE B, BI_CARGO C, AC_PLANT P")
                   : QStringLiteral("FROM NM_CONTR A, BI_EMPLE B, BI_CARGO C"),
        QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
        QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
        QStringLiteral("  AND A.COD_EMPR = C.COD_EMPR"),
        QStringLiteral("  AND A.COD_CARG = C.COD_CARG")};
    // The join conditions and the table in the FROM clause depend on the same boolean and must
    // stay together: the table without its conditions would pair every contract with every plan
    // row.
    if (porCarrera)
        sql << QStringLiteral("  AND A.COD_EMPR = P.COD_EMPR")
            << QStringLiteral("  AND A.COD_EMPL = P.COD_EMPL")
            << QStringLiteral("  AND P.TIP_CARG = :TIPCARG");
    sql << QStringLiteral("  AND A.COD_EMPR = :CODEMPR");
    // The flag already rules out porCarrera, so the flag alone decides here. With it on "S" only
    // contracts in state 'A' are listed; otherwise this query puts no condition on the contract's
    // state.
    if (!porCarrera && brenf224)
        sql << QStringLiteral("  AND A.IND_ACTI = 'A' ");
    QPFldReemplazo->SQL()->Assign(sql);
    QPFldReemplazo->SetDataSet(FDtm->QryNmEncar);
    QPFldReemplazo->SetTitulo(QStringLiteral(" Lista de Empleados"));
    QStringList titulos{
        QString::fromUtf8("Identificación"), QStringLiteral("Nombres"),     QStringLiteral("Apellidos"),
        QStringLiteral("Nro. Contrato"),     QStringLiteral("Cargo"),       QStringLiteral("Nombre Cargo"),
        QString::fromUtf8("Código Árbol"),   QString::fromUtf8("Id. Árbol")};
    // Adds "Nivel 1" to "Nivel 7" for COD_NIV1 to COD_NIV7. With the eight titles before and the
    // three after, that makes eighteen, one for each selected column.
    for (int n = 1; n <= 7; ++n)
        titulos << QStringLiteral("Nivel %1").arg(n);
    titulos << QStringLiteral("Dependencia") << QStringLiteral("Gastos Personal")
            << QStringLiteral("Cargo Relacionado");
    QPFldReemplazo->SetTitulos(titulos);
    // The contract goes in before the employee, so that the employee's rules see it.
    QPFldReemplazo->SetVariables({QStringLiteral("NRO_CONT"), QStringLiteral("COD_EMPL"),
                                  QStringLiteral("GAS_PERS"), QStringLiteral("COD_CARE")});
    // Paired by position with the variables above: NRO_CONT goes into NRO_CONR, COD_EMPL into
    // COD_EMRE, GAS_PERS into GAS_PERR and COD_CARE into CRG_REMR. Reordering one list means
    // reordering the other.
    QPFldReemplazo->SetDestino({QStringLiteral("NRO_CONR"), QStringLiteral("COD_EMRE"),
                                QStringLiteral("GAS_PERR"), QStringLiteral("CRG_REMR")});
    // The absence question of a company of country 6 is the replaced employee's own rule, which the
    // write of COD_EMRE runs: it is not asked a second time here.
    Buscar(QPFldReemplazo, {{"CODEMPR", Variant(TDtmNmEncar::Empresa())}, {"TIPCARG", Variant(tipCarg)}});
}

// The code lookups of the form: positions, position states, movements, chains, related positions
// and persons, each over the session company (a bound value) with its title, column titles and
// the field it fills.
void TFrmNmEncar::EnlazarLupasCodigos() {
    // One row of the table below. The button pointer is read when the table is built, so the
    // buttons must have been created before EnlazarLupasCodigos runs.
    struct TLupa {
        TQPField* boton;
        bool soloEditando; // acts only while the record is edited or inserted
        QStringList sql;
        QString columna, destino, titulo;
        QStringList titulos;
    };
    const QString codigo = QString::fromUtf8("Código");
    const QStringList cargos{QStringLiteral("SELECT COD_CARG, NOM_CARG, COD_NIVE FROM BI_CARGO"),
                             QStringLiteral("WHERE COD_EMPR = :CODEMPR")};
    // Shared by the five position state buttons, which all read COD_ESCA and differ in the record
    // field they fill.
    const QStringList estados{QStringLiteral("SELECT COD_ESCA, NOM_ESCA FROM NM_ESCAR"),
                              QStringLiteral("WHERE COD_EMPR = :CODEMPR")};
    const QStringList movimientos{QStringLiteral("SELECT COD_MDEJ, NOM_MDEJ FROM NM_MDEJA"),
                                  QStringLiteral("WHERE COD_EMPR = :CODEMPR")};
    // The persons who revoke or authorise: employees of the session company with a contract that
    // is not inactive.
    const QStringList personas{
        QStringLiteral(
            " SELECT C.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, C.NRO_CONT  FROM NM_CONTR C, BI_EMPLE B "),
        QStringLiteral(
            " WHERE (C.COD_EMPR = B.COD_EMPR) AND  (C.COD_EMPL = B.COD_EMPL) AND  (C.IND_ACTI <> 'I') "),
        QStringLiteral("   AND C.COD_EMPR = :CODEMPR")};
    const QStringList personasTitulos{QString::fromUtf8("Identificación"), QStringLiteral("Nombres"),
                                      QStringLiteral("Apellidos"), QStringLiteral("Nro. Contrato")};
    const QString listaEstados = QStringLiteral(" Lista de Estados de Cargos");
    // Each lookup here copies a single column, so columna and destino are plain names. The chain
    // lookup has conditions of its own: it lists only chains without an employee that are not
    // inactive.
    const std::vector<TLupa> lupas{
        {QPFldCOD_CARG,
         false,
         cargos,
         QStringLiteral("COD_CARG"),
         QStringLiteral("COD_CARG"),
         QStringLiteral(" Lista de Cargos"),
         {codigo, QStringLiteral("Nombre"), QStringLiteral("Nivel")}},
        {QPFldCOD_ESCR,
         false,
         estados,
         QStringLiteral("COD_ESCA"),
         QStringLiteral("COD_ESCR"),
         listaEstados,
         {codigo, QStringLiteral("Nombre")}},
        {QPFldCOD_ECPN,
         false,
         estados,
         QStringLiteral("COD_ESCA"),
         QStringLiteral("COD_ECPN"),
         QStringLiteral(" Lista de Estado de Cargos"),
         {codigo, QStringLiteral("Nombre")}},
        {QPFldCOD_CARR,
         true,
         cargos,
         QStringLiteral("COD_CARG"),
         QStringLiteral("COD_CARR"),
         QStringLiteral(" Lista de Cargos"),
         {codigo, QStringLiteral("Nombre"), QStringLiteral("Nivel")}},
        {QPFieldCrgRemr,
         true,
         {QStringLiteral(" SELECT COD_CARE, NOM_CARE "), QStringLiteral(" FROM NM_CAREL "),
          QStringLiteral(" WHERE (COD_EMPR = :CODEMPR) ")},
         QStringLiteral("COD_CARE"),
         QStringLiteral("CRG_REMR"),
         QStringLiteral(" Lista de Cargos Relacionados "),
         {QStringLiteral("COD_CARE"), QStringLiteral("NOM_CARE")}},
        {QPFldCOD_ECRN,
         false,
         estados,
         QStringLiteral("COD_ESCA"),
         QStringLiteral("COD_ECRN"),
         listaEstados,
         {codigo, QStringLiteral("Nombre")}},
        {QPFCOD_ECRA,
         false,
         estados,
         QStringLiteral("COD_ESCA"),
         QStringLiteral("COD_ECRA"),
         QStringLiteral(" Lista Estados del Cargo"),
         {codigo, QStringLiteral("Nombres")}},
        {QPFldCOD_EPRN,
         false,
         estados,
         QStringLiteral("COD_ESCA"),
         QStringLiteral("COD_EPRN"),
         listaEstados,
         {codigo, QStringLiteral("Nombre")}},
        {QPFCod_Movi,
         false,
         movimientos,
         QStringLiteral("COD_MDEJ"),
         QStringLiteral("COD_MOVI"),
         QStringLiteral(" Lista de Cargos"),
         {codigo, QStringLiteral("Nombre")}},
        {QPFCod_Movf,
         false,
         movimientos,
         QStringLiteral("COD_MDEJ"),
         QStringLiteral("COD_MOVF"),
         QStringLiteral(" Lista de Cargos"),
         {codigo, QStringLiteral("Nombre")}},
        {QPFSecCade,
         false,
         {QStringLiteral("SELECT SEC_CADE, NOM_CADE"), QStringLiteral("  FROM NM_CENCA"),
          QStringLiteral(" WHERE COD_EMPR = :CODEMPR AND"), QStringLiteral("       COD_EMPL IS NULL AND"),
          QStringLiteral("       IND_ACTI <> 'I'")},
         QStringLiteral("SEC_CADE"),
         QStringLiteral("SEC_CADE"),
         QStringLiteral(" Lista de Cadenas de Encargo"),
         {QStringLiteral("Secuencial"), QStringLiteral("Nombre")}},
        {QPFieldAutRevo, true, personas, QStringLiteral("COD_EMPL"), QStringLiteral("COD_PARV"),
         QStringLiteral(" Lista de Empleados"), personasTitulos},
        {QPField2, true, personas, QStringLiteral("COD_EMPL"), QStringLiteral("COD_AUTE"),
         QStringLiteral(" Lista de Empleados"), personasTitulos},
    };
    // Titles, variable and destination are fixed once here; the query, the dataset and the company
    // value are set at each click.
    for (const TLupa& l : lupas) {
        TQPField* b = l.boton;
        b->Tag = 0;
        b->SetTitulo(l.titulo);
        b->SetTitulos(l.titulos);
        b->SetVariables({l.columna});
        b->SetDestino({l.destino});
        // The query and the edit condition are captured by copy, because the table is local and
        // gone by the time a button is clicked. The button is captured as a pointer and has to
        // outlive its own handler, which it does since the handler is stored in it.
        b->OnClick = [this, b, sql = l.sql, soloEditando = l.soloEditando](QObject*) {
            if (!FDtm)
                return;
            // The state is read at the click, not when the buttons are linked, so the same button
            // can be idle on a browsed record and active once the record is edited.
            const TDataSetState estado = FDtm->QryNmEncar->State();
            if (soloEditando && estado != dsEdit && estado != dsInsert)
                return;
            // The text is assigned again at each click, so a change made to the button's SQL in
            // the meantime does not carry over.
            b->SQL()->Assign(sql);
            b->SetDataSet(FDtm->QryNmEncar);
            Buscar(b, {{"CODEMPR", Variant(TDtmNmEncar::Empresa())}});
        };
    }
}

// The assignments whose holder can be replaced in a chain (companies that mark occupancy).
void TFrmNmEncar::QPFNmEncarClick(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    // Reads a parameter as trimmed text, so a value padded with blanks still compares equal to
    // "S".
    auto par = [&](const char* c) {
        return FDtm->ParametroEncargo(QString::fromLatin1(c)).AsString().trimmed();
    };
    const QChar tipo = TipoActual();
    // Cleared before the check, so a refused click leaves the button without the query of an
    // earlier, accepted one.
    QPFNmEncar->SQL()->Clear();
    // The list needs VAL_OCUP on "S" and a type other than 'F' and 'L'. For example, a record of
    // type 'C' with VAL_OCUP "N" gets the message, and so does one of type 'F' with VAL_OCUP "S".
    if (par("VAL_OCUP") != QLatin1String("S") || tipo == u'F' || tipo == u'L') {
        ShowMessage(
            QStringLiteral("La lista de encargos a reemplazar es solo para empresas que controlan la "
                           "ocupación, en encargos que no son de funciones ni de control de tiempos."));
        return;
    }
    const bool porCarrera =
        par("VAL_TIPC") == QLatin1String("S") && !par("TIP_CARG").isEmpty() && tipo == u'C';
    // In this query the AND stands at the end of each condition, so the text is incomplete until
    // the USA_NOMB branch below adds the closing conditions, the last of which has no trailing
    // AND.
    QStringList sql{QStringLiteral("SELECT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.NRO_CONT, "),
                    QStringLiteral("A.COD_CARG, C.NOM_CARG, A.RMT_ENCA, A.CON_FIJ4"),
                    porCarrera ? QStringLiteral("FROM NM_ENCAR A, BI_EMPLE B, BI_CARGO C, AC_PLANT P")
                               : QStringLiteral("FROM NM_ENCAR A, BI_EMPLE B, BI_CARGO C"),
                    QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR AND"),
                    QStringLiteral("A.COD_EMPL = B.COD_EMPL AND"),
                    QStringLiteral("A.COD_EMPR = C.COD_EMPR AND"),
                    QStringLiteral("A.COD_CARG = C.COD_CARG AND")};
    // Has to be added before the closing conditions, since its last line also ends in AND.
    if (porCarrera)
        sql << QStringLiteral("A.COD_EMPR = P.COD_EMPR AND") << QStringLiteral("A.COD_EMPL = P.COD_EMPL AND")
            << QStringLiteral("P.TIP_CARG = :TIPCARG AND");
    // Both branches keep active, unoccupied assignments of the session company whose type is
    // neither 'F' nor 'L'. With USA_NOMB on "S" two conditions are added: no active appointment in
    // NM_NOMEN may name the employee in COD_EMRE, and the employee must appear in the company's
    // AC_PLANT.
    if (par("USA_NOMB") != QLatin1String("S"))
        sql << QStringLiteral("A.COD_EMPR = :CODEMPR AND A.OCU_PADO = 'N' AND A.TIP_ENCA <> 'F' AND")
            << QStringLiteral("A.TIP_ENCA <> 'L' AND A.IND_ESTA = 'A'");
    else
        sql << QStringLiteral("A.TIP_ENCA <> 'F' AND A.TIP_ENCA <> 'L' AND")
            << QStringLiteral("NOT EXISTS (SELECT 1 FROM NM_NOMEN N WHERE N.COD_EMPR = A.COD_EMPR")
            << QStringLiteral("  AND N.ACT_IVOS = 'S' AND N.COD_EMRE = A.COD_EMPL) AND")
            << QStringLiteral("A.COD_EMPR = :CODEMPR AND A.OCU_PADO = 'N' AND A.IND_ESTA = 'A' AND")
            << QStringLiteral("A.COD_EMPL IN (SELECT COD_EMPL FROM AC_PLANT WHERE COD_EMPR = :CODEMPR)");
    QPFNmEncar->SQL()->Assign(sql);
    QPFNmEncar->SetDataSet(FDtm->QryNmEncar);
    QPFNmEncar->Tag = 0;
    QPFNmEncar->SetTitulo(QStringLiteral(" Lista de Encargos"));
    QPFNmEncar->SetTitulos({QString::fromUtf8("Identificación"), QStringLiteral("Nombres"),
                            QStringLiteral("Apellidos"), QStringLiteral("Nro. Contrato"),
                            QStringLiteral("Cargo"), QStringLiteral("Nombre Cargo"),
                            QStringLiteral("Consecutivo"), QStringLiteral("Concepto Fijo 4")});
    QPFNmEncar->SetVariables({QStringLiteral("NRO_CONT"), QStringLiteral("COD_EMPL"),
                              QStringLiteral("RMT_ENCA"), QStringLiteral("CON_FIJ4")});
    // Besides contract and employee, the chosen assignment's own number RMT_ENCA goes into
    // RMT_ANTE and its fourth fixed concept into CON_FI4R, so the record keeps a reference to the
    // assignment it follows.
    QPFNmEncar->SetDestino({QStringLiteral("NRO_CONR"), QStringLiteral("COD_EMRE"),
                            QStringLiteral("RMT_ANTE"), QStringLiteral("CON_FI4R")});
    // The absences of the chosen employee are checked by the replaced employee's own rule.
    Buscar(QPFNmEncar, {{"CODEMPR", Variant(TDtmNmEncar::Empresa())}, {"TIPCARG", Variant(par("TIP_CARG"))}});
}

// The employees of the session company to replace among the contracts not held by an active
// appointment (companies that work with appointments).
void TFrmNmEncar::QPFContratosClick(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    auto par = [&](const char* c) {
        return FDtm->ParametroEncargo(QString::fromLatin1(c)).AsString().trimmed();
    };
    const QChar tipo = TipoActual();
    // The bracketed test is the exact opposite of the one that lets QPFNmEncarClick go on, so for
    // a given record at most one of the two lists opens. With USA_NOMB and VAL_OCUP on "S", type
    // 'C' leaves here without a message, while type 'F' goes on to the contract list.
    if (par("USA_NOMB") != QLatin1String("S") ||
        !(par("VAL_OCUP") != QLatin1String("S") || tipo == u'F' || tipo == u'L'))
        return;
    const bool porCarrera =
        par("VAL_TIPC") == QLatin1String("S") && !par("TIP_CARG").isEmpty() && tipo == u'C';
    QStringList sql{
        QStringLiteral("SELECT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.NRO_CONT, A.COD_CARG, C.NOM_CARG,"),
        QStringLiteral("       A.COD_ESCA, A.COD_ARBO, A.IDE_ARBO, A.COD_NIV1, A.COD_NIV2, A.COD_NIV3,"),
        QStringLiteral("       A.COD_NIV4, A.COD_NIV5, A.COD_NIV6, A.COD_NIV7, A.RMT_NIVE, A.GAS_PERS,"),
        QStringLiteral("       A.COD_CARE"),
        porCarrera ? QStringLiteral("FROM NM_CONTR A, BI_EMPLE B, BI_CARGO C, AC_PLANT P")
                   : QStringLiteral("FROM NM_CONTR A, BI_EMPLE B, BI_CARGO C"),
        QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
        QStringLiteral("  AND A.COD_EMPL = B.COD_EMPL"),
        QStringLiteral("  AND A.COD_EMPR = C.COD_EMPR"),
        QStringLiteral("  AND A.COD_CARG = C.COD_CARG")};
    if (porCarrera)
        sql << QStringLiteral("  AND A.COD_EMPR = P.COD_EMPR")
            << QStringLiteral("  AND A.COD_EMPL = P.COD_EMPL")
            << QStringLiteral("  AND P.TIP_CARG = :TIPCARG");
    // NOT EXISTS drops an employee as soon as one active appointment of the same company names
    // them in COD_EMRE; an employee with no appointment rows at all stays in the list.
    sql << QStringLiteral("  AND NOT EXISTS (SELECT 1 FROM NM_NOMEN N WHERE N.COD_EMPR = A.COD_EMPR")
        << QStringLiteral("                  AND N.ACT_IVOS = 'S' AND N.COD_EMRE = A.COD_EMPL)")
        << QStringLiteral("  AND A.IND_ACTI <> 'I'") << QStringLiteral("  AND A.COD_EMPR = :CODEMPR");
    QPFContratos->SQL()->Assign(sql);
    QPFContratos->SetDataSet(FDtm->QryNmEncar);
    QPFContratos->SetTitulo(
        QStringLiteral(" Lista de Empleados  a Reemplazar  en Contratos No Activos en Nombramientos"));
    QStringList titulos{QString::fromUtf8("Identificación"),
                        QStringLiteral("Nombres"),
                        QStringLiteral("Apellidos"),
                        QStringLiteral("Nro. Contrato"),
                        QStringLiteral("Cargo"),
                        QStringLiteral("Nombre Cargo"),
                        QStringLiteral("Estado del Cargo"),
                        QString::fromUtf8("Código Árbol"),
                        QString::fromUtf8("Id. Árbol")};
    // The nine titles before, these seven and the three after match the nineteen selected columns.
    // This query also selects COD_ESCA, which is why the tree columns start one place later than
    // in QPFldReemplazoClick.
    for (int n = 1; n <= 7; ++n)
        titulos << QStringLiteral("Nivel %1").arg(n);
    titulos << QStringLiteral("Dependencia") << QStringLiteral("Gastos Personal")
            << QStringLiteral("Cargo Relacionado");
    QPFContratos->SetTitulos(titulos);
    QPFContratos->SetVariables(
        {QStringLiteral("NRO_CONT"), QStringLiteral("COD_EMPL"), QStringLiteral("GAS_PERS")});
    // Paired by position with the variables above, with the contract again before the employee.
    // The tree, level and related position columns are shown for the choice but not copied by this
    // lookup.
    QPFContratos->SetDestino(
        {QStringLiteral("NRO_CONR"), QStringLiteral("COD_EMRE"), QStringLiteral("GAS_PERR")});
    Buscar(QPFContratos,
           {{"CODEMPR", Variant(TDtmNmEncar::Empresa())}, {"TIPCARG", Variant(par("TIP_CARG"))}});
}

// ---------------------------------------------------------------------------------------------
// The level buttons and the tree views' double clicks

namespace {

// The level selector of `boton` for the record's company and its tree `campoArbol`, with the
// form's connection; on confirmation the record goes into edit state and `campoNivel` takes the
// chosen unit's record number. With no tree code the selector does not open.
void ElegirNivel(TQNivel* boton, SDCOMConnection* conexion, SClientDataSet* q, const char* campoArbol,
                 const char* campoNivel, const QString& titulo) {
    // Connection and provider are set at each call, before the selector opens, so it works with
    // the connection the form has at that moment.
    boton->DataBaseName = conexion;
    boton->ProviderName = QStringLiteral("DtsPTemporal");
    const TField* arbol = q->FieldByName(QString::fromLatin1(campoArbol));
    // The tree code decides which units can be offered, so a record without one ends here with a
    // message and stays as it was.
    if (arbol->IsNull()) {
        Dialogs().MessageBox(QStringLiteral("Código de Árbol no puede ser nulo!!!"), titulo,
                             MB_ICONERROR | MB_OK);
        return;
    }
    // The company comes from the record's COD_EMPR, not from the session as in the lookups above.
    boton->EjecutarFrmNiveles(qint16(q->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger()),
                              arbol->AsInteger(), QStringLiteral("BI"));
    // The button keeps the outcome of the dialog; on a cancel the method returns before Edit, so a
    // browsed record stays in browse state.
    if (!boton->BtnOK)
        return;
    q->Edit();
    // The new level record selects its node in the tree view (the form's data change).
    q->FieldByName(QString::fromLatin1(campoNivel))->SetAsInteger(boton->Niveles[0]);
}

} // namespace

// The destination's side: the tree in COD_ARBG limits the choice and the chosen unit goes into
// RMT_NIVG.
void TFrmNmEncar::QNivel1Click(QObject* Sender) {
    (void)Sender;
    if (FDtm)
        ElegirNivel(QNivel1, DCOMCnction, FDtm->QryNmEncar, "COD_ARBG", "RMT_NIVG", NotasTervix->TituloForma);
}

// The replaced employee's side, with the tree in COD_ARBR and the result in RMT_NIVR.
void TFrmNmEncar::QNivel2Click(QObject* Sender) {
    (void)Sender;
    if (FDtm)
        ElegirNivel(QNivel2, DCOMCnction, FDtm->QryNmEncar, "COD_ARBR", "RMT_NIVR", NotasTervix->TituloForma);
}

// Besides being the tree's own double click, this is the handler that DBErmt_niveExit hands over
// when it looks up a typed level record.
void TFrmNmEncar::VirtualStringTree1DblClick(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    SClientDataSet* q = FDtm->QryNmEncar;
    const QTreeWidgetItem* nodo = VirtualStringTree1->currentItem();
    // Needs a focused node and a record already in edit or insert state; unlike the replaced
    // tree's double click, it does not start an edit.
    if (!nodo || (q->State() != dsEdit && q->State() != dsInsert))
        return;
    q->FieldByName(QStringLiteral("RMT_NIVG"))->SetAsInteger(TDtmGnArbol::DatosNodo(nodo).RMT_ANIV);
}

void TFrmNmEncar::VirtualStringTree3DblClick(QObject* Sender) {
    (void)Sender;
    // The replaced tree accepts a choice only with the flag on "S" and while the level button
    // QNivel2 is enabled, so locking that button also locks the double click.
    if (!FDtm || FDtm->gStBrenf224 != QLatin1String("S") || !QNivel2->isEnabled())
        return;
    SClientDataSet* q = FDtm->QryNmEncar;
    const QTreeWidgetItem* nodo = VirtualStringTree3->currentItem();
    if (!nodo)
        return;
    // A browsed record is put into edit state first, but only if the dataset has rows; an empty
    // one is left alone. In a state other than browse, edit or insert the double click does
    // nothing.
    if (q->State() == dsBrowse) {
        if (q->RecordCount() == 0)
            return;
        q->Edit();
    } else if (q->State() != dsEdit && q->State() != dsInsert) {
        return;
    }
    q->FieldByName(QStringLiteral("RMT_NIVR"))->SetAsInteger(TDtmGnArbol::DatosNodo(nodo).RMT_ANIV);
}

// Checks the level by searching the destination tree for it: a found node ends the method quietly,
// while a text that is no number or a number without a node gives the message and returns the
// focus.
void TFrmNmEncar::DBErmt_niveExit(QObject* Sender) {
    (void)Sender;
    if (!FDtm || !DtmGnArbol)
        return;
    // An emptied edit is accepted without a search, so the user can leave the field blank.
    const QString texto = DBErmt_nive->text().trimmed();
    if (texto.isEmpty())
        return;
    SClientDataSet* q = FDtm->QryNmEncar;
    // The edit shows what the field took on leaving it; a text the field refused is read as typed.
    const TField* nivel = q->FindField(QStringLiteral("RMT_NIVG"));
    bool numero = false;
    qint32 rmt = 0;
    // If the field holds a value whose text equals the edit's, the number is taken from the field.
    // Otherwise the text is converted: "120" gives 120, while "12x" or a number beyond 32 bits
    // sets numero to false.
    if (nivel && !nivel->IsNull() && nivel->Text().trimmed() == texto) {
        rmt = nivel->AsInteger();
        numero = true;
    } else {
        rmt = texto.toInt(&numero);
    }
    // A missing or null tree code is passed on as 0, so the search still runs and its result
    // decides.
    const TField* arbol = q->FindField(QStringLiteral("COD_ARBG"));
    const qint16 codArbo = arbol && !arbol->IsNull() ? qint16(arbol->AsInteger()) : qint16(0);
    // The order matters: with numero false the search is skipped, so the 0 left in rmt by a failed
    // conversion is never looked up as a level record.
    if (numero &&
        DtmGnArbol->UbicarNodo(
            Servidor(), VirtualStringTree1, QStringLiteral("BI"), rmt,
            [this](QObject* s) { VirtualStringTree1DblClick(s); }, codArbo, qint16(Application().Tag)))
        return;
    // Reached both by an unreadable number and by a level that was not found. The deferred focus
    // call uses the edit as its context object, so Qt drops it if the edit is destroyed first.
    Dialogs().MessageBox(
        QStringLiteral("No existe asociación de Niveles relacionada con este Identificador!!!"),
        NotasTervix->TituloForma, MB_ICONERROR | MB_OK);
    // The focus goes back to the edit once the message is closed.
    QTimer::singleShot(0, DBErmt_nive, [e = DBErmt_nive] { e->setFocus(Qt::OtherFocusReason); });
}
