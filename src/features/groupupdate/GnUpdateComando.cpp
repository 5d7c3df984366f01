/*
 * Runs a change over the whole open selection of a master form, in one of two ways. The general
 * way builds one SQL sentence, sends it to the server together with an audit row and reads the
 * selection again; the record way edits and posts each record through the dataset. Both first pass
 * SeleccionActualizable, then the field dialog, then a confirmation, and nothing is written before
 * the user answers yes. InstalarActualizacionGrupo hooks the two commands into the form class.
 */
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
    // An empty or null answer counts as a refusal and is tested before AsInteger is used. The
    // heading comes first in the message, followed by the server's text or, lacking one, a fixed
    // phrase.
    if (r.IsEmptyOrNull() || r.AsInteger() != 0)
        throw Exception(encabezado + (error.isEmpty() ? QStringLiteral("el servidor no lo aceptó.") : error));
    return out;
}

// The right, the pending changes and the open selection of a group update: the selection, or
// nullptr once the user was told why the command does not run.
SClientDataSet* SeleccionActualizable(TfrmFormaMaestro* forma) {
    if (!forma)
        return nullptr;
    const QString titulo = forma->Caption();
    if (Sesion().gStPermEditar == QLatin1String("N")) {
        Dialogs().MessageBox(QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), titulo,
                             MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    // A false answer stops the command with no further message from here.
    if (!forma->ResolverCambiosPendientes())
        return nullptr;
    // The cast gives nullptr both for a missing dataset and for one of another class, so these
    // cases share the message of a closed selection.
    auto* seleccion = qobject_cast<SClientDataSet*>(forma->MasterDataSet());
    if (!seleccion || !seleccion->Active()) {
        Dialogs().MessageBox(QStringLiteral("No hay una selección abierta para actualizar."), titulo,
                             MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    return seleccion;
}

} // namespace

qint64 AplicarActualizacionGrupo(SClientDataSet* seleccion, const TSentenciaGrupo& sentencia,
                                 const QString& usuario) {
    IAppServer* servidor = seleccion ? seleccion->RemoteServer() : nullptr;
    if (!servidor)
        throw Exception(kError + QStringLiteral("\rla selección no tiene servidor."));
    // The server's time is asked once and used for both the sentence's values and the audit row,
    // so the two carry the same moment.
    const Variant hora = CallByName(*servidor, QStringLiteral("BuscarFechaServidor"));
    // The SQL text goes first in the list and its values follow, in the order
    // ValoresSentenciaGrupo returns them.
    VariantList in{sentencia.sql};
    in << ValoresSentenciaGrupo(sentencia, seleccion->Params(), usuario, hora);
    qint64 filas = 0;
    try {
        TfrmFormaMaestro::EnUnidadGrabacion(servidor, [&] {
            const Variant out = Llamar(*servidor, "EjecutarSQL", Variant(in),
                                       QStringLiteral("Error al actualizar los Registros seleccionados: \r"));
            // An answer that is not a list, or is an empty one, counts as 0 rows rather than as an
            // error.
            filas = out.IsArray() && out.Count() > 0 ? out[0].AsInt64() : 0;
            // The audit row of the group command, in the same unit.
            SClientDataSet log;
            log.setObjectName(QStringLiteral("CdsTemporal"));
            TfrmFormaMaestro::RegistrarLogGrupo(&log, servidor, QStringLiteral("E"), usuario, hora,
                                                sentencia.sql);
        });
    } catch (const EAbort&) {
        // Abort is passed on untouched and must be caught before the general handler, which would
        // turn the silent abort into a visible error.
        throw;
    } catch (const Exception& e) {
        throw Exception(kError + QLatin1Char('\r') + e.Message());
    }
    return filas;
}

void ActualizacionGrupoGeneral(TfrmFormaMaestro* forma) {
    SClientDataSet* seleccion = SeleccionActualizable(forma);
    if (!seleccion)
        return;
    const QString titulo = forma->Caption();
    QList<TArregloCampos> campos;
    TFrmGnUpdate::PLsGn_GenerarEstructura(seleccion, campos);
    TFrmGnUpdate dialogo(forma);
    dialogo.FStDriverDB = Sesion().gStMotor;
    TSentenciaGrupo sentencia;
    // The driver name is set before this call so that the dialog has it while the sentence is
    // built. A false answer means there is nothing to apply.
    if (!dialogo.FboGn_EstructurarUpdate(campos, seleccion, sentencia))
        return;
    // The second button, No, is the default, so pressing Enter by habit does not start the update;
    // an answer other than IDYES ends the command.
    if (Dialogs().MessageBox(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), titulo,
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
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

void ActualizacionGrupoRegistro(TfrmFormaMaestro* forma) {
    SClientDataSet* seleccion = SeleccionActualizable(forma);
    if (!seleccion)
        return;
    const QString titulo = forma->Caption();
    QList<TArregloCampos> campos;
    TFrmGnUpdate::PLsGn_GenerarEstructura(seleccion, campos);
    TFrmGnUpdate dialogo(forma);
    dialogo.FStDriverDB = Sesion().gStMotor;
    QList<TCambioGrupo> cambios;
    if (!dialogo.FboGn_EstructurarCambios(campos, cambios))
        return;
    if (Dialogs().MessageBox(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), titulo,
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The fields are looked up once, before the loop, and campos2[i] belongs to cambios[i]; the
    // two lists must keep the same order.
    QList<TField*> campos2;
    for (const TCambioGrupo& c : cambios)
        campos2 << seleccion->FieldByName(c.campo);
    // Each record goes through the form's and the data module's rules and is saved on its own.
    seleccion->DisableControls();
    try {
        for (seleccion->First(); !seleccion->Eof(); seleccion->Next()) {
            seleccion->Edit();
            for (int i = 0; i < cambios.size(); ++i)
                campos2[i]->SetValue(cambios[i].valor);
            // Each Post may raise, which ends the loop at that record and leaves the later ones
            // unvisited.
            seleccion->Post();
        }
    } catch (...) {
        // The refused record is not left half changed; the records before it are saved.
        if (seleccion->State() == dsEdit)
            seleccion->Cancel();
        // This pairs with DisableControls on the error path; without it the form's controls would
        // stay detached from the dataset after a refused record.
        seleccion->EnableControls();
        throw;
    }
    seleccion->EnableControls();
    // Reached when all records were posted. Unlike the general command, this one does not reopen
    // the selection itself; after an error it is not closed here either.
    seleccion->Close();
    forma->ActualizarConteoRegistros();
}

// The two static accessors return something assignable, so this call stores the handlers for the
// form class as a whole, not for one form. It has to run before a form can start these commands
// through them.
void InstalarActualizacionGrupo() {
    TfrmFormaMaestro::ActualizacionGrupoGeneral() = [](TfrmFormaMaestro* forma) {
        ActualizacionGrupoGeneral(forma);
    };
    TfrmFormaMaestro::ActualizacionGrupoRegistro() = [](TfrmFormaMaestro* forma) {
        ActualizacionGrupoRegistro(forma);
    };
}
