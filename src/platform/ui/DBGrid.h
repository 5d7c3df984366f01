#pragma once

#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

// A grid column: a field of the dataset with its own title, width and colour.
struct TColumn {
    QString FieldName;
    QString Title; // empty: the field's DisplayLabel
    int Width = 0; // pixels; 0: the view's default
    QColor Color;  // background of the column's cells; invalid: the grid's
    bool Visible = true;
    bool ReadOnly = false;
    QStringList PickList; // non-empty: a writable cell is edited with a list of these texts
};

// The rows of a dataset as a table model, read straight from the dataset's records (no copy):
// row r is the record at view position r (an unposted new record included), the columns are the
// visible fields (or the columns set with AddColumn). The current row follows the dataset's
// cursor; SetCurrentRow moves the cursor.
class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The record number (1-based view position) of a row, for painting by record number.
    static constexpr int RecNoRole = Qt::UserRole + 1;
    // The field of a cell (TField*).
    static constexpr int FieldRole = Qt::UserRole + 2;

    explicit TDBGridModel(QObject* parent = nullptr);
    ~TDBGridModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Columns. Without columns of its own the model shows every visible field.
    bool CustomColumns() const { return FCustom; }
    TColumn& AddColumn(const QString& fieldName, const QString& title = {});
    void ClearColumns(); // back to the visible fields
    const std::vector<TColumn>& Columns() const { return FColumns; }
    TColumn& Column(int index) { return FColumns.at(std::size_t(index)); }
    void ColumnsChanged(); // after editing a column in place
    // The field shown in a model column (nullptr when the dataset has no such field).
    TField* Field(int column) const;
    // The model column showing `field` (-1 when not shown).
    int ColumnOf(const TField* field) const;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // 0-based row of the dataset's current record (-1 when closed or empty).
    int CurrentRow() const { return FCurrent; }
    // Moves the dataset to `row` (implicit post and scroll events; may raise).
    void SetCurrentRow(int row);
    // A row is being inserted or removed (the view's own moves of its current cell then are no
    // moves of the dataset).
    bool RowsChanging() const { return FPending != Pending::None; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a cell: moves to its row, starts the implicit edit and sets the field's text.
    // A refusal is shown through the application's handler and answers false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    void stateChanged();

private:
    class Link;
    friend class Link;

    void Sync(bool contentChanged);
    void SyncStructure();
    void RebuildColumns();
    void RecordChanged(TField* field);
    void RowsAppended();
    int LiveRowCount() const;
    int LiveRow(int modelRow) const; // -1: the row is being removed
    QString CellText(int row, int column, bool display) const;

    std::unique_ptr<Link> FLink;
    std::vector<TColumn> FColumns;
    std::vector<QPointer<TField>> FFields; // per shown column
    std::vector<int> FShown;               // indexes into FColumns of the shown columns
    bool FCustom = false;
    bool FReadOnly = false;
    int FRowCount = 0;
    int FCurrent = -1;
    // During a row insertion or removal the model's rows differ from the dataset's by one.
    enum class Pending { None, Insert, Remove } FPending = Pending::None;
    int FPendingRow = -1;
    // Display texts of the last row read (rows are painted a row at a time).
    mutable int FCacheRow = -1;
    mutable std::vector<QString> FCache;
};

// Colours of a cell as the grid paints it.
using TCellColorsEvent =
    std::function<void(QObject* Sender, int row, int column, bool current, QColor& background, QColor& text)>;
using TKeyEvent = std::function<void(QObject* Sender, int& key, Qt::KeyboardModifiers shift)>;

// A data grid over TDBGridModel. Moving in the grid moves the dataset (a refused implicit post
// keeps the grid on the record); Down at the last row appends a record, Up from an untouched
// appended record cancels it; a key in a cell starts the implicit edit before the editor opens.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr, const QString& name = {});
    ~TDBGrid() override;

    TDataSource* DataSource() const { return FModel->DataSource(); }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return FModel->DataSet(); }
    TDBGridModel* GridModel() const { return FModel; }
    bool ReadOnly() const { return FModel->ReadOnly(); }
    void SetReadOnly(bool v) { FModel->SetReadOnly(v); }
    // Whether the grid appends and edits (the platform's editing option); on by default.
    bool Editing() const { return FEditing; }
    void SetEditing(bool v);
    // The field of the selected column.
    TField* SelectedField() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    int Tag = 0;

    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown; // runs first; setting key to 0 swallows it
    TNotifyEvent OnColEnter;
    TCellColorsEvent OnCellColors;

    // Colours of one cell: the column's colour when it has one; the handler may change them.
    virtual void CellColors(int row, int column, bool current, QColor& background, QColor& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void FollowDataSet();
    void MoveDown();
    void MoveUp();
    void ApplyColumnWidths();
    int DefaultColumnWidth(int column) const;

    TDBGridModel* FModel;
    bool FSyncing = false;
    bool FEditing = true;
};
