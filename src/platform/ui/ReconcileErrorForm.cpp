/*
 * Builds the reconcile dialog in code and turns the user's answer into an action for the refused
 * row. The constructor creates the controls and fills FActions, which pairs each action with its
 * radio button; reading, setting and finding an action all search that list. ReconcileErrorDialog
 * runs the form modally and reads the choice while the form still exists. InstallUiHooks stores
 * that function in the reconcile hook, which is how it is reached from outside the user interface.
 */
#include "platform/ui/ReconcileErrorForm.h"

#include "platform/ui/Application.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Null and unassigned values look different in the grid: null shows a marker, unassigned shows an
// empty cell. A value that cannot be turned into text shows "<?>", so one odd field does not stop
// the dialog from opening.
QString ValueText(const Variant& v) {
    if (v.IsNull())
        return QStringLiteral("<Nulo>");
    if (v.IsEmpty())
        return QString();
    try {
        return v.AsString();
    } catch (const std::exception&) {
        return QStringLiteral("<?>");
    }
}

} // namespace

QString UpdateKindText(TUpdateKind kind) {
    switch (kind) {
    case TUpdateKind::ukModify:
        return QStringLiteral("Modificación");
    case TUpdateKind::ukInsert:
        return QStringLiteral("Inserción");
    case TUpdateKind::ukDelete:
        return QStringLiteral("Eliminación");
    }
    return {};
}

TReconcileErrorForm::TReconcileErrorForm(TClientDataSet* dataSet, TUpdateKind updateKind,
                                         const EReconcileError& error, QWidget* parent)
    : TForm(parent, QStringLiteral("ReconcileErrorForm")) {
    SetCaption(QStringLiteral("Error de actualización"));
    auto* layout = new QVBoxLayout(this);

    auto* message = new QLabel(DisplayText(error.Message()), this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setWordWrap(true);
    // The text comes from outside the form; as plain text, a message that contains "<" is shown
    // literally and not taken for markup.
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);

    auto* kind = new QLabel(QStringLiteral("Tipo de actualización: ") + UpdateKindText(updateKind), this);
    kind->setObjectName(QStringLiteral("lblUpdateKind"));
    layout->addWidget(kind);

    FFields = new QTableWidget(this);
    FFields->setObjectName(QStringLiteral("grdFields"));
    FFields->setColumnCount(3);
    FFields->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Valor original"), QStringLiteral("Valor modificado")});
    FFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFields->verticalHeader()->hide();
    FFields->horizontalHeader()->setStretchLastSection(true);
    if (dataSet) {
        for (TField* f : dataSet->Fields()) {
            if (f->FieldKind() != fkData)
                continue;
            const int row = FFields->rowCount();
            FFields->insertRow(row);
            Variant oldValue;
            Variant newValue;
            // A field whose values cannot be read still gets its row. If OldValue() throws, both
            // variants keep their initial state; if only NewValue() throws, the original value is
            // still shown.
            try {
                oldValue = f->OldValue();
                newValue = f->NewValue();
            } catch (const std::exception&) {
            }
            FFields->setItem(row, 0, new QTableWidgetItem(f->DisplayName()));
            FFields->setItem(row, 1, new QTableWidgetItem(ValueText(oldValue)));
            // A deleted row has no attempted values, so its third column stays blank whatever
            // NewValue() gave.
            FFields->setItem(
                row, 2,
                new QTableWidgetItem(updateKind == TUpdateKind::ukDelete ? QString() : ValueText(newValue)));
        }
    }
    layout->addWidget(FFields);

    auto* actions = new QGroupBox(QStringLiteral("Acción"), this);
    auto* actionsLayout = new QVBoxLayout(actions);
    // The order here is the order on screen, and the first entry is the one checked at the start.
    // A new action needs just a line in this table, since the buttons and FActions are both built
    // from it.
    const struct {
        TReconcileAction action;
        const char* name;
        const char* text;
    } kActions[] = {
        {raSkip, "rbSkip", "Omitir"},         {raCancel, "rbCancel", "Cancelar"},
        {raCorrect, "rbCorrect", "Corregir"}, {raRefresh, "rbRefresh", "Refrescar"},
        {raMerge, "rbMerge", "Combinar"},
    };
    for (const auto& a : kActions) {
        // The buttons share the group box as parent, which makes Qt treat them as exclusive:
        // checking one unchecks the others.
        auto* rb = new QRadioButton(QString::fromUtf8(a.text), actions);
        rb->setObjectName(QString::fromLatin1(a.name));
        actionsLayout->addWidget(rb);
        FActions.append({a.action, rb});
    }
    FActions.first().second->setChecked(true);
    layout->addWidget(actions);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // SetModalResult goes through done(), so close handlers set on the form can still refuse
    // either button.
    Connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    Connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    layout->addWidget(buttons);
}

TReconcileAction TReconcileErrorForm::Action() const {
    for (const auto& [action, button] : FActions)
        if (button->isChecked())
            return action;
    return raSkip;
}

void TReconcileErrorForm::SetAction(TReconcileAction action) {
    // An action without a button, such as raAbort, leaves the current choice as it is.
    if (QRadioButton* b = ActionButton(action))
        b->setChecked(true);
}

QRadioButton* TReconcileErrorForm::ActionButton(TReconcileAction action) const {
    for (const auto& [a, button] : FActions)
        if (a == action)
            return button;
    return nullptr;
}

TReconcileAction ReconcileErrorDialog(TClientDataSet* dataSet, TUpdateKind updateKind,
                                      const EReconcileError& error) {
    TReconcileErrorForm form(dataSet, updateKind, error, Application().MainForm());
    const int result = form.ShowModal();
    // Any result other than mrOk means abort, so closing the window or pressing Esc stops
    // reconciling even if another action was checked.
    return result == mrOk ? form.Action() : raAbort;
}

void InstallUiHooks() {
    ReconcileDialogHook() = ReconcileErrorDialog;
    Application().InstallHintWatcher();
}
