#pragma once

#include "platform/core/Strings.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <array>
#include <memory>

class TDCOMConnection;

// Components of the assignment form that stand in for the suite's own controls until their units
// join the framework: the lookup button, the organisation-level button, the tree view of the
// organisation and the info labels. Each keeps the names and properties the form and its rules
// set, so that the full component can take its place without touching the form's layout.

// The lookup button placed beside a field: an SQL text, the query columns it takes (Variables),
// the fields of `DataSet` that receive them (Destino) and the values taken (Valores). A click runs
// OnClick, where the form writes the text; the shared search dialog runs it.
class TBotonLupa : public TSpeedButton {
    Q_OBJECT
public:
    explicit TBotonLupa(QWidget* parent = nullptr, const QString& name = {});

    TStringList* SQL() const { return FSQL.get(); }
    QStringList Variables;
    QStringList Destino;
    VariantList Valores;
    QString Titulo;
    QStringList TitulosColumnas;
    QString DataBaseName = QStringLiteral("DBTervix");
    TDCOMConnection* Servidor = nullptr;
    TDataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet* dataSet) { FDataSet = dataSet; }

private:
    std::unique_ptr<TStringList> FSQL;
    QPointer<TDataSet> FDataSet;
};

// The tree view of an organisation tree. OnDblClick is the handler the form gives to the tree
// loads; the node's level record number is kept in the item's user data.
class TArbolNiveles : public QTreeWidget {
    Q_OBJECT
public:
    explicit TArbolNiveles(QWidget* parent = nullptr, const QString& name = {});

    void Limpiar() { clear(); }
    // The level record number of the focused node (0 without one).
    qint32 RmtNivelEnfocado() const;

    TNotifyEvent OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
