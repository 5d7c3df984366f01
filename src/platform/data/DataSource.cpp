/*
 * Carries a dataset's events to the links of its controls, and the controls' pending text back
 * through the same links. A dataset event enters the source's DataEvent, goes to the links first
 * and then to the source's own handler. Each link turns it into a virtual notification, which the
 * field link passes on as callbacks. Source and link hold plain pointers to each other, so both
 * destructors must undo the registration. A link's active and editing flags are copies refreshed
 * by deUpdateState, so they are as current as the last such event.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
    // Loops over a copy because SetDataSource(nullptr) calls RemoveLink, which erases from FLinks.
    // Each link also turns inactive here.
    const auto links = FLinks;
    for (TDataLink* l : links)
        l->SetDataSource(nullptr);
    if (FDataSet) {
        auto& v = FDataSet->FDataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        FDataSet = nullptr;
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet)
        return;
    if (FDataSet) {
        auto& v = FDataSet->FDataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->FDataSources.push_back(this);
    // Sent even when the new dataset is null, so that the links drop their active and editing
    // flags.
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DetachDataSet() {
    // Leaves the dataset's own list of sources alone, unlike SetDataSet.
    FDataSet = nullptr;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool v) {
    if (FEnabled == v)
        return;
    FEnabled = v;
    // The links see the dataset as inactive while the source is disabled.
    const TDataSetState s = State();
    // Storing the state before notifying keeps OnStateChange quiet: disabling over a browsing
    // dataset stores dsInactive, and a later deUpdateState finds no difference.
    FLastState = s;
    NotifyLinks(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const {
    if (!FDataSet || !FEnabled)
        return dsInactive;
    return FDataSet->State();
}

void TDataSource::Edit() {
    if (FAutoEdit && FDataSet && FDataSet->State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
    FLinks.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TDataSource::NotifyLinks(TDataEvent event, TField* field) {
    // A handler may remove or destroy links, so the loop runs over a copy and skips those no
    // longer in FLinks. Links added meanwhile wait for the next event.
    const auto links = FLinks;
    for (TDataLink* l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end())
            l->DataEvent(event, field);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    // Handled before the inactive check below, otherwise links would not hear that the dataset
    // closed.
    if (event == deUpdateState) {
        const TDataSetState s = State();
        NotifyLinks(event, field);
        if (s != FLastState) {
            FLastState = s;
            if (OnStateChange) {
                // The copy keeps the running handler alive if it reassigns OnStateChange.
                auto h = OnStateChange;
                h(this);
            }
        }
        return;
    }
    if (!FEnabled || State() == dsInactive)
        return;
    NotifyLinks(event, field);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange) {
            auto h = OnDataChange;
            h(this, event == deFieldChange ? field : nullptr);
        }
        break;
    case deUpdateRecord:
        if (OnUpdateData) {
            auto h = OnUpdateData;
            h(this);
        }
        break;
    case deRowsAppended:
        if (OnRowsAppended) {
            auto h = OnRowsAppended;
            h(this);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = source;
    if (FDataSource)
        FDataSource->AddLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Edit() {
    if (FDataSource && !FReadOnly)
        FDataSource->Edit();
    // FEditing changes through the deUpdateState notification, not here. A read-only link starts
    // no edit, yet answers true if the dataset is already editing.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    if (!FModified || FUpdating)
        return;
    // Writing the field can send deFieldChange back to this link; the flag stops that from
    // refreshing the control in mid-write, and blocks nested calls. After an exception FModified
    // stays set, so the text is still pending.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    FModified = false;
}

void TDataLink::UpdateState() {
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    const bool active = s != dsInactive;
    // Going from dsBrowse to dsEdit calls just EditingChanged. Closing from dsEdit calls
    // ActiveChanged first, while Editing() still answers true.
    if (active != FActive) {
        FActive = active;
        if (!active)
            FModified = false;
        ActiveChanged();
    }
    const bool editing = s == dsEdit || s == dsInsert;
    if (editing != FEditing) {
        FEditing = editing;
        if (!editing)
            FModified = false;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
    switch (event) {
    case deUpdateState:
        UpdateState();
        break;
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating)
            RecordChanged(field);
        break;
    case deDataSetChange:
        if (!FUpdating) {
            FModified = false;
            DataSetChanged();
        }
        break;
    case deDataSetScroll:
        FModified = false;
        DataSetScrolled(0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    case deRowsAppended:
        RowsAppended();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name) {
    if (name == FFieldName)
        return;
    FFieldName = name;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TDataSet* ds = DataSet();
    // An inactive link binds no field, so a name set before opening is resolved later, by
    // ActiveChanged.
    TField* f = (Active() && ds && !FFieldName.isEmpty()) ? ds->FindField(FFieldName) : nullptr;
    FField = f;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::CanModify() const {
    TDataSet* ds = DataSet();
    return !ReadOnly() && FField && !FField->ReadOnly() && ds && ds->CanModify();
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::LayoutChanged() {
    UpdateField();
}

// Any write to the record refreshes the control: a field's text may depend on other fields.
void TFieldDataLink::RecordChanged(TField*) {
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::UpdateData() {
    if (OnUpdateData)
        OnUpdateData();
}

void TFieldDataLink::FocusControl(TField* field) {
    // The event reaches every link of the source, so each compares the field with its own.
    if (field && field == FField && OnFocusControl)
        OnFocusControl();
}
