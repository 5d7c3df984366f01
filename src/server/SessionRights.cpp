#include "server/SessionRights.h"

TSessionRights TSessionRights::Of(QChar type, const QString& flags) {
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
    case u'A':
        r.consult = r.print = true;
        return r;
    case u'D':
        r.edit = r.insert = r.remove = r.consult = r.print = true;
        break;
    default:
        return r;
    }
    r.groupUpdateRecord = flag(5);
    r.groupUpdateAll = flag(6);
    r.groupDeleteRecord = flag(7);
    r.groupDeleteAll = flag(8);
    if (!r.consult)
        r.edit = r.print = false;
    return r;
}
