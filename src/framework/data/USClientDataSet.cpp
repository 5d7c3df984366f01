#include "framework/data/USClientDataSet.h"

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
    TClientDataSet::Post();
    // What the user saved (after BeforePost's own writes): kept if the server refuses it.
    if (change.valid)
        for (const auto& r : FRecs)
            if (r->id == change.recId) {
                change.editValues = r->values;
                break;
            }
    AutoAplicar(change);
}

void SClientDataSet::InternalDelete() {
    LocalChange change;
    CaptureLocalChange(change, true);
    TClientDataSet::InternalDelete();
    AutoAplicar(change);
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
    int errors = 0;
    try {
        errors = ApplyUpdates(-1);
    } catch (const EAbort&) {
        undoIfRefused();
        throw; // the silent abort stays silent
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
        throw Exception(Name() + QStringLiteral(": ") + text);
    }
}

// ---------------------------------------------------------------------------------------------
// Reconcile handlers

void SClientDataSet::NorvaReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                                         TReconcileAction& action) {
    action = HandleReconcileError(dataSet, updateKind, e);
    if (action != raCancel)
        EditAfterReconcile();
}

void SClientDataSet::TervixReconcileError(TClientDataSet*, EReconcileError& e, TUpdateKind,
                                          TReconcileAction&) {
    throw EDatabaseError(e.Message());
}
