/*
 * Keeps a process-wide table of class ids and their names, and converts class ids to and from
 * text. The table is one hash keyed by id behind one mutex, so finding a name is a direct lookup
 * while finding an id scans the entries.
 */
#include "remote/ComClasses.h"

#include "platform/core/Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace {

struct Table {
    QMutex mutex;
    QHash<QUuid, QString> names;
};

Table& TheTable() {
    // Built on first use, so it is ready even when another static object registers a class during
    // start-up.
    static Table t;
    return t;
}

} // namespace

namespace ComClasses {

void Register(const QUuid& classId, const QString& name) {
    Table& t = TheTable();
    QMutexLocker lock(&t.mutex);
    // Registering an id again replaces its name.
    t.names.insert(classId, name);
}

void Unregister(const QUuid& classId) {
    Table& t = TheTable();
    QMutexLocker lock(&t.mutex);
    t.names.remove(classId);
}

bool ProgIDFromCLSID(const QUuid& classId, QString& name) {
    Table& t = TheTable();
    QMutexLocker lock(&t.mutex);
    const auto it = t.names.constFind(classId);
    if (it == t.names.constEnd())
        return false;
    name = *it;
    return true;
}

bool CLSIDFromProgID(const QString& name, QUuid& classId) {
    Table& t = TheTable();
    QMutexLocker lock(&t.mutex);
    // Names need not be unique: when two ids share one, the hash's order decides which is found.
    // `classId` is left untouched when nothing matches.
    for (auto it = t.names.constBegin(); it != t.names.constEnd(); ++it) {
        if (it.value().compare(name, Qt::CaseInsensitive) == 0) {
            classId = it.key();
            return true;
        }
    }
    return false;
}

} // namespace ComClasses

QString GUIDToString(const QUuid& id) {
    return id.toString(QUuid::WithBraces).toUpper();
}

QUuid StringToGUID(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    // QUuid's own parser takes the braces as optional and answers a null id for bad text, so the
    // pattern is tested first.
    if (!form.match(text).hasMatch())
        throw EConvertError(QStringLiteral("'%1' no es un identificador de clase (GUID) válido").arg(text));
    return QUuid::fromString(text);
}

bool GUIDHeadIsZero(const QUuid& id) {
    return id.data1 == 0 && id.data2 == 0 && id.data3 == 0;
}
