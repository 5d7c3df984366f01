/*
 * Turns a selection's query and a list of column changes into one UPDATE whose rows are picked by
 * a key subquery over the query's own FROM and WHERE. Building the statement comes first and
 * rejects the query shapes it cannot carry over; its result keeps the normalised changes and the
 * parameter names in order of first appearance. The values are gathered in a second step that
 * walks those names, so both steps depend on the same PGU_ numbering and the same three audit
 * names.
 */
#include "features/groupupdate/GnUpdateSql.h"

#include "framework/data/SqlText.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"

#include <QSet>

namespace {

// The prefix plus a 1-based position names a changed value, so PGU_2 is read back as cambios[1].
// It is in upper case because it is compared with the tokenizer's upper-case names.
const QString kPrefijo = QStringLiteral("PGU_");
const QString kUsuario = QStringLiteral("PST_COD_USUA");
const QString kHora = QStringLiteral("PDT_ACT_HORA");
const QString kEstado = QStringLiteral("PST_ACT_ESTA");

[[noreturn]] void Rechazar(const QString& motivo) {
    throw Exception(QStringLiteral("No se puede actualizar la selección en grupo: ") + motivo);
}

bool EsNombre(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// The parameter names of a text in the order of their first appearance (upper case).
QStringList Parametros(const QString& sql) {
    QStringList out;
    // A parameter used twice, as in A = :X OR B = :X, is listed once, so one value is sent for it.
    for (const SqlClauses::TToken& t : SqlClauses::Tokenize(sql))
        if (t.kind == SqlClauses::TTokenKind::Param && !out.contains(t.upper))
            out << t.upper;
    return out;
}

} // namespace

TSentenciaGrupo ConstruirSentenciaGrupo(const TSeleccionGrupo& sel, const QList<TCambioGrupo>& cambios) {
    const QString texto = sel.sql.trimmed();
    if (const QString problema = SqlClauses::SafetyProblem(texto); !problema.isEmpty())
        Rechazar(QStringLiteral("la consulta contiene %1.").arg(problema));
    const SqlClauses::TClauses c = SqlClauses::Parse(texto);
    if (c.compound)
        Rechazar(QStringLiteral("la consulta es compuesta (UNION, INTERSECT o EXCEPT)."));
    if (!c.select.Present() || !c.from.Present())
        Rechazar(QStringLiteral("la consulta no es una selección de una tabla."));
    // Grouped or limited rows are not rows of the table: their condition cannot be carried over.
    if (c.groupBy.Present() || c.having.Present() || c.window.Present())
        Rechazar(QStringLiteral("la consulta agrupa sus filas (GROUP BY)."));
    if (c.tail.Present())
        Rechazar(QStringLiteral("la consulta limita sus filas (LIMIT, OFFSET o FETCH)."));

    const QString tabla = sel.tablaPrincipal.trimmed().toUpper();
    if (!EsNombre(tabla))
        Rechazar(QStringLiteral("no se conoce la tabla principal de la consulta."));
    // The last match wins here, but the checks below let the code go on only when there is exactly
    // one match.
    QString calificador;
    int veces = 0;
    for (const SqlClauses::TTableRef& t : SqlClauses::FromTables(texto))
        if (t.table.compare(tabla, Qt::CaseInsensitive) == 0) {
            ++veces;
            calificador = t.Qualifier();
        }
    if (veces == 0)
        Rechazar(QStringLiteral("la tabla %1 no está entre las tablas de la consulta.").arg(tabla));
    if (veces > 1)
        Rechazar(QStringLiteral("la tabla %1 está más de una vez en la consulta.").arg(tabla));
    if (sel.llaves.isEmpty())
        Rechazar(QStringLiteral("la consulta no indica la llave de la tabla %1.").arg(tabla));
    for (const QString& k : sel.llaves)
        if (!EsNombre(k))
            Rechazar(QStringLiteral("la llave \"%1\" no es un nombre de columna.").arg(k));

    // Comments go: a line comment at the end of the condition would swallow what follows it.
    const QString condicion = SqlClauses::StripComments(SqlClauses::WhereCondition(texto)).trimmed();
    const QString desde = SqlClauses::StripComments(SqlClauses::FromClause(texto)).trimmed();
    // Tested after the comments are stripped, so a condition made of nothing but a comment counts
    // as empty and cannot widen the update to the whole table.
    if (condicion.isEmpty())
        Rechazar(QStringLiteral("la consulta no tiene condición; se actualiza solo una selección filtrada."));

    TSentenciaGrupo out;
    QStringList asignaciones;
    QSet<QString> vistos;
    for (const TCambioGrupo& cambio : cambios) {
        const QString campo = cambio.campo.trimmed().toUpper();
        if (!EsNombre(campo))
            Rechazar(QStringLiteral("\"%1\" no es un nombre de columna.").arg(cambio.campo));
        // Names are compared trimmed and in upper case, so "nombre" and " NOMBRE" count as the
        // same column.
        if (vistos.contains(campo))
            Rechazar(QStringLiteral("la columna %1 se cambia dos veces.").arg(campo));
        vistos.insert(campo);
        TCambioGrupo c2 = cambio;
        c2.campo = campo;
        out.cambios << c2;
        // The change is already in the list, so its size is the new parameter's position: the
        // first change yields NOMBRE = :PGU_1.
        asignaciones << QStringLiteral("%1 = :%2%3").arg(campo, kPrefijo).arg(out.cambios.size());
    }
    if (asignaciones.isEmpty())
        throw Exception(QStringLiteral("No Existen Modificaciones Para Actualizar!!!"));
    if (sel.auditoria)
        asignaciones << QStringLiteral("ACT_USUA = :") + kUsuario << QStringLiteral("ACT_HORA = :") + kHora
                     << QStringLiteral("ACT_ESTA = :") + kEstado;

    // The selection's parameters must not take the names of the statement's own.
    for (const QString& p : Parametros(condicion + QLatin1Char(' ') + desde))
        if (p.startsWith(kPrefijo) || p == kUsuario || p == kHora || p == kEstado)
            Rechazar(QStringLiteral("la consulta usa el parámetro %1, que la actualización reserva.").arg(p));

    QStringList llaves, llavesCalificadas;
    for (const QString& k : sel.llaves) {
        llaves << k.toUpper();
        // Inside the subquery the key is qualified, because joined tables may have a column of the
        // same name.
        llavesCalificadas << calificador + QLatin1Char('.') + k.toUpper();
    }
    // One key column stands bare; several form a row value, as in (A, B) IN (SELECT T.A, T.B ...),
    // in the same order on both sides.
    const QString izquierda = llaves.size() == 1
                                  ? llaves.first()
                                  : QLatin1Char('(') + llaves.join(QStringLiteral(", ")) + QLatin1Char(')');
    out.tabla = tabla;
    out.sql = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET\r\n  ") +
              asignaciones.join(QStringLiteral(",\r\n  ")) + QStringLiteral("\r\nWHERE ") + izquierda +
              QStringLiteral(" IN (SELECT ") + llavesCalificadas.join(QStringLiteral(", ")) +
              QStringLiteral("\r\n  FROM ") + desde + QStringLiteral("\r\n  WHERE ") +
              SqlClauses::Parenthesize(condicion) + QLatin1Char(')');
    // Read from the finished text, so the order is that of the SQL: changes, audit values if
    // present, then the parameters of FROM and WHERE.
    out.parametros = Parametros(out.sql);
    return out;
}

VariantList ValoresSentenciaGrupo(const TSentenciaGrupo& s, const TParams& sel, const QString& usuario,
                                  const Variant& hora) {
    VariantList out;
    for (const QString& p : s.parametros) {
        if (p.startsWith(kPrefijo)) {
            // PGU_1 gives index 0. A suffix that is not a number reads as 0 and gives -1, which is
            // rejected like a position past the end of the changes.
            const int i = p.mid(kPrefijo.size()).toInt() - 1;
            if (i < 0 || i >= s.cambios.size())
                Rechazar(QStringLiteral("el parámetro %1 no es de la actualización.").arg(p));
            out << s.cambios[i].valor;
        } else if (p == kUsuario) {
            out << Variant(usuario.trimmed());
        } else if (p == kHora) {
            out << hora;
        } else if (p == kEstado) {
            out << Variant(QStringLiteral("M"));
        } else if (const TParam* q = sel.FindParam(p)) {
            // Reached after the statement's own names, which hides nothing of the selection
            // because the builder rejects a query that uses one of them.
            out << q->Value();
        } else {
            Rechazar(QStringLiteral("la consulta usa el parámetro %1 y no tiene su valor.").arg(p));
        }
    }
    return out;
}
