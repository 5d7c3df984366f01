#pragma once

#include "features/report/ReportModel.h"
#include "platform/core/Variant.h"

#include <QString>

class TDataSet;

// The assignment report of the data module (frxRNmEncar): its layout and the texts it prints for
// the record's codes.
namespace ReporteEncargos {

// The report's own functions, the names its memos call for the codes: TipoEncargo (the
// assignment type's name), SiNo ("Si"/"No"), SiNoAcento ("Sí"/"No"), EstadoSolicitud
// ("Aprobado"/"Pendiente"/"Rechazado") and GastosPersonal ("Público"/"Oficial"). A code outside
// a function's list prints empty. False for a name that is none of them.
bool Funcion(const QString& nombre, const VariantList& args, Variant& resultado);
// Declarations of those functions as the report lists them.
QStringList Declaraciones();

// Page header with the company (QryGnEmpre), one section per assignment of `encargos`
// (QryNmEncar, labels from its fields; the replaced employee from QryBiEmpleR) and a footer with
// the report's variables gStCodUsua, gStNomProg and gSmCodEmpr; gStDateFormat dates the print.
TReportDefinition Definicion(const TDataSet& encargos);

} // namespace ReporteEncargos
