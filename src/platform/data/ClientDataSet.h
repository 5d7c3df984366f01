#pragma once

#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/IAppServer.h"
#include "platform/data/Params.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TClientDataSet;

// What to do with a row the server refused.
enum TReconcileAction : quint8 {
    raSkip,    // the change stays pending with the local values; reconciling goes on
    raAbort,   // stop reconciling: this and every later refused change stay pending
    raMerge,   // stays pending (the server sends no current values to merge)
    raCorrect, // stays pending with the values the record holds now
    raCancel,  // the change is dropped; the record returns to its original values
    raRefresh, // the change is dropped; the record returns to its original values (no server values)
};

// A refused row: its message is the server's text.
class EReconcileError : public EDatabaseError {
public:
    explicit EReconcileError(QString message = {}, int rowIndex = 0)
        : EDatabaseError(std::move(message)), FRowIndex(rowIndex) {}
    const char* ClassName() const noexcept override { return "EReconcileError"; }
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EReconcileError>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }
    int RowIndex() const { return FRowIndex; } // index of the row in the delta sent
private:
    int FRowIndex = 0;
};

using TReconcileErrorEvent = std::function<void(TClientDataSet* dataSet, EReconcileError& e,
                                                TUpdateKind updateKind, TReconcileAction& action)>;
using TRemoteEvent = std::function<void(TClientDataSet* dataSet, Variant& ownerData)>;

// The reconcile dialog: the user interface installs it; without it the answer is raSkip. It runs
// with the refused row readable through the dataset's fields (Value, OldValue, NewValue).
using TReconcileDialogHook = std::function<TReconcileAction(TClientDataSet* dataSet, TUpdateKind updateKind,
                                                            const EReconcileError& e)>;
TReconcileDialogHook& ReconcileDialogHook();
// The hook's answer (raSkip when none is installed).
TReconcileAction HandleReconcileError(TClientDataSet* dataSet, TUpdateKind updateKind,
                                      const EReconcileError& e);

// A dataset fed by a named provider of the application server, or made in memory from field
// definitions (CreateDataSet). Posts and deletes go into a change log that ApplyUpdates sends.
// Without a provider (in-memory) there is no log: changes are part of the data at once.
//
// A large answer is opened once its first rows are in (when the server streams it): the rest is
// fetched on demand (see TDataSet::RowsPending) and, between the events of the user interface,
// chunk by chunk in the background, so a grid fills while it is already shown. A filter or an
// order set before the open waits for the whole answer.
class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    // ---- provider
    const QString& ProviderName() const { return FProviderName; }
    void SetProviderName(const QString& name) { FProviderName = name; }
    IAppServer* RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(IAppServer* server) { FRemoteServer = server; }
    // Sent at Open when not empty (the provider runs it in place of its own text). Setting it
    // rebuilds Params from its :NAME tokens and never opens the dataset.
    const QString& CommandText() const { return FCommandText; }
    virtual void SetCommandText(const QString& text);
    TParams& Params() { return FParams; }
    const TParams& Params() const { return FParams; }
    TParam* ParamByName(const QString& name) const { return FParams.ParamByName(name); }

    // ---- in-memory mode: opens with the FieldDefs (made from the declared fields when empty)
    // and no rows.
    void CreateDataSet();
    // Removes every row and the change log.
    void EmptyDataSet();

    // ---- change log
    qint64 ChangeCount() const { return qint64(FLog.size()); }
    // Sends the change log to the provider. maxErrors -1: no limit; n >= 0: more than n refused
    // rows roll the whole apply back on the server (0: the first error). Answers the error count.
    virtual int ApplyUpdates(int maxErrors);
    // Error count of the last ApplyUpdates (readable in AfterApplyUpdates) and its refused rows
    // (row = index in the delta sent, message = the server's text).
    int ApplyErrorCount() const { return FApplyErrorCount; }
    const QList<TApplyError>& LastApplyErrors() const { return FLastApplyErrors; }
    // Drops every pending change and returns the data to its last applied state.
    void CancelUpdates();
    // Makes every pending change part of the base data without sending it.
    void MergeChangeLog();
    // Undoes the last pending change (false when there is none).
    bool UndoLastChange(bool followChange = true);
    // Returns the current record to its base values and drops its pending change.
    void RevertRecord();
    // From a reconcile handler: once ApplyUpdates has returned, put the refused row into Edit
    // (only for a refused insert or modify whose row is then current).
    void EditAfterReconcile();
    // During OnReconcileError: the refused row's index in the delta, else -1.
    int ReconcileRow() const { return FReconcileRow; }

    // ---- events
    TRemoteEvent BeforeApplyUpdates, AfterApplyUpdates;
    TReconcileErrorEvent OnReconcileError;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;

    bool InMemory() const { return FInMemory; }
    bool InternalRowsPending() const override;
    void InternalFetchRows(std::vector<PackedRow>& rows, bool all, bool noWait) override;

    // A local change and what it replaced, so a refused save can be undone.
    struct LocalChange {
        bool valid = false;
        bool isDelete = false;
        quint64 recId = 0;               // the record posted or deleted
        TDataSetState state = dsBrowse;  // state before Post
        std::vector<Variant> editValues; // the user's values (Post)
        bool modified = false;
        std::vector<Variant> values; // record values before
        std::unique_ptr<std::vector<Variant>> original;
        TUpdateStatus status = usUnmodified;
        bool wasLogged = false;
        int logPos = -1;
        int storageIndex = -1;
        int viewIndex = -1;
        quint64 insertPrevId = 0;
        quint64 journalSerial = 0; // undo steps from this one on belong to the change
    };
    // Before Post (state Edit/Insert) or a delete (current record).
    void CaptureLocalChange(LocalChange& c, bool isDelete) const;
    // Undoes what the captured Post or delete did to the data and the log: a post goes back to
    // Edit/Insert with the user's values, a deleted row comes back as current.
    void UndoLocalChange(LocalChange& c);
    // The record of that id has a change pending in the log.
    bool IsPending(quint64 recId) const;
    // Set while an apply must not re-enter Edit on its own (automatic apply).
    bool FSuppressEditAfterReconcile = false;

private:
    // One step of the undo journal: a change made to a record and the status it replaced, so
    // the last change can be undone whichever record it touched. `values`: the values the
    // change replaced when the record's original values do not hold them.
    struct UndoStep {
        Rec* rec = nullptr;
        quint64 serial = 0;
        bool created = false; // the post of a new record
        TUpdateStatus status = usUnmodified;
        std::unique_ptr<PackedRow> values;
    };

    std::vector<TDeltaRow> BuildDelta() const;
    // The entry's change becomes base data; the caller takes it out of the log. A deleted
    // record stays in the storage until PurgeCommittedDeletes.
    void CommitEntry(Rec* r);
    // The entry's change is dropped: the record returns to its base values, in its place.
    void RevertEntry(Rec* r);
    void LogRemove(Rec* r);
    void ClearLog();
    void Journal(Rec* r, bool created, TUpdateStatus status, std::unique_ptr<PackedRow> values);
    // Drops the undo steps of `r` from `fromSerial` on.
    void DropSteps(const Rec* r, quint64 fromSerial = 0);
    // Keeps only the undo steps of records still pending; destroys deleted records whose deletion
    // is no longer pending.
    void PruneAfterCommit();
    // The provider's answer: its fields become the field definitions; `whole`: every row, else
    // the first ones with the rest left in FStream.
    void FetchRows(std::vector<PackedRow>& rows, bool whole);
    void ApplyProviderFields(const QList<TProviderField>& fields);
    // At the end of a stream: the fields as the answer settled them (`rows`: fetched, not added yet).
    void SettleFields(std::vector<PackedRow>& rows);
    // Reads the rest of the answer to nothing (the connection must be free for other requests).
    void DropStream();
    void FetchInBackground();

    QString FProviderName;
    IAppServer* FRemoteServer = nullptr;
    std::shared_ptr<TRecordsStream> FStream; // the rest of the open answer
    std::unique_ptr<Exception> FFetchError;  // met by the background fetch, raised by the next one
    QTimer FFetchTimer;
    QString FCommandText;
    TParams FParams;
    bool FInMemory = false;
    bool FCreating = false;
    // Records with a pending change, in log order. A record with a pending deletion stays in the
    // storage, out of the view, so undoing puts it back where it was.
    std::vector<Rec*> FLog;
    std::vector<UndoStep> FJournal; // every pending change, oldest first
    quint64 FNextStepSerial = 1;
    int FApplyErrorCount = 0;
    QList<TApplyError> FLastApplyErrors;
    int FReconcileRow = -1;
    Rec* FReconcileRec = nullptr;
    Rec* FEditAfterReconcile = nullptr;
    bool FEditAfterReconcileWanted = false;
};
