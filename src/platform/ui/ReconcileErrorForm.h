#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Form.h"

#include <QList>

class QRadioButton;
class QTableWidget;

// The dialog that asks what to do with a row the server refused: it shows the server's message,
// the kind of change and each field's original and attempted values, and offers the reconcile
// actions with Skip chosen. Cancelling the dialog stops reconciling (abort).
class TReconcileErrorForm : public TForm {
    Q_OBJECT
public:
    TReconcileErrorForm(TClientDataSet* dataSet, TUpdateKind updateKind, const EReconcileError& error,
                        QWidget* parent = nullptr);

    // The action chosen (read after the dialog closed with OK).
    TReconcileAction Action() const;
    void SetAction(TReconcileAction action);
    QRadioButton* ActionButton(TReconcileAction action) const;

private:
    QList<QPair<TReconcileAction, QRadioButton*>> FActions;
    QTableWidget* FFields = nullptr;
};

// Shows the dialog through the dialog service and answers the action (raAbort when cancelled).
TReconcileAction ReconcileErrorDialog(TClientDataSet* dataSet, TUpdateKind updateKind,
                                      const EReconcileError& error);

// Spanish name of a kind of change ("Modificación", "Inserción", "Eliminación").
QString UpdateKindText(TUpdateKind kind);
