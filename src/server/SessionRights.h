#pragma once

#include "platform/data/IAppServer.h"

#include <QChar>
#include <QSet>
#include <QString>

// What a session's user may do, read from the user type letter and the nine rights flags the way
// the client reads them at its session start; the server refuses on its own what these forbid.
//
// Of the nine flags, edit, insert and delete govern every change the server makes for the session;
// print governs the output features, whose definitions (dynamic reports, graphs, Word merges) are
// changed only with it; consult governs the client's navigation and takes edit and print with it.
// Flags 6 to 9 only show the group menus: their commands reach the server as single-record changes
// or as one statement, both governed by the edit and delete rights the commands themselves check.
struct TSessionRights {
    bool edit = false, insert = false, remove = false, consult = false, print = false;
    // Group update by record and of all, group delete by record and of all (flags 6 to 9).
    bool groupUpdateRecord = false, groupUpdateAll = false, groupDeleteRecord = false, groupDeleteAll = false;

    // type "C": the nine flags as given (fewer than nine: nothing may change); "A": reading and
    // printing only; "D": every single-record right and flags 6 to 9 as given. A consult flag "N"
    // takes the edit and print rights with it. Any other type has no right.
    static TSessionRights Of(QChar type, const QString& flags);

    // The tables of the output features' definitions (upper case).
    static const QSet<QString>& PrintTables();

    // Raises the refusal of a change of `kind` to `table` (upper case; empty: any table) that these
    // rights do not allow, naming `user`.
    void RequireChange(TUpdateKind kind, const QString& table, const QString& user) const;

    // An audit-trail row of `table` as the session writes it: its user is the session's `user`
    // (filled in when the client left it empty); a row that names another user is refused.
    static TDeltaRow AuditRow(const QString& table, const TDeltaRow& row, const QString& user);
};
