/*
 * Shows a dataset as an editable table: a model mirrors the rows the dataset holds, and a view
 * lets the user move and edit. Dataset events reach the model through its data link, which updates
 * rows, columns and the current row; the view then follows in FollowDataSet. The other way, a cell
 * chosen by the user goes through currentChanged to SetCurrentRow, which moves the dataset, and
 * typed text goes through setData to the field. The dataset's cursor is the authority for both,
 * and FSyncing stops the view's own moves from being taken for the user's.
 */
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Decides the right alignment of cells in data(); a type not listed here keeps the view's default
// alignment.
bool IsNumericField(const TField* f) {
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

// Accepts null, so callers can ask before they have checked that a dataset is attached.
bool IsEditState(const TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

// ---- the model's data link

class TDBGridModel::Link : public TDataLink {
public:
    explicit Link(TDBGridModel* model) : FModel(model) {}

protected:
    // Opening or closing changes which fields can be found, so the columns are resolved again and
    // not just the rows counted.
    void ActiveChanged() override { FModel->RebuildColumns(); }
    void LayoutChanged() override { FModel->RebuildColumns(); }
    void DataSetChanged() override { FModel->Sync(true); }
    // A move of the cursor leaves cell contents alone: only the current row and its marker are
    // refreshed, without repainting every cell.
    void DataSetScrolled(int /*distance*/) override { FModel->Sync(false); }
    void RecordChanged(TField* field) override { FModel->RecordChanged(field); }
    void RowsAppended() override { FModel->RowsAppended(); }
    // Entering insert state can add a row and leaving it can remove one, so the row count is
    // synchronised before stateChanged tells listeners.
    void EditingChanged() override {
        FModel->Sync(false);
        emit FModel->stateChanged();
    }

private:
    // Not owned: the model owns the link, so the pointer stays valid for the link's whole life.
    TDBGridModel* FModel;
};

// ---- TDBGridModel

TDBGridModel::TDBGridModel(QObject* parent)
    : QAbstractTableModel(parent), FLink(std::make_unique<Link>(this)) {}

TDBGridModel::~TDBGridModel() {
    // Detaching notifies the link; views and testers may already be gone.
    blockSignals(true);
    // Done in the destructor body, while the column and field lists that the link's callbacks
    // rewrite still exist.
    FLink->SetDataSource(nullptr);
}

TDataSource* TDBGridModel::DataSource() const {
    return FLink->DataSource();
}

void TDBGridModel::SetDataSource(TDataSource* source) {
    FLink->SetDataSource(source);
    RebuildColumns();
}

TDataSet* TDBGridModel::DataSet() const {
    return FLink->DataSet();
}

// The first explicit column discards the automatic ones. The reference points into FColumns, so
// use it before adding another column. The rebuild runs before the caller can change the returned
// column: setting Visible to false on it, for instance, takes effect only after ColumnsChanged.
TColumn& TDBGridModel::AddColumn(const QString& fieldName, const QString& title) {
    if (!FCustom) {
        FColumns.clear();
        FCustom = true;
    }
    TColumn c;
    c.FieldName = fieldName;
    c.Title = title;
    FColumns.push_back(c);
    RebuildColumns();
    return FColumns.back();
}

// Goes back to automatic columns, one for each visible field of the open dataset.
void TDBGridModel::ClearColumns() {
    FCustom = false;
    FColumns.clear();
    RebuildColumns();
}

void TDBGridModel::ColumnsChanged() {
    RebuildColumns();
}

// Takes a shown column, not a position in FColumns. Gives null when out of range, and also for a
// column whose field name the dataset does not know or while the dataset is closed.
TField* TDBGridModel::Field(int column) const {
    return (column >= 0 && column < int(FFields.size())) ? FFields[std::size_t(column)].data() : nullptr;
}

int TDBGridModel::ColumnOf(const TField* field) const {
    for (std::size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i] == field)
            return int(i);
    return -1;
}

void TDBGridModel::SetReadOnly(bool v) {
    FReadOnly = v;
    if (FRowCount > 0 && !FShown.empty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, int(FShown.size()) - 1), {Qt::DisplayRole});
}

int TDBGridModel::LiveRowCount() const {
    const TDataSet* ds = DataSet();
    if (!ds || !FLink->Active())
        return 0;
    // The rows held, the unposted new record included: painting never waits for rows still
    // arriving (they come with RowsAppended).
    return ds->RowsHeld();
}

// Handles rows that arrive at the end: going from 50 held to 80 inserts model rows 50 to 79 and
// leaves the earlier ones untouched, so scroll position and selection survive. If the count did
// not grow, or another row change is under way, Sync works out what happened.
void TDBGridModel::RowsAppended() {
    const int live = LiveRowCount();
    if (live <= FRowCount || FPending != Pending::None)
        return Sync(false);
    FCacheRow = -1;
    beginInsertRows({}, FRowCount, live - 1);
    FRowCount = live;
    endInsertRows();
    // The current row is refreshed after endInsertRows, so a rowsInserted handler still sees the
    // old one; currentRowChanged then reports a difference.
    const int previous = FCurrent;
    const TDataSet* ds = DataSet();
    FCurrent = ds ? qBound(-1, ds->RecNo() - 1, FRowCount - 1) : -1;
    if (previous != FCurrent)
        emit currentRowChanged(FCurrent);
}

// Maps a model row to the dataset's row while the two disagree. The dataset has already changed
// when beginInsertRows or beginRemoveRows is called, but views may still ask for the old rows.
// With an insert pending at row 2, model row 2 is live row 3; with a removal pending at row 2, row
// 2 gives -1 (its record is gone) and row 3 is live row 2.
int TDBGridModel::LiveRow(int modelRow) const {
    switch (FPending) {
    case Pending::Insert:
        return modelRow < FPendingRow ? modelRow : modelRow + 1;
    case Pending::Remove:
        return modelRow < FPendingRow ? modelRow : modelRow == FPendingRow ? -1 : modelRow - 1;
    case Pending::None:
        break;
    }
    return modelRow;
}

// Resets the whole model and resolves the columns again. FShown and FFields run in parallel, one
// entry per shown column: with columns 0 and 2 visible and 1 hidden, FShown is {0, 2}, so shown
// column 1 is FColumns[2].
void TDBGridModel::RebuildColumns() {
    beginResetModel();
    FCacheRow = -1;
    FShown.clear();
    FFields.clear();
    TDataSet* ds = DataSet();
    if (!FCustom) {
        FColumns.clear();
        if (ds && FLink->Active())
            for (TField* f : ds->Fields())
                if (f->Visible()) {
                    TColumn c;
                    c.FieldName = f->FieldName();
                    FColumns.push_back(c);
                }
    }
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
        if (!FColumns[i].Visible)
            continue;
        FShown.push_back(int(i));
        // A name that is not found still takes its place with a null field, which keeps FFields
        // aligned with FShown; the column shows empty cells.
        FFields.emplace_back(ds && FLink->Active() ? ds->FindField(FColumns[i].FieldName) : nullptr);
    }
    FRowCount = LiveRowCount();
    FPending = Pending::None;
    // Set before endResetModel, because the grid follows the current row from its modelReset
    // handler. RecNo counts from 1 and model rows from 0.
    FCurrent = (ds && FRowCount > 0) ? ds->RecNo() - 1 : -1;
    endResetModel();
    emit currentRowChanged(FCurrent);
}

// Turns a difference in row count into the smallest model change it can identify. It relies on
// FCurrent still being the row from before the change, so it must run before FCurrent is
// refreshed.
void TDBGridModel::SyncStructure() {
    const int live = LiveRowCount();
    if (live == FRowCount)
        return;
    TDataSet* ds = DataSet();
    const int delta = live - FRowCount;
    if (delta == 1 && ds && ds->State() == dsInsert && ds->RecNo() >= 1 && ds->RecNo() <= live) {
        // Insert and Append add the new record at the cursor.
        FPending = Pending::Insert;
        // FPending covers the begin call only. Once FRowCount holds the new count, model rows and
        // live rows agree again, so the mapping is switched off before the end call lets views
        // read cells.
        FPendingRow = ds->RecNo() - 1;
        beginInsertRows({}, FPendingRow, FPendingRow);
        FRowCount = live;
        FPending = Pending::None;
        endInsertRows();
    } else if (delta == -1 && FCurrent >= 0 && FCurrent < FRowCount) {
        // A delete, or the cancel of a new record, takes out the record that was current.
        FPending = Pending::Remove;
        // The removed row is the old current one, since the dataset's cursor may already stand on
        // another record.
        FPendingRow = FCurrent;
        beginRemoveRows({}, FPendingRow, FPendingRow);
        FRowCount = live;
        FPending = Pending::None;
        endRemoveRows();
    } else {
        // Several rows changed at once, or the place of the change is unknown: views must drop
        // what they remember of the rows.
        beginResetModel();
        FRowCount = live;
        endResetModel();
    }
}

// Brings rows, current row and markers in line with the dataset. The cached row goes first,
// because the same row number may now stand for another record or other text.
void TDBGridModel::Sync(bool contentChanged) {
    FCacheRow = -1;
    SyncStructure();
    TDataSet* ds = DataSet();
    const int previous = FCurrent;
    // The bounds keep the row inside the model when the cursor is outside it: RecNo 0 gives -1, no
    // current row.
    FCurrent = (ds && FRowCount > 0) ? qBound(-1, ds->RecNo() - 1, FRowCount - 1) : -1;
    if (contentChanged && FRowCount > 0 && !FShown.empty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, int(FShown.size()) - 1));
    // Both rows are refreshed even when they are the same one, as the marker also depends on the
    // dataset's state.
    for (int row : {previous, FCurrent})
        if (row >= 0 && row < FRowCount)
            emit headerDataChanged(Qt::Vertical, row, row);
    if (previous != FCurrent)
        emit currentRowChanged(FCurrent);
}

void TDBGridModel::RecordChanged(TField* /*field*/) {
    FCacheRow = -1;
    SyncStructure();
    // A rule may have written any field of the record: the whole row is repainted.
    if (FCurrent >= 0 && FCurrent < FRowCount && !FShown.empty())
        emit dataChanged(index(FCurrent, 0), index(FCurrent, int(FShown.size()) - 1));
}

// Moves the dataset's cursor to a model row; FCurrent follows through the link. A refused post
// raises its exception before MoveBy is reached, so the cursor stays, and callers run this
// guarded.
void TDBGridModel::SetCurrentRow(int row) {
    TDataSet* ds = DataSet();
    if (!ds || !FLink->Active() || row < 0 || row >= FRowCount || row == FCurrent)
        return;
    if (IsEditState(ds)) {
        // The implicit post may take a row out (an untouched new record is cancelled).
        const int before = FRowCount;
        // Remembered from before CheckBrowseMode, whose notifications can change FCurrent and
        // FRowCount. If the untouched new record at row 4 is cancelled on the way to row 7, the
        // target has become row 6.
        const int current = FCurrent;
        ds->CheckBrowseMode();
        if (FRowCount == before - 1 && current < row)
            --row;
        if (row >= FRowCount)
            row = FRowCount - 1;
        if (row < 0)
            return;
    }
    // MoveBy takes a distance: from RecNo 3 to model row 5, which is record 6, it is 5 + 1 - 3 =
    // 3.
    const int recNo = ds->RecNo();
    if (recNo != row + 1)
        ds->MoveBy(row + 1 - recNo);
}

// Gives DisplayText for painting or Text for an editor. A view paints cell by cell, so the display
// texts of the whole record are fetched in one WithRecord call and kept until another row is asked
// for or the data changes. The cache is keyed by live row, so it stays right while a row change is
// pending.
QString TDBGridModel::CellText(int row, int column, bool display) const {
    TDataSet* ds = DataSet();
    const int live = LiveRow(row);
    if (!ds || live < 0 || column < 0 || column >= int(FShown.size()))
        return {};
    if (display && FCacheRow == live && FCache.size() == FShown.size())
        return FCache[std::size_t(column)];
    QString result;
    try {
        if (display) {
            FCache.assign(FShown.size(), QString());
            // Marked invalid until every column is filled, so a text handler that fails halfway
            // does not leave a partly filled row in use.
            FCacheRow = -1;
            ds->WithRecord(live, [&] {
                for (std::size_t i = 0; i < FFields.size(); ++i)
                    if (TField* f = FFields[i].data())
                        FCache[i] = f->DisplayText();
            });
            FCacheRow = live;
            result = FCache[std::size_t(column)];
        } else if (TField* f = FFields[std::size_t(column)].data()) {
            ds->WithRecord(live, [&] { result = f->Text(); });
        }
    } catch (const std::exception& e) {
        // A text handler that fails while painting shows nothing rather than a message per cell.
        FCacheRow = -1;
        qWarning("Grid cell text failed: %s", e.what());
        return {};
    }
    return result;
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRowCount;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FShown.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRowCount || index.column() >= int(FShown.size()))
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), column, true);
    case Qt::EditRole:
        return CellText(index.row(), column, false);
    case Qt::TextAlignmentRole:
        if (TField* f = Field(column); f && IsNumericField(f))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::BackgroundRole: {
        const QColor& c = FColumns[std::size_t(FShown[std::size_t(column)])].Color;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    // The record number counts from 1; a row whose record is already gone has none.
    case RecNoRole: {
        const int live = LiveRow(index.row());
        return live < 0 ? QVariant() : QVariant(live + 1);
    }
    case FieldRole:
        return QVariant::fromValue(static_cast<QObject*>(Field(column)));
    default:
        return {};
    }
}

// A column's title is its own Title, else the field's label, else the field name. In the vertical
// header only the current row has a marker, which tells new, edited and browsed records apart.
QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(FShown.size()))
            return {};
        const TColumn& c = FColumns[std::size_t(FShown[std::size_t(section)])];
        if (!c.Title.isEmpty())
            return c.Title;
        if (TField* f = Field(section))
            return f->DisplayLabel();
        // A closed dataset keeps its persistent fields: their labels stay the columns' titles,
        // as they are while it is open (a column set up by name is not retitled by the close).
        if (const TDataSet* ds = DataSet())
            if (const TField* f = ds->FindField(c.FieldName))
                return f->DisplayLabel();
        return c.FieldName;
    }
    if (section < 0 || section >= FRowCount)
        return {};
    if (section != FCurrent)
        return QString();
    switch (DataSet() ? DataSet()->State() : dsInactive) {
    case dsInsert:
        return QStringLiteral("*");
    case dsEdit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    TDataSet* ds = DataSet();
    TField* field = Field(index.column());
    const TColumn& c = FColumns[std::size_t(FShown[std::size_t(index.column())])];
    // AutoEdit matters only in browse state: with it off, cells become editable once something
    // else has put the dataset into edit or insert state.
    const bool canEdit = ds && field && !FReadOnly && !c.ReadOnly && !field->ReadOnly() &&
                         field->FieldKind() == fkData && ds->CanModify() &&
                         (IsEditState(ds) || (DataSource() && DataSource()->AutoEdit()));
    if (canEdit)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns true only when the field took the text. If the move, the implicit edit or SetText fails,
// Guarded handles the exception and the result stays false.
bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool written = false;
    Guarded([&] {
        TDataSet* ds = DataSet();
        TField* field = Field(index.column());
        if (!ds || !field)
            return;
        // SetText writes to the current record, so the cursor has to be on the cell's row before
        // the edit starts.
        if (index.row() != FCurrent)
            SetCurrentRow(index.row());
        if (!IsEditState(ds) && DataSource())
            DataSource()->Edit();
        if (!IsEditState(ds))
            return;
        field->SetText(value.toString());
        written = true;
    });
    return written;
}

// ---- TDBGrid

namespace {

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QColor background;
        QColor text;
        const bool current = index.row() == FGrid->GridModel()->CurrentRow();
        FGrid->CellColors(index.row(), index.column(), current, background, text);
        if (background.isValid())
            option->backgroundBrush = background;
        if (text.isValid()) {
            option->palette.setColor(QPalette::Text, text);
            // Selected cells are drawn with HighlightedText, so the colour is set there too or it
            // would vanish on the current cell.
            option->palette.setColor(QPalette::HighlightedText, text);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const QStringList lista = PickList(index);
        if (lista.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // Editable, so the pick list suggests values without restricting the user to them.
        combo->setEditable(true);
        combo->addItems(lista);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // The pick list of the column shown at the index (its field's first visible column).
    QStringList PickList(const QModelIndex& index) const {
        const TField* field = FGrid->GridModel()->Field(index.column());
        if (!field)
            return {};
        // The search ends at the first visible column of the field, even if its list is empty.
        // When a field is shown twice, a list set only on the second column is not used.
        for (const TColumn& c : FGrid->GridModel()->Columns())
            if (c.Visible && c.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return c.PickList;
        return {};
    }

    TDBGrid* FGrid;
};

} // namespace

TDBGrid::TDBGrid(QWidget* parent, const QString& name) : QTableView(parent), FModel(new TDBGridModel(this)) {
    setObjectName(name);
    setModel(FModel);
    setItemDelegate(new TGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Connect(FModel, &TDBGridModel::currentRowChanged, this, [this] { FollowDataSet(); });
    Connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // Widths come first, so that the scroll in FollowDataSet works with the final column
        // positions.
        ApplyColumnWidths();
        FollowDataSet();
    });
    // Needed although currentRowChanged is connected: a record inserted at current row 3 pushes
    // the view's cell down to row 4 while the model's current row stays 3, so no currentRowChanged
    // is emitted. Following here brings the cell back; a removal has the same case.
    Connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { FollowDataSet(); });
    Connect(FModel, &QAbstractItemModel::rowsRemoved, this, [this] { FollowDataSet(); });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source) {
    FModel->SetDataSource(source);
    FollowDataSet();
}

// Turning editing off also disables the keys that append, insert and delete records, which test
// FEditing themselves.
void TDBGrid::SetEditing(bool v) {
    FEditing = v;
    setEditTriggers(v ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed
                      : QAbstractItemView::NoEditTriggers);
}

TField* TDBGrid::SelectedField() const {
    return FModel->Field(SelectedIndex());
}

// With no current cell the first column counts as selected; -1 means there are no columns.
int TDBGrid::SelectedIndex() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : (FModel->columnCount() > 0 ? 0 : -1);
}

void TDBGrid::SetSelectedIndex(int column) {
    const int row = FModel->CurrentRow();
    if (row < 0 || column < 0 || column >= FModel->columnCount())
        return;
    // With FSyncing set, currentChanged returns at once: the dataset is not moved and OnColEnter
    // does not fire.
    FSyncing = true;
    setCurrentIndex(FModel->index(row, column));
    FSyncing = false;
}

// The column's colour is filled in first, so the handler sees it and can keep or replace it. It
// runs for each cell painted and should be quick.
void TDBGrid::CellColors(int row, int column, bool current, QColor& background, QColor& text) {
    const QVariant c = FModel->data(FModel->index(row, column), Qt::BackgroundRole);
    if (c.isValid())
        background = c.value<QColor>();
    if (OnCellColors)
        Guarded([&] { OnCellColors(this, row, column, current, background, text); });
}

// Runs on every model reset and so replaces widths the user has dragged. Positions count visible
// columns only; a Width of 0 or less asks for the default.
void TDBGrid::ApplyColumnWidths() {
    int shown = 0;
    for (const TColumn& c : FModel->Columns()) {
        if (!c.Visible)
            continue;
        if (c.Width > 0)
            setColumnWidth(shown, c.Width);
        else
            setColumnWidth(shown, DefaultColumnWidth(shown));
        ++shown;
    }
}

int TDBGrid::DefaultColumnWidth(int column) const {
    // Wide enough for the caption and for the field's usual text, within sensible bounds.
    const QFontMetrics header(horizontalHeader()->font());
    const QString title = FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    int width = header.horizontalAdvance(title) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
    if (const TField* f = FModel->Field(column)) {
        // Long fields count as 30 characters at most: with an average character of 7 pixels, a
        // display width of 50 gives 7 * 30 + 8 = 218 pixels. A wider caption wins, and the result
        // is kept between 40 and 400.
        const int chars = f->DisplayWidth();
        width = std::max(width, fontMetrics().averageCharWidth() * std::min(chars, 30) + 8);
    }
    return std::clamp(width, 40, 400);
}

// Puts the view's current cell on the dataset's record and keeps the column. The FSyncing test
// ends the loop in which a cell change moves the dataset and the dataset moves the cell; with no
// current row the cell is cleared.
void TDBGrid::FollowDataSet() {
    if (FSyncing)
        return;
    FSyncing = true;
    const int row = FModel->CurrentRow();
    if (row >= 0 && FModel->columnCount() > 0) {
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        column = qBound(0, column, FModel->columnCount() - 1);
        const QModelIndex target = FModel->index(row, column);
        if (currentIndex() != target)
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    } else if (selectionModel()) {
        selectionModel()->clearCurrentIndex();
    }
    FSyncing = false;
    // The current row is painted in its own colour: every record move repaints the grid.
    viewport()->update();
}

// Passes a cell chosen by the user on to the dataset.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While a row comes or goes the view moves its current cell by itself (off a removed row it
    // goes to the next one); that move is no choice of the user and must not move the dataset,
    // whose cursor already stands where it belongs.
    if (FSyncing || !current.isValid() || FModel->RowsChanging())
        return;
    if (current.row() != FModel->CurrentRow())
        Guarded([&] { FModel->SetCurrentRow(current.row()); });
    // The dataset's position is the truth: a refused post keeps the grid where the record is.
    FollowDataSet();
    // The previous column is -1 when there was no current cell, so entering the first cell fires
    // OnColEnter too.
    if (current.column() != previous.column())
        FireGuarded(OnColEnter, this);
}

// Puts the dataset into edit state before a cell editor opens, so the user cannot type into a
// record that refuses the edit. Triggers that would not open an editor, and calls made while one
// is open, pass straight to QTableView.
bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opens = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (opens && index.isValid() && state() != QAbstractItemView::EditingState) {
        if (!FEditing || !(FModel->flags(index) & Qt::ItemIsEditable))
            return false;
        // Not null from here on, since flags marks a cell editable only when there is a dataset.
        TDataSet* ds = DataSet();
        // Leaving another record can post it; if that post is refused, no editor opens.
        if (index.row() != FModel->CurrentRow() && !Guarded([&] { FModel->SetCurrentRow(index.row()); }))
            return false;
        if (!IsEditState(ds)) {
            Guarded([&] {
                if (DataSource())
                    DataSource()->Edit();
            });
            // An abort in BeforeEdit (or AutoEdit off) drops the key.
            if (!IsEditState(ds))
                return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

// Moves to the next record, or appends one when already on the last row.
void TDBGrid::MoveDown() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int last = FModel->rowCount() - 1;
    // An untouched new record on the last row stays as it is, so holding the Down key does not add
    // one blank record after another.
    if (ds->State() == dsInsert && !ds->Modified() && FModel->CurrentRow() == last)
        return;
    // Below the last row held while more are coming is the next row, not a new record.
    if (FModel->CurrentRow() >= last && !ds->RowsPending()) {
        // An empty grid gets here too: last and the current row are both -1, so Down starts the
        // first record.
        if (FEditing && !FModel->ReadOnly() && ds->CanModify())
            ds->Append();
        return;
    }
    ds->Next();
}

void TDBGrid::MoveUp() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // Going up from an untouched new record on the last row drops it instead of posting a blank
    // one. Prior is not called as well, because Cancel already settles where the cursor stands.
    if (ds->State() == dsInsert && !ds->Modified() && FModel->CurrentRow() == FModel->rowCount() - 1) {
        ds->Cancel();
        return;
    }
    ds->Prior();
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) {
        // A handler that sets the key to 0 consumes it. Another value steers the switch below, but
        // QTableView still receives the original event.
        Guarded([&] { OnKeyDown(this, key, event->modifiers()); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Shift does not count, so Shift with an arrow moves the record like the arrow alone.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    TDataSet* ds = DataSet();
    switch (key) {
    case Qt::Key_Down:
        if (plain) {
            Guarded([&] { MoveDown(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (plain) {
            Guarded([&] { MoveUp(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
        if (plain && currentIndex().isValid() && currentIndex().column() == FModel->columnCount() - 1) {
            // The column is set first because FollowDataSet keeps the current column: the cell
            // lands in column 0 of the next record, or of the same one if the move is refused.
            SetSelectedIndex(0);
            Guarded([&] { MoveDown(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (IsEditState(ds)) {
            Guarded([&] { ds->Cancel(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (plain && FEditing && ds && ds->Active() && ds->CanModify() && !FModel->ReadOnly()) {
            Guarded([&] { ds->Insert(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with no cell editor open saves the record being edited.
        if (state() != QAbstractItemView::EditingState && IsEditState(ds)) {
            Guarded([&] { ds->Post(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        // Ctrl+Delete deletes the current record (its BeforeDelete asks); Delete alone clears
        // the cell as a key typed in it does.
        if ((event->modifiers() & Qt::ControlModifier) && state() != QAbstractItemView::EditingState) {
            if (FEditing && ds && ds->Active() && !ds->IsEmpty() && ds->CanModify() && !FModel->ReadOnly())
                Guarded([&] { ds->Delete(); });
            // Accepted even when nothing could be deleted, so Ctrl+Delete does not reach the cell
            // as an ordinary key.
            event->accept();
            return;
        }
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // A page is the number of visible rows less one, so one row stays in sight: 300 pixels
        // with rows of 20 give 15 - 1 = 14. The inner limit of 1 avoids a division by zero when
        // there is no row, the outer one keeps the key moving in a very low grid.
        if (plain && ds && ds->Active()) {
            // A page of rows, never past the last one (no new record is appended).
            const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
            Guarded([&] {
                // Settles a pending edit first; if the post is refused, the exception skips the
                // move.
                ds->CheckBrowseMode();
                ds->MoveBy(key == Qt::Key_PageDown ? page : -page);
            });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Home and End go to the first and last column; with Ctrl, to the first and last record.
        if (event->modifiers() & Qt::ControlModifier) {
            if (ds && ds->Active())
                Guarded([&] {
                    if (key == Qt::Key_Home)
                        ds->First();
                    else
                        ds->Last();
                });
            event->accept();
            return;
        }
        if (FModel->columnCount() > 0) {
            SetSelectedIndex(key == Qt::Key_Home ? 0 : FModel->columnCount() - 1);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

// A handler replaces the default action, so double-clicking then no longer opens the cell editor.
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick) {
        FireGuarded(OnDblClick, this);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    FireGuarded(OnEnter, this);
}

// Leaving the grid does not post the record. Opening a cell editor also takes the focus from the
// grid, so OnExit fires then too.
void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    FireGuarded(OnExit, this);
}
