/*
 * Keeps a client-side copy of a provider's rows and a log of the changes made to them. Opening
 * fetches the first rows and a timer brings in the rest; posts and deletes change the stored
 * records, list each changed record once in FLog and add undo steps to FJournal. ApplyUpdates
 * turns the log into a delta, sends it, makes the accepted entries base data and offers the
 * refused ones for reconciling. FLog and FJournal hold plain pointers to records owned by FRecs,
 * so a record must leave both before it is destroyed. An in-memory dataset skips the log.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <unordered_set>

TReconcileDialogHook& ReconcileDialogHook() {
    // A function-local static is built on first use, so the hook can be installed during start-up
    // whatever the initialization order. The returned reference is both the getter and the setter.
    static TReconcileDialogHook hook;
    return hook;
}

TReconcileAction HandleReconcileError(TClientDataSet* dataSet, TUpdateKind updateKind,
                                      const EReconcileError& e) {
    // The hook is called through a local copy, so a handler that replaces the installed hook does
    // not pull away the one still running.
    if (TReconcileDialogHook hook = ReconcileDialogHook())
        return hook(dataSet, updateKind, e);
    // With no dialog installed the refused row simply stays in the change log.
    return raSkip;
}

TClientDataSet::TClientDataSet(QObject* owner) : TDataSet(owner) {
    // The timer must repeat: FetchInBackground only changes its interval or stops it and never
    // starts it again.
    FFetchTimer.setSingleShot(false);
    connect(&FFetchTimer, &QTimer::timeout, this, [this] { FetchInBackground(); });
}

TClientDataSet::~TClientDataSet() {
    DropStream();
}

void TClientDataSet::SetCommandText(const QString& text) {
    FCommandText = text;
    FParams.ParseSQL(text, true);
}

// ---------------------------------------------------------------------------------------------
// Open and close

void TClientDataSet::InternalOpen() {
    ClearLog();
    // In-memory mode is chosen either by CreateDataSet, through FCreating, or by having field
    // definitions with neither a provider nor a server. Naming a provider without a server does
    // not fall back to memory; it ends in the error raised by FetchRows.
    FInMemory = FCreating || (FProviderName.isEmpty() && !FRemoteServer && FFieldDefs.Count() > 0);
    if (FInMemory) {
        // Without definitions they are derived from the existing fields. Only fkData fields count,
        // as the other kinds have no stored column.
        if (FFieldDefs.Count() == 0) {
            for (TField* f : Fields())
                if (f->FieldKind() == fkData) {
                    TFieldDef d;
                    d.Name = f->FieldName();
                    d.DataType = f->DataType();
                    d.Size = f->Size();
                    d.Required = f->Required();
                    FFieldDefs.Add(d);
                }
        }
        if (FFieldDefs.Count() == 0)
            throw EDatabaseError(
                QStringLiteral("%1: no field definitions to create the dataset from").arg(Name()));
        SetRows(std::vector<PackedRow>());
        return;
    }
    std::vector<PackedRow> rows;
    // A filter or an order is over the whole answer.
    FetchRows(rows, Filtered() || !IndexFieldNames().isEmpty());
    SetRows(std::move(rows));
    // A stream is left only when the answer was not read whole. Interval 0 fires whenever the
    // event loop is idle, so the rest arrives without blocking the user.
    if (FStream)
        FFetchTimer.start(0);
}

// Opens the provider's records and hands the first rows to the caller. With whole set, the
// remaining rows are read here too and FStream ends up null; otherwise the unread rest becomes
// FStream for later fetches.
void TClientDataSet::FetchRows(std::vector<PackedRow>& rows, bool whole) {
    if (!FRemoteServer)
        throw EDatabaseError(QStringLiteral("%1: missing remote server").arg(Name()));
    if (FProviderName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: missing data provider").arg(Name()));
    // An earlier answer is drained before a new request goes out, since its unread rows still
    // occupy the connection.
    DropStream();
    TOpenedRecords opened =
        FRemoteServer->AS_OpenPackedRecords(FProviderName, FParams.ToProviderParams(),
                                            FCommandText.isEmpty() ? Variant::Null() : Variant(FCommandText));
    rows = std::move(opened.records.rows);
    if (opened.rest && whole) {
        opened.rest->Fetch(rows, true);
        // Rows read before the end mark keep the header's widths of fixed texts.
        const std::vector<int> widths = FixedTextWidths(opened.rest->Fields());
        // The fixed text widths known at the end can differ from those in the header. If a column
        // was announced as 10 and ended as 14, every row is unpacked and packed again so that all
        // rows share one layout.
        if (widths != FixedTextWidths(opened.records.fields)) {
            PackedRowBuilder builder(widths);
            const std::size_t cols = widths.size();
            for (PackedRow& row : rows) {
                std::vector<Variant> values = row.Unpack();
                row = builder.Pack(values, cols);
            }
        }
        // The definitions are built from the final fields, so the rest has to be released after
        // they are read.
        opened.records.fields = opened.rest->Fields();
        opened.rest.reset();
    }
    ApplyProviderFields(opened.records.fields);
    FStream = std::move(opened.rest);
}

// Rebuilds the field definitions from the provider's description, dropping the previous ones. A
// column of unknown type is treated as text. Key columns are joined into one unique primary index,
// so keys A and B give "A;B"; without key columns there is no index.
void TClientDataSet::ApplyProviderFields(const QList<TProviderField>& fields) {
    FFieldDefs.Clear();
    FIndexDefs.clear();
    QStringList keys;
    for (const TProviderField& pf : fields) {
        TFieldDef d;
        d.Name = pf.name;
        d.DataType = pf.type == TFieldType::ftUnknown ? TFieldType::ftString : pf.type;
        d.Size = pf.size;
        d.Required = pf.required;
        d.InKey = pf.key;
        FFieldDefs.Add(d);
        if (pf.key)
            keys.append(pf.name);
    }
    if (!keys.isEmpty()) {
        TIndexDef idx;
        idx.Name = QStringLiteral("PRIMARY");
        idx.Fields = keys.join(QLatin1Char(';'));
        idx.Primary = true;
        idx.Unique = true;
        FIndexDefs.append(idx);
    }
}

// ---------------------------------------------------------------------------------------------
// Rows still arriving

bool TClientDataSet::InternalRowsPending() const {
    // A stored background failure counts as pending rows. Otherwise the dataset would look
    // complete and the failure would never reach a caller that needs the missing rows.
    return FFetchError || (FStream && FStream->Pending());
}

// Reads more rows from the stream into the caller's vector. With noWait a failure is stored in
// FFetchError instead of thrown; a later call without noWait raises it.
void TClientDataSet::InternalFetchRows(std::vector<PackedRow>& rows, bool all, bool noWait) {
    if (FFetchError) {
        if (noWait)
            return;
        // Moving the error out clears the member, so the failure is raised once. With the stream
        // already gone, later calls find nothing to fetch.
        const std::unique_ptr<Exception> e = std::move(FFetchError);
        e->Raise();
    }
    if (!FStream)
        return;
    try {
        FStream->Fetch(rows, all, noWait);
    } catch (const Exception& e) {
        // A failed stream cannot continue, so it is dropped and the timer stopped whether or not
        // the caller sees the exception.
        FStream.reset();
        FFetchTimer.stop();
        if (!noWait)
            throw;
        FFetchError = e.Clone();
        return;
    }
    if (!FStream->Pending()) {
        // Must run before the stream is released, because the final field descriptions are read
        // from it.
        SettleFields(rows);
        FStream.reset();
        FFetchTimer.stop();
    }
}

// Brings definitions, fields and packed rows in line with what the stream reports at its end,
// which can differ from the header. If the number of columns does not match, everything is left as
// it is.
void TClientDataSet::SettleFields(std::vector<PackedRow>& rows) {
    const QList<TProviderField>& fields = FStream->Fields();
    if (fields.size() != FFieldDefs.Count())
        return;
    const std::vector<int> widths = FixedTextWidths(fields);
    // The old widths are collected before the definitions are overwritten; columns that are not
    // fixed text count as 0.
    std::vector<int> before;
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        before.push_back(FFieldDefs[i].DataType == TFieldType::ftFixedChar ? FFieldDefs[i].Size : 0);
    std::vector<TFieldDef> defs(FFieldDefs.begin(), FFieldDefs.end());
    FFieldDefs.Clear();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const TProviderField& pf = fields[qsizetype(i)];
        TFieldDef& d = defs[i];
        d.DataType = pf.type == TFieldType::ftUnknown ? TFieldType::ftString : pf.type;
        d.Size = pf.size;
        FFieldDefs.Add(d);
        // A text longer than the header said: its field takes it.
        if (TField* f = i < FColumnFields.size() ? FColumnFields[i] : nullptr)
            if (f->DataType() == d.DataType && f->Size() < d.Size)
                f->SetSize(d.Size);
    }
    // RepackRows is given only the widths, so the last batch, still in the caller's vector, is
    // repacked separately. Skipping it would leave rows of two layouts in one dataset.
    if (widths != before) {
        RepackRows(widths);
        PackedRowBuilder builder(widths);
        for (PackedRow& row : rows) {
            std::vector<Variant> values = row.Unpack();
            row = builder.Pack(values, widths.size());
        }
    }
}

// Ends a fetch in progress and forgets a stored failure. It also runs from the destructor, so
// failures while draining are swallowed here.
void TClientDataSet::DropStream() {
    FFetchTimer.stop();
    FFetchError.reset();
    if (!FStream)
        return;
    // The server sends the rest anyway: read it now so the connection is free and the server's
    // cursor ends (rows that nobody will see are not kept).
    const std::shared_ptr<TRecordsStream> stream = std::move(FStream);
    try {
        while (stream->Pending()) {
            std::vector<PackedRow> dropped;
            stream->Fetch(dropped, false);
        }
    } catch (const std::exception&) {
        // The answer failed: nothing of it was wanted any more.
    }
}

// One timer tick: takes rows that have already arrived and then picks the next interval. It goes
// on at 0 ms while rows come in and polls every 10 ms when the stream is not ready or rows cannot
// be appended at the moment.
void TClientDataSet::FetchInBackground() {
    try {
        if (!Active() || !RowsPending() || FFetchError) {
            FFetchTimer.stop();
            return;
        }
        if (!CanAppendRows() || !FStream->Ready()) {
            FFetchTimer.setInterval(10);
            return;
        }
        // Right away again while rows keep coming; a part of a frame waits a little.
        FFetchTimer.setInterval(FetchMoreRows(false, true) ? 0 : 10);
    } catch (const std::exception& e) {
        // Never across the event loop; the next fetch that needs the rows raises the failure.
        if (!FFetchError)
            FFetchError = std::make_unique<Exception>(QString::fromUtf8(e.what()));
    }
}

void TClientDataSet::InternalClose() {
    DropStream();
    // Closing discards changes that were not applied.
    ClearLog();
    FEditAfterReconcile = nullptr;
    FEditAfterReconcileWanted = false;
}

void TClientDataSet::InternalRefresh() {
    // Fetched rows would replace the edited records, so a refresh is refused while the log holds
    // anything.
    if (!FLog.empty())
        throw EDatabaseError(
            QStringLiteral("%1: the pending changes must be applied before refreshing").arg(Name()));
    if (FInMemory)
        return;
    std::vector<PackedRow> rows;
    // A refresh reads the whole answer, so no background fetching follows it.
    FetchRows(rows, true);
    SetRows(std::move(rows));
}

void TClientDataSet::CreateDataSet() {
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // The guard resets FCreating even if Open throws; left set, it would turn the next ordinary
    // open into an in-memory one.
    struct Flag {
        bool& b;
        ~Flag() { b = false; }
    } flag{FCreating};
    FCreating = true;
    Open();
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    DropStream();
    // The log goes before the records because it points into them. Nothing is logged for the
    // removed rows, so a later ApplyUpdates sends no deletions for them.
    ClearLog();
    FRecs.clear();
    FView.clear();
    FCur = -1;
    FEof = FBof = true;
    CalculateCurrent();
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------------------------
// The change log

void TClientDataSet::InternalPost() {
    // Stores the edit buffer in the current record and logs the change. Take a value 1 edited to 2
    // and then to 3: the first post moves 1 into original and logs the record, the second only
    // journals 2. The delta then says old 1, new 3, while undo goes back to 2 and then to 1.
    Rec* r = CurrentRec();
    if (!r)
        return;
    if (FInMemory) {
        r->values = FEditBuf;
        return;
    }
    if (State() == dsInsert) {
        r->values = FEditBuf;
        r->status = usInserted;
        FLog.push_back(r);
        Journal(r, true, usUnmodified, nullptr);
        return;
    }
    // An edit that changed nothing leaves nothing to send (and nothing to undo).
    if (r->values.SameAs(FEditBuf))
        return;
    if (r->status == usUnmodified) {
        // The base values become the originals; undoing the step reads them back from there.
        r->original = std::make_unique<PackedRow>(std::move(r->values));
        r->status = usModified;
        FLog.push_back(r);
        Journal(r, false, usUnmodified, nullptr);
    } else {
        // The record is already in the log, so only an undo step is added, carrying the values of
        // the previous post.
        Journal(r, false, r->status, std::make_unique<PackedRow>(std::move(r->values)));
    }
    r->values = FEditBuf;
}

void TClientDataSet::InternalDelete() {
    Rec* r = CurrentRec();
    if (!r)
        return;
    if (FInMemory) {
        DetachRec(r);
        return;
    }
    if (r->status == usInserted) {
        // Never applied: the insertion and the deletion cancel out.
        LogRemove(r);
        DropSteps(r);
        DetachRec(r); // destroyed
        return;
    }
    // Journaled before the status changes, because the step has to remember the status to return
    // to.
    Journal(r, false, r->status, nullptr);
    // A modified record is in the log already; adding it again would send it twice.
    if (r->status == usUnmodified)
        FLog.push_back(r);
    r->status = usDeleted;
    // The record leaves only the view. It stays in FRecs so that the log can send its old values
    // and a revert can bring it back.
    RemoveFromView(r);
}

void TClientDataSet::LogRemove(Rec* r) {
    FLog.erase(std::remove(FLog.begin(), FLog.end(), r), FLog.end());
}

void TClientDataSet::ClearLog() {
    FLog.clear();
    FJournal.clear();
}

// Records how to undo one change: the status before it and, for a repeated edit, the values before
// it. Serials only grow, which lets UndoLocalChange separate steps made after a given moment.
void TClientDataSet::Journal(Rec* r, bool created, TUpdateStatus status, std::unique_ptr<PackedRow> values) {
    UndoStep step;
    step.rec = r;
    step.serial = FNextStepSerial++;
    step.created = created;
    step.status = status;
    step.values = std::move(values);
    FJournal.push_back(std::move(step));
}

// Removes the steps of one record numbered fromSerial or higher. With 7 given, steps 7 and 8 of
// the record go and its step 5 stays.
void TClientDataSet::DropSteps(const Rec* r, quint64 fromSerial) {
    FJournal.erase(std::remove_if(FJournal.begin(), FJournal.end(),
                                  [&](const UndoStep& s) { return s.rec == r && s.serial >= fromSerial; }),
                   FJournal.end());
}

// Expects FLog to hold only what is still pending. Steps of other records are dropped, so applied
// changes can no longer be undone, and deleted records outside the log are finally destroyed.
void TClientDataSet::PruneAfterCommit() {
    const std::unordered_set<const Rec*> pending(FLog.begin(), FLog.end());
    FJournal.erase(std::remove_if(FJournal.begin(), FJournal.end(),
                                  [&](const UndoStep& s) { return !pending.count(s.rec); }),
                   FJournal.end());
    FRecs.erase(std::remove_if(FRecs.begin(), FRecs.end(),
                               [&](const std::unique_ptr<Rec>& r) {
                                   return r->status == usDeleted && !pending.count(r.get());
                               }),
                FRecs.end());
}

// A deleted record keeps its status, since PruneAfterCommit recognizes by it what to destroy.
void TClientDataSet::CommitEntry(Rec* r) {
    if (r->status == usDeleted)
        return;
    r->original.reset();
    r->status = usUnmodified;
}

// Takes back everything done to one record, not just the last step. An inserted record is
// destroyed, so callers must give up their pointers to it beforehand.
void TClientDataSet::RevertEntry(Rec* r) {
    LogRemove(r);
    DropSteps(r);
    switch (r->status) {
    case usInserted:
        DetachRec(r); // destroyed
        break;
    case usModified:
    case usDeleted:
        // A deleted record never left the storage: it comes back where it was.
        if (r->original)
            r->values = std::move(*r->original);
        r->original.reset();
        r->status = usUnmodified;
        break;
    case usUnmodified:
        break;
    }
}

// Produces one row per log entry, in log order; ApplyUpdates relies on this to match the server's
// row numbers to records.
std::vector<TDeltaRow> TClientDataSet::BuildDelta() const {
    std::vector<TDeltaRow> delta;
    delta.reserve(FLog.size());
    const int cols = FFieldDefs.Count();
    auto writable = [&](int c) {
        const TField* f = c < int(FColumnFields.size()) ? FColumnFields[std::size_t(c)] : nullptr;
        return !f || f->ProviderFlags().testFlag(pfInUpdate);
    };
    for (const Rec* r : FLog) {
        TDeltaRow d;
        // Old values come from the original when there is one, so a record that was edited and
        // then deleted is described by its base values.
        const PackedRow& base = r->original ? *r->original : r->values;
        switch (r->status) {
        case usInserted:
            d.kind = TUpdateKind::ukInsert;
            for (int c = 0; c < cols; ++c)
                if (!r->values.IsEmptyOrNull(c) && writable(c))
                    d.newValues.append({FFieldDefs[c].Name, r->values.Get(c)});
            break;
        case usModified:
            d.kind = TUpdateKind::ukModify;
            // Old values list every column, new values only the writable ones that changed. With
            // A=1, B=2 and B edited to 5, the old values are A=1, B=2 and the new values just B=5.
            for (int c = 0; c < cols; ++c) {
                const Variant ov = base.Get(c);
                d.oldValues.append({FFieldDefs[c].Name, ov});
                const Variant nv = r->values.Get(c);
                if (!(nv == ov && nv.IsNull() == ov.IsNull()) && writable(c))
                    d.newValues.append({FFieldDefs[c].Name, nv});
            }
            break;
        case usDeleted:
            d.kind = TUpdateKind::ukDelete;
            for (int c = 0; c < cols; ++c)
                d.oldValues.append({FFieldDefs[c].Name, base.Get(c)});
            break;
        case usUnmodified:
            continue;
        }
        delta.push_back(std::move(d));
    }
    return delta;
}

// Sends the pending changes and returns the number of refused rows. An empty log returns 0 before
// any handler or server call.
int TClientDataSet::ApplyUpdates(int maxErrors) {
    CheckActive();
    CheckBrowseMode();
    FetchAllRows();
    FApplyErrorCount = 0;
    FLastApplyErrors.clear();
    if (FLog.empty())
        return 0;
    if (FInMemory || !FRemoteServer || FProviderName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: missing data provider").arg(Name()));

    Variant ownerData;
    if (BeforeApplyUpdates) {
        // Handlers are copied before the call, so one that reassigns the event does not destroy
        // itself while running.
        auto h = BeforeApplyUpdates;
        h(this, ownerData);
    }
    // Drop entries that send nothing (an edit whose values all came back).
    const std::vector<Rec*> entries = FLog;
    const std::vector<TDeltaRow> delta = BuildDelta();
    // A failure of the request itself raises here and leaves the log as it was.
    const TApplyResult result = FRemoteServer->AS_ApplyUpdatesEx(
        FProviderName, delta, maxErrors, FCommandText.isEmpty() ? Variant::Null() : Variant(FCommandText));

    // Keeps the first error of each row and ignores row numbers outside the log. Errors for rows
    // 2, 0, 2 leave two entries, sorted to 0, 2. The sort makes the stored positions stale, so
    // afterwards only the sign is used.
    std::vector<int> errorOf(entries.size(), -1);
    QList<TApplyError> errors;
    for (const TApplyError& e : result.errors)
        if (e.row >= 0 && e.row < int(entries.size()) && errorOf[std::size_t(e.row)] < 0) {
            errorOf[std::size_t(e.row)] = int(errors.size());
            errors.append(e);
        }
    std::sort(errors.begin(), errors.end(),
              [](const TApplyError& a, const TApplyError& b) { return a.row < b.row; });
    // A negative maxErrors sets no limit. With 0, a single error counts as a rollback; with 2, it
    // takes a third. After a rollback nothing is merged and the whole log stays pending.
    const bool rolledBack = maxErrors >= 0 && errors.size() > maxErrors;

    Rec* keep = CurrentRec();
    const int keepPos = FCur;
    bool structural = false;
    // Merge: every applied entry becomes base data and leaves the log.
    if (!rolledBack) {
        std::vector<Rec*> left;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (errorOf[i] < 0)
                CommitEntry(entries[i]);
            else
                left.push_back(entries[i]);
        }
        FLog = std::move(left);
        // Runs after FLog was reduced to the refused entries, because those are what it spares.
        PruneAfterCommit();
    }
    FApplyErrorCount = int(errors.size());
    FLastApplyErrors = errors;

    // Reconcile each refused row, in log order.
    FEditAfterReconcile = nullptr;
    FEditAfterReconcileWanted = false;
    bool aborted = false;
    for (const TApplyError& e : errors) {
        if (aborted)
            break;
        Rec* r = entries[std::size_t(e.row)];
        const TUpdateKind kind = r->status == usInserted  ? TUpdateKind::ukInsert
                                 : r->status == usDeleted ? TUpdateKind::ukDelete
                                                          : TUpdateKind::ukModify;
        TReconcileAction action = raSkip;
        if (OnReconcileError) {
            EReconcileError err(e.message, e.row);
            auto h = OnReconcileError;
            struct RowGuard {
                int& row;
                ~RowGuard() { row = -1; }
            } rowGuard{FReconcileRow};
            // Row and record are set only around the handler call; EditAfterReconcile does nothing
            // when FReconcileRec is null.
            FReconcileRow = e.row;
            FReconcileRec = r;
            WithRec(r, nullptr, nullptr, [&] { h(this, err, kind, action); });
            FReconcileRec = nullptr;
        }
        switch (action) {
        case raAbort:
            // Aborting skips the handlers of the remaining refused rows, which stay in the log.
            aborted = true;
            break;
        case raCancel:
        case raRefresh:
            // Both pointers are given up before the revert, which destroys the record if it was
            // inserted.
            if (keep == r)
                keep = nullptr;
            if (FEditAfterReconcile == r)
                FEditAfterReconcile = nullptr;
            RevertEntry(r);
            structural = true;
            break;
        // These leave the entry in the log, so the next ApplyUpdates sends it again.
        case raSkip:
        case raMerge:
        case raCorrect:
            break;
        }
    }

    if (structural) {
        RebuildView(keep);
        // When the current record was reverted, the cursor stays near its old position: 4 in a
        // view now holding 3 rows becomes 2.
        if (!keep && !FView.empty())
            FCur = std::clamp(keepPos, 0, int(FView.size()) - 1);
        FEof = FBof = FView.empty();
    }
    CalculateCurrent();
    DataEvent(deDataSetChange);

    if (AfterApplyUpdates) {
        auto h = AfterApplyUpdates;
        h(this, ownerData);
    }

    // A reconcile handler asked for the refused row to be edited again.
    Rec* editRec = FEditAfterReconcileWanted ? FEditAfterReconcile : nullptr;
    // The request is cleared before Edit so that it cannot carry over to a later apply.
    FEditAfterReconcile = nullptr;
    FEditAfterReconcileWanted = false;
    // The comparison with CurrentRec comes before the status is read, so a record that disappeared
    // in the meantime is not touched. It must also still be an insertion or edit in the log.
    if (editRec && !FSuppressEditAfterReconcile && editRec == CurrentRec() &&
        (editRec->status == usInserted || editRec->status == usModified) &&
        std::find(FLog.begin(), FLog.end(), editRec) != FLog.end())
        Edit();
    return FApplyErrorCount;
}

// Meant to be called from within a reconcile handler. It only notes the record; ApplyUpdates
// starts the edit at its very end, and a later request replaces an earlier one.
void TClientDataSet::EditAfterReconcile() {
    if (FReconcileRec) {
        FEditAfterReconcile = FReconcileRec;
        FEditAfterReconcileWanted = true;
    }
}

void TClientDataSet::CancelUpdates() {
    if (!Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    Rec* keep = CurrentRec();
    const int keepPos = FCur;
    // The log is moved out first because RevertEntry removes entries from FLog, which would
    // disturb a loop over it.
    const std::vector<Rec*> entries = std::move(FLog);
    ClearLog();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // The status is checked before the revert, as an inserted record no longer exists after
        // it.
        if (*it == keep && (*it)->status == usInserted)
            keep = nullptr;
        RevertEntry(*it);
    }
    RebuildView(keep);
    if (!keep && !FView.empty())
        FCur = std::clamp(keepPos, 0, int(FView.size()) - 1);
    FEof = FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
}

// Accepts all pending changes as base data without sending them to the server.
void TClientDataSet::MergeChangeLog() {
    if (!Active())
        return;
    CheckBrowseMode();
    for (Rec* r : FLog)
        CommitEntry(r);
    // With the log empty, the pruning that follows destroys every record marked as deleted.
    ClearLog();
    PruneAfterCommit();
}

// Undoes one journal step and returns false if there is none. An open edit is cancelled first, and
// the step before it is then undone in the same call.
bool TClientDataSet::UndoLastChange(bool followChange) {
    if (!Active())
        return false;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    if (FJournal.empty())
        return false;
    // The last change made, whichever record it touched.
    UndoStep step = std::move(FJournal.back());
    FJournal.pop_back();
    Rec* r = step.rec;
    const bool survives = !step.created;
    Rec* keep = CurrentRec();
    if (keep == r && !survives)
        keep = nullptr;
    const int keepPos = FCur;
    if (!survives) {
        RevertEntry(r); // the new record goes
    } else {
        // Repeated edits carry their previous values in the step and a first edit takes them from
        // the original. A deletion has neither if the record was unedited, and its values never
        // changed.
        if (step.values)
            r->values = std::move(*step.values);
        else if (step.status == usUnmodified && r->original)
            r->values = std::move(*r->original);
        // Back at the base state the record has nothing to send, so it leaves the log.
        if (step.status == usUnmodified) {
            r->original.reset();
            LogRemove(r);
        }
        r->status = step.status;
    }
    // With followChange the cursor goes to the restored record; otherwise it stays on the record
    // it was on, if that still exists.
    RebuildView(followChange && survives ? r : keep);
    if (FCur < 0 && !FView.empty())
        FCur = std::clamp(keepPos, 0, int(FView.size()) - 1);
    FEof = FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
    return true;
}

void TClientDataSet::RevertRecord() {
    if (!Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    Rec* r = CurrentRec();
    if (!r || r->status == usUnmodified)
        return;
    const int keepPos = FCur;
    const bool survives = r->status != usInserted;
    // Unlike UndoLastChange this drops all steps of the current record at once, wherever they
    // stand in the journal.
    RevertEntry(r);
    RebuildView(survives ? r : nullptr);
    if (FCur < 0 && !FView.empty())
        FCur = std::clamp(keepPos, 0, int(FView.size()) - 1);
    FEof = FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Undoing a refused save

void TClientDataSet::CaptureLocalChange(LocalChange& c, bool isDelete) const {
    // Takes a snapshot of the current record for UndoLocalChange. Records are noted by id and
    // position rather than by pointer, because they may be destroyed before the undo.
    c = LocalChange();
    Rec* r = CurrentRec();
    if (!r)
        return;
    c.valid = true;
    c.isDelete = isDelete;
    c.recId = r->id;
    c.state = State();
    c.editValues = (State() == dsEdit || State() == dsInsert) ? FEditBuf : r->values.Unpack();
    c.modified = Modified();
    c.values = r->values.Unpack();
    if (r->original)
        c.original = std::make_unique<std::vector<Variant>>(r->original->Unpack());
    c.status = r->status;
    const auto it = std::find(FLog.begin(), FLog.end(), r);
    c.wasLogged = it != FLog.end();
    c.logPos = c.wasLogged ? int(it - FLog.begin()) : -1;
    c.storageIndex = StorageIndexOf(r);
    c.viewIndex = ViewIndexOf(r);
    // 0 stands for no preceding record.
    c.insertPrevId = FInsertPrev ? FInsertPrev->id : 0;
    // The serial the next step will get; steps of this record from here on belong to the change
    // that may be undone.
    c.journalSerial = FNextStepSerial;
}

bool TClientDataSet::IsPending(quint64 recId) const {
    for (const Rec* r : FLog)
        if (r->id == recId)
            return true;
    return false;
}

// Puts the record, its log entry and the editing state back as captured, even if the record was
// destroyed since. A capture works once, as valid is cleared at the start.
void TClientDataSet::UndoLocalChange(LocalChange& c) {
    if (!c.valid || !Active())
        return;
    c.valid = false;
    // An edit in progress is dropped by resetting the state directly; the captured state replaces
    // it below.
    if (State() == dsEdit || State() == dsInsert) {
        FEditBuf.clear();
        FInsertRec = nullptr;
        FState = dsBrowse;
    }
    // Find the record wherever it is now: in the data (a pending deletion included), or gone.
    Rec* r = nullptr;
    std::unique_ptr<Rec> owned;
    for (auto& p : FRecs)
        if (p->id == c.recId)
            r = p.get();
    if (r) {
        // Removed from the log first, so that putting it back at its old position cannot list it
        // twice.
        LogRemove(r);
        DropSteps(r, c.journalSerial);
    } else {
        owned = std::make_unique<Rec>();
        owned->id = c.recId;
    }
    if (owned) {
        r = owned.get();
        // The storage may have shrunk since the capture, so the position is limited: 9 with 5
        // records left inserts at the end.
        const int at = std::clamp(c.storageIndex, 0, int(FRecs.size()));
        FRecs.insert(FRecs.begin() + at, std::move(owned));
    }
    r->values = c.values;
    r->original = c.original ? std::make_unique<PackedRow>(*c.original) : nullptr;
    r->status = c.status;
    // The old place in the log is restored because it decides the order in which changes are sent.
    if (c.wasLogged)
        FLog.insert(FLog.begin() + std::clamp(c.logPos, 0, int(FLog.size())), r);

    Rec* prev = nullptr;
    if (c.insertPrevId)
        for (auto& p : FRecs)
            if (p->id == c.insertPrevId)
                prev = p.get();
    FInsertRec = c.state == dsInsert ? r : nullptr;
    RebuildView(r);
    SetCurrentRec(r);
    FInsertPrev = prev;
    // A captured edit or insertion returns to editing with the typed values, while a deletion just
    // shows the record again in browse state.
    if (!c.isDelete && (c.state == dsEdit || c.state == dsInsert)) {
        ResumeEditing(c.state, c.editValues, true);
        return;
    }
    FInsertRec = nullptr;
    CalculateCurrent();
    DataEvent(deDataSetChange);
}
