/*
 * Finds QObjects by name by walking an owner's object tree one level at a time, so that a match
 * close to the owner wins over a deeper one.
 */
#include "platform/data/Component.h"

#include <functional>

namespace {
// Breadth-first walk; `visit` answers true to stop.
void Walk(const QObject* owner, const std::function<bool(QObject*)>& visit) {
    if (!owner)
        return;
    // The walk starts with the children, so the owner itself is not visited, even when its own
    // name would match.
    QList<QObject*> level = owner->children();
    while (!level.isEmpty()) {
        QList<QObject*> next;
        for (QObject* child : level) {
            if (visit(child))
                return;
            next.append(child->children());
        }
        level = std::move(next);
    }
}
} // namespace

QObject* FindComponent(const QObject* owner, const QString& name) {
    if (!owner || name.isEmpty())
        return nullptr;
    QObject* found = nullptr;
    Walk(owner, [&](QObject* o) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            found = o;
            return true;
        }
        return false;
    });
    return found;
}

QList<QObject*> Components(const QObject* owner) {
    QList<QObject*> list;
    Walk(owner, [&](QObject* o) {
        if (!o->objectName().isEmpty())
            list.append(o);
        return false;
    });
    return list;
}
