#pragma once

#include "platform/core/Variant.h"
#include "platform/data/IAppServer.h"

#include <QList>
#include <QString>
#include <QStringList>

class TParams;

// The UPDATE statement of a group update: the chosen columns of every row of a selection (a
// dataset's query) set to bound values. The statement never reaches rows outside the selection:
// it names the rows by their key, among those that the selection's own query (its tables and its
// whole condition, company included, in parentheses) gives, with the selection's own parameters.

// One column to change and its value, already read as its type.
struct TCambioGrupo {
    QString campo; // column of the main table, upper case
    Variant valor;
    TFieldType tipo = TFieldType::ftString;
};

// What the statement is built from.
struct TSeleccionGrupo {
    QString sql;            // the selection's command text
    QString tablaPrincipal; // the main table (the dataset's SMainTable)
    QStringList llaves;     // the key columns of the main table
    bool auditoria = true;  // the table has ACT_USUA, ACT_HORA and ACT_ESTA
};

struct TSentenciaGrupo {
    QString sql;
    // The parameter names in the order of their first appearance, and what each takes.
    QStringList parametros;
    // The values of the changed columns by parameter name (PGU_1, …).
    QList<TCambioGrupo> cambios;
    // The text of the audit row's table column: the statement before SET, without UPDATE.
    QString tabla;
};

// Builds the statement. Raises Exception with the reason when the selection cannot be carried
// over safely (a compound query, a grouped or limited one, one without condition, a main table
// that is not among its tables or stands twice, no key) or when nothing is to change.
TSentenciaGrupo ConstruirSentenciaGrupo(const TSeleccionGrupo& seleccion, const QList<TCambioGrupo>& cambios);

// The values to send with the statement, in the order of its parameters: the changed columns'
// values, the audit values (user, time, "M") and the selection's own parameter values. Raises
// when the selection names a parameter it has no value for.
VariantList ValoresSentenciaGrupo(const TSentenciaGrupo& sentencia, const TParams& parametrosSeleccion,
                                  const QString& usuario, const Variant& hora);
