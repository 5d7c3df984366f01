#include "features/groupupdate/GnUpdateComando.h"

#include "features/groupupdate/UGnUpdate.h"
#include "framework/data/USClientDataSet.h"
#include "framework/forms/Ugnnorma.h"
#include "framework/forms/Ugnnorma_Variables.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"
#include "remote/Protocol.h"
#include "remote/RemoteConnection.h"

namespace {

const QString kError = QStringLiteral("No fue posible actualizar la selección: ");

// A remote method that answers 0 on success; anything else raises with its text.
Variant Llamar(IAppServer& servidor, const char* metodo, const Variant& in, const QString& encabezado = {}) {
    Variant out;
    QString error;
    const Variant r = CallByName(servidor, QString::fromLatin1(metodo), in, out, error);
    if (r.IsEmptyOrNull() || r.AsInteger() != 0)
        throw Exception(encabezado + (error.isEmpty() ? QStringLiteral("el servidor no lo aceptó.") : error));
    return out;
}

} // namespace

qint64 AplicarActualizacionGrupo(SClientDataSet* seleccion, const TSentenciaGrupo& sentencia,
                                 const QString& usuario) {
    IAppServer* servidor = seleccion ? seleccion->RemoteServer() : nullptr;
    if (!servidor)
        throw Exception(kError + QStringLiteral("\rla selección no tiene servidor."));
    const Variant hora = CallByName(*servidor, QStringLiteral("BuscarFechaServidor"));
    VariantList in{sentencia.sql};
    in << ValoresSentenciaGrupo(sentencia, seleccion->Params(), usuario, hora);
    qint64 filas = 0;
    try {
        Llamar(*servidor, Wire::kBeginUnit, Variant());
        try {
            const Variant out = Llamar(*servidor, "EjecutarSQL", Variant(in),
                                       QStringLiteral("Error al actualizar los Registros seleccionados: \r"));
            filas = out.IsArray() && out.Count() > 0 ? out[0].AsInt64() : 0;
            // The audit row of the group command, in the same unit.
            SClientDataSet log;
            log.setObjectName(QStringLiteral("CdsTemporal"));
            log.SetSAuditFields(false);
            log.SetAutoApply(false);
            log.SetRemoteServer(servidor);
            log.SetProviderName(QStringLiteral("DtsPTemporal"));
            log.SetCommandText(QStringLiteral(
                "SELECT LOG_TIPO,LOG_USUA,LOG_FECH,LOG_TABL,LOG_REGI FROM GN_LOGBO WHERE 1 = 0"));
            log.Open();
            log.Append();
            log.FieldByName(QStringLiteral("LOG_TIPO"))->SetAsString(QStringLiteral("E"));
            log.FieldByName(QStringLiteral("LOG_USUA"))->SetAsString(usuario.trimmed());
            log.FieldByName(QStringLiteral("LOG_FECH"))->SetValue(hora);
            log.FieldByName(QStringLiteral("LOG_TABL"))->SetAsString(sentencia.tabla);
            log.FieldByName(QStringLiteral("LOG_REGI"))->SetAsString(sentencia.sql);
            log.Post();
            if (log.ApplyUpdates(0) > 0)
                throw Exception(
                    QStringLiteral("no se pudo escribir el registro de auditoría: ") +
                    (log.LastApplyErrors().isEmpty() ? QString() : log.LastApplyErrors().first().message));
            Llamar(*servidor, Wire::kCommitUnit, Variant());
        } catch (...) {
            try {
                CallByName(*servidor, QString::fromLatin1(Wire::kRollbackUnit));
            } catch (...) {
                // The server rolls the unit back itself when the connection is gone.
            }
            throw;
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(kError + QLatin1Char('\r') + e.Message());
    }
    return filas;
}

void ActualizacionGrupoGeneral(TfrmFormaMaestro* forma) {
    if (!forma)
        return;
    const QString titulo = forma->Caption();
    if (Sesion().gStPermEditar == QLatin1String("N")) {
        Dialogs().MessageBox(QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), titulo,
                             MB_OK | MB_ICONWARNING);
        return;
    }
    if (!forma->ResolverCambiosPendientes())
        return;
    auto* seleccion = qobject_cast<SClientDataSet*>(forma->MasterDataSet());
    if (!seleccion || !seleccion->Active()) {
        Dialogs().MessageBox(QStringLiteral("No hay una selección abierta para actualizar."), titulo,
                             MB_OK | MB_ICONWARNING);
        return;
    }
    QList<TArregloCampos> campos;
    TFrmGnUpdate::PLsGn_GenerarEstructura(seleccion, campos);
    TFrmGnUpdate dialogo(forma);
    dialogo.FStDriverDB = Sesion().gStMotor;
    TSentenciaGrupo sentencia;
    if (!dialogo.FboGn_EstructurarUpdate(campos, seleccion, sentencia))
        return;
    if (Dialogs().MessageBox(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), titulo,
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const qint64 filas = AplicarActualizacionGrupo(seleccion, sentencia, Sesion().gStCodiUsua);
    Dialogs().MessageBox(filas == 1
                             ? QStringLiteral("Se actualizó 1 registro de la selección.")
                             : QStringLiteral("Se actualizaron %1 registros de la selección.").arg(filas),
                         titulo, MB_OK | MB_ICONINFORMATION);
    // The selection is read again so that it shows the new values.
    seleccion->Close();
    seleccion->Open();
}

void InstalarActualizacionGrupo() {
    TfrmFormaMaestro::ActualizacionGrupoGeneral() = [](TfrmFormaMaestro* forma) {
        ActualizacionGrupoGeneral(forma);
    };
}
