#pragma once

#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"

#include <QMenuBar>
#include <QPointer>

#include <vector>

class TDCOMConnection;

// Small components of the master form that stand in for the suite's own controls until their
// units join the framework: the notes button, the audit-trail logger and its list, and the main
// menu bar over menu items. Each keeps the names and the properties the master form and its
// descendants use, so the full component can take its place.

// The notes button of the form: carries the form title that messages use, and the user, form
// and connection the notes are kept under.
class TNotasMaestro : public TSpeedButton {
    Q_OBJECT
public:
    explicit TNotasMaestro(QWidget* parent = nullptr, const QString& name = {});

    QString TituloForma;
    QString Usuario;
    QString Forma;
    TDCOMConnection* Servidor = nullptr;
    // Whether notes exist for the current record (none are kept yet).
    bool ExistenNotas() const { return false; }
};

// The audit trail of one dataset: which dataset it watches, for which user, and whether it is on.
class TPistaAuditoria : public QObject {
    Q_OBJECT
public:
    explicit TPistaAuditoria(QObject* owner = nullptr, const QString& name = {});

    TDataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet* dataSet) { FDataSet = dataSet; }
    bool Enabled = true;
    QString Usuario;

private:
    QPointer<TDataSet> FDataSet;
};

// One audit trail per dataset, with a common user code. The loggers belong to the list's owner.
class TListaPistasAuditoria {
public:
    TListaPistasAuditoria(QObject* owner, QString usuario) : FOwner(owner), FCodUsua(std::move(usuario)) {}

    // A dataset that has a logger keeps it (with the list's user, enabled again); otherwise a
    // logger is made for it. Answers the logger's index.
    int Add(TDataSet* dataSet);
    int IndexOf(const TDataSet* dataSet) const;
    bool Contains(const TDataSet* dataSet) const { return IndexOf(dataSet) >= 0; }
    int Count() const { return int(FItems.size()); }
    TPistaAuditoria* Items(int index) const { return FItems.at(std::size_t(index)).data(); }
    // The user of every logger of the list.
    void SetUsua(const QString& codUsua);
    const QString& CodUsua() const { return FCodUsua; }

private:
    QPointer<QObject> FOwner;
    QString FCodUsua;
    std::vector<QPointer<TPistaAuditoria>> FItems;
};

// The form's main menu: a bar showing the items of a root menu item, rebuilt after the items
// change (run-time menus are inserted among them).
class TMenuPrincipal : public QMenuBar {
    Q_OBJECT
public:
    TMenuPrincipal(QWidget* parent, TMenuItem* root);
    TMenuItem* Items() const { return FRoot; }
    void Actualizar();

private:
    TMenuItem* FRoot;
};
