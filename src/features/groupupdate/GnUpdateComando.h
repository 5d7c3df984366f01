#pragma once

#include "features/groupupdate/GnUpdateSql.h"

class SClientDataSet;
class TfrmFormaMaestro;

// Runs a group update's statement on the selection's server as one save unit: the UPDATE with
// the audit values and the selection's own parameters, then the audit row of GN_LOGBO ("E");
// both commit together or neither does. Answers the number of rows changed. Raises
// "No fue posible actualizar la selección: " with the reason, every change undone.
qint64 AplicarActualizacionGrupo(SClientDataSet* seleccion, const TSentenciaGrupo& sentencia,
                                 const QString& usuario);

// The master form's "Actualización en Grupo" command over all of the selection: the right, the
// pending changes, the dialog, the question, the update, the message with the count and the
// reload of the selection.
void ActualizacionGrupoGeneral(TfrmFormaMaestro* forma);

// The master form's "Actualización en Grupo" command record by record: the right, the pending
// changes, the dialog's changes, the question, then every record of the selection edited with
// the changes and saved through its own rules; the selection is closed.
void ActualizacionGrupoRegistro(TfrmFormaMaestro* forma);

// Installs both commands in the master form.
void InstalarActualizacionGrupo();
