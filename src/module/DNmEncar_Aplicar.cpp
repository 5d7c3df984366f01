// What an applied assignment implies outside its own row: the occupancy mark of the replaced
// employee's own assignment, the detail row and the notification of a new assignment, the
// personnel movement, and after a deletion the detail and chain rows of the deleted assignment.
// Each runs only when the server accepted the assignment's row, inside the record's save unit.

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"

#include <QDateTime>

namespace {

TField* F(TDataSet* ds, const char* campo) {
    return ds->FieldByName(QString::fromLatin1(campo));
}
Variant V(TDataSet* ds, const char* campo) {
    return F(ds, campo)->Value();
}
QString Nivel(const char* patron, int n) {
    return QString::fromLatin1(patron).replace(u'#', QString::number(n));
}

} // namespace

void TDtmNmEncar::QryNmEncarBeforeApplyUpdates(TClientDataSet* DataSet, Variant& OwnerData) {
    (void)OwnerData;
    // Each post and delete is applied at once: a posted record is still current and pending,
    // while after a delete the current record is a neighbour with nothing pending.
    switch (DataSet->UpdateStatus()) {
    case usInserted:
        FAplicacion = TAplicacion::Insercion;
        break;
    case usModified:
        FAplicacion = TAplicacion::Cambio;
        break;
    default:
        FAplicacion = FBorrado.valido ? TAplicacion::Borrado : TAplicacion::Ninguna;
        break;
    }
    // A delete that stopped after its rule (and was never applied) leaves nothing for later.
    if (FAplicacion != TAplicacion::Borrado)
        FBorrado = {};
}

void TDtmNmEncar::QryNmEncarAfterApplyUpdates(TClientDataSet* DataSet, Variant& OwnerData) {
    (void)OwnerData;
    const TAplicacion aplicado = FAplicacion;
    const TBorradoEncargo borrado = FBorrado;
    FAplicacion = TAplicacion::Ninguna;
    FBorrado = {};
    // The server refused the assignment: nothing that depends on it is written.
    if (DataSet->ApplyErrorCount() > 0 || aplicado == TAplicacion::Ninguna)
        return;
    if (aplicado == TAplicacion::Borrado) {
        BorrarDependientes(borrado);
        // The directory hears of the delete once it is committed: an undone delete tells it nothing.
        const TDatosDirectorio directorio = borrado.Directorio;
        QryNmEncar->AfterCommit([this, directorio] { ActualizarDirectorioActivo(directorio); });
        return;
    }

    // 1. The replaced employee's own assignment is now occupied.
    if (ParametroEncargo(QStringLiteral("VAL_OCUP")).AsString().trimmed() == QLatin1String("S")) {
        const Variant anterior = V(DataSet, "RMT_ANTE");
        if (!anterior.IsEmptyOrNull() && anterior.AsInteger() != 0) {
            try {
                EjecutarSQL(
                    QStringLiteral("UPDATE NM_ENCAR SET OCU_PADO = :POCU_PADO WHERE COD_EMPR = :PCOD_EMPR "
                                   "AND RMT_ENCA = :PRMT_ANTE"),
                    {QStringLiteral("S"), Empresa(), anterior.AsInteger()});
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                throw Exception(QStringLiteral("Problemas actualizando Tabla de Encargos. Error : ") +
                                e.Message());
            }
        }
    }

    // 2. A new assignment: its detail row and its notification.
    if (!gBoEdit && gVrStateEncar == dsInsert && aplicado == TAplicacion::Insercion) {
        InsertarDetalle(DataSet);
        // The mail goes once the save is committed: a save that is undone notifies nobody.
        if (EnviarNotificacion) {
            auto enviar = EnviarNotificacion;
            QryNmEncar->AfterCommit([enviar] { enviar(QStringLiteral("GE")); });
        }
    }

    // 3. The personnel movement.
    if (gBoMovimientoAC)
        InsertMReno();
}

void TDtmNmEncar::InsertarDetalle(TDataSet* DataSet) {
    const qint16 empresa = Empresa();
    try {
        if (!QryNmDeenc->Active()) {
            TDtmGnLibre::AsignarParametro(QryNmDeenc->Params()[0], empresa);
            QryNmDeenc->Open();
        }
        TDataSet* d = QryNmDeenc;
        d->Append();
        F(d, "ACT_USUA")->SetAsString(Vista().CodUsua());
        F(d, "ACT_HORA")->SetAsDateTime(FechaServidor());
        F(d, "ACT_ESTA")->SetAsString(QStringLiteral("A"));
        F(d, "COD_EMPR")->SetAsInteger(empresa);
        F(d, "COD_EMPL")->SetAsFloat(gExCodEmplDeenc);
        F(d, "NRO_CONT")->SetAsString(gStNroContDeenc);
        F(d, "FEC_IENC")->SetAsDateTime(gDtFecIEncDeenc);
        // A cost centre or a tree the rules never found stays empty: 0 is no cost centre.
        auto codigo = [](qint32 v) { return v == 0 ? Variant::Null() : Variant(v); };
        F(d, "COD_CCOS")->SetValue(codigo(gUbicacionContrato.COD_CCOS));
        // A placement of the record's own wins over the one of the contract (or the replaced side).
        auto ubicacion = [&](const TUbicacion& u, const char* arbo, const char* ide, const char* nivel,
                             const char* rmt) {
            if (F(DataSet, arbo)->IsNull()) {
                if (u.COD_ARBO == 0)
                    return; // no placement known: the columns stay empty
                F(d, arbo)->SetAsInteger(u.COD_ARBO);
                F(d, ide)->SetAsString(u.IDE_ARBO);
                for (int n = 1; n <= 7; ++n)
                    d->FieldByName(Nivel(nivel, n))->SetValue(codigo(u.COD_NIV[std::size_t(n - 1)]));
                F(d, rmt)->SetValue(codigo(u.RMT_NIVE));
            } else {
                F(d, arbo)->SetValue(V(DataSet, arbo));
                F(d, ide)->SetValue(V(DataSet, ide));
                for (int n = 1; n <= 7; ++n)
                    d->FieldByName(Nivel(nivel, n))->SetValue(DataSet->FieldByName(Nivel(nivel, n))->Value());
                F(d, rmt)->SetValue(V(DataSet, rmt));
            }
        };
        ubicacion(gUbicacionContrato, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        F(d, "COD_CCOR")->SetValue(codigo(gUbicacionReemplazo.COD_CCOS));
        ubicacion(gUbicacionReemplazo, "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR");
        // Without a personnel movement nothing of the save follows the detail row: its apply
        // carries the save's commit (a refused row rolls the whole save back, as before).
        if (!gBoMovimientoAC)
            QryNmEncar->CommitWithNextApply();
        d->Post();
    } catch (const EAbort&) {
        QryNmDeenc->Cancel();
        throw;
    } catch (const Exception&) {
        // The refused row does not stay behind in the shell for the next assignment.
        QryNmDeenc->Cancel();
        throw Exception(QStringLiteral("Problemas Insertando registro en Tabla de Detalle Encargos"));
    }
}

void TDtmNmEncar::InsertMReno() {
    TDataSet* ds = QryNmEncar;
    const qint16 empresa = Empresa();
    // The cost centres and the fallback placement come from the assignee's own contract, read
    // here (the contract dataset may hold the replaced employee's contract from the record check).
    ReConsultarDs(QryNmContr, {empresa, V(ds, "COD_EMPL"), F(ds, "NRO_CONT")->AsString().trimmed()}, true);
    auto contrato = [this](const QString& campo) {
        return QryNmContr->IsEmpty() ? Variant::Null() : QryNmContr->FieldByName(campo)->Value();
    };
    const bool propia = !F(ds, "COD_ARBO")->IsNull();
    auto ubicacion = [&](const QString& campo) {
        return propia ? ds->FieldByName(campo)->Value() : contrato(campo);
    };

    // The movement's time is the server's, like every other row of the save.
    VariantList valores{Vista().CodUsua(),
                        FechaServidor(),
                        QStringLiteral("A"),
                        empresa,
                        V(ds, "COD_EMPL"),
                        0,
                        QStringLiteral("Y"),
                        V(ds, "RES_MOVI"),
                        V(ds, "FEC_RMOV"),
                        V(ds, "COD_MOVI"),
                        Variant::Null(), // OBS_ERVA
                        V(ds, "RMT_PLAN"),
                        Variant::Null(), // FEC_NOTI
                        Variant::Null(), // FEC_RESE
                        Variant::Null(), // PRO_NOMB
                        Variant::Null(), // PRO_ACEP
                        V(ds, "COD_ESCR"),
                        V(ds, "COD_CARR"),
                        Variant::Null(), // IND_REVO
                        contrato(QStringLiteral("COD_CCOS")),
                        ubicacion(QStringLiteral("COD_ARBO")),
                        ubicacion(QStringLiteral("IDE_ARBO"))};
    for (int n = 1; n <= 7; ++n)
        valores.append(ubicacion(QStringLiteral("COD_NIV%1").arg(n)));
    valores << ubicacion(QStringLiteral("RMT_NIVE")) << Variant::Null() // RMT_PLAA
            << V(ds, "COD_RESO") << V(ds, "FEC_RESO") << contrato(QStringLiteral("COD_CENP"))
            << V(ds, "FEC_POSE") << V(ds, "RES_POSE") << Variant::Null() // FEC_RETI
            << Variant::Null()                                           // FEC_RREV
            << Variant::Null()                                           // RES_REVO
            << Variant::Null()                                           // FEC_ACLA
            << Variant::Null();                                          // RES_ACLA
    EjecutarSQL(QryInsAcMreno->CommandText(), valores);
}

void TDtmNmEncar::InsertHojaVidaInterna() {
    TDataSet* ds = QryNmEncar;
    const qint16 empresa = Empresa();
    try {
        ReConsultarDs(QryNmContr, {empresa, V(ds, "COD_EMPL"), F(ds, "NRO_CONT")->AsString().trimmed()},
                      true);
        if (QryNmContr->IsEmpty())
            return;
        if (!QryHVInt->Active())
            QryHVInt->Open();
        TDataSet* h = QryHVInt;
        h->Append();
        F(h, "COD_EMPR")->SetAsInteger(empresa);
        F(h, "NRO_HVIN")->SetAsInteger(0);
        F(h, "COD_EMPL")->SetValue(V(ds, "COD_EMPL"));
        F(h, "NRO_CONT")->SetValue(V(ds, "NRO_CONT"));
        const char* delContrato[] = {"TIP_CONT", "TIP_REMU", "TIP_SALA", "FEC_CONT", "FEC_INGR", "FEC_VENC",
                                     "COD_CARG", "COD_ESCA", "COD_CENP", "COD_CCOS", "IND_ACTI", "FEC_NOMB",
                                     "RES_NOMB", "FEC_POSE", "RES_POSE", "COD_MDEJ", "RES_DEJA", "FEC_DEJA",
                                     "SUE_BASI", "FEC_SUEL", "SUE_ANTE"};
        for (const char* c : delContrato)
            F(h, c)->SetValue(V(QryNmContr, c));
        F(h, "IND_CARG")->SetAsInteger(0);
        for (const char* c : {"COD_ARBO", "IDE_ARBO", "RMT_NIVE"})
            F(h, c)->SetValue(V(QryNmContr, c));
        for (int n = 1; n <= 7; ++n)
            h->FieldByName(Nivel("COD_NIV#", n))
                ->SetValue(QryNmContr->FieldByName(Nivel("COD_NIV#", n))->Value());
        F(h, "OBS_ERVA")->SetAsString(QStringLiteral("ENCARGOS"));
        F(h, "ACT_USUA")->SetAsString(Vista().CodUsua());
        F(h, "ACT_HORA")->SetAsDateTime(FechaServidor());
        F(h, "ACT_ESTA")->SetAsString(QStringLiteral("A"));
        h->Post();
        QryHVInt->Close();
    } catch (const EAbort&) {
        QryHVInt->Cancel();
        throw;
    } catch (const Exception& e) {
        QryHVInt->Cancel();
        QryHVInt->Close();
        throw Exception(QStringLiteral("Error En La Inserción de Hoja de Vida Interna.") + u'\r' +
                        e.Message());
    }
}
