/*
 * Keeps rows in memory as a storage list that owns them (FRecs) and a filtered, ordered view of
 * pointers into it (FView), with FCur as the cursor into the view. Subclasses deliver rows through
 * InternalOpen and InternalFetchRows; an edit collects in FEditBuf and reaches the record in
 * InternalPost. Cursor moves usually settle a pending edit with CheckBrowseMode, set FCur,
 * recompute the calculated fields and then notify the data sources. Field reads go through
 * ReadField, which WithRec can point at another record for a while.
 */
#include "platform/data/DataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/data/FilterExpression.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Messages

namespace DataMessages {
QString FieldNotFound(const QString& name) {
    return QStringLiteral("Field '%1' not found").arg(name);
}
QString NotEditing() {
    return QStringLiteral("Dataset not in edit or insert mode");
}
QString DataSetClosed() {
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}
QString DataSetReadOnly() {
    return QStringLiteral("Cannot modify a read-only dataset");
}
QString DataSetEmpty() {
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}
QString FieldReadOnly(const QString& displayName) {
    return QStringLiteral("Field '%1' cannot be modified").arg(displayName);
}
QString RecordNotFound() {
    return QStringLiteral("Record not found");
}
QString FieldRequired(const QString& displayName) {
    return QStringLiteral("El campo '%1' debe tener un valor").arg(displayName);
}
} // namespace DataMessages

namespace {
// One shared null, so that functions returning a reference have something to refer to that
// outlives the call.
const Variant& NullVariant() {
    static const Variant kNull = Variant::Null();
    return kNull;
}

// dsCalcFields and dsFilter do not count as editing, so data fields cannot be written while those
// states last.
bool IsEditing(TDataSetState s) {
    return s == dsEdit || s == dsInsert;
}

// Strips spaces but no other white space: "AB  " gives "AB", while a trailing tab stays.
QString RightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}

// Bounds OnValidate and OnChange handlers that write fields which write fields again: the 65th
// nested write throws instead of exhausting the stack.
constexpr int kMaxWriteDepth = 64;
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet() {
    const auto sources = FDataSources;
    for (TDataSource* s : sources)
        s->DetachDataSet();
    // Declared fields live on with their owner; default fields are children and go with us.
    for (TField* f : FFields.FList) {
        // Must happen before the QObject destructor deletes the child fields: the TDataSet part is
        // gone by then, and a field still pointing here would reach a destroyed object.
        f->FDataSet = nullptr;
        f->FFieldNo = -1;
        f->FCalcNo = -1;
    }
    FFields.FList.clear();
}

void TDataSet::Fire(const TDataSetNotifyEvent& ev) {
    if (ev) {
        // A handler reassigned during its own dispatch takes effect from the next dispatch.
        TDataSetNotifyEvent h = ev;
        h(this);
    }
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive)
        throw EDatabaseError(DataMessages::DataSetClosed());
}

void TDataSet::CheckEditing() const {
    if (!IsEditing(FState))
        throw EDatabaseError(DataMessages::NotEditing());
}

// An unchanged state sends nothing. Edit and ResumeEditing rely on this rule when they put FState
// back to dsBrowse first, so that the change to the editing state is really announced.
void TDataSet::SetState(TDataSetState state) {
    if (FState == state)
        return;
    FState = state;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    // Controls write their pending text even while frozen, so nothing typed is lost.
    if (event != deUpdateRecord) {
        if (FDisableCount > 0) {
            // Links bound to fields must rebind when the controls thaw: the field list changed, or
            // the dataset was closed (its default fields destroyed) and maybe re-opened.
            if (event == deLayoutChange || (event == deUpdateState && FState == dsInactive))
                FLayoutChangedWhileFrozen = true;
            return;
        }
        // In these states reads may be answered from a record other than the current one, so a
        // control that refreshed itself now could show the wrong row.
        if (FState == dsCalcFields || FState == dsFilter || FReadRedirected)
            return;
    }
    // Works on a copy, because a handler may attach or detach a source and change the list during
    // the loop.
    const auto sources = FDataSources;
    for (TDataSource* s : sources)
        s->DataEvent(event, field);
}

// ---------------------------------------------------------------------------------------------
// Fields

void TDataSet::AddFieldInternal(TField* f) {
    FFields.FList.push_back(f);
    f->FDataSet = this;
    FieldsChanged();
}

// The slots of FColumnFields are set to null and not erased, because their index is the column
// number and the later columns must keep theirs.
void TDataSet::RemoveFieldInternal(TField* f) {
    auto& l = FFields.FList;
    l.erase(std::remove(l.begin(), l.end(), f), l.end());
    for (auto& cf : FColumnFields)
        if (cf == f)
            cf = nullptr;
    f->FDataSet = nullptr;
    f->FFieldNo = -1;
    f->FCalcNo = -1;
    FieldsChanged();
}

void TDataSet::FieldsChanged() {
    DataEvent(deLayoutChange);
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    return FFields.FieldByName(fieldName);
}

TField* TDataSet::FindField(const QString& fieldName) const {
    return FFields.FindField(fieldName);
}

QStringList TDataSet::FieldNames() const {
    QStringList l;
    for (TField* f : FFields)
        l.append(f->FieldName());
    return l;
}

// The field belongs to the dataset's parent when there is one, so it can outlive the dataset. Its
// object name joins both names: dataset "Orders" and field "Id" give "OrdersId". SetDataSet comes
// last, when name, size and kind are already in place.
TField* TDataSet::CreateField(const QString& fieldName, TFieldType type, int size, TFieldKind kind) {
    TField* f = CreateFieldOfType(type, parent() ? parent() : this);
    f->setObjectName(objectName() + fieldName);
    f->SetFieldName(fieldName);
    f->SetSize(size);
    f->SetFieldKind(kind);
    f->SetDataSet(this);
    return f;
}

// Connects fields to the columns in FFieldDefs, which must be filled before. A single declared
// data field is enough to suppress all default fields. On a refresh the default fields made at the
// open count as data fields, so they are kept and only numbered again.
void TDataSet::BindFields() {
    bool anyData = false;
    for (TField* f : FFields)
        if (f->FieldKind() == fkData)
            anyData = true;
    if (!anyData) {
        // One default field per column, ahead of any declared calculated field.
        std::vector<TField*> defaults;
        for (const TFieldDef& d : FFieldDefs) {
            TField* f = CreateFieldOfType(d.DataType, this);
            f->FFieldName = d.Name;
            f->FSize = d.Size;
            f->FRequired = d.Required;
            f->FDefault = true;
            f->FDataSet = this;
            if (d.InKey)
                f->FProviderFlags |= pfInKey;
            defaults.push_back(f);
        }
        // The list is filled directly and not through AddFieldInternal, so no layout event goes
        // out for each field while the dataset is half open.
        FFields.FList.insert(FFields.FList.begin(), defaults.begin(), defaults.end());
    }
    FColumnFields.assign(std::size_t(FFieldDefs.Count()), nullptr);
    FCalcFieldCount = 0;
    for (TField* f : FFields) {
        if (f->FieldKind() == fkData) {
            const int idx = FFieldDefs.IndexOf(f->FieldName());
            // A declared data field without a matching column makes the whole open fail; DoOpen
            // then clears what was loaded.
            if (idx < 0)
                throw EDatabaseError(DataMessages::FieldNotFound(f->FieldName()));
            f->FFieldNo = idx;
            if (f->FSize == 0)
                f->FSize = FFieldDefs[idx].Size;
            // Two fields may share a column. Both get its number, but the first in the list takes
            // the slot.
            if (!FColumnFields[std::size_t(idx)])
                FColumnFields[std::size_t(idx)] = f;
        } else {
            // Fields without a column are numbered among themselves as positions in FCalcBuf: in
            // the order data A, calculated B, lookup C, B gets 0 and C gets 1.
            f->FFieldNo = -1;
            f->FCalcNo = FCalcFieldCount++;
        }
    }
    FCalcBuf.assign(std::size_t(FCalcFieldCount), Variant::Null());
}

// Works in two passes: the fields first leave the list, and only then are they deleted with
// FDataSet cleared, so no destructor can touch the list during the loop. FColumnFields is emptied
// too, since it may point at the deleted fields.
void TDataSet::DestroyDefaultFields() {
    std::vector<TField*> doomed;
    auto& l = FFields.FList;
    for (auto it = l.begin(); it != l.end();) {
        if ((*it)->FDefault) {
            doomed.push_back(*it);
            it = l.erase(it);
        } else {
            ++it;
        }
    }
    for (TField* f : doomed) {
        f->FDataSet = nullptr;
        delete f;
    }
    FColumnFields.clear();
    if (!doomed.empty())
        FieldsChanged();
}

// ---------------------------------------------------------------------------------------------
// Reading and writing fields

const Variant& TDataSet::Cell(const Rec* r, int col) const {
    // Unpacks a single cell on demand and keeps it for the next read. The cache serves one record
    // at a time, so the returned reference must not be held across a read of another record.
    if (col < 0 || col >= r->values.Count())
        return NullVariant();
    // The address alone would not identify the record, since a new one can be allocated where a
    // freed one was; the serial of its values has to match as well.
    if (r != FCellRec || r->values.Serial() != FCellSerial) {
        FCellRec = r;
        FCellSerial = r->values.Serial();
        FCellCache.resize(std::size_t(r->values.Count()));
        FCellFilled.assign(std::size_t(r->values.Count()), 0);
    }
    const std::size_t i = std::size_t(col);
    if (!FCellFilled[i]) {
        FCellCache[i] = r->values.Get(col);
        FCellFilled[i] = 1;
    }
    return FCellCache[i];
}

// Finds the value in a fixed order: the value under validation, then the redirected record, then
// the edit buffer, then the stored current record. A field without a column, or a dataset without
// a record, reads as null and does not throw.
const Variant& TDataSet::ReadField(const TField* f) const {
    // A proposed value belongs to the current record. Without this test, reading another row
    // during OnValidate would show the proposal there too.
    const bool current = !FReadRedirected || FReadIsCurrent;
    if (current)
        if (const Variant* p = f->ActiveProposal())
            return *p;
    if (f->FFieldKind == fkData) {
        const int i = f->FFieldNo;
        if (i < 0)
            return NullVariant();
        const std::vector<Variant>* data = nullptr;
        if (FReadRedirected) {
            // Without a value buffer the redirected read takes the stored values, even if that
            // record is being edited.
            if (!FReadData)
                return FReadRec ? Cell(FReadRec, i) : NullVariant();
            data = FReadData;
        } else if (IsEditing(FState)) {
            data = &FEditBuf;
        } else if (Rec* r = CurrentRec()) {
            return Cell(r, i);
        }
        if (!data || i >= int(data->size()))
            return NullVariant();
        return (*data)[std::size_t(i)];
    }
    const int j = f->FCalcNo;
    // FReadCalc is null while OnFilterRecord runs, so calculated fields read as null inside a
    // filter handler.
    const std::vector<Variant>* calc = FReadRedirected ? FReadCalc : &FCalcBuf;
    if (j < 0 || !calc || j >= int(calc->size()))
        return NullVariant();
    return (*calc)[std::size_t(j)];
}

// Unposted edits sit in FEditBuf, so the stored values are still the old ones until a post has
// kept a separate original. A record that was inserted, posted or not, has no old values and gives
// null.
Variant TDataSet::OldFieldValue(const TField* f) const {
    if (f->FFieldKind != fkData || f->FFieldNo < 0)
        return ReadField(f);
    const Rec* r = FReadRedirected ? FReadRec : CurrentRec();
    if (!r || r == FInsertRec || r->status == usInserted)
        return Variant::Null();
    return (r->original ? *r->original : r->values).Get(f->FFieldNo);
}

// Calculated fields may be written while editing or inside OnCalcFields; data fields need an edit
// or insert and a column, and must not be read-only.
void TDataSet::WriteField(TField* f, const Variant& raw) {
    const bool calc = f->IsCalculated();
    if (calc) {
        if (!IsEditing(FState) && FState != dsCalcFields)
            throw EDatabaseError(DataMessages::NotEditing());
    } else {
        // A redirected read is refused too: the write would land in FEditBuf, which belongs to the
        // current record, while the handler is looking at another row.
        if (!IsEditing(FState) || FReadRedirected)
            throw EDatabaseError(DataMessages::NotEditing());
        if (f->FFieldNo < 0)
            throw EDatabaseError(DataMessages::FieldNotFound(f->FieldName()));
        if (f->ReadOnly())
            throw EDatabaseError(DataMessages::FieldReadOnly(f->DisplayName()));
    }
    // Converts before validating, so OnValidate sees a value of the field's own type, and a failed
    // conversion leaves the buffer untouched.
    Variant v = f->ConvertValue(raw);
    if (calc) {
        std::vector<Variant>* buf = FReadRedirected ? FReadCalc : &FCalcBuf;
        if (buf && f->FCalcNo >= 0 && f->FCalcNo < int(buf->size()))
            (*buf)[std::size_t(f->FCalcNo)] = std::move(v);
        // Assignments made by OnCalcFields end here without OnChange or an event, as they are part
        // of the computation and not a user's change.
        if (FState == dsCalcFields)
            return;
        if (f->OnChange) {
            auto h = f->OnChange;
            h(f);
        }
        if (IsEditing(FState))
            DataEvent(deFieldChange, f);
        return;
    }
    WriteDataField(f, std::move(v));
}

// Runs the full cycle of one write: validate, store, recalculate, OnChange, notify. Handlers may
// write other fields, or this one again, so each stage checks afterwards whether the write still
// stands.
void TDataSet::WriteDataField(TField* f, Variant v) {
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(depth) { ++d; }
        ~DepthGuard() { --d; }
    } guard(FWriteDepth);
    if (FWriteDepth > kMaxWriteDepth)
        throw EDatabaseError(
            QStringLiteral("Field '%1': too many nested field writes").arg(f->DisplayName()));

    if (f->OnValidate) {
        // While the rule runs, every read of the field gives the proposed value.
        f->FProposed.push_back({v, false});
        bool superseded = false;
        try {
            auto h = f->OnValidate;
            h(f);
            superseded = f->FProposed.back().superseded;
        } catch (...) {
            // The proposal has to go on failure as well, or later reads of the field would keep
            // returning the rejected value.
            f->FProposed.pop_back();
            throw;
        }
        f->FProposed.pop_back();
        // A nested write of the same field already stored its value and ran the rest of the cycle.
        if (superseded)
            return;
        // A rule that cancelled or posted the record ends the write quietly.
        if (!IsEditing(FState))
            return;
    }
    const std::size_t i = std::size_t(f->FFieldNo);
    if (i >= FEditBuf.size())
        FEditBuf.resize(std::size_t(ColumnCount()), Variant::Null());
    FEditBuf[i] = std::move(v);
    // Tells the outer writes of this field that a newer value is in. If OnValidate gets 4.6 and
    // writes 5, the inner write removes its own frame, stores 5 and marks the frame of 4.6; the
    // outer write then stops instead of putting 4.6 back.
    for (auto& frame : f->FProposed)
        frame.superseded = true;
    // CheckBrowseMode decides by this flag whether leaving the record posts or cancels it.
    FModified = true;
    // Comes before OnChange, so the handler already reads calculated values that match the new
    // one.
    if (FCalcFieldCount > 0 && FAutoCalcFields)
        CalculateCurrent();
    if (f->OnChange) {
        auto h = f->OnChange;
        h(f);
    }
    // OnChange may have posted or cancelled the record, and a field event for an edit that is over
    // would be out of place.
    if (!IsEditing(FState))
        return;
    DataEvent(deFieldChange, f);
}

// ---------------------------------------------------------------------------------------------
// Calculated fields

void TDataSet::WithRec(Rec* r, const std::vector<Variant>* data, std::vector<Variant>* calc,
                       const std::function<void()>& fn) {
    // Keeps the previous redirection and restores it in the destructor, so calls can nest and an
    // exception from fn does not leave reads pointing at the wrong record.
    struct Restore {
        TDataSet* ds;
        const std::vector<Variant>* data;
        std::vector<Variant>* calc;
        Rec* rec;
        bool redirected, isCurrent;
        ~Restore() {
            ds->FReadData = data;
            ds->FReadCalc = calc;
            ds->FReadRec = rec;
            ds->FReadRedirected = redirected;
            ds->FReadIsCurrent = isCurrent;
        }
    } restore{this, FReadData, FReadCalc, FReadRec, FReadRedirected, FReadIsCurrent};
    FReadData = data;
    FReadCalc = calc;
    FReadRec = r;
    FReadRedirected = true;
    // True only when the redirected read would give what a plain read gives: the current record,
    // from the edit buffer while editing or from storage otherwise. An edited row read from
    // storage is therefore not current, and proposals are ignored for it.
    FReadIsCurrent = r && r == CurrentRec() && data == (IsEditing(FState) ? &FEditBuf : nullptr);
    fn();
}

void TDataSet::ComputeCalcFields(Rec* r, const std::vector<Variant>* data, std::vector<Variant>& calc,
                                 bool isCurrent) {
    // Fills calc for one record without touching FCalcBuf, so any row can be computed while
    // another is current. Fields that nothing assigns stay null.
    calc.assign(std::size_t(FCalcFieldCount), Variant::Null());
    if (FCalcFieldCount == 0)
        return;
    struct StateGuard {
        TDataSet* ds;
        TDataSetState saved;
        ~StateGuard() { ds->FState = saved; }
    } sg{this, FState};
    // Set without SetState, because this passing state must not be announced. It also makes
    // CheckBrowseMode refuse moves from within OnCalcFields.
    FState = dsCalcFields;
    WithRec(r, data, &calc, [&] {
        // WithRec judges by FState, which is dsCalcFields by now, so it would take the record
        // under edit for a foreign one; the caller's answer replaces its own.
        FReadIsCurrent = isCurrent;
        // Lookup fields are filled before OnCalcFields runs, so the handler can use them. They go
        // in list order: a lookup keyed on a later lookup field still finds null there.
        for (TField* f : FFields) {
            if (f->FieldKind() != fkLookup)
                continue;
            TDataSet* lds = f->LookupDataSet();
            // A closed lookup dataset or a missing key definition leaves the field null and is not
            // an error.
            if (!lds || !lds->Active() || f->LookupKeyFields().isEmpty() || f->KeyFields().isEmpty())
                continue;
            const QStringList keys = SplitFieldNames(f->KeyFields());
            VariantList values;
            for (const QString& k : keys)
                values.append(FieldByName(k)->Value());
            // One key travels as a plain value and several as an array, the two forms Lookup takes
            // apart.
            const Variant key = values.size() == 1 ? values.first() : Variant(values);
            Variant result = lds->Lookup(f->LookupKeyFields(), key, f->LookupResultField());
            if (f->FCalcNo >= 0 && f->FCalcNo < int(calc.size()))
                calc[std::size_t(f->FCalcNo)] = result.IsEmpty() ? Variant::Null() : std::move(result);
        }
        Fire(OnCalcFields);
    });
}

// Must follow every change of the cursor or of the current values: ReadField takes calculated
// values from FCalcBuf without checking which record they were made for.
void TDataSet::CalculateCurrent() {
    if (FCalcFieldCount == 0)
        return;
    Rec* r = CurrentRec();
    const std::vector<Variant>* data = IsEditing(FState) ? &FEditBuf : nullptr;
    if (!data && !r) {
        FCalcBuf.assign(std::size_t(FCalcFieldCount), Variant::Null());
        return;
    }
    // Computed aside and moved in at the end, so an exception in OnCalcFields leaves the previous
    // buffer whole.
    std::vector<Variant> calc;
    ComputeCalcFields(r, data, calc, true);
    FCalcBuf = std::move(calc);
}

// Runs fn with the fields reading the given row, without moving the cursor or sending events. For
// a row that does not exist fn is not called. The current row is read as it stands, edits
// included; for any other row the calculated fields are computed anew at each call.
void TDataSet::WithRecord(int row, const std::function<void()>& fn) {
    Rec* r = ViewRec(row);
    if (!r)
        return;
    if (row == FCur && !FReadRedirected) {
        fn();
        return;
    }
    std::vector<Variant> calc;
    if (FCalcFieldCount > 0)
        ComputeCalcFields(r, nullptr, calc, false);
    WithRec(r, nullptr, &calc, fn);
}

// Data fields are read straight from the record, which spares the redirection and the calculated
// fields; other kinds need WithRecord. The row under edit answers from the edit buffer.
Variant TDataSet::RecordValue(int row, const TField* field) const {
    Rec* r = ViewRec(row);
    if (!r || !field)
        return Variant::Null();
    if (field->FFieldKind != fkData) {
        Variant out;
        const_cast<TDataSet*>(this)->WithRecord(row, [&] { out = field->Value(); });
        return out;
    }
    if (row == FCur && IsEditing(FState)) {
        // A column number of -1 turns into a huge unsigned value here and falls into the null
        // case.
        const std::size_t i = std::size_t(field->FFieldNo);
        return i < FEditBuf.size() ? FEditBuf[i] : Variant::Null();
    }
    return r->values.Get(field->FFieldNo);
}

TUpdateStatus TDataSet::RowStatus(int row) const {
    const Rec* r = ViewRec(row);
    if (!r)
        return usUnmodified;
    // An unposted new record does not carry the inserted status itself yet, so it is recognised by
    // its pointer.
    return r == FInsertRec ? usInserted : r->status;
}

// ---------------------------------------------------------------------------------------------
// Records and the view

TDataSet::Rec* TDataSet::NewRec() {
    // The record enters the storage but not the view. The returned pointer stays valid when FRecs
    // grows, since the vector moves the owning pointers and not the records.
    auto r = std::make_unique<Rec>();
    r->id = FNextRecId++;
    r->values.Assign(std::vector<Variant>(std::size_t(ColumnCount()), Variant::Null()));
    Rec* p = r.get();
    FRecs.push_back(std::move(r));
    return p;
}

void TDataSet::SetRows(std::vector<std::vector<Variant>>&& rows) {
    const std::size_t cols = std::size_t(ColumnCount());
    std::vector<int> widths;
    // The width is given for ftFixedChar columns and is 0 for the others: an integer followed by a
    // fixed text of 10 gives {0, 10}.
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        widths.push_back(FFieldDefs[i].DataType == TFieldType::ftFixedChar ? FFieldDefs[i].Size : 0);
    PackedRowBuilder builder(std::move(widths));
    std::vector<PackedRow> packed;
    packed.reserve(rows.size());
    for (auto& row : rows)
        packed.push_back(builder.Pack(row, cols));
    // Releases the unpacked rows before the records are built, so the two forms are not both held
    // during that step.
    rows.clear();
    SetRows(std::move(packed));
}

// Replaces the storage and leaves the view empty, so the caller has to run RebuildView. The rows
// get fresh ids, and bookmarks taken before match none of them.
void TDataSet::SetRows(std::vector<PackedRow>&& rows) {
    FRecs.clear();
    FView.clear();
    FCur = -1;
    FRecs.reserve(rows.size());
    for (PackedRow& row : rows) {
        auto r = std::make_unique<Rec>();
        r->id = FNextRecId++;
        r->values = std::move(row);
        FRecs.push_back(std::move(r));
    }
    rows.clear();
}

int TDataSet::ViewIndexOf(const Rec* r) const {
    if (!r)
        return -1;
    for (std::size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == r)
            return int(i);
    return -1;
}

// Differs from the view index as soon as a filter, an order or a pending deletion is involved, so
// the two must not be interchanged.
int TDataSet::StorageIndexOf(const Rec* r) const {
    if (!r)
        return -1;
    for (std::size_t i = 0; i < FRecs.size(); ++i)
        if (FRecs[i].get() == r)
            return int(i);
    return -1;
}

// Hands ownership to the caller; a caller that ignores the result destroys the record. The
// pointers to the new record and its predecessor are cleared so that they cannot dangle.
std::unique_ptr<TDataSet::Rec> TDataSet::DetachRec(Rec* r) {
    std::unique_ptr<Rec> owned;
    const int si = StorageIndexOf(r);
    if (si < 0)
        return owned;
    owned = std::move(FRecs[std::size_t(si)]);
    FRecs.erase(FRecs.begin() + si);
    RemoveFromView(r);
    if (FInsertRec == r)
        FInsertRec = nullptr;
    if (FInsertPrev == r)
        FInsertPrev = nullptr;
    return owned;
}

void TDataSet::RemoveFromView(Rec* r) {
    const int vi = ViewIndexOf(r);
    if (vi < 0)
        return;
    FView.erase(FView.begin() + vi);
    // Keeps the cursor on its record when an earlier row goes. With A, B, C and the cursor on C
    // (2), removing A gives 1, still C. Removing the current row leaves the index on the next one,
    // or on the previous one at the end; an emptied view gives -1.
    if (vi < FCur)
        --FCur;
    if (FCur >= int(FView.size()))
        FCur = int(FView.size()) - 1;
}

void TDataSet::ReattachRec(std::unique_ptr<Rec> r, int storageIndex) {
    Rec* p = r.get();
    storageIndex = std::clamp(storageIndex, 0, int(FRecs.size()));
    FRecs.insert(FRecs.begin() + storageIndex, std::move(r));
    // The cursor stays on the record that was current and does not go to the returned one; a
    // caller that wants it calls SetCurrentRec.
    RebuildView(CurrentRec());
    (void)p;
}

// Parses when no expression is held. Whatever changes the text or the options must reset
// FFilterExpr, or the old expression stays in force.
void TDataSet::ParseFilter() {
    if (!FFilterExpr)
        FFilterExpr = FilterExpression::Parse(FFilterText, this, FFilterOptions.testFlag(foCaseInsensitive),
                                              !FFilterOptions.testFlag(foNoPartialCompare));
}

// A record must pass both the filter expression and OnFilterRecord; the handler is not asked about
// records the expression rejects. Pending deletions are not tested here but in RebuildView.
bool TDataSet::RecordVisible(Rec* r) {
    if (!FFiltered)
        return true;
    // The new record must stay in view until it is posted, since its stored values are still null
    // and could fail the filter.
    if (r == FInsertRec)
        return true;
    // Compares stored values, not the edit buffer, and gives null for calculated fields.
    if (FFilterExpr && !FFilterExpr->Matches([&](const TField* f) -> Variant {
            if (f->FFieldKind != fkData || f->FFieldNo < 0)
                return Variant::Null();
            return r->values.Get(f->FFieldNo);
        }))
        return false;
    if (OnFilterRecord) {
        bool accept = true;
        struct StateGuard {
            TDataSet* ds;
            TDataSetState saved;
            ~StateGuard() { ds->FState = saved; }
        } sg{this, FState};
        // Set silently, and for the duration of the handler: CheckBrowseMode throws in this state,
        // so the handler cannot move the cursor while the view is being built.
        FState = dsFilter;
        auto h = OnFilterRecord;
        WithRec(r, nullptr, nullptr, [&] { h(this, accept); });
        return accept;
    }
    return true;
}

void TDataSet::SortView() {
    if (FIndexFieldNames.isEmpty() || FView.size() < 2)
        return;
    std::vector<int> cols;
    for (const QString& name : SplitFieldNames(FIndexFieldNames)) {
        TField* f = FieldByName(name);
        // Calculated fields are not stored with the record, so there is no column to take a key
        // from.
        if (f->FFieldKind != fkData || f->FFieldNo < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(name));
        cols.push_back(f->FFieldNo);
    }
    // The keys are built once per record, not at every comparison.
    struct Keyed {
        std::vector<Variant> keys;
        Rec* rec;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(FView.size());
    for (Rec* r : FView) {
        Keyed k{{}, r};
        k.keys.reserve(cols.size());
        for (int c : cols)
            k.keys.push_back(r->values.Get(c));
        keyed.push_back(std::move(k));
    }
    // Stable, so records with equal keys keep their storage order. The keys (null, "B"), ("X",
    // "A"), (null, "A") come out as (null, "A"), (null, "B"), ("X", "A"): two nulls tie and the
    // next key decides.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const Variant& x = a.keys[c];
            const Variant& y = b.keys[c];
            const bool nx = x.IsEmptyOrNull(), ny = y.IsEmptyOrNull();
            if (nx || ny) {
                if (nx == ny)
                    continue;
                return nx; // nulls first
            }
            const int r = CompareValues(x, y);
            if (r != 0)
                return r < 0;
        }
        return false;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        FView[i] = keyed[i].rec;
}

// Builds the view again from the storage: filter, then order, then cursor. It sends no events and
// does not recompute calculated fields; both are left to the caller.
void TDataSet::RebuildView(Rec* keep) {
    const int oldCur = FCur;
    if (FFiltered)
        ParseFilter();
    FView.clear();
    FView.reserve(FRecs.size());
    // Records with a pending deletion stay in the storage, so that the deletion can be undone, but
    // are kept out of the view.
    for (auto& r : FRecs)
        if (r->status != usDeleted && RecordVisible(r.get()))
            FView.push_back(r.get());
    SortView();
    FCur = keep ? ViewIndexOf(keep) : -1;
    // Without a record to keep, or when it has left the view, the cursor holds its row number as
    // far as possible: from 7 in a view of 5 rows it goes to 4, and from -1 to 0.
    if (FCur < 0 && !FView.empty())
        FCur = std::clamp(oldCur, 0, int(FView.size()) - 1);
    if (FView.empty())
        FCur = -1;
    FEof = FView.empty();
    FBof = FView.empty();
}

// A record outside the view changes nothing. Calculated fields and events are up to the caller.
void TDataSet::SetCurrentRec(Rec* r) {
    const int i = ViewIndexOf(r);
    if (i >= 0) {
        FCur = i;
        FEof = FBof = false;
    }
}

void TDataSet::ResetCursor() {
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
}

// Reopens an edit or insert on the current record with values saved earlier. Without a current
// record it does nothing.
void TDataSet::ResumeEditing(TDataSetState state, std::vector<Variant> values, bool modified) {
    Rec* r = CurrentRec();
    if (!r)
        return;
    values.resize(std::size_t(ColumnCount()), Variant::Null());
    FEditBuf = std::move(values);
    if (state == dsInsert)
        FInsertRec = r;
    // The editing state is needed during CalculateCurrent, so that the calculated fields come from
    // the restored values in FEditBuf.
    FState = state;
    FModified = modified;
    CalculateCurrent();
    FState = dsBrowse; // so the state change below is notified
    SetState(state);
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Open, close, refresh

void TDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

// BeforeOpen runs first, so an exception in it leaves the dataset closed, while one in AfterOpen
// leaves it open. IsEmpty may fetch further rows when none is in view yet.
void TDataSet::Open() {
    if (Active())
        return;
    Fire(BeforeOpen);
    DoOpen();
    Fire(AfterOpen);
    if (!IsEmpty())
        Fire(AfterScroll);
}

void TDataSet::DoOpen() {
    try {
        // The order matters: InternalOpen supplies columns and rows, BindFields gives the fields
        // their column numbers, and the filter, the order and the calculated fields depend on
        // those numbers.
        InternalOpen();
        BindFields();
        FEditBuf.clear();
        FModified = false;
        FInsertRec = nullptr;
        FInsertPrev = nullptr;
        RebuildView(nullptr);
        ResetCursor();
        CalculateCurrent();
    } catch (...) {
        FRecs.clear();
        FView.clear();
        FCur = -1;
        FEof = FBof = true;
        DestroyDefaultFields();
        FState = dsInactive;
        // An error while cleaning up is swallowed so that the caller gets the one that made the
        // open fail.
        try {
            InternalClose();
        } catch (...) {
        }
        throw;
    }
    // Announced only now, when fields, view and cursor are complete, because sources may read the
    // dataset at once.
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
}

// A pending edit is discarded, not posted. Closing a closed dataset does nothing and fires no
// events.
void TDataSet::Close() {
    if (!Active())
        return;
    Fire(BeforeClose);
    FEditBuf.clear();
    FModified = false;
    FInsertRec = nullptr;
    FInsertPrev = nullptr;
    // Comes before the records are destroyed, because a subclass may still hold pointers to them,
    // such as a change log.
    InternalClose();
    FRecs.clear();
    FView.clear();
    FCur = -1;
    FEof = FBof = true;
    FCalcBuf.assign(std::size_t(FCalcFieldCount), Variant::Null());
    // The sources hear of the closing before the default fields are deleted, so they can let go of
    // them first.
    SetState(dsInactive);
    DestroyDefaultFields();
    Fire(AfterClose);
}

void TDataSet::InternalRefresh() {
    InternalOpen();
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    Fire(BeforeRefresh);
    // Keep the position on the same key (the primary index), else on the same row number.
    QList<int> keyCols;
    for (const TIndexDef& idx : FIndexDefs)
        if (idx.Primary) {
            for (const QString& n : SplitFieldNames(idx.Fields)) {
                const int c = FFieldDefs.IndexOf(n);
                if (c >= 0)
                    keyCols.append(c);
            }
            break;
        }
    // The key values are copied out now, since InternalRefresh may replace every record.
    std::vector<Variant> key;
    if (Rec* r = CurrentRec())
        for (int c : keyCols)
            key.push_back(r->values.Get(c));
    InternalRefresh();
    BindFields();
    RebuildView(nullptr);
    if (!key.empty()) {
        // All key columns must match. If the record is gone, the cursor stays where RebuildView
        // put it.
        for (std::size_t i = 0; i < FView.size(); ++i) {
            bool same = true;
            for (int k = 0; k < keyCols.size() && same; ++k)
                same = FView[i]->values.Get(keyCols[k]) == key[std::size_t(k)];
            if (same) {
                FCur = int(i);
                break;
            }
        }
    }
    FEof = FView.empty();
    FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterRefresh);
}

// ---------------------------------------------------------------------------------------------
// Navigation

int TDataSet::RecNo() const {
    if (!Active() || FCur < 0)
        return 0;
    return FCur + 1;
}

// Counts from 1. Numbers outside the view are ignored after the remaining rows have been fetched;
// from record 5, asking for 8 becomes MoveBy(3).
void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    if (recNo > int(FView.size()))
        FetchAllRows();
    if (recNo < 1 || recNo > int(FView.size()) || recNo == RecNo())
        return;
    MoveBy(recNo - RecNo());
}

void TDataSet::FetchAllRows() const {
    if (RowsPending())
        const_cast<TDataSet*>(this)->FetchMoreRows(true); // the rows are part of the data already
}

// Adds the next rows of an answer that is still arriving and returns true when some were added. A
// failed fetch closes the dataset, so callers must check Active after anything that may have
// swallowed the error.
bool TDataSet::FetchMoreRows(bool all, bool noWait) {
    if (!Active())
        return false;
    const bool wasPending = InternalRowsPending();
    std::vector<PackedRow> rows;
    try {
        InternalFetchRows(rows, all, noWait);
    } catch (...) {
        // What was shown is not the whole answer: nothing of it stays.
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
    if (rows.empty()) {
        // The end of the answer came alone: whoever shows a count learns it is the whole one.
        if (wasPending && !InternalRowsPending())
            DataEvent(deRowsAppended);
        return false;
    }
    // New rows can simply be put at the end when nothing decides their place or visibility. A
    // filter, an order or an unposted new record calls for a full RebuildView.
    const bool plain = !FFiltered && FIndexFieldNames.isEmpty() && !FInsertRec;
    FRecs.reserve(FRecs.size() + rows.size());
    if (plain)
        FView.reserve(FView.size() + rows.size());
    for (PackedRow& row : rows) {
        auto r = std::make_unique<Rec>();
        r->id = FNextRecId++;
        r->values = std::move(row);
        if (plain)
            FView.push_back(r.get());
        FRecs.push_back(std::move(r));
    }
    if (plain) {
        // The dataset was open without rows in view, so the first one to arrive becomes current.
        if (FCur < 0 && !FView.empty()) {
            FCur = 0;
            FEof = FBof = false;
            CalculateCurrent();
        }
        DataEvent(deRowsAppended);
    } else {
        RebuildView(CurrentRec());
        DataEvent(deDataSetChange);
    }
    return true;
}

// Packs every record again with new column widths. The kept originals are packed too, so old and
// current values go by the same widths. The records stay where they are, and pointers to them
// remain valid.
void TDataSet::RepackRows(const std::vector<int>& widths) {
    PackedRowBuilder builder(widths);
    const std::size_t cols = std::size_t(ColumnCount());
    for (auto& r : FRecs) {
        std::vector<Variant> values = r->values.Unpack();
        r->values = builder.Pack(values, cols);
        if (r->original) {
            values = r->original->Unpack();
            *r->original = builder.Pack(values, cols);
        }
    }
}

int TDataSet::RowCount() const {
    if (!Active())
        return 0;
    FetchAllRows();
    return int(FView.size());
}

// Leaves out an unposted new record, which RowCount includes: 3 stored rows during an insert give
// 3 here and 4 there. Both fetch the whole answer first.
int TDataSet::RecordCount() const {
    if (!Active())
        return 0;
    FetchAllRows();
    return int(FView.size()) - (FInsertRec ? 1 : 0);
}

// Fetches only when the view has no row, because a filter may have rejected the rows held so far
// and accept a later one. A closed dataset counts as empty.
bool TDataSet::IsEmpty() const {
    if (Active() && FView.empty())
        FetchAllRows();
    return !Active() || FView.empty();
}

void TDataSet::First() {
    CheckBrowseMode();
    Fire(BeforeScroll);
    ResetCursor();
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    // The last row is unknown until the whole answer is in.
    FetchAllRows();
    Fire(BeforeScroll);
    FCur = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

// Moves by up to distance rows and returns how many it really moved, negative when going back. A
// pending edit is posted or cancelled first.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    Fire(BeforeScroll);
    // An attempt beyond a known end returns after BeforeScroll, without AfterScroll or a data
    // event.
    if (distance == 0 || (distance > 0 && FEof) || (distance < 0 && FBof))
        return 0;
    // Moving past the last row held fetches the rows it needs first.
    while (distance > 0 && FCur + distance >= int(FView.size()) && RowsPending())
        FetchMoreRows(false);
    // A handler called during the fetch may have closed the dataset.
    if (!Active())
        return 0;
    const int last = int(FView.size()) - 1;
    const int target = std::clamp(FCur + distance, 0, std::max(last, 0));
    const int moved = FView.empty() ? 0 : target - FCur;
    // The end flag is set when the move fell short. With 10 rows and FCur 8, MoveBy(1) reaches 9
    // with FEof false; the next MoveBy(1) moves 0 and sets it. A loop of Next until Eof therefore
    // still handles the last row.
    if (distance > 0) {
        FBof = false;
        FEof = moved < distance;
    } else {
        FEof = false;
        FBof = moved > distance;
    }
    if (moved == 0)
        return 0;
    FCur = target;
    CalculateCurrent();
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
    return moved;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode() {
    // Brings the dataset back to browsing before a move or change. It may post, so it can throw
    // and run handlers; callers use it before they compute positions.
    CheckActive();
    if (FState == dsCalcFields || FState == dsFilter || FReadRedirected)
        throw EDatabaseError(
            QStringLiteral("Cannot move or change the dataset while its records are being read"));
    DataEvent(deCheckBrowseMode);
    // Tested after the event, since a source may have ended the edit itself. UpdateRecord goes
    // before the FModified test because text still waiting in a control sets that flag only when
    // it is written.
    if (IsEditing(FState)) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    CheckEditing();
    DataEvent(deUpdateRecord);
}

void TDataSet::ClearFields() {
    CheckEditing();
    DataEvent(deCheckBrowseMode);
    // Goes straight to the buffer: no OnValidate or OnChange runs, and read-only fields are
    // cleared as well.
    FEditBuf.assign(std::size_t(ColumnCount()), Variant::Null());
    CalculateCurrent();
    DataEvent(deRecordChange);
}

TUpdateStatus TDataSet::UpdateStatus() const {
    if (FInsertRec && CurrentRec() == FInsertRec)
        return usInserted;
    // While reads are redirected, the status belongs to the record being read and not to the one
    // under the cursor.
    const Rec* r = FReadRedirected && FReadRec ? FReadRec : CurrentRec();
    return r ? r->status : usUnmodified;
}

void TDataSet::Insert() {
    DoInsert(false);
}

void TDataSet::Append() {
    DoInsert(true);
}

void TDataSet::DoInsert(bool append) {
    CheckBrowseMode();
    // The rest of the answer must be in, or rows arriving later would end up behind an appended
    // record.
    FetchAllRows();
    if (!CanModify())
        throw EDatabaseError(DataMessages::DataSetReadOnly());
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    Rec* prev = CurrentRec();
    // The new record goes before the current one (Insert) or after the last (Append).
    auto owned = std::make_unique<Rec>();
    owned->id = FNextRecId++;
    owned->values.Assign(std::vector<Variant>(std::size_t(ColumnCount()), Variant::Null()));
    Rec* r = owned.get();
    if (append || !prev) {
        FRecs.push_back(std::move(owned));
        FView.push_back(r);
        FCur = int(FView.size()) - 1;
    } else {
        // The storage position is looked up separately because it need not equal FCur. In the view
        // the new record takes the place at FCur and pushes the former current one down, so FCur
        // already points at it.
        const int si = StorageIndexOf(prev);
        FRecs.insert(FRecs.begin() + std::max(si, 0), std::move(owned));
        FView.insert(FView.begin() + FCur, r);
    }
    FInsertRec = r;
    // Remembered for Cancel, which returns the cursor to this record.
    FInsertPrev = prev;
    FEof = FBof = false;
    FEditBuf.assign(std::size_t(ColumnCount()), Variant::Null());
    FCalcBuf.assign(std::size_t(FCalcFieldCount), Variant::Null());
    FModified = false;
    // Comes before OnNewRecord, because its handler assigns default values and writing needs the
    // insert state.
    SetState(dsInsert);
    try {
        Fire(OnNewRecord);
    } catch (...) {
        // The new record is discarded; back to the record current before.
        if (FInsertRec)
            DetachRec(FInsertRec);
        FInsertRec = nullptr;
        const int pi = ViewIndexOf(prev);
        FCur = pi >= 0 ? pi : (FView.empty() ? -1 : std::min(FCur, int(FView.size()) - 1));
        FEof = FBof = FView.empty();
        FEditBuf.clear();
        FModified = false;
        if (FState != dsInactive)
            SetState(dsBrowse);
        CalculateCurrent();
        DataEvent(deDataSetChange);
        throw;
    }
    if (FState != dsInsert)
        return; // a handler already posted or cancelled the record
    // Default values set by OnNewRecord do not count as changes, so a new record nobody touched is
    // cancelled and not posted when the user moves on.
    FModified = false;
    DataEvent(deDataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Edit() {
    if (IsEditing(FState))
        return;
    CheckBrowseMode();
    FetchAllRows();
    // With no record to edit, an insert is started instead.
    if (FView.empty()) {
        DoInsert(false);
        return;
    }
    if (!CanModify())
        throw EDatabaseError(DataMessages::DataSetReadOnly());
    Fire(BeforeEdit);
    // Read after BeforeEdit, whose handler may have moved the cursor.
    Rec* r = CurrentRec();
    if (!r)
        return;
    // The edit works on an unpacked copy; the record keeps its values until InternalPost, so
    // Cancel only has to drop the buffer.
    FEditBuf = r->values.Unpack();
    FModified = false;
    // Set for a moment so that the calculated fields are read from the buffer, then taken back so
    // that SetState sees a change and announces it.
    FState = dsEdit;
    CalculateCurrent();
    FState = dsBrowse;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : FFields) {
        // Read-only fields are exempt, as WriteField would refuse a value for them.
        if (f->FieldKind() != fkData || !f->Required() || f->ReadOnly())
            continue;
        if (f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(DataMessages::FieldRequired(f->DisplayName()));
        }
    }
}

void TDataSet::InternalPost() {
    Rec* r = CurrentRec();
    if (r)
        r->values = FEditBuf;
}

void TDataSet::Post() {
    CheckEditing();
    FetchAllRows();
    UpdateRecord();
    Fire(BeforePost);
    // A BeforePost handler may have cancelled or posted the record itself.
    if (!IsEditing(FState))
        return;
    CheckRequiredFields();
    // If this or the required check throws, the dataset is still editing with the user's values in
    // FEditBuf, because the buffer is cleared only afterwards.
    InternalPost();
    // Must be cleared before the filter test below, since RecordVisible accepts the record in
    // FInsertRec without looking at its values.
    FInsertRec = nullptr;
    FInsertPrev = nullptr;
    FEditBuf.clear();
    FModified = false;
    // The stored values may no longer pass the filter: the record then leaves the view and the
    // cursor goes to its neighbour, as after a delete.
    if (FFiltered) {
        ParseFilter();
        Rec* r = CurrentRec();
        if (r && !RecordVisible(r)) {
            RemoveFromView(r);
            FEof = FBof = FView.empty();
        }
    }
    SetState(dsBrowse);
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterPost);
}

void TDataSet::Cancel() {
    if (!IsEditing(FState))
        return;
    Fire(BeforeCancel);
    if (!IsEditing(FState))
        return;
    if (FState == dsInsert && FInsertRec) {
        Rec* prev = FInsertPrev;
        // The returned owner is dropped, which destroys the new record. With A and B and an append
        // started on A, the detach leaves the cursor on B (1), and the lines below bring it back
        // to A (0).
        DetachRec(FInsertRec);
        const int pi = ViewIndexOf(prev);
        if (pi >= 0)
            FCur = pi;
        FEof = FBof = FView.empty();
    }
    FInsertRec = nullptr;
    FInsertPrev = nullptr;
    FEditBuf.clear();
    FModified = false;
    SetState(dsBrowse);
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterCancel);
}

void TDataSet::InternalDelete() {
    Rec* r = CurrentRec();
    // Ignoring the result destroys the record; the cursor is corrected by RemoveFromView.
    if (r)
        DetachRec(r);
}

void TDataSet::Delete() {
    CheckActive();
    FetchAllRows();
    // An unposted record is not stored yet, so deleting it is a cancel, and the delete events do
    // not fire.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(DataMessages::DataSetReadOnly());
    if (FView.empty())
        throw EDatabaseError(DataMessages::DataSetEmpty());
    DataEvent(deCheckBrowseMode);
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    // A pending edit is dropped, not posted; the delete works on the stored record.
    const bool wasEditing = FState == dsEdit;
    FEditBuf.clear();
    FModified = false;
    FState = dsBrowse;
    // The error is held back until cursor, calculated fields and controls are in order again,
    // since the edit is already gone by now. It is rethrown before AfterDelete.
    std::exception_ptr failure;
    try {
        InternalDelete();
    } catch (...) {
        failure = std::current_exception();
    }
    if (FCur >= int(FView.size()))
        FCur = int(FView.size()) - 1;
    if (FView.empty())
        FCur = -1;
    FEof = FBof = FView.empty();
    CalculateCurrent();
    if (wasEditing)
        DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    if (failure)
        std::rethrow_exception(failure);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// ---------------------------------------------------------------------------------------------
// Search

int TDataSet::FindRecord(const QStringList& fields, const VariantList& values, TLocateOptions options) const {
    // Returns the view row of the first match, or -1. It searches the view in order, so
    // filtered-out and deleted records are not found. The options affect text fields; other types
    // compare for equality.
    if (fields.isEmpty() || fields.size() != values.size())
        throw EDatabaseError(QStringLiteral("The number of key values does not match the key fields"));
    const bool ci = options.testFlag(loCaseInsensitive);
    const bool partial = options.testFlag(loPartialKey);
    struct Key {
        TField* field;
        Variant value; // converted to the field's type; Null matches a null field
        QString text;  // for text fields
        bool isText = false;
        bool impossible = false;
    };
    std::vector<Key> keys;
    bool anyCalculated = false;
    for (int i = 0; i < fields.size(); ++i) {
        Key k;
        k.field = FieldByName(fields[i]);
        anyCalculated = anyCalculated || k.field->FFieldKind != fkData;
        const TFieldType t = k.field->DataType();
        k.isText = t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo;
        const Variant& v = values[i];
        if (v.IsEmptyOrNull()) {
            k.value = Variant::Null();
        } else if (k.isText) {
            k.text = v.AsString();
            // Fixed text is compared without its padding on both sides, so the key "AB" finds a
            // stored "AB   ".
            if (t == TFieldType::ftFixedChar && !partial)
                k.text = RightTrimmed(k.text);
            k.value = k.text;
        } else {
            try {
                k.value = k.field->ConvertValue(v);
            } catch (const Exception&) {
                k.impossible = true; // "12a" never matches a number
            }
        }
        keys.push_back(std::move(k));
    }
    // Checked once all fields are resolved, so an unknown field name still throws even when
    // another key can match nothing.
    for (const Key& k : keys)
        if (k.impossible)
            return -1;

    auto matchValue = [&](const Key& k, const Variant& stored) {
        if (k.value.IsEmptyOrNull())
            return stored.IsEmptyOrNull();
        if (stored.IsEmptyOrNull())
            return false;
        if (k.isText) {
            QString s = stored.AsString();
            if (k.field->DataType() == TFieldType::ftFixedChar)
                s = RightTrimmed(s);
            const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
            return partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0;
        }
        return stored == k.value;
    };

    auto* self = const_cast<TDataSet*>(this);
    for (std::size_t row = 0; row < FView.size(); ++row) {
        const Rec* r = FView[row];
        bool all = true;
        // Stored columns are compared directly. With a calculated field among the keys each row
        // goes through WithRecord, which computes its calculated fields and costs far more.
        if (!anyCalculated) {
            const bool editing = int(row) == FCur && IsEditing(FState);
            for (const Key& k : keys) {
                const int col = k.field->FFieldNo;
                if (!(editing ? matchValue(k, FEditBuf[std::size_t(col)])
                              : matchValue(k, r->values.Get(col)))) {
                    all = false;
                    break;
                }
            }
        } else {
            self->WithRecord(int(row), [&] {
                for (const Key& k : keys)
                    if (!matchValue(k, k.field->Value())) {
                        all = false;
                        break;
                    }
            });
        }
        if (all)
            return int(row);
    }
    return -1;
}

namespace {
// Brings the key into list form. A plain value given for two fields becomes a list of one, which
// FindRecord rejects as a count mismatch.
VariantList KeyValueList(const QStringList& fields, const Variant& keyValues) {
    if (fields.size() == 1 && !keyValues.IsArray())
        return VariantList{keyValues};
    if (keyValues.IsArray())
        return keyValues.Elements();
    return VariantList{keyValues};
}
} // namespace

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    FetchAllRows();
    const QStringList fields = SplitFieldNames(keyFields);
    Fire(BeforeScroll);
    const int row = FindRecord(fields, KeyValueList(fields, keyValues), options);
    // The cursor has not moved, but a pending edit has been settled and BeforeScroll has fired.
    if (row < 0)
        return false;
    FCur = row;
    FEof = FBof = false;
    CalculateCurrent();
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
    return true;
}

// Unlike Locate it leaves the cursor and a pending edit alone and fires no scroll events, so it
// can serve lookup fields of another dataset. No match gives null; several result fields give an
// array.
Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) {
    if (!Active())
        return Variant::Null();
    FetchAllRows();
    const QStringList fields = SplitFieldNames(keyFields);
    const int row = FindRecord(fields, KeyValueList(fields, keyValues), {});
    if (row < 0)
        return Variant::Null();
    const QStringList results = SplitFieldNames(resultFields);
    VariantList out;
    WithRecord(row, [&] {
        for (const QString& n : results)
            out.append(FieldByName(n)->Value());
    });
    if (out.size() == 1)
        return out.first();
    return Variant(out);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() const {
    Rec* r = CurrentRec();
    // An unposted new record has no usable position yet.
    if (!r || r == FInsertRec)
        return TBookmark();
    // The id stays with the record through sorting and filtering, whereas a row number would not.
    return TBookmark(r->id);
}

int TDataSet::BookmarkRow(const TBookmark& bookmark) const {
    if (bookmark.IsNull())
        return -1;
    for (std::size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->id == bookmark.FId)
            return FView[i] == FInsertRec ? -1 : int(i);
    return -1;
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    return BookmarkRow(bookmark) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckBrowseMode();
    // Looked up after CheckBrowseMode, because a post can remove rows from the view and shift the
    // others.
    const int row = BookmarkRow(bookmark);
    if (row < 0)
        throw EDatabaseError(DataMessages::RecordNotFound());
    Fire(BeforeScroll);
    FCur = row;
    FEof = FBof = false;
    CalculateCurrent();
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // Records in view order first, then records out of the view (deleted, filtered out) by
    // their identity, so two different records never compare equal; a null bookmark sorts
    // after every record.
    auto key = [&](const TBookmark& bm) -> std::pair<int, quint64> {
        if (bm.IsNull())
            return {2, 0};
        const int row = BookmarkRow(bm);
        return row >= 0 ? std::pair<int, quint64>{0, quint64(row)} : std::pair<int, quint64>{1, bm.FId};
    };
    // With the ids 7 and 3 in view and 9 filtered out, 3 has the key {0, 1} and 9 has {1, 9}, so 3
    // comes first.
    const auto x = key(a), y = key(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Filter and order

void TDataSet::ApplyFilterChange() {
    // While closed there is nothing to do, since DoOpen builds the view with the settings then in
    // force. When open, the cursor goes to the first row.
    if (!Active())
        return;
    CheckBrowseMode();
    FetchAllRows();
    Fire(BeforeScroll);
    RebuildView(nullptr);
    ResetCursor();
    CalculateCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::SetFilter(const QString& text) {
    if (text == FFilterText)
        return;
    // The result is thrown away: the parse is made for its exception, which leaves the old text
    // and filter in force.
    if (FFiltered && Active())
        FilterExpression::Parse(
            text, this, FFilterOptions.testFlag(foCaseInsensitive),
            !FFilterOptions.testFlag(foNoPartialCompare)); // report errors before changing
    FFilterText = text;
    FFilterExpr.reset();
    if (FFiltered)
        ApplyFilterChange();
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == FFiltered)
        return;
    if (filtered && Active()) {
        // Parsed while FFiltered is still false, so a faulty text leaves the filter off and the
        // view unchanged.
        FFilterExpr.reset();
        ParseFilter(); // errors are reported when the filter is switched on
    }
    FFiltered = filtered;
    ApplyFilterChange();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
    if (options == FFilterOptions)
        return;
    FFilterOptions = options;
    FFilterExpr.reset();
    if (FFiltered)
        ApplyFilterChange();
}

// For changes no setter can see, such as a variable that OnFilterRecord depends on.
void TDataSet::Refilter() {
    FFilterExpr.reset();
    if (FFiltered)
        ApplyFilterChange();
}

void TDataSet::SetIndexFieldNames(const QString& names) {
    if (names == FIndexFieldNames)
        return;
    if (Active()) {
        // Called for the exception on an unknown name, before the current order is given up.
        for (const QString& n : SplitFieldNames(names))
            FieldByName(n);
        CheckBrowseMode();
        FetchAllRows();
    }
    FIndexFieldNames = names;
    if (!Active())
        return;
    // Unlike a filter change, a new order keeps the cursor on its record, at whatever row that now
    // is.
    Rec* keep = CurrentRec();
    RebuildView(keep);
    FEof = FBof = FView.empty();
    CalculateCurrent();
    DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Frozen controls

void TDataSet::DisableControls() {
    // Calls nest, and the outermost one notes the state, so EnableControls can tell whether it has
    // changed in the meantime.
    if (FDisableCount++ == 0) {
        FDisableState = FState;
        FLayoutChangedWhileFrozen = false;
    }
}

// The last matching call makes up for the dropped events with a few summary ones; a surplus call
// is ignored.
void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    if (--FDisableCount > 0)
        return;
    if (FState != FDisableState)
        DataEvent(deUpdateState);
    // A closed dataset has no fields or rows to show, so the state event is enough.
    if (!Active())
        return;
    // Goes out before the data event, because links must be bound to the new fields before they
    // read from them.
    if (FLayoutChangedWhileFrozen) {
        FLayoutChangedWhileFrozen = false;
        DataEvent(deLayoutChange);
    }
    DataEvent(deDataSetChange);
}
