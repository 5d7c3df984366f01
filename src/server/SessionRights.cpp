/*
 * Turns a user's type letter and flag string into rights, and applies them to changes and audit
 * rows. Of starts with everything denied and grants only what the type and flags allow.
 * RequireChange and AuditRow raise an exception to refuse, so a caller that gets past them may go
 * on with the change.
 */
#include "server/SessionRights.h"

#include "platform/core/Exceptions.h"

TSessionRights TSessionRights::Of(QChar type, const QString& flags) {
    // A position beyond the end of the string, or any character but a capital S, counts as not
    // granted.
    auto flag = [&flags](int i) { return i < flags.size() && flags[i] == u'S'; };
    TSessionRights r;
    switch (type.unicode()) {
    case u'C':
        if (flags.size() < 9)
            return r;
        r.edit = flag(0);
        r.insert = flag(1);
        r.remove = flag(2);
        r.consult = flag(3);
        r.print = flag(4);
        break;
    // Type A returns before the group flags are read, so these stay false whatever the string
    // says.
    case u'A':
        r.consult = r.print = true;
        return r;
    case u'D':
        // Type D has no length check: a short or empty string costs it only the group rights,
        // since the five single-record rights are set here.
        r.edit = r.insert = r.remove = r.consult = r.print = true;
        break;
    default:
        return r;
    }
    r.groupUpdateRecord = flag(5);
    r.groupUpdateAll = flag(6);
    r.groupDeleteRecord = flag(7);
    r.groupDeleteAll = flag(8);
    // Insert and remove survive a missing consult right: type C with "SSSNSSSSS" ends with insert
    // and remove true, but edit and print false.
    if (!r.consult)
        r.edit = r.print = false;
    return r;
}

const QSet<QString>& TSessionRights::PrintTables() {
    static const QSet<QString> kTables = {QStringLiteral("GN_DREPO"), QStringLiteral("GN_DGRAF"),
                                          QStringLiteral("GN_CWORD")};
    return kTables;
}

void TSessionRights::RequireChange(TUpdateKind kind, const QString& table, const QString& user) const {
    if (kind == TUpdateKind::ukInsert && !insert)
        throw Exception(QStringLiteral("El usuario %1 no tiene permiso para insertar registros.").arg(user));
    if (kind == TUpdateKind::ukModify && !edit)
        throw Exception(QStringLiteral("El usuario %1 no tiene permiso para modificar registros.").arg(user));
    if (kind == TUpdateKind::ukDelete && !remove)
        throw Exception(QStringLiteral("El usuario %1 no tiene permiso para borrar registros.").arg(user));
    // This is an extra condition for all kinds of change: inserting into GN_DREPO needs both
    // insert and print. The lookup is case-sensitive, and an empty table name passes it.
    if (!print && PrintTables().contains(table))
        throw Exception(QStringLiteral("El usuario %1 no tiene permiso de impresión: no puede cambiar los "
                                       "informes, gráficas ni combinaciones de la tabla %2.")
                            .arg(user, table));
}

TDeltaRow TSessionRights::AuditRow(const QString& table, const TDeltaRow& row, const QString& user) {
    if (table != QLatin1String("GN_LOGBO"))
        return row;
    const QString column = QStringLiteral("LOG_USUA");
    TDeltaRow out = row;
    // Changes go into the copy, so the caller's row stays intact. For session user OPER1, an empty
    // value or "oper1" becomes "OPER1", while "OPER2" is refused.
    for (auto& [name, value] : out.newValues) {
        if (name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QString given = value.IsEmptyOrNull() ? QString() : value.AsString().trimmed();
        if (!given.isEmpty() && given.compare(user, Qt::CaseInsensitive) != 0)
            throw Exception(
                QStringLiteral("El registro de auditoría debe ser del usuario de la sesión (%1).").arg(user));
        value = Variant(user);
        return out;
    }
    // Reached when the client sent no user column at all; the row still gets the session's user.
    out.newValues.append({column, Variant(user)});
    return out;
}
