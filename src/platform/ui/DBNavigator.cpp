/*
 * Drives a dataset from a row of twelve buttons. A private data link hears the dataset's events
 * and answers each with UpdateButtons, which works out the enabled state of the whole row afresh.
 * A click goes the other way: the button's handler calls BtnClick, which runs BeforeAction, the
 * dataset's method and then OnClick, leaving the refresh of the buttons to the link. The text
 * tables, the button array and the visibility bits are indexed by TNavigateBtn, so their order
 * must match that enum.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>

namespace {

const char* const kGlyphs[kNavigateButtonCount] = {
    "|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+",      "\u2212",
    "\u25B2",  "\u2714", "\u2716", "\u21BB",  "\u21E7", "\u21E9",
};

// Appended to the navigator's own object name: one called "Nav" names its first button "NavFirst".
const char* const kNames[kNavigateButtonCount] = {
    "First", "Prior", "Next",   "Last",    "Insert",       "Delete",
    "Edit",  "Post",  "Cancel", "Refresh", "ApplyUpdates", "CancelUpdates",
};

} // namespace

QString DefaultNavigatorHint(TNavigateBtn b) {
    static const char* const kHints[kNavigateButtonCount] = {
        "Primero", "Anterior", "Siguiente", "Último",    "Insertar",        "Eliminar",
        "Editar",  "Grabar",   "Cancelar",  "Refrescar", "Aplicar cambios", "Cancelar cambios",
    };
    return QString::fromUtf8(kHints[b]);
}

class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* nav) : FNav(nav) {}

protected:
    void ActiveChanged() override { FNav->UpdateButtons(); }
    void DataSetChanged() override { FNav->UpdateButtons(); }
    // A move alone can change Bof and Eof, on which the four movement buttons depend.
    void DataSetScrolled(int) override { FNav->UpdateButtons(); }
    void EditingChanged() override { FNav->UpdateButtons(); }
    void RecordChanged(TField*) override { FNav->UpdateButtons(); }

private:
    TDBNavigator* FNav;
};

TDBNavigator::TDBNavigator(QWidget* parent, const QString& name)
    : QWidget(parent), FLink(std::make_unique<Link>(this)) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto* b = new TSpeedButton(this, objectName() + QString::fromLatin1(kNames[i]));
        b->setText(QString::fromUtf8(kGlyphs[i]));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(false);
        // A click leaves the keyboard focus in the control the user was working in.
        b->setFocusPolicy(Qt::NoFocus);
        // Captured by value, so each handler keeps its own button after the loop has moved on.
        const auto which = TNavigateBtn(i);
        b->OnClick = [this, which](QObject*) { BtnClick(which); };
        layout->addWidget(b);
        FButtons[std::size_t(i)] = b;
    }
    // These three calls go through the whole of FButtons without null checks, so they must come
    // after the loop that fills it.
    SetHints({});
    Relayout();
    UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
    // Detaches the link while the buttons still exist, since its callbacks reach into them.
    FLink->SetDataSource(nullptr);
}

TDataSource* TDBNavigator::DataSource() const {
    return FLink->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* source) {
    FLink->SetDataSource(source);
    UpdateButtons();
}

TDataSet* TDBNavigator::DataSet() const {
    return FLink->DataSet();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
    // Drops bits beyond the twelve buttons.
    FVisible = buttons & kAllNavButtons;
    Relayout();
}

void TDBNavigator::SetButtonVisible(TNavigateBtn b, bool visible) {
    // Hiding nbDelete (bit 5, value 32) from the default set 1023 leaves 991.
    SetVisibleButtons(visible ? (FVisible | NavButton(b)) : (FVisible & ~NavButton(b)));
}

void TDBNavigator::SetHints(const QStringList& hints) {
    FHints = hints;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        // The fallback works by position: with two hints given, buttons 0 and 1 take them and the
        // other ten keep the built-in ones. An empty string inside the list counts as given.
        const QString hint = i < hints.size() ? hints.at(i) : DefaultNavigatorHint(TNavigateBtn(i));
        FButtons[std::size_t(i)]->SetHint(hint);
    }
}

void TDBNavigator::SetFlat(bool v) {
    FFlat = v;
    for (TSpeedButton* b : FButtons)
        b->setAutoRaise(v);
}

void TDBNavigator::Relayout() {
    for (int i = 0; i < kNavigateButtonCount; ++i)
        FButtons[std::size_t(i)]->setVisible(FVisible & NavButton(TNavigateBtn(i)));
}

void TDBNavigator::UpdateButtons() {
    TDataSet* ds = FLink->DataSet();
    // Every later use of ds is guarded by this flag, so a missing dataset just disables all the
    // buttons.
    const bool active = isEnabled() && ds && FLink->Active();
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canModify = active && ds->CanModify();
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    // Null for other kinds of dataset, which keeps both change-log buttons disabled.
    auto* cds = qobject_cast<TClientDataSet*>(ds);
    const bool pending = active && cds && cds->ChangeCount() > 0;
    // In button order. While a middle record of a modifiable dataset is edited, movement, Insert,
    // Delete, Post and Cancel are on, and Edit and Refresh are off.
    const bool enabled[kNavigateButtonCount] = {
        up,
        up,
        down,
        down,
        canModify,
        canModify && !ds->IsEmpty(),
        canModify && !editing,
        canModify && editing,
        canModify && editing,
        active && !editing,
        pending,
        pending,
    };
    for (int i = 0; i < kNavigateButtonCount; ++i)
        FButtons[std::size_t(i)]->setEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn b) {
    TDataSet* ds = FLink->DataSet();
    // Without an active dataset neither event fires.
    if (!ds || !FLink->Active())
        return;
    if (BeforeAction)
        BeforeAction(this, b);
    switch (b) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        // Closing the box also answers mrCancel, so it keeps the record. OnClick still runs after
        // a refusal.
        if (!FConfirmDelete || Dialogs().MessageDlg(QStringLiteral("¿Eliminar el registro?"),
                                                    TMsgDlgType::mtConfirmation, mbOKCancel) != mrCancel)
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    case nbApplyUpdates:
        // For other kinds of dataset the action does nothing, yet OnClick still follows.
        if (auto* cds = qobject_cast<TClientDataSet*>(ds))
            cds->ApplyUpdates(-1);
        break;
    case nbCancelUpdates:
        if (auto* cds = qobject_cast<TClientDataSet*>(ds))
            cds->CancelUpdates();
        break;
    }
    // Not reached when BeforeAction or the dataset raises an exception.
    if (OnClick)
        OnClick(this, b);
}
