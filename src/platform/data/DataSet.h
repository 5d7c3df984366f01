#pragma once

#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "platform/data/PackedRow.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TDataSet;
class FilterExpression;

enum TDataSetState : quint8 { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

// What the dataset tells its data sources (and through them the data links).
enum TDataEvent : quint8 {
    deFieldChange,     // a field was written (field given)
    deRecordChange,    // the current record's values changed (no field)
    deDataSetChange,   // the whole view changed (open, insert, post, cancel, delete, refresh)
    deDataSetScroll,   // the cursor moved
    deLayoutChange,    // the field list or the field properties changed
    deUpdateRecord,    // controls must write their pending text
    deUpdateState,     // the state changed
    deCheckBrowseMode, // an implicit post is about to run
    deFocusControl,    // the controls of a field take the focus (field given)
    deRowsAppended,    // rows of an answer still arriving were added at the end of the view
};

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption : unsigned { foCaseInsensitive = 1u << 0, foNoPartialCompare = 1u << 1 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// Per-record status of the change log.
enum TUpdateStatus : quint8 { usUnmodified, usModified, usInserted, usDeleted };

// The position of a record, kept across moves; null when taken on an empty dataset or on an
// unposted new record.
class TBookmark {
public:
    TBookmark() = default;
    bool IsNull() const { return FId == 0; }
    bool operator==(const TBookmark&) const = default;

private:
    friend class TDataSet;
    explicit TBookmark(quint64 id) : FId(id) {}
    quint64 FId = 0;
};

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

// A dataset: fields, a cursor over an ordered (and optionally filtered) view of records held in
// memory, a state and events. Subclasses supply the rows (InternalOpen) and may keep a change log
// (InternalPost/InternalDelete). Every event is a public slot that wrappers read, save and chain.
//
// Errors raised in a Before event (EAbort silently) stop the action with nothing changed; errors in
// an After event do not undo the action.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // ---- open / close
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    TDataSetState State() const { return FState; }
    // Fetches the rows again keeping the position where possible; an error with pending changes.
    void Refresh();
    // Called once after the component and its properties are set up (the form description read).
    virtual void Loaded() {}

    // ---- navigation (each move: implicit post, BeforeScroll, move, calculated fields, AfterScroll)
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // answers how far the cursor moved
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    // 1-based position of the current record in the view; 0 when empty or inactive.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Visible records; an unposted new record is not counted. Rows still arriving are fetched
    // first (the count is the whole answer's).
    int RecordCount() const;
    // No visible records and not inserting.
    bool IsEmpty() const;

    // ---- editing
    void Insert();
    void Append();
    void Edit();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // The implicit post: controls write their text, then Post when Modified, else Cancel.
    void CheckBrowseMode();
    // Data-aware controls write their pending text (full write cycles).
    void UpdateRecord();
    // Sets every data field of the record being edited to null (no validation, as a fresh record).
    void ClearFields();
    bool Modified() const { return FModified; }
    bool CanModify() const { return Active() && !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // Status of the current record in the change log.
    TUpdateStatus UpdateStatus() const;

    // ---- search. `keyFields` is "A;B"; `keyValues` a single value or an array with one element
    // per field. Only visible records are searched, in the view's order.
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {});
    // The value of `resultFields` (an array for "A;B") of the first match, or Null; no move.
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // ---- bookmarks
    TBookmark GetBookmark() const;
    // Moves to the bookmarked record (implicit post and scroll events); EDatabaseError "Record not
    // found" when it was deleted or is hidden by the filter.
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    void FreeBookmark(TBookmark& bookmark) { bookmark = TBookmark(); }
    // -1, 0 or 1 in view order; a null bookmark sorts after every record, and bookmarks of
    // different records out of the view (deleted, filtered out) never compare equal.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // ---- filter and order. Changing them on an open dataset posts pending edits and goes to
    // the first record (scroll events). Filter grammar: comparisons (= <> < > <= >=) of field
    // names with quoted texts, numbers and other fields, IS [NOT] NULL, LIKE with % and _,
    // AND, OR, NOT and parentheses. Errors in the text are reported when the filter is switched on.
    const QString& Filter() const { return FFilterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options);
    // Rebuilds the view (after OnFilterRecord was reassigned, for example).
    void Refilter();
    // Order of the view: "A;B" ascending; empty for the order of the data.
    const QString& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& names);

    // ---- frozen controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // ---- fields
    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FieldByName(const QString& fieldName) const; // EDatabaseError "Field 'X' not found"
    TField* FindField(const QString& fieldName) const;
    QStringList FieldNames() const;
    // Value of a field by name (FieldValues[name]).
    Variant FieldValue(const QString& fieldName) const { return FieldByName(fieldName)->Value(); }
    void SetFieldValue(const QString& fieldName, const Variant& v) { FieldByName(fieldName)->SetValue(v); }
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    const QList<TIndexDef>& IndexDefs() const { return FIndexDefs; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool v) { FAutoCalcFields = v; }
    // Creates a field of `type` named `fieldName` owned by this dataset's owner (or the dataset),
    // with component name = dataset name + field name. The dataset must be closed.
    TField* CreateField(const QString& fieldName, TFieldType type, int size = 0, TFieldKind kind = fkData);

    // ---- record access for views over many rows (grids, exports): runs `fn` with the fields
    // reading the record at 0-based view position `row` (its calculated fields computed); the
    // current record under edit reads its edit buffer. No event but OnCalcFields runs.
    void WithRecord(int row, const std::function<void()>& fn);
    // A data field's stored value at a view position, without handlers (fast path).
    Variant RecordValue(int row, const TField* field) const;
    // Rows of the view, an unposted new record included, and the current one (0-based, -1 when
    // there is none), rows still arriving fetched first.
    int RowCount() const;
    // The rows of the view held now, without fetching: what a grid shows while the rest of an
    // answer arrives (it grows with deRowsAppended).
    int RowsHeld() const { return Active() ? int(FView.size()) : 0; }
    // Rows of the open answer are still to come (or a failure of it not raised yet). Whatever
    // needs them — the count, Last, moving past the last row held, searching, filtering,
    // ordering, editing — fetches them first; a failure then closes the dataset and raises.
    bool RowsPending() const { return Active() && InternalRowsPending(); }
    // Fetches every row still to come.
    void FetchAllRows() const;
    int CurrentRow() const { return Active() ? FCur : -1; }
    // Update status of a view position.
    TUpdateStatus RowStatus(int row) const;

    // ---- data sources
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }

    // ---- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

protected:
    friend class TField;
    friend class TDataSource;

    // One record: its column values packed (one per field definition, in their order), and for
    // the change log the base values before its first pending change and its status.
    struct Rec {
        PackedRow values;
        std::unique_ptr<PackedRow> original;
        quint64 id = 0;
        TUpdateStatus status = usUnmodified;
    };

    // ---- hooks for subclasses
    // Fills FieldDefs (when the dataset defines them) and the rows (SetRows). May raise.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Stores the edit buffer into the current record (FEditBuf, CurrentRec()); base: plain store.
    virtual void InternalPost();
    // Removes the current record from the view and places the cursor on its neighbour (the next
    // one, or the previous when it was the last); base: from the data too. A change log may keep
    // the record in the storage, out of the view, until its deletion is applied.
    virtual void InternalDelete();
    // Fetches the rows again (Refresh); base: InternalOpen's rows.
    virtual void InternalRefresh();
    // Forwards a notification to the data sources (unless frozen or in a temporary state).
    virtual void DataEvent(TDataEvent event, TField* field = nullptr);
    // ---- rows still arriving after InternalOpen handed over the first ones
    virtual bool InternalRowsPending() const { return false; }
    // Appends rows of the answer to `rows`: every one left with `all`, else at least one more
    // chunk; with `noWait` only what arrived, never raising (a failure is kept for the next fetch).
    virtual void InternalFetchRows(std::vector<PackedRow>& /*rows*/, bool /*all*/, bool /*noWait*/) {}
    // Adds the fetched rows at the end of the data and notifies deRowsAppended, also when the
    // end of the answer came without rows (answers whether rows came). A failure closes the
    // dataset and raises.
    bool FetchMoreRows(bool all, bool noWait = false);
    // Rows can be added now without disturbing an operation in progress (a background fetch).
    bool CanAppendRows() const { return FState == dsBrowse && !FReadRedirected && FWriteDepth == 0; }
    // Packs every record again with new widths of fixed texts (the fields of an answer settled).
    void RepackRows(const std::vector<int>& widths);

    // ---- helpers for subclasses
    void SetRows(std::vector<std::vector<Variant>>&& rows);
    // Rows already packed, one value per field definition (fixed texts padded).
    void SetRows(std::vector<PackedRow>&& rows);
    Rec* NewRec();
    Rec* CurrentRec() const {
        return (FCur >= 0 && FCur < int(FView.size())) ? FView[std::size_t(FCur)] : nullptr;
    }
    // The record of a view position (nullptr outside the view).
    Rec* ViewRec(int row) const {
        return (row >= 0 && row < int(FView.size())) ? FView[std::size_t(row)] : nullptr;
    }
    int ViewIndexOf(const Rec* r) const;
    int StorageIndexOf(const Rec* r) const;
    // Takes a record out of the storage and the view (the caller keeps it).
    std::unique_ptr<Rec> DetachRec(Rec* r);
    // Takes a record out of the view only, the cursor staying on its neighbour.
    void RemoveFromView(Rec* r);
    // Puts a record back into the storage at `storageIndex` (clamped) and rebuilds the view.
    void ReattachRec(std::unique_ptr<Rec> r, int storageIndex);
    // Rebuilds the view from the storage (order and filter), keeping `keep` current when visible.
    void RebuildView(Rec* keep);
    // Makes `r` current when it is in the view (no events).
    void SetCurrentRec(Rec* r);
    // Enters a state directly (no events), notifying the state change.
    void SetState(TDataSetState state);
    // Puts the dataset back into Edit or Insert on its current record with `values` as the edit
    // buffer, without events (used to keep the user's values when a save is refused).
    void ResumeEditing(TDataSetState state, std::vector<Variant> values, bool modified);
    // Recomputes the calculated fields of the current record.
    void CalculateCurrent();
    // Runs `fn` with the fields reading record `r` (its packed values, or `data` when given) and
    // the calculated values `calc` (null: calculated fields read null).
    void WithRec(Rec* r, const std::vector<Variant>* data, std::vector<Variant>* calc,
                 const std::function<void()>& fn);
    // A stored value of a record, built when first read and kept until another record (or
    // another packing of this one) is read.
    const Variant& Cell(const Rec* r, int col) const;
    void CheckActive() const;
    void CheckEditing() const; // Edit or Insert, else EDatabaseError
    // Binds the fields to FieldDefs (declared fields by name, else one default field per column).
    void BindFields();
    int ColumnCount() const { return FFieldDefs.Count(); }

    // ---- state of the engine (protected for the client dataset)
    std::vector<std::unique_ptr<Rec>> FRecs; // storage order
    std::vector<Rec*> FView;                 // visible records in view order
    int FCur = -1;                           // current view position
    std::vector<Variant> FEditBuf;           // values of the record in Edit/Insert
    std::vector<Variant> FCalcBuf;           // calculated values of the current record
    TDataSetState FState = dsInactive;
    bool FModified = false;
    bool FEof = true;
    bool FBof = true;
    quint64 FNextRecId = 1;
    TFieldDefs FFieldDefs;
    QList<TIndexDef> FIndexDefs;
    std::vector<TField*> FColumnFields; // the data field bound to each column (or nullptr)
    Rec* FInsertRec = nullptr;          // the unposted new record (in the view while inserting)
    Rec* FInsertPrev = nullptr;         // record current before Insert/Append

private:
    friend class TFields;
    void AddFieldInternal(TField* f);
    void RemoveFieldInternal(TField* f);
    void FieldsChanged();
    // Field access from TField.
    const Variant& ReadField(const TField* f) const;
    Variant OldFieldValue(const TField* f) const;
    void WriteField(TField* f, const Variant& raw);
    void WriteDataField(TField* f, Variant v);

    void DoOpen();
    void DoInsert(bool append);
    void ComputeCalcFields(Rec* r, const std::vector<Variant>* data, std::vector<Variant>& calc,
                           bool isCurrent);
    bool RecordVisible(Rec* r);
    void ParseFilter();
    void SortView();
    void ResetCursor();
    void CheckRequiredFields();
    void ApplyFilterChange();
    void DestroyDefaultFields();
    int FindRecord(const QStringList& fields, const VariantList& values, TLocateOptions options) const;
    // View position of a bookmarked record; -1 when null, gone, hidden or the unposted new record.
    int BookmarkRow(const TBookmark& bookmark) const;
    void Fire(const TDataSetNotifyEvent& ev);

    TFields FFields;
    int FTag = 0;
    int FCalcFieldCount = 0;
    bool FReadOnly = false;
    bool FAutoCalcFields = true;
    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    bool FLayoutChangedWhileFrozen = false;
    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    std::shared_ptr<FilterExpression> FFilterExpr;
    QString FIndexFieldNames;
    std::vector<TDataSource*> FDataSources;
    // Reads redirected to another record (calculated fields of a record, filter, WithRecord,
    // reconcile). FReadIsCurrent: the redirected data is the current record's.
    const std::vector<Variant>* FReadData = nullptr;
    std::vector<Variant>* FReadCalc = nullptr;
    Rec* FReadRec = nullptr;
    bool FReadRedirected = false;
    bool FReadIsCurrent = false;
    int FWriteDepth = 0;
    // Values of one record built from its packed row as fields read them (Cell).
    mutable std::vector<Variant> FCellCache;
    mutable std::vector<char> FCellFilled;
    mutable const Rec* FCellRec = nullptr;
    mutable quint32 FCellSerial = 0;
};

// Creates a field of class T in `ds` (owned by the dataset's owner, named dataset name + field
// name), e.g. NewField<TIntegerField>(qry, "COD_EMPL").
template <class T>
T* NewField(TDataSet* ds, const QString& fieldName, int size = 0, TFieldKind kind = fkData) {
    auto* f = new T(ds->parent() ? ds->parent() : ds);
    f->setObjectName(ds->objectName() + fieldName);
    f->SetFieldName(fieldName);
    f->SetSize(size);
    f->SetFieldKind(kind);
    f->SetDataSet(ds);
    return f;
}

// The engine's own messages (English texts of the platform, Spanish where a clerk reads them).
namespace DataMessages {
QString FieldNotFound(const QString& name);        // "Field 'X' not found"
QString NotEditing();                              // "Dataset not in edit or insert mode"
QString DataSetClosed();                           // "Cannot perform this operation on a closed dataset"
QString DataSetReadOnly();                         // "Cannot modify a read-only dataset"
QString DataSetEmpty();                            // "Cannot perform this operation on an empty dataset"
QString FieldReadOnly(const QString& displayName); // "Field 'X' cannot be modified"
QString RecordNotFound();                          // "Record not found"
QString FieldRequired(const QString& displayName); // "El campo 'X' debe tener un valor"
} // namespace DataMessages
