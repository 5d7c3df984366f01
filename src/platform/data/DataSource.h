#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class TDataLink;
class TDataSource;

using TDataChangeEvent = std::function<void(TDataSource* sender, TField* field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource* sender)>;

// Sits between a dataset and its data-aware controls. Notifications stop while the dataset's
// controls are frozen (DisableControls) or the source is disabled.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    QString Name() const { return objectName(); }
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool v) { FAutoEdit = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    // The dataset's state; dsInactive without a dataset or when disabled.
    TDataSetState State() const;
    // Starts an edit when the dataset browses and AutoEdit is on (what a control does on a key).
    void Edit();
    const std::vector<TDataLink*>& DataLinks() const { return FLinks; }

    // OnDataChange(field): the written field for a field write; nullptr for a scroll, a record or
    // a dataset change. OnStateChange: at every state change, before the matching After event.
    // OnUpdateData: when the dataset asks the controls to write their pending text.
    // OnRowsAppended: rows of an answer still arriving were added (or the last of them came).
    TDataChangeEvent OnDataChange;
    TDataSourceNotifyEvent OnStateChange;
    TDataSourceNotifyEvent OnUpdateData;
    TDataSourceNotifyEvent OnRowsAppended;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* field);
    void NotifyLinks(TDataEvent event, TField* field);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    void DetachDataSet(); // the dataset is going away

    TDataSet* FDataSet = nullptr;
    bool FAutoEdit = true;
    bool FEnabled = true;
    TDataSetState FLastState = dsInactive;
    std::vector<TDataLink*> FLinks;
};

// The tie of one control (or a grid model) to a data source. Override the notifications.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The dataset is open (and the source enabled).
    bool Active() const { return FActive; }
    // The dataset is in Edit or Insert.
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // Starts an edit through the data source (AutoEdit); true when the dataset is then editing.
    bool Edit();
    // Writes this control's pending text now (UpdateData).
    void UpdateRecord();
    // Marks the control as having pending text, written at the next UpdateRecord.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    void Reset() { FModified = false; }

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void FocusControl(TField* /*field*/) {}
    // Rows of an answer still arriving were added at the end of the view (the record is the same).
    virtual void RowsAppended() {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, TField* field);
    void UpdateState();

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FModified = false;
    bool FUpdating = false;
};

// A data link that reads one field by name (edits, memos, check boxes, combos).
class TFieldDataLink : public TDataLink {
public:
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The bound field, or nullptr when the dataset is closed or has no such field.
    TField* Field() const { return FField.data(); }
    bool CanModify() const;

    std::function<void()> OnDataChange; // the field's value or the record changed
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData; // write the control's text into the field
    std::function<void()> OnActiveChange;
    std::function<void()> OnFocusControl; // the control must take the focus

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void LayoutChanged() override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(TField* field) override;

private:
    void UpdateField();
    QString FFieldName;
    QPointer<TField> FField;
};
