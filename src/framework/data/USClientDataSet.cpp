#include "framework/data/USClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/data/UnitBatch.h"

#include <map>

SClientDataSet::SClientDataSet(QObject* owner)
    : TClientDataSet(owner), FSQL(std::make_unique<TStringList>()) {
    OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind,
                              TReconcileAction& action) { NorvaReconcileError(ds, e, kind, action); };
    FSQL->OnChange = [this](TStringList*) { SQLChange(); };
}

SClientDataSet::~SClientDataSet() {
    FSQL->OnChange = nullptr;
}

void SClientDataSet::SetSMainTable(const QString& v) {
    FSMainTable = v;
}

// ---------------------------------------------------------------------------------------------
// The SQL list and the command text, kept equal both ways

void SClientDataSet::SetCommandText(const QString& text) {
    TClientDataSet::SetCommandText(text);
    Close();
    // Setting the list comes back here through SQLChange with the list's text form; the second
    // pass finds both equal and stops.
    if (FSQL->Text() != CommandText())
        FSQL->SetText(CommandText());
}

void SClientDataSet::SQLChange() {
    SetCommandText(FSQL->Text());
}

void SClientDataSet::SetSQL(const TStringList* lines) {
    const QString text = lines ? lines->Text() : QString();
    if (FSQL->Text() == text)
        return;
    Close();
    FSQL->BeginUpdate();
    if (lines)
        FSQL->Assign(*lines);
    else
        FSQL->Clear();
    FSQL->EndUpdate();
    if (CommandText() != FSQL->Text())
        SetCommandText(FSQL->Text());
}

void SClientDataSet::Loaded() {
    TClientDataSet::Loaded();
    if (!CommandText().isEmpty() && CommandText() != FSQL->Text())
        FSQL->SetText(CommandText());
}

// ---------------------------------------------------------------------------------------------
// Automatic apply

void SClientDataSet::Post() {
    LocalChange change;
    if (State() == dsEdit || State() == dsInsert)
        CaptureLocalChange(change, false);
    InUnit(change, [&](bool& posted) {
        TClientDataSet::Post();
        posted = true;
        // What the user saved (after BeforePost's own writes): kept if the server refuses it.
        if (change.valid)
            for (const auto& r : FRecs)
                if (r->id == change.recId) {
                    change.editValues = r->values;
                    break;
                }
        AutoAplicar(change);
    });
}

void SClientDataSet::InternalDelete() {
    LocalChange change;
    CaptureLocalChange(change, true);
    InUnit(change, [&](bool& posted) {
        TClientDataSet::InternalDelete();
        posted = true;
        AutoAplicar(change);
    });
}

// ---------------------------------------------------------------------------------------------
// Save units

namespace {
// Open save units by server (a dataset that posts during another's unit joins it).
std::map<IAppServer*, int>& Unidades() {
    static std::map<IAppServer*, int> unidades;
    return unidades;
}
} // namespace

template <class F> void SClientDataSet::InUnit(LocalChange& change, F&& body) {
    const bool unit = BeginUnit();
    bool posted = false;
    try {
        body(posted);
        if (unit)
            CommitUnit();
    } catch (...) {
        if (unit) {
            RollbackUnit();
            // What the server took inside the unit is gone again: so is the local change (a
            // change the apply refused was undone already).
            if (posted)
                UndoLocalChange(change);
        }
        throw;
    }
    if (!unit)
        return;
    std::vector<std::function<void()>> later;
    later.swap(FAfterCommit);
    for (auto& f : later)
        f();
}

bool SClientDataSet::BeginUnit() {
    IAppServer* server = RemoteServer();
    if (!FSaveUnit || !FAutoApply || !server || Unidades()[server] > 0)
        return false;
    FAfterCommit.clear();
    server->AS_Call(QStringLiteral("IniciarTransaccion"), {});
    Unidades()[server] = 1;
    FUnitOwner = true;
    return true;
}

void SClientDataSet::CommitUnit() {
    IAppServer* server = RemoteServer();
    Unidades().erase(server);
    FUnitOwner = false;
    server->AS_Call(QStringLiteral("ConfirmarTransaccion"), {});
}

void SClientDataSet::RollbackUnit() {
    if (!FUnitOwner)
        return;
    IAppServer* server = RemoteServer();
    Unidades().erase(server);
    FUnitOwner = false;
    FAfterCommit.clear();
    try {
        server->AS_Call(QStringLiteral("DeshacerTransaccion"), {});
    } catch (...) {
        // A lost connection took the unit with it: the server rolled it back.
    }
}

void SClientDataSet::CommitWithNextApply() {
    if (!FUnitOwner)
        return;
    if (auto* carrier = dynamic_cast<ISaveUnitCarrier*>(RemoteServer()))
        carrier->CommitWithNextApply();
}

void SClientDataSet::AfterCommit(std::function<void()> f) {
    if (FUnitOwner) {
        FAfterCommit.push_back(std::move(f));
        return;
    }
    f();
}

void SClientDataSet::AutoAplicar(LocalChange& change) {
    if (!FAutoApply)
        return;
    if (ChangeCount() <= 0)
        return;
    // The record goes back to its state before the save when the server refused it; reconcile
    // handlers must not open an edit of their own meanwhile.
    struct SuppressGuard {
        bool& flag;
        bool saved;
        ~SuppressGuard() { flag = saved; }
    } guard{FSuppressEditAfterReconcile, FSuppressEditAfterReconcile};
    FSuppressEditAfterReconcile = true;

    auto undoIfRefused = [&] {
        if (change.valid && IsPending(change.recId))
            UndoLocalChange(change);
    };
    // Inside a save unit the refused row ends the unit: it is rolled back before the reconcile
    // dialog shows the row, so that nothing stays locked while the user reads it.
    const TReconcileErrorEvent kept = OnReconcileError;
    struct ReconcileGuard {
        TReconcileErrorEvent& slot;
        TReconcileErrorEvent kept;
        ~ReconcileGuard() { slot = kept; }
    } reconcileGuard{OnReconcileError, kept};
    if (FUnitOwner && kept)
        OnReconcileError = [this, kept](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind,
                                        TReconcileAction& action) {
            RollbackUnit();
            kept(ds, e, kind, action);
        };
    FReconcileShown = false;
    const bool unit = FUnitOwner;
    int errors = 0;
    try {
        errors = ApplyUpdates(-1);
    } catch (const EAbort&) {
        undoIfRefused();
        throw; // the silent abort stays silent
    } catch (const EDeferredStatement&) {
        undoIfRefused();
        throw; // a statement of an earlier step that went with this apply: its message is its step's
    } catch (const Exception& e) {
        const QString message = Name() + QStringLiteral(": ") + e.Message();
        undoIfRefused();
        throw Exception(message);
    } catch (...) {
        undoIfRefused();
        throw;
    }
    if (errors > 0) {
        const QString text = LastApplyErrors().isEmpty() ? QString() : LastApplyErrors().first().message;
        undoIfRefused();
        // The dialog was the message of this refusal: the post ends without a second one.
        if (unit && FReconcileShown)
            Abort();
        throw Exception(Name() + QStringLiteral(": ") + text);
    }
}

// ---------------------------------------------------------------------------------------------
// Reconcile handlers

void SClientDataSet::NorvaReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                                         TReconcileAction& action) {
    FReconcileShown = FReconcileShown || bool(ReconcileDialogHook());
    action = HandleReconcileError(dataSet, updateKind, e);
    if (action != raCancel)
        EditAfterReconcile();
}

void SClientDataSet::TervixReconcileError(TClientDataSet*, EReconcileError& e, TUpdateKind,
                                          TReconcileAction&) {
    throw EDatabaseError(e.Message());
}
