#pragma once

#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>

// Data-aware controls. Each reads one field of the current record through a field data link.
// A key, a paste, a pick or a click in browse state starts an edit through the data source when
// its AutoEdit is on (an abort in BeforeEdit drops the input); with AutoEdit off the control is
// read-only. Edits, memos and combo boxes keep the user's text until the control is left (or
// the dataset asks its controls to write, as Post does); check boxes and radio groups write as
// soon as they are clicked. A write the field refuses shows through the application's exception
// handler; the control keeps the user's text and the focus, and the field its old value.

// The data link of one control, with the property names the forms use.
class TDBControlLink : public TFieldDataLink {
public:
    // The dataset is in browse state, AutoEdit is off or the link is read-only: input is dropped.
    bool InputBlocked() const;
    // Starts the implicit edit (guarded: a refusal is handled here); true when editing now.
    bool BeginInput();
    // Writes the control's pending text (guarded); false when the field refused it.
    bool Commit();
    // The control loaded the field's value (remembered to tell a change of it).
    void Loaded();
    // The user's pending text stays: the field still holds the value the control loaded.
    bool KeepsPendingText() const;

private:
    Variant FLoadedValue;
};

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    bool ReadOnly() const { return FLink.ReadOnly(); }
    void SetReadOnly(bool v);
    // Whether the control holds text not yet written to the field.
    bool Modified() const { return FLink.IsModified(); }
    // The field's value again (what Esc does).
    void Reset();
    int Tag = 0;

    // Writes the pending text as leaving the control does; false when the field refused it.
    bool UpdateRecord();

    TNotifyEvent OnChange; // the text changed by the user
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    virtual void DataChange();
    virtual void UpdateData();

    TDBControlLink FLink;

private:
    void EditingChange();
    bool FFocused = false;
    bool FLoading = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    bool ReadOnly() const { return FLink.ReadOnly(); }
    void SetReadOnly(bool v);
    bool Modified() const { return FLink.IsModified(); }
    // The text as the field stores it: lines separated by CR LF.
    QString Text() const;
    void Reset();
    int Tag = 0;

    bool UpdateRecord();

    TNotifyEvent OnChange;
    TNotifyEvent OnExit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void DataChange();
    void EditingChange();
    TDBControlLink FLink;
    bool FLoading = false;
};

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    bool ReadOnly() const { return FLink.ReadOnly(); }
    void SetReadOnly(bool v) { FLink.SetReadOnly(v); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // Texts stored for a non-Boolean field; ValueChecked may list several texts that read as
    // checked ("S;Si"), the first is written. Defaults "S" and "N".
    QString ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString& v);
    QString ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString& v);
    int Tag = 0;

    TNotifyEvent OnClick;

protected:
    void nextCheckState() override;

private:
    void DataChange();
    Qt::CheckState FieldState() const;
    TDBControlLink FLink;
    QString FValueChecked = QStringLiteral("S");
    QString FValueUnchecked = QStringLiteral("N");
};

// A combo box over a text field: its Items are the choices; editable unless the style is a
// drop-down list. Subclasses map between the field and the items (DataChange, UpdateData).
class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    enum TComboStyle { csDropDown, csDropDownList };
    explicit TDBComboBox(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    bool ReadOnly() const { return FLink.ReadOnly(); }
    void SetReadOnly(bool v);
    TComboStyle Style() const { return FStyle; }
    void SetStyle(TComboStyle style);
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    QString Text() const { return currentText(); }
    bool Modified() const { return FLink.IsModified(); }
    void Reset();
    int Tag = 0;

    bool UpdateRecord();

    TNotifyEvent OnChange;
    TNotifyEvent OnExit;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Field to control: selects the item whose text is the field's text (none when absent).
    virtual void DataChange();
    // Control to field: writes the current text.
    virtual void UpdateData();
    // Shows `index` without marking a change.
    void ShowIndex(int index);

    TDBControlLink FLink;
    bool FLoading = false;

private:
    void EditingChange();
    void UserChanged();
    TComboStyle FStyle = csDropDown;
};

// A group of radio buttons: the field's text selects the item whose entry in Values (or, with
// no Values, in Items) equals it.
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    bool ReadOnly() const { return FLink.ReadOnly(); }
    void SetReadOnly(bool v) { FLink.SetReadOnly(v); }
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& items);
    QStringList Values() const { return FValues; }
    void SetValues(const QStringList& values);
    int ItemIndex() const;
    // The value of the selected item ("" when none).
    QString Value() const;
    int Columns() const { return FColumns; }
    void SetColumns(int columns);
    QRadioButton* Button(int index) const { return FButtons.value(index); }
    int Tag = 0;

    TNotifyEvent OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    void DataChange();
    void Clicked(int index);
    void ShowIndex(int index);
    QString ValueOf(int index) const;

    TDBControlLink FLink;
    QStringList FItems;
    QStringList FValues;
    QList<QRadioButton*> FButtons;
    int FColumns = 1;
};

// A label showing the field's display text.
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr, const QString& name = {});

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }
    QString Caption() const { return text(); }
    int Tag = 0;

private:
    void DataChange();
    TDBControlLink FLink;
};
