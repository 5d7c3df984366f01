#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A named data provider: the query it runs and where its changes go.
struct TProviderDef {
    QString name;
    // The provider's own query, with named parameters; empty when the client must send its text.
    QString sql;
    // The client may send a command text of its own (the generic provider, and providers whose
    // query the client rebuilds, for example to add a condition).
    bool clientText = false;
    // Table the changes resolve into; empty: the one table after FROM of the text that was run.
    QString table;
    // Fields that locate a row on update and delete; empty: the table's primary key.
    QStringList keyFields;
    bool readOnly = false;
};

class TProviderCatalog {
public:
    // A name given twice is a programming error (std::logic_error).
    void Add(TProviderDef def);
    const TProviderDef* Find(const QString& name) const; // any case
    const QList<TProviderDef>& All() const { return FDefs; }

private:
    QList<TProviderDef> FDefs;
};
