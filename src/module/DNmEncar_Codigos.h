#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The codes of the assignment record and their names, as the module offers them.
struct TCodigoNombre {
    QString codigo;
    QString nombre;
};

namespace CodigosNmEncar {

// TIP_ENCA. "L" (time control) is offered only when the company parameter VAL_TIEM is "S".
const QList<TCodigoNombre>& TipEnca();
// TIP_ACTU: where the difference is applied (the contract or payroll novelties).
const QList<TCodigoNombre>& TipActu();
// IND_ESTA: the form offers the three; the field rule accepts "A" and "I".
const QList<TCodigoNombre>& IndEsta();
// EST_APRO: approval state of the request.
const QList<TCodigoNombre>& EstApro();
// The yes/no flags of the record ("S", "N").
const QList<TCodigoNombre>& SiNo();
// GAS_PERS, GAS_PERR.
const QList<TCodigoNombre>& GasPers();
// ACT_ESTA: "A" on insert, "M" on change.
const QList<TCodigoNombre>& ActEsta();

// The fields of the record that hold a yes/no flag.
const QStringList& CamposSiNo();

// The name of `codigo` in `tabla` (compared after trimming the blanks of a fixed text); empty
// when the code is not in the table.
QString Nombre(const QList<TCodigoNombre>& tabla, const QString& codigo);
// The codes of `tabla`, in order.
QStringList Codigos(const QList<TCodigoNombre>& tabla);

} // namespace CodigosNmEncar
