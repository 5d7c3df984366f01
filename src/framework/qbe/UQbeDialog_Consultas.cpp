// The order list, the saved queries and the "Consultas" page of the criteria dialog.

#include "framework/qbe/QbeConditions.h"
#include "framework/qbe/UQbeDialog.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "framework/qbe/UQbeDialogSql.h"
#include "platform/core/Exceptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// QbeOrdenamiento looks for these same endings, and both it and OrderColumn cut them by length, 6
// and 7 characters. A change of wording has to be made in all three places.
const QString kAsc = QStringLiteral(" - ASC");
const QString kDesc = QStringLiteral(" - DESC");
constexpr int kImageRole = Qt::UserRole + 1; // the image index of a history item (0 or 1)
constexpr int kNameRole = Qt::UserRole;      // the name of its file

// The column of an order entry ("COD_EMPL - ASC" → "COD_EMPL").
QString OrderColumn(const QString& entry) {
    // "COD_EMPL - DESC" has 15 characters and loses 7, leaving COD_EMPL. An entry with no
    // direction is taken whole as the column name.
    if (entry.contains(QLatin1String("- ASC")))
        return entry.left(entry.size() - 6).trimmed();
    if (entry.contains(QLatin1String("- DESC")))
        return entry.left(entry.size() - 7).trimmed();
    return entry.trimmed();
}

// The two images of the history: a query, and the query on show.
QIcon HistoryImage(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(index == 1 ? QColor(0xff, 0xd8, 0x40) : QColor(0xf4, 0xf4, 0xf4));
    p.drawRect(3, 1, 10, 13);
    // Three lines of writing, at y = 4, 7 and 10, inside the page drawn above.
    for (int y = 4; y <= 10; y += 3)
        p.drawLine(5, y, 11, y);
    return QIcon(pm);
}

// Changing the icon or the data of an item makes its list emit itemChanged, the same signal as a
// typed edit, so callers block the list's signals first.
void SetImage(QListWidgetItem* item, int index) {
    item->setIcon(HistoryImage(index));
    item->setData(kImageRole, index);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Order list

QStringList TQQBE::Ordenamiento() const {
    // The texts in the list box are the only record of the order, and the top entry sorts first.
    QStringList out;
    for (int i = 0; i < ListBoxO->count(); ++i)
        out << ListBoxO->item(i)->text();
    return out;
}

void TQQBE::SpdBtnCriterioClick() {
    const int row = StringGrid1->currentRow();
    if (row < 0)
        return;
    // Column 3 of the grid holds the row's column name; a row without one cannot be ordered.
    const QString campo = StringGrid1->Cell(row, 3).trimmed();
    if (campo.isEmpty())
        return;
    // A column is ordered once: the whole name counts, so E.COD_EMPL and COD_EMPL are the same
    // only when written the same.
    for (const QString& entry : Ordenamiento())
        if (OrderColumn(entry).compare(campo, Qt::CaseInsensitive) == 0)
            return;
    ListBoxO->addItem(campo + (RdBttnDesc->isChecked() ? kDesc : kAsc));
}

// Rewrites the selected entry in place with the direction now chosen, so its position in the order
// is kept.
void TQQBE::RdGrpOrdenClick() {
    QListWidgetItem* item = ListBoxO->currentItem();
    if (!item)
        return;
    item->setText(OrderColumn(item->text()) + (RdBttnDesc->isChecked() ? kDesc : kAsc));
}

void TQQBE::SpbArribaClick() {
    const int row = ListBoxO->currentRow();
    if (row <= 0)
        return;
    // takeItem runs before the insertion and hands the item over to the caller; insertItem gives
    // it back to the list, so nothing is copied or deleted. Selecting the new row lets repeated
    // clicks carry the same entry further up.
    ListBoxO->insertItem(row - 1, ListBoxO->takeItem(row));
    ListBoxO->setCurrentRow(row - 1);
    ListBoxO->setFocus();
}

void TQQBE::SpbAbajoClick() {
    const int row = ListBoxO->currentRow();
    if (row < 0 || row >= ListBoxO->count() - 1)
        return;
    // The target row counts after the removal: with row 1 taken out, the old row 2 becomes row 1,
    // and inserting at 2 puts the entry just below it.
    ListBoxO->insertItem(row + 1, ListBoxO->takeItem(row));
    ListBoxO->setCurrentRow(row + 1);
    ListBoxO->setFocus();
}

void TQQBE::SpdBttnBorradoClick() {
    // Deleting an item also removes it from its list widget.
    if (QListWidgetItem* item = ListBoxO->currentItem())
        delete item;
}

// ---------------------------------------------------------------------------------------------
// Saved queries

void TQQBE::SetupConsultas() {
    // Each item joins the list as it is constructed, so the flags, name and image set afterwards
    // would each be signalled as a change without this block.
    const QSignalBlocker block(LstVwConsulta);
    LstVwConsulta->clear();
    const QStringList names = TQbeConsultasGuardadas(FNameOwner).Lista();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, LstVwConsulta);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(kNameRole, name);
        SetImage(item, 0);
    }
    // The count feeds the number that SpdBttnNuevaClick uses to name a new query, so adding and
    // deleting queries must keep it in step.
    FConsultas = int(names.size());
}

void TQQBE::GuardarExpresion(const QString& pStFileName) {
    // Criteria and order are both read from the widgets at this moment, so what is saved is what
    // the dialog shows, not what FState holds.
    TQbeConsultasGuardadas(FNameOwner).Guardar(pStFileName, CamposDeLaGrilla(), Ordenamiento());
}

void TQQBE::GuardarOrdenamiento(const QString& pStFileName) {
    // The order goes with the criteria: the query is written whole.
    GuardarExpresion(pStFileName);
}

void TQQBE::VisualizaConsulta(const QString& pStFileName) {
    // Loading starts from the dialog's current fields. The widgets are changed only after Cargar
    // returns, so a load that throws leaves the grid and the order list as they were.
    QList<TArCampos> campos = CamposDeLaGrilla();
    QStringList orden;
    TQbeConsultasGuardadas(FNameOwner).Cargar(pStFileName, campos, orden, FStFormatoFecha);
    MostrarExpresiones(campos);
    ListBoxO->clear();
    ListBoxO->addItems(orden);
}

bool TQQBE::BorraConsulta(const QString& pStFileName) {
    return TQbeConsultasGuardadas(FNameOwner).Borrar(pStFileName);
}

// At most one item gets the highlighted image; passing nullptr clears it from all of them.
void TQQBE::MarcarConsulta(QListWidgetItem* focused) {
    const QSignalBlocker block(LstVwConsulta);
    for (int i = 0; i < LstVwConsulta->count(); ++i)
        SetImage(LstVwConsulta->item(i), LstVwConsulta->item(i) == focused ? 1 : 0);
}

void TQQBE::LstVwConsultaClick(QListWidgetItem* item) {
    if (!item)
        return;
    LstVwConsulta->setCurrentItem(item);
    MarcarConsulta(item);
    // The file name comes from the item's data, not from its text, which the user can edit.
    VisualizaConsulta(item->data(kNameRole).toString());
}

void TQQBE::LstVwConsultaEdited(QListWidgetItem* item) {
    if (!item)
        return;
    // The data still holds the old name while the text already shows the new one. Equal values
    // mean there is nothing to rename, which also ends calls caused by a change other than the
    // name.
    const QString before = item->data(kNameRole).toString();
    const QString after = item->text().trimmed();
    if (after == before)
        return;
    MarcarConsulta(nullptr);
    // The file is renamed first, and the item takes the new name only if that succeeds; on failure
    // the old text comes back. The block keeps these corrections from being signalled as further
    // edits.
    const QSignalBlocker block(LstVwConsulta);
    try {
        TQbeConsultasGuardadas(FNameOwner).Renombrar(before, after);
        item->setText(after);
        item->setData(kNameRole, after);
    } catch (const EInOutError& e) {
        item->setText(before);
        ShowError(e.Message());
    }
}

void TQQBE::SpdBttnNuevaClick() {
    // The counter goes up first because the name is made from it, and goes back down if saving
    // fails. The item is added only once the query has been written, so a failed save leaves no
    // entry behind.
    ++FConsultas;
    const TQbeConsultasGuardadas store(FNameOwner);
    const QString name = store.NombreNuevo(FConsultas);
    try {
        GuardarExpresion(name);
    } catch (const EInOutError& e) {
        --FConsultas;
        ShowError(e.Message());
        return;
    }
    const QSignalBlocker block(LstVwConsulta);
    auto* item = new QListWidgetItem(name, LstVwConsulta);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(kNameRole, name);
    SetImage(item, 0);
}

// Serves both arrows: SpdBttnSiguiente moves down and any other sender moves up. With nothing
// selected, either one goes to the first query. At the ends `next` stays -1 and nothing changes:
// with 3 queries and row 2 current, 3 < 3 fails.
void TQQBE::SpdBttnAnteriorClick(QObject* Sender) {
    const int count = LstVwConsulta->count();
    const int current = LstVwConsulta->currentRow();
    LstVwConsulta->setFocus();
    int next = -1;
    if (current >= 0) {
        if (Sender == SpdBttnSiguiente) {
            if (current + 1 < count)
                next = current + 1;
        } else if (current > 0) {
            next = current - 1;
        }
    } else if (count > 0) {
        next = 0;
    }
    if (next < 0)
        return;
    QListWidgetItem* item = LstVwConsulta->item(next);
    LstVwConsulta->setCurrentItem(item);
    item->setSelected(true);
    // Selecting an item in code is not a click, so the query is loaded by calling the handler
    // directly.
    LstVwConsultaClick(item);
}

void TQQBE::SpdBttnBorraConsultaClick() {
    QListWidgetItem* item = LstVwConsulta->currentItem();
    if (!item)
        return;
    // The item and the count change only when the store reports the deletion, so the list keeps a
    // query that could not be removed.
    if (BorraConsulta(item->data(kNameRole).toString())) {
        --FConsultas;
        delete item;
    }
}

// ---------------------------------------------------------------------------------------------
// "Consultas" page

void TQQBE::SetFiltroHabilitado(TQbeStringGrid* grid, bool on) {
    // The colour is taken from the ToolTipBase or Button role, which this method does not alter,
    // so switching back and forth always finds the right one.
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, grid->palette().color(on ? QPalette::ToolTipBase : QPalette::Button));
    grid->setPalette(pal);
    grid->setEnabled(on);
    // Switching off empties the values in column 1 and leaves the captions in column 0. Values
    // typed before do not return when the group is switched on again.
    if (!on)
        for (int i = 0; i < grid->rowCount(); ++i)
            grid->SetCell(i, 1, QString());
}

void TQQBE::CBAdicContrClick() {
    SetFiltroHabilitado(SGAdicContr, CBAdicContr->isChecked());
}

void TQQBE::CBAdicEmpleClick() {
    SetFiltroHabilitado(SGAdicEmple, CBAdicEmple->isChecked());
}

void TQQBE::PrepararConsultas() {
    const int page = PageControl1->indexOf(TSConsulta);
    if (!FState.PermiteFiltro) {
        PageControl1->setTabVisible(page, false);
        return;
    }
    const QString letters = FState.FStValorIndicador.trimmed();
    const std::array<std::pair<QCheckBox*, QChar>, 5> boxes = {{{CBIndActiA, QLatin1Char('A')},
                                                                {CBIndActiI, QLatin1Char('I')},
                                                                {CBIndActiP, QLatin1Char('P')},
                                                                {CBIndActiJ, QLatin1Char('J')},
                                                                {CBIndActiB, QLatin1Char('B')}}};
    for (const auto& [box, letter] : boxes)
        box->setChecked(letters.contains(letter));

    // The handlers are called directly so that each grid's state matches its box whatever the box
    // showed before. A group that is off is emptied here and gets no values in the loop below,
    // only captions.
    CBAdicContr->setChecked(FState.FBoFiltroAdicionalContr);
    CBAdicContrClick();
    CBAdicEmple->setChecked(FState.FBoFiltroAdicionalEmple);
    CBAdicEmpleClick();
    const auto& rows = QbeExtraFilters();
    for (int i = 0; i < kQbeExtraFilters; ++i) {
        const bool contract = i < kQbeContractFilters;
        TQbeStringGrid* grid = contract ? SGAdicContr : SGAdicEmple;
        // The filters form one sequence with the contract ones first, so i = kQbeContractFilters
        // is row 0 of the employee grid. RecogerConsultas and ConsultasValidas use the same
        // mapping.
        const int row = contract ? i : i - kQbeContractFilters;
        grid->SetCell(row, 0, QString::fromUtf8(rows[std::size_t(i)].caption));
        if (contract ? FState.FBoFiltroAdicionalContr : FState.FBoFiltroAdicionalEmple)
            grid->SetCell(row, 1, FState.Valores[i]);
    }

    const int contratos = PCFiltros->indexOf(TSContratos);
    const int biodata = PCFiltros->indexOf(TbsEmpleado);
    if (FState.FBoNmContr) {
        // The query already reads the contracts: only the employee filters make sense.
        PageControl1->setTabVisible(page, true);
        PCFiltros->setTabVisible(contratos, false);
        PCFiltros->setTabVisible(biodata, true);
        GBIndi->setVisible(false);
        PCFiltros->setCurrentWidget(TbsEmpleado);
    } else {
        // These filters need an employee code to work on, so the page is shown only if some listed
        // column name contains COD_EMPL.
        bool employee = false;
        for (const TArCampos& c : FState.Campos)
            if (c.lStNombCampo.toUpper().contains(QLatin1String("COD_EMPL")))
                employee = true;
        PageControl1->setTabVisible(page, employee);
        PCFiltros->setTabVisible(contratos, true);
        PCFiltros->setTabVisible(biodata, !FState.FBoBiEmple);
        GBIndi->setVisible(true);
    }
}

void TQQBE::RecogerConsultas() {
    // The letters are appended below, so the old ones must go first or they would pile up each
    // time the dialog is read.
    FState.FStValorIndicador.clear();
    auto anyCell = [](const TQbeStringGrid* grid) {
        for (int i = 0; i < grid->rowCount(); ++i)
            if (!grid->Cell(i, 1).isEmpty())
                return true;
        return false;
    };
    // A group counts as on only if its box is ticked and some value is filled in; a ticked group
    // with empty cells is stored as off. PrepararConsultas will then show its box unticked.
    FState.FBoFiltroAdicionalContr = CBAdicContr->isChecked() && anyCell(SGAdicContr);
    FState.FBoFiltroAdicionalEmple = CBAdicEmple->isChecked() && anyCell(SGAdicEmple);
    for (int i = 0; i < kQbeExtraFilters; ++i) {
        const bool contract = i < kQbeContractFilters;
        FState.Valores[i] =
            (contract ? SGAdicContr : SGAdicEmple)->Cell(contract ? i : i - kQbeContractFilters, 1);
    }
    const std::array<std::pair<QCheckBox*, char>, 5> boxes = {
        {{CBIndActiA, 'A'}, {CBIndActiI, 'I'}, {CBIndActiP, 'P'}, {CBIndActiJ, 'J'}, {CBIndActiB, 'B'}}};
    // The letters follow the order of the array, not the order of clicking: ticking P and then A
    // gives "AP".
    for (const auto& [box, letter] : boxes)
        if (box->isChecked())
            FState.FStValorIndicador += QLatin1Char(letter);
}

bool TQQBE::ConsultasValidas() {
    // The values are read now, as the button will read them, so that a value that does not
    // read keeps the dialog open on its row (as the criteria rows do).
    const auto& rows = QbeExtraFilters();
    // Reads FState rather than the grids, so RecogerConsultas must have run first or old values
    // would be checked.
    const TFormatSettings fs = QbeDateSettings(FStFormatoFecha);
    for (int i = 0; i < kQbeExtraFilters; ++i) {
        const bool contract = i < kQbeContractFilters;
        const TQbeExtraFilter& row = rows[std::size_t(i)];
        const QString value = FState.Valores[i].trimmed();
        // Values of a group that is off, upperLike rows and blank cells are passed over, so none
        // of them can keep the dialog open.
        if (!(contract ? FState.FBoFiltroAdicionalContr : FState.FBoFiltroAdicionalEmple) || row.upperLike ||
            value.isEmpty())
            continue;
        // The parameters and the returned condition are thrown away; the call is made only to see
        // whether the value converts.
        TParams params;
        TQbeParamSink sink(params, QStringLiteral("QBEF"));
        try {
            (void)QbeValueCondition(QString::fromLatin1(row.table) + QLatin1Char('.') +
                                        QString::fromLatin1(row.column),
                                    row.kind, value, sink, fs, QString::fromUtf8(row.caption));
        } catch (const EConvertError& e) {
            // The outer page, then the inner tab, then the cell are brought forward before the
            // message, so the user returns to the value that failed. The check stops at the first
            // one.
            PageControl1->setCurrentWidget(TSConsulta);
            PCFiltros->setCurrentWidget(contract ? TSContratos : TbsEmpleado);
            TQbeStringGrid* grid = contract ? SGAdicContr : SGAdicEmple;
            grid->setCurrentCell(contract ? i : i - kQbeContractFilters, 1);
            ShowError(e.Message());
            return false;
        }
    }
    return true;
}
