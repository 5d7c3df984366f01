#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Components are QObjects owned by their form or data module; objectName() is the component's
// name. These look them up the way forms do at run time. A form's widgets sit inside other
// widgets, so the search goes through the whole tree of `owner`, nearest level first.

// The component under `owner` whose objectName equals `name` without regard to case; nullptr
// when there is none (or when owner is nullptr or the name is empty).
QObject* FindComponent(const QObject* owner, const QString& name);

// Typed form: nullptr also when the component is not a T.
template <class T> T* FindComponentAs(const QObject* owner, const QString& name) {
    return qobject_cast<T*>(FindComponent(owner, name));
}

// The named components under `owner`, nearest level first, each level in creation order.
QList<QObject*> Components(const QObject* owner);
