#pragma once

#include "platform/core/Strings.h"
#include "platform/data/ClientDataSet.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The client dataset of every form and data module. Each Post and each delete is applied to the
// provider at once (AutoApply); the SQL list and the command text are kept equal both ways.
class SClientDataSet : public TClientDataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* owner = nullptr);
    ~SClientDataSet() override;

    // ---- properties, in their published order
    bool AutoApply() const { return FAutoApply; }
    void SetAutoApply(bool v) { FAutoApply = v; }
    // Accepted from a form description and dropped: reading gives 0 / an empty text.
    int Company() const { return 0; }
    void SetCompany(int) {}
    QString Criteria() const { return {}; }
    void SetCriteria(const QString&) {}
    QString SortCriteria() const { return {}; }
    void SetSortCriteria(const QString&) {}
    // The table the dataset writes (audit trail, rights set-up, alias of the initial filter).
    const QString& SMainTable() const { return FSMainTable; }
    void SetSMainTable(const QString& v);
    bool SAuditFields() const { return FSAuditFields; }
    void SetSAuditFields(bool v) { FSAuditFields = v; }
    // Each Post and each delete of the dataset is one save unit of its server: one transaction
    // (begun with the remote method IniciarTransaccion, ended with ConfirmarTransaccion or
    // DeshacerTransaccion) holds what the Before events write, the row's own apply and what
    // AfterApplyUpdates writes; they commit together or not at all. On any failure the unit is
    // rolled back, the record returns to its state before the post (an insert stays an insert with
    // the user's values, a deleted row comes back) and one message is shown: the refused row's
    // reconcile dialog (then the post ends silently) or the failure's error. A dataset that posts
    // while another's unit is open on the same server joins that unit.
    bool SaveUnit() const { return FSaveUnit; }
    void SetSaveUnit(bool v) { FSaveUnit = v; }
    // A save unit of this dataset is open (its writes are not committed yet).
    bool InSaveUnit() const { return FUnitOwner; }
    // The next apply of the open save unit is its last write: a server that can (one that carries
    // the unit, such as the session's write-counting server) sends the unit's commit with it. For
    // the dataset that began the unit, once nothing after that apply can fail; else nothing.
    void CommitWithNextApply();
    // Runs `f` once the open save unit of the dataset's server has committed (dropped when it is
    // rolled back); at once when none is open. For what must not happen for a save that is undone.
    void AfterCommit(std::function<void()> f);
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool v) { FDebugMode = v; }
    // The lines of the command text (text form: each line followed by CR LF). Changing the list
    // sets the command text; setting the command text sets the list; either closes the dataset.
    TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(const TStringList* lines);
    // Public, stored only.
    const QString& CriteriaCR() const { return FCriteriaCR; }
    void SetCriteriaCR(const QString& v) { FCriteriaCR = v; }
    const QString& SUser() const { return FSUser; }
    void SetSUser(const QString& v) { FSUser = v; }

    // ---- overrides
    void Loaded() override;
    // The engine's post (all its events), then the automatic apply.
    void Post() override;
    void SetCommandText(const QString& text) override;

    // ---- reconcile handlers (the dataset's OnReconcileError is NorvaReconcileError by default)
    // The reconcile dialog's answer; unless it is raCancel the dataset goes into Edit once the
    // apply has returned (only for a refused insert or modify whose row is current).
    void NorvaReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                             TReconcileAction& action);
    // Raises EDatabaseError with the refused row's message.
    void TervixReconcileError(TClientDataSet* dataSet, EReconcileError& e, TUpdateKind updateKind,
                              TReconcileAction& action);

protected:
    // The engine's internal delete, then the automatic apply.
    void InternalDelete() override;

private:
    // Applies the change log at once (AutoApply, ChangeCount > 0). A refusal undoes the local
    // change `c` and raises "Name: message"; the silent abort passes through as it is.
    void AutoAplicar(LocalChange& c);
    void SQLChange();
    // The save unit around a post or a delete: Begin answers false when the dataset does not use
    // one. Rollback never raises (the unit is gone on the server when its connection was lost).
    bool BeginUnit();
    void CommitUnit();
    void RollbackUnit();
    // Runs `body` (the post or the delete and its apply) inside a save unit when the dataset uses
    // one; a failure undoes the local change `c` once the unit is rolled back.
    template <class F> void InUnit(LocalChange& c, F&& body);

    bool FAutoApply = true;
    QString FSMainTable;
    std::unique_ptr<TStringList> FSQL;
    QString FCriteriaCR;
    QString FSUser;
    bool FSAuditFields = false;
    bool FDebugMode = false;
    bool FSaveUnit = false;
    bool FUnitOwner = false;      // this dataset began the open unit
    bool FReconcileShown = false; // the reconcile dialog showed the refused row during the apply
    std::vector<std::function<void()>> FAfterCommit;
};
