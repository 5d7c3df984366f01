#pragma once

#include <QChar>
#include <QString>

// What a session's user may do, read from the user type letter and the nine rights flags the way
// the client reads them at its session start; the server refuses on its own what these forbid.
struct TSessionRights {
    bool edit = false, insert = false, remove = false, consult = false, print = false;
    // Group update by record and of all, group delete by record and of all (flags 6 to 9).
    bool groupUpdateRecord = false, groupUpdateAll = false, groupDeleteRecord = false, groupDeleteAll = false;

    // type "C": the nine flags as given (fewer than nine: nothing may change); "A": reading and
    // printing only; "D": every single-record right and flags 6 to 9 as given. A consult flag "N"
    // takes the edit and print rights with it. Any other type has no right.
    static TSessionRights Of(QChar type, const QString& flags);
};
