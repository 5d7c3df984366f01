/*
 * Lets the user type a condition per field, choose an order and tick optional filters in a modal
 * form, then hands the resulting criteria to the caller. FboGn_LlamarQBE copies the caller's state
 * into FState, fills the grids, shows the form and copies the results out. The criteria are built
 * in FormCloseQuery, while the form can still refuse to close, so a bad expression keeps the user
 * in it. Row i of StringGrid1 stands for FState.Campos[i], and reading and error reporting both
 * depend on that order. Two date formats run side by side: FStFormatoSesion, fixed on opening,
 * marks a date cell nobody has filled, while FStFormatoFecha, which the menu can change, is the
 * one dates are written and read with.
 */
#include "framework/qbe/UQbeDialog.h"

#include "framework/qbe/UQbeDialogSql.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The about line of the dialog.
const char* const kProducto = "TERVIX QBE";
const char* const kVersion = "Query by Example Ver 22.0.4.1";
const char* const kPropiedad = "Todos los derechos reservados";
const char* const kNada = "Consulta por ejemplo";

const QString kGridHint = QStringLiteral("Indique aquí las condiciones o filtros para realizar la consulta");

// The in-place editor of the dialog's grids: a line edit with the operator menu as its context
// menu; Enter writes the text into the cell and closes the dialog with OK, as anywhere else in it.
class TQbeGridDelegate : public QStyledItemDelegate {
public:
    // The grid is the parent of the delegate, so the two are destroyed together and FGrid does not
    // outlive its target.
    TQbeGridDelegate(TQbeStringGrid* grid, TQQBE* dialog)
        : QStyledItemDelegate(grid), FGrid(grid), FDialog(dialog) {}

    // Besides making the line edit, this registers it with the grid through SetEditor. CommitEdit
    // and PruebaToken1Click reach the open editor that way, since Qt offers no public access to
    // it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        TQQBE* dialog = FDialog;
        // The editor is the context of the connection, which therefore ends when the view deletes
        // the editor. The lambda holds a copy of the dialog pointer and does not need the
        // delegate.
        Connect(editor, &QWidget::customContextMenuRequested, editor, [dialog, editor](const QPoint& pos) {
            dialog->PppMnExpresiones->Popup(editor->mapToGlobal(pos));
        });
        FGrid->SetEditor(editor);
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* editor = qobject_cast<QWidget*>(object)) {
                    // The text is committed before the editor is closed; in the other order the
                    // view would drop the editor and the cell would keep its old text.
                    emit commitData(editor);
                    emit closeEditor(editor);
                }
                // Closing the dialog is queued, so it happens after this key event has been dealt
                // with and not while the editor is still inside its own event handler.
                QPointer<TQQBE> dialog(FDialog);
                QMetaObject::invokeMethod(
                    FDialog,
                    [dialog] {
                        if (dialog)
                            Guarded([&] { dialog->FormKeyPress(); });
                    },
                    Qt::QueuedConnection);
                // Reporting the key as handled stops the base delegate from committing a second
                // time and keeps Enter from travelling on to the dialog's keyPressEvent.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TQbeStringGrid* FGrid;
    TQQBE* FDialog;
};

// Makes a text-only button owned by its parent. The name becomes the object name, and an empty
// hint is not set at all.
TSpeedButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new TSpeedButton(parent, QString::fromLatin1(name));
    b->SetCaption(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!hint.isEmpty())
        b->SetHint(hint);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Grid

TQbeStringGrid::TQbeStringGrid(QWidget* parent, const QString& name) : QTableWidget(parent) {
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
}

void TQbeStringGrid::CommitEdit() {
    // An open editor holds text the cell does not have yet. The state is tested as well as the
    // pointer because FEditor is set when an editor is created, and committing only makes sense
    // while one is in use. The editor stays open afterwards.
    if (FEditor && state() == QAbstractItemView::EditingState)
        commitData(FEditor);
}

QString TQbeStringGrid::Cell(int row, int column) const {
    // A cell that was never filled has no item and reads as an empty text, so callers need not
    // tell a missing cell from a blank one.
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

// Creates the item on first use and only changes its text later, so the flags are decided once, by
// column. Filling cells through this method is what keeps labels, types and column names
// read-only.
void TQbeStringGrid::SetCell(int row, int column, const QString& text) {
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        // Only the expression column is typed in.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == 1)
            flags |= Qt::ItemIsEditable;
        it->setFlags(flags);
        setItem(row, column, it);
    }
    it->setText(text);
    if (column == 0)
        it->setToolTip(text);
}

// ---------------------------------------------------------------------------------------------
// Operators and formats

const std::array<TQQBE::TOperador, 14>& TQQBE::Operadores() {
    // The position in this table is the operator's identity: the menu handlers, the combo box
    // index and PruebaToken1Click all use it, and BuildMenu treats 12 and 13 specially. Insert or
    // reorder entries only together with those places. The blanks inside the codes matter, because
    // a code is appended to what is already in the cell: "5" followed by entry 11 becomes "5 or ".
    static const std::array<TOperador, 14> kOperadores = {{
        {"X = Y", "Igual", "="},
        {"X <> Y", "No Igual", "<>"},
        {"X > Y", "Mayor que", ">"},
        {"X >= Y", "Mayor o Igual que", ">= "},
        {"X < Y", "Menor que", "< "},
        {"X <= Y", "Menor o Igual que", "<= "},
        {"X IS NULL", "Nulo", "IS NULL"},
        {"X IS NOT NULL", "No Nulo", "IS NOT NULL"},
        {"X IN (A, B)", "Incluido en", "IN ( ) "},
        {"X BETWEEN A AND B", "Entre", "between    and"},
        {"X NOT BETWEEN A AND B", "No este entre", "not between   and"},
        {"A OR B", "o", " or "},
        {"EXPR( )", "Expresion", "EXPR( )"},
        {"A AND B", "y", " and "},
    }};
    return kOperadores;
}

const QStringList& TQQBE::FormatosFecha() {
    // These texts are both the menu captions and the formats themselves: SetupFechaQBEClick takes
    // the caption of the clicked item as the new format, so an entry cannot be reworded for
    // display.
    static const QStringList kFormatos = {
        QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yyyy"),  QStringLiteral("yyyy/mm/dd"),
        QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy/mmm/dd"), QStringLiteral("yyyy-mmm-dd"),
        QStringLiteral("yyyymmdd"),   QStringLiteral("yyyyddmm"),
    };
    return kFormatos;
}

// ---------------------------------------------------------------------------------------------
// Construction

TQQBE::TQQBE(QWidget* owner) : TForm(owner, QStringLiteral("QQBE")) {
    SetCaption(QStringLiteral("TERVIX QBE - Query by Example Ver 22.0.4.1"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The tab widget has to exist before the two Build…Page calls, which create their pages as its
    // children.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    BuildMenu();
    BuildGeneralPage();
    BuildConsultasPage();
    resize(860, 560);

    OnShow = [this](QObject*) { FormShow(); };
    // The close query does the real work of accepting: it checks the input, builds the criteria
    // and may veto the close. OnShow only resets the view.
    OnCloseQuery = [this](QObject*, bool& can) { FormCloseQuery(can); };
}

TQQBE::~TQQBE() = default;

void TQQBE::BuildMenu() {
    // Builds one context menu that the three grids and their cell editors share; which grid a
    // click applies to is worked out at click time by GridActivo.
    PppMnExpresiones = new TPopupMenu(this, QStringLiteral("PppMnExpresiones"));
    const auto& ops = Operadores();
    for (int i = 0; i < int(ops.size()); ++i) {
        // Items are named PruebaToken1 to PruebaToken13 for positions 0 to 12, and the last one
        // has a name of its own.
        const QString name =
            i == 13 ? QStringLiteral("xyANDxz1") : QStringLiteral("PruebaToken%1").arg(i + 1);
        const QString label =
            i == 12 ? QStringLiteral("Expresión") : QString::fromUtf8(ops[std::size_t(i)].nombre);
        // The width of -22 pads the formula on the right so the descriptions line up: the longest,
        // "X NOT BETWEEN A AND B", has 21 characters and gets one blank, "X = Y" gets 17.
        auto* item = new TMenuItem(
            this, name,
            QStringLiteral("%1   %2").arg(QString::fromUtf8(ops[std::size_t(i)].formula), -22).arg(label));
        item->Tag = i;
        item->OnClick = [this, i](QObject*) { PruebaToken1Click(i); };
        PppMnExpresiones->Items()->Add(item);
    }
    MnuFormatoFecha = new TMenuItem(this, QStringLiteral("MnuFormatoFecha"), QStringLiteral("Formato Fecha"));
    PppMnExpresiones->Items()->Add(MnuFormatoFecha);
    int n = 0;
    for (const QString& f : FormatosFecha()) {
        auto* item = new TMenuItem(this, QStringLiteral("SetupFechaQBE%1").arg(++n), f);
        // The caption is read when the item is clicked and not captured here, so the format chosen
        // is the one the menu shows.
        item->OnClick = [this, item](QObject*) { SetupFechaQBEClick(item->Caption()); };
        MnuFormatoFecha->Add(item);
    }
}

void TQQBE::BuildGeneralPage() {
    TSGeneral = new QWidget(PageControl1);
    TSGeneral->setObjectName(QStringLiteral("TSGeneral"));
    PageControl1->addTab(TSGeneral, QStringLiteral("&General"));
    auto* page = new QHBoxLayout(TSGeneral);

    // Criteria
    auto* left = new QVBoxLayout;
    page->addLayout(left, 3);
    auto* top = new QHBoxLayout;
    left->addLayout(top);
    Edit1 = new QLineEdit(TSGeneral);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Buscar campo"));
    top->addWidget(Edit1, 1);
    QsCmbCodigo1 = new QComboBox(TSGeneral);
    QsCmbCodigo1->setObjectName(QStringLiteral("QsCmbCodigo1"));
    SetControlHint(QsCmbCodigo1, QStringLiteral("Condiciones posibles para filtro"));
    // Filled in table order, because QsCmbCodigo1Change uses the combo index directly as an
    // operator position.
    for (const TOperador& op : Operadores())
        QsCmbCodigo1->addItem(QStringLiteral("%1   %2")
                                  .arg(QString::fromUtf8(op.formula), -22)
                                  .arg(QString::fromUtf8(op.nombre)),
                              QString::fromUtf8(op.codigo));
    // Starts with no operator chosen; otherwise the first one would look selected without having
    // been put into a row.
    QsCmbCodigo1->setCurrentIndex(-1);
    top->addWidget(QsCmbCodigo1, 1);

    StringGrid1 = new TQbeStringGrid(TSGeneral, QStringLiteral("StringGrid1"));
    // Description, expression, type and column name. Other methods address these columns by
    // number: 1 is the typed text, 2 the type letter and 3 the column as written in SQL.
    StringGrid1->setColumnCount(4);
    StringGrid1->setItemDelegate(new TQbeGridDelegate(StringGrid1, this));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    SetControlHint(StringGrid1, kGridHint);
    left->addWidget(StringGrid1, 1);

    auto* buttons = new QHBoxLayout;
    left->addLayout(buttons);
    SpdBttnAceptar =
        Button(TSGeneral, "SpdBttnAceptar", QStringLiteral("Aceptar"), QStringLiteral("Aceptar Selección"));
    SpdBttnCancelar = Button(TSGeneral, "SpdBttnCancelar", QStringLiteral("Cancelar"));
    SpdBttnLimpiar = Button(TSGeneral, "SpdBttnLimpiar", QStringLiteral("Limpiar"));
    SpBttnAyuda =
        Button(TSGeneral, "SpBttnAyuda", QStringLiteral("Ayuda"), QStringLiteral("Ayuda Acerca de QBE"));
    for (TSpeedButton* b : {SpdBttnAceptar, SpdBttnCancelar, SpdBttnLimpiar, SpBttnAyuda})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* about = new QHBoxLayout;
    left->addLayout(about);
    QBE = new TLabel(TSGeneral, QStringLiteral("QBE"), QString::fromUtf8(kProducto));
    Label1 = new TLabel(TSGeneral, QStringLiteral("Label1"), QString::fromUtf8(kVersion));
    Label2 = new TLabel(TSGeneral, QStringLiteral("Label2"), QString::fromUtf8(kPropiedad));
    // Left without text here; FormShow gives it its caption.
    LblNada = new TLabel(TSGeneral, QStringLiteral("LblNada"));
    ImgTervix = new TLabel(TSGeneral, QStringLiteral("ImgTervix"), QStringLiteral("<b>TERVIX</b>"));
    SetControlHint(ImgTervix, QString::fromUtf8(kProducto));
    for (TLabel* l : {QBE, Label1, Label2, LblNada})
        about->addWidget(l);
    about->addStretch(1);
    about->addWidget(ImgTervix);

    // Order list
    auto* right = new QVBoxLayout;
    page->addLayout(right, 1);
    right->addWidget(
        new TLabel(TSGeneral, QStringLiteral("PnlOrdenamiento"), QStringLiteral("Campos Ordenamiento")));
    ListBoxO = new QListWidget(TSGeneral);
    ListBoxO->setObjectName(QStringLiteral("ListBoxO"));
    SetControlHint(ListBoxO, QStringLiteral("Campos sobre los cuales se va a ordenar"));
    right->addWidget(ListBoxO, 1);
    RdGrpOrden = new QGroupBox(TSGeneral);
    RdGrpOrden->setObjectName(QStringLiteral("RdGrpOrden"));
    SetControlHint(RdGrpOrden, QStringLiteral("Seleccione el(los) campos de ordenamiento"));
    // Both radio buttons share this group box as parent, which makes Qt keep exactly one of them
    // checked.
    auto* radios = new QHBoxLayout(RdGrpOrden);
    RdBttnAsc = new QRadioButton(QStringLiteral("Asc"), RdGrpOrden);
    RdBttnAsc->setObjectName(QStringLiteral("RdBttnAsc"));
    RdBttnDesc = new QRadioButton(QStringLiteral("Desc"), RdGrpOrden);
    RdBttnDesc->setObjectName(QStringLiteral("RdBttnDesc"));
    RdBttnAsc->setChecked(true);
    radios->addWidget(RdBttnAsc);
    radios->addWidget(RdBttnDesc);
    right->addWidget(RdGrpOrden);
    auto* orderButtons = new QHBoxLayout;
    right->addLayout(orderButtons);
    SpdBtnCriterio = Button(TSGeneral, "SpdBtnCriterio", QStringLiteral("Ordenar"));
    SpbArriba = Button(TSGeneral, "SpbArriba", QStringLiteral("▲"), QStringLiteral("Aumentar Prioridad"));
    SpbAbajo = Button(TSGeneral, "SpbAbajo", QStringLiteral("▼"), QStringLiteral("Disminuir Prioridad"));
    SpdBttnBorrado =
        Button(TSGeneral, "SpdBttnBorrado", QStringLiteral("✕"), QStringLiteral("Eliminar Elemento"));
    for (TSpeedButton* b : {SpdBtnCriterio, SpbArriba, SpbAbajo, SpdBttnBorrado})
        orderButtons->addWidget(b);

    // Saved queries
    right->addWidget(
        new TLabel(TSGeneral, QStringLiteral("PnlHistorial"), QStringLiteral("Historial Consultas")));
    LstVwConsulta = new QListWidget(TSGeneral);
    LstVwConsulta->setObjectName(QStringLiteral("LstVwConsulta"));
    LstVwConsulta->setViewMode(QListView::ListMode);
    LstVwConsulta->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    right->addWidget(LstVwConsulta, 1);
    auto* historyButtons = new QHBoxLayout;
    right->addLayout(historyButtons);
    SpdBttnAnterior =
        Button(TSGeneral, "SpdBttnAnterior", QStringLiteral("◀"), QStringLiteral("Anterior Consulta"));
    SpdBttnSiguiente =
        Button(TSGeneral, "SpdBttnSiguiente", QStringLiteral("▶"), QStringLiteral("Siguiente Consulta"));
    SpdBttnBorraConsulta = Button(TSGeneral, "SpdBttnBorraConsulta", QStringLiteral("Borrar"),
                                  QStringLiteral("Borrar Consulta"));
    SpdBttnNueva =
        Button(TSGeneral, "SpdBttnNueva", QStringLiteral("Nueva"), QStringLiteral("Nueva Consulta"));
    for (TSpeedButton* b : {SpdBttnAnterior, SpdBttnSiguiente, SpdBttnBorraConsulta, SpdBttnNueva})
        historyButtons->addWidget(b);

    // Handlers
    Connect(Edit1, &QLineEdit::textChanged, this, &TQQBE::Edit1Change);
    // The activated signal also fires when the user picks the entry that is already current, so
    // the same operator can be put into several rows one after another.
    Connect(QsCmbCodigo1, &QComboBox::activated, this, &TQQBE::QsCmbCodigo1Change);
    Connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PppMnExpresiones->Popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    Connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { StringGrid1DblClick(StringGrid1, row, column); });
    SpdBttnAceptar->OnClick = [this](QObject*) { SpdBttnAceptarClick(); };
    SpdBttnCancelar->OnClick = [this](QObject*) { SpdBttnCancelarClick(); };
    SpdBttnLimpiar->OnClick = [this](QObject*) { SpdBttnLimpiarClick(); };
    SpdBtnCriterio->OnClick = [this](QObject*) { SpdBtnCriterioClick(); };
    SpbArriba->OnClick = [this](QObject*) { SpbArribaClick(); };
    SpbAbajo->OnClick = [this](QObject*) { SpbAbajoClick(); };
    SpdBttnBorrado->OnClick = [this](QObject*) { SpdBttnBorradoClick(); };
    // The clicked signal is used and not toggled: toggled would fire for both buttons at each
    // change, and also when code sets the direction.
    Connect(RdBttnAsc, &QRadioButton::clicked, this, [this] { RdGrpOrdenClick(); });
    Connect(RdBttnDesc, &QRadioButton::clicked, this, [this] { RdGrpOrdenClick(); });
    Connect(LstVwConsulta, &QListWidget::itemClicked, this, &TQQBE::LstVwConsultaClick);
    // Unlike itemClicked, itemChanged also fires when code changes an item of the list, so the
    // handler can run without any edit by the user.
    Connect(LstVwConsulta, &QListWidget::itemChanged, this, &TQQBE::LstVwConsultaEdited);
    // Previous and next share one handler, and the sender passed to it is all that differs between
    // the two calls.
    SpdBttnAnterior->OnClick = [this](QObject* s) { SpdBttnAnteriorClick(s); };
    SpdBttnSiguiente->OnClick = [this](QObject* s) { SpdBttnAnteriorClick(s); };
    SpdBttnBorraConsulta->OnClick = [this](QObject*) { SpdBttnBorraConsultaClick(); };
    SpdBttnNueva->OnClick = [this](QObject*) { SpdBttnNuevaClick(); };
}

void TQQBE::BuildConsultasPage() {
    TSConsulta = new QWidget(PageControl1);
    TSConsulta->setObjectName(QStringLiteral("TSConsulta"));
    PageControl1->addTab(TSConsulta, QStringLiteral("&Consultas"));
    auto* page = new QVBoxLayout(TSConsulta);
    Label3 = new TLabel(
        TSConsulta, QStringLiteral("Label3"),
        QStringLiteral("Al realizar este tipo de filtros no es posible realizar modificaciones a los "
                       "datos seleccionados."));
    Label4 = new TLabel(
        TSConsulta, QStringLiteral("Label4"),
        QStringLiteral("Para realizar modificaciones a los datos por favor realice nuevamente QBE "
                       "sin seleccionar algun filtro o utilice el boton de Seleccionar Dato que se "
                       "encuentra en la forma principal."));
    Label4->setWordWrap(true);
    page->addWidget(Label3);
    page->addWidget(Label4);

    auto* body = new QHBoxLayout;
    page->addLayout(body, 1);
    GBIndi = new QGroupBox(QStringLiteral("  Realizar Filtro por  "), TSConsulta);
    GBIndi->setObjectName(QStringLiteral("GBIndi"));
    auto* boxes = new QVBoxLayout(GBIndi);
    // Creates a status check box, adds it to the group's layout and returns it, so that layout
    // order follows the order of the calls below.
    auto box = [&](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, GBIndi);
        b->setObjectName(QString::fromLatin1(name));
        boxes->addWidget(b);
        return b;
    };
    CBIndActiA = box("CBIndActiA", QStringLiteral("Activos"));
    CBIndActiI = box("CBIndActiI", QStringLiteral("Inactivos"));
    CBIndActiP = box("CBIndActiP", QStringLiteral("Pensionados"));
    CBIndActiJ = box("CBIndActiJ", QStringLiteral("Jubilados"));
    CBIndActiB = box("CBIndActiB", QStringLiteral("Beneficiarios"));
    boxes->addStretch(1);
    body->addWidget(GBIndi);

    PCFiltros = new QTabWidget(TSConsulta);
    PCFiltros->setObjectName(QStringLiteral("PCFiltros"));
    body->addWidget(PCFiltros, 1);
    // Builds one tab with its check box and two-column grid. The last two parameters are
    // references to the members, which are filled in here; the row count must match that table's
    // share of QbeExtraFilters, 20 for contracts and 8 for employees.
    auto filterTab = [&](const char* tabName, const QString& caption, const char* boxName,
                         const char* gridName, int rows, QCheckBox*& check, TQbeStringGrid*& grid) {
        auto* tab = new QWidget(PCFiltros);
        tab->setObjectName(QString::fromLatin1(tabName));
        PCFiltros->addTab(tab, caption);
        auto* v = new QVBoxLayout(tab);
        check = new QCheckBox(QStringLiteral("Realizar Filtros"), tab);
        check->setObjectName(QString::fromLatin1(boxName));
        v->addWidget(check);
        grid = new TQbeStringGrid(tab, QString::fromLatin1(gridName));
        grid->setColumnCount(2);
        grid->setRowCount(rows);
        grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE")});
        // Keeps the user from shrinking a column below the wider caption: the measured width of
        // the text plus 24 pixels for margins.
        grid->horizontalHeader()->setMinimumSectionSize(
            grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("EXPRESION QBE")) + 24);
        grid->setItemDelegate(new TQbeGridDelegate(grid, this));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The grid starts disabled to match its check box, which starts unticked.
        grid->setEnabled(false);
        v->addWidget(grid, 1);
        return tab;
    };
    TSContratos = filterTab("TSContratos", QStringLiteral("Contratos"), "CBAdicContr", "SGAdicContr",
                            kQbeContractFilters, CBAdicContr, SGAdicContr);
    TbsEmpleado = filterTab("TbsEmpleado", QStringLiteral("Biodata"), "CBAdicEmple", "SGAdicEmple",
                            kQbeEmployeeFilters, CBAdicEmple, SGAdicEmple);

    auto* buttons = new QHBoxLayout;
    page->addLayout(buttons);
    SpeedButton1 = Button(TSConsulta, "SpeedButton1", QStringLiteral("Aceptar"));
    SpeedButton2 = Button(TSConsulta, "SpeedButton2", QStringLiteral("Cancelar"));
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addStretch(1);

    // The buttons of this page lead to the same handlers as those of the general page, so
    // accepting here goes through the same checks.
    SpeedButton1->OnClick = [this](QObject*) { SpdBttnAceptarClick(); };
    SpeedButton2->OnClick = [this](QObject*) { SpdBttnCancelarClick(); };
    // A clicked signal comes only from the user. Code that calls setChecked on these boxes has to
    // call the handler itself, as SpdBttnLimpiarClick does.
    Connect(CBAdicContr, &QCheckBox::clicked, this, [this] { CBAdicContrClick(); });
    Connect(CBAdicEmple, &QCheckBox::clicked, this, [this] { CBAdicEmpleClick(); });
    for (TQbeStringGrid* g : {SGAdicContr, SGAdicEmple}) {
        Connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& pos) { PppMnExpresiones->Popup(g->viewport()->mapToGlobal(pos)); });
        Connect(g, &QTableWidget::cellDoubleClicked, this,
                [this, g](int row, int column) { StringGrid1DblClick(g, row, column); });
    }
}

// ---------------------------------------------------------------------------------------------
// Calling the dialog

bool TQQBE::FboGn_LlamarQBE(TQbeDialogState& state, TQbeCriteria& criteria) {
    // Works on a copy of the state, so nothing typed reaches the caller before the dialog has
    // closed. The acceptance flag and the criteria are reset here because the same object can be
    // called again.
    FState = state;
    FAceptado = false;
    FCriteria = TQbeCriteria();
    FNameOwner = parentWidget() ? QString::fromLatin1(parentWidget()->metaObject()->className()) : QString();
    FRestringido = state.Restingir;
    // Asked whenever nothing is typed, whatever the button says.
    FPreguntaTodos = true;
    // The dialog reads and writes its dates with this format; the session's own stays as it is.
    FStFormatoFecha = state.FormatoFecha.trimmed();
    if (FStFormatoFecha.isEmpty())
        FStFormatoFecha = FormatSettings().ShortDateFormat;
    SetupConsultas();
    gStTabla = QbePrefijoTabla(state.FStTabla, state.Campos);

    // Must be set before FillGrid, which writes this text into the empty date cells. It keeps the
    // opening format even if the user picks another one later, so those cells are still recognised
    // as unfilled.
    FStFormatoSesion = FStFormatoFecha;
    FillGrid();
    PrepararConsultas();
    // The order is chosen anew in each call; the expressions come back from the caller's state but
    // the order list does not.
    ListBoxO->clear();
    ShowModal();

    // A cancelled dialog leaves the caller's criteria and field expressions as they were. The
    // status letters, the extra filter settings and the date format are copied back either way.
    const bool accepted = FAceptado;
    if (accepted) {
        criteria = FCriteria;
        state.Campos = FState.Campos;
    }
    state.FStValorIndicador = FState.FStValorIndicador;
    state.FBoFiltroAdicionalContr = FState.FBoFiltroAdicionalContr;
    state.FBoFiltroAdicionalEmple = FState.FBoFiltroAdicionalEmple;
    state.Valores = FState.Valores;
    state.FormatoFecha = FStFormatoFecha;
    return accepted;
}

void TQQBE::FillGrid() {
    // Drops the items of an earlier call, so no expression or type survives from a different field
    // list.
    StringGrid1->clearContents();
    StringGrid1->setColumnCount(4);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE"),
                                            QStringLiteral("TIPO"), QStringLiteral("CAMPO")});
    StringGrid1->setRowCount(int(FState.Campos.size()));
    for (int i = 0; i < FState.Campos.size(); ++i) {
        const TArCampos& c = FState.Campos[i];
        StringGrid1->SetCell(i, 0, c.lStDescCampo);
        StringGrid1->SetCell(i, 2, c.lStTipoCampo);
        StringGrid1->SetCell(i, 3, c.lStNombCampo);
    }
    MostrarExpresiones(FState.Campos);
    // Every column at least as wide as its caption and its texts.
    StringGrid1->resizeColumnsToContents();
    // Places the cursor on the first expression, so that the operator combo and the calendar have
    // a row to act on.
    if (StringGrid1->rowCount() > 0)
        StringGrid1->setCurrentCell(0, 1);
}

// Writes the expressions into column 1, showing the date format as a prompt in date rows without
// one. The loop stops at the shorter of list and grid, so a list of another length cannot run past
// the rows.
void TQQBE::MostrarExpresiones(const QList<TArCampos>& campos) {
    for (int i = 0; i < campos.size() && i < StringGrid1->rowCount(); ++i) {
        const TArCampos& c = campos[i];
        const bool date = c.lStTipoCampo == QLatin1String("D");
        StringGrid1->SetCell(i, 1, date && c.lStValoCampo.isEmpty() ? FStFormatoSesion : c.lStValoCampo);
    }
}

// Reads the grid back into a copy of the field list; FState itself is not changed. An open editor
// is committed first, or its text would be missing from the result.
QList<TArCampos> TQQBE::CamposDeLaGrilla() const {
    QList<TArCampos> out = FState.Campos;
    StringGrid1->CommitEdit();
    for (int i = 0; i < out.size(); ++i) {
        const QString e = StringGrid1->Cell(i, 1);
        // The date placeholder is no expression of the user's.
        const bool placeholder = out[i].lStTipoCampo == QLatin1String("D") &&
                                 e.trimmed().compare(FStFormatoSesion.trimmed(), Qt::CaseInsensitive) == 0;
        // With the opening format "dd/mm/yyyy", a date row showing " DD/MM/YYYY " reads as empty,
        // while the same text in a text row is kept as typed.
        out[i].lStValoCampo = placeholder ? QString() : e;
    }
    return out;
}

TQbeCriteria TQQBE::AsignarSQL(QList<TArCampos>& nombres1) {
    // Copies the grid's expressions into the caller's list and builds the criteria from that list.
    // It receives both formats: the opening one identifies the prompt, the current one reads the
    // dates. An expression that cannot be read raises EQbeCriterio, which FormCloseQuery handles.
    const QList<TArCampos> grid = CamposDeLaGrilla();
    for (int i = 0; i < nombres1.size() && i < grid.size(); ++i)
        nombres1[i].lStValoCampo = grid[i].lStValoCampo;
    return QbeAsignarSQL(nombres1, Ordenamiento(), gStTabla, FStFormatoSesion,
                         QbeDateSettings(FStFormatoFecha));
}

bool TQQBE::TodoVacio() const {
    // Looks at the expressions of the general grid only. Status boxes and extra filters do not
    // count, and a date row that still shows its prompt counts as empty.
    for (const TArCampos& c : CamposDeLaGrilla())
        if (!c.lStValoCampo.trimmed().isEmpty())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TQQBE::FormShow() {
    PageControl1->setCurrentWidget(TSGeneral);
    Edit1->setFocus();
    LblNada->SetCaption(QString::fromUtf8(kNada));
    const auto& rows = QbeExtraFilters();
    // The 28 filter rows are split over two grids: rows 0 to 19 go to the contract grid at the
    // same index, and row 20 becomes row 0 of the employee grid, row 27 its row 7.
    for (int i = 0; i < kQbeExtraFilters; ++i) {
        TQbeStringGrid* grid = i < kQbeContractFilters ? SGAdicContr : SGAdicEmple;
        grid->SetCell(i < kQbeContractFilters ? i : i - kQbeContractFilters, 0,
                      QString::fromUtf8(rows[std::size_t(i)].caption));
    }
}

void TQQBE::done(int r) {
    // Remembers how the dialog is being closed before the base class goes on, because
    // FormCloseQuery decides by it. Escape arrives as QDialog::Rejected and is recorded as
    // mrCancel.
    FCierre = r == QDialog::Rejected ? int(mrCancel) : r;
    TForm::done(r);
}

void TQQBE::ShowError(const QString& text) {
    Dialogs().MessageBox(text, Caption(), MB_OK | MB_ICONWARNING);
}

void TQQBE::FormCloseQuery(bool& CanClose) {
    // Only an OK is checked. Any other way of closing passes at once and leaves FAceptado false,
    // so the caller sees a cancelled dialog.
    if (FCierre != mrOk)
        return;
    // Text still in a cell editor of any of the three grids must be in its cell before the checks
    // below read it.
    for (TQbeStringGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple})
        g->CommitEdit();
    // The restricted case comes before the question, so a user who must filter is never offered
    // all the records.
    if (FRestringido && TodoVacio()) {
        Dialogs().MessageBox(QStringLiteral("Query Restringido a Filtrar Siempre"), QString(),
                             MB_OK | MB_ICONWARNING);
        CanClose = false;
        return;
    }
    // The message box is reached only when the question is wanted and the grid is empty. Any
    // answer but Yes returns the user to the dialog.
    if (FPreguntaTodos && TodoVacio() &&
        Dialogs().MessageBox(QStringLiteral("Consulta Todos los Registros ?"), QString(),
                             MB_YESNO | MB_ICONQUESTION) != IDYES) {
        CanClose = false;
        return;
    }
    // The second page is gathered first and then validated; a failure there stops the close before
    // any criteria are built.
    RecogerConsultas();
    if (!ConsultasValidas()) {
        CanClose = false;
        return;
    }
    // The criteria are built on a copy, so a failed expression leaves the field list in FState as
    // it was.
    QList<TArCampos> campos = FState.Campos;
    try {
        FCriteria = AsignarSQL(campos);
    } catch (const EQbeCriterio& e) {
        // The dialog stays open on the row, so the user can mend it.
        PageControl1->setCurrentWidget(TSGeneral);
        // The row in the exception can be used directly as a grid row because list and grid have
        // the same order.
        StringGrid1->setCurrentCell(e.Row, 1);
        ShowError(e.Message());
        CanClose = false;
        return;
    }
    // Reached only when every check has passed. FAceptado is set last, as it is what lets the
    // caller receive the criteria and expressions.
    FState.Campos = campos;
    FAceptado = true;
}

void TQQBE::FormKeyPress() {
    // Enter sets the OK result, which leads to the same checks in FormCloseQuery as the accept
    // button.
    SetModalResult(mrOk);
}

void TQQBE::SpdBttnAceptarClick() {
    // A ticked status or extra filter box means the query is narrowed even with an empty grid, so
    // the question about showing all records is dropped. Ticking only "Activos" and accepting, for
    // example, closes without it.
    for (QCheckBox* b :
         {CBIndActiA, CBIndActiI, CBIndActiP, CBIndActiJ, CBIndActiB, CBAdicContr, CBAdicEmple})
        if (b->isChecked())
            FPreguntaTodos = false;
    SetModalResult(mrOk);
}

void TQQBE::SpdBttnCancelarClick() {
    SetModalResult(mrCancel);
}

void TQQBE::SpdBttnLimpiarClick() {
    // Date rows go back to the prompt and not to a blank, the same look MostrarExpresiones gives
    // them.
    for (int i = 0; i < StringGrid1->rowCount(); ++i)
        StringGrid1->SetCell(i, 1,
                             StringGrid1->Cell(i, 2) == QLatin1String("D") ? FStFormatoSesion : QString());
    for (QCheckBox* b :
         {CBIndActiA, CBIndActiI, CBIndActiP, CBIndActiJ, CBIndActiB, CBAdicContr, CBAdicEmple})
        b->setChecked(false);
    // setChecked does not emit clicked, so the handlers are called by hand to bring the two filter
    // tabs in line with their cleared boxes.
    CBAdicContrClick();
    CBAdicEmpleClick();
}

// ---------------------------------------------------------------------------------------------
// Operator and date help

void TQQBE::Edit1Change(const QString& text) {
    // Moves to the first row whose description contains the text, ignoring case. An empty text is
    // contained in every description, so clearing the search goes back to the first row; with no
    // match the current cell stays.
    const QString wanted = text.toLower();
    for (int i = 0; i < StringGrid1->rowCount(); ++i)
        if (StringGrid1->Cell(i, 0).toLower().contains(wanted)) {
            StringGrid1->setCurrentCell(i, 1);
            StringGrid1->scrollToItem(StringGrid1->item(i, 1), QAbstractItemView::PositionAtTop);
            return;
        }
}

void TQQBE::QsCmbCodigo1Change(int index) {
    const int row = StringGrid1->currentRow();
    if (row < 0 || index < 0 || index >= int(Operadores().size()))
        return;
    // Replaces the whole expression of the current row, whereas the same operator chosen from the
    // context menu is appended to it.
    StringGrid1->SetCell(row, 1, QString::fromUtf8(Operadores()[std::size_t(index)].codigo));
}

TQbeStringGrid* TQQBE::GridActivo() const {
    // Picks the grid a menu click is meant for: first the one that has the focus or contains the
    // focused widget, such as a cell editor, then one with an open editor, and the general grid
    // when neither is found.
    const QWidget* focus = QApplication::focusWidget();
    for (TQbeStringGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple})
        if (focus && (focus == g || g->isAncestorOf(focus)))
            return g;
    for (TQbeStringGrid* g : {StringGrid1, SGAdicContr, SGAdicEmple})
        if (g->Editing())
            return g;
    return StringGrid1;
}

void TQQBE::PruebaToken1Click(int position) {
    if (position < 0 || position >= int(Operadores().size()))
        return;
    TQbeStringGrid* grid = GridActivo();
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QString code = QString::fromUtf8(Operadores()[std::size_t(position)].codigo);
    // While a cell is being edited the newest text is in the editor, so the code is appended to
    // that and not to the cell.
    QLineEdit* editor = grid->Editing() ? grid->Editor() : nullptr;
    const QString text = (editor ? editor->text() : grid->Cell(row, 1)) + code;
    grid->SetCell(row, 1, text);
    if (editor) {
        // The editor gets the same text as the cell; otherwise its next commit would overwrite the
        // cell without the operator. The cursor goes to the end so the user can type the value.
        editor->setText(text);
        editor->end(false);
    }
}

void TQQBE::SetupFechaQBEClick(const QString& caption) {
    // Removes the ampersand that menu captions use to mark a shortcut key, as it is not part of
    // the format. Expressions already typed are not converted to the new format.
    FStFormatoFecha = QString(caption).remove(QLatin1Char('&'));
}

void TQQBE::StringGrid1DblClick(TQbeStringGrid* grid, int row, int column) {
    if (row < 0)
        return;
    // A double click on an expression appends the row's column name, so one field can be compared
    // with another. The extra filter grids have no column 3, so Cell answers an empty text and
    // nothing is added.
    if (column == 1) {
        const QString campo = grid->Cell(row, 3);
        if (!campo.isEmpty())
            grid->SetCell(row, 1, grid->Cell(row, 1) + campo);
    } else if (column == 2 && grid == StringGrid1 && grid->Cell(row, 2) == QLatin1String("D")) {
        AbrirCalendario();
    }
}

void TQQBE::AbrirCalendario() {
    // The calendar lives on the stack and its children belong to it. The handlers can capture it
    // by reference because ShowModal returns before it goes out of scope.
    TForm calendar(this, QStringLiteral("FrmCalendarioQBE"));
    calendar.SetCaption(QStringLiteral("Fecha"));
    auto* layout = new QVBoxLayout(&calendar);
    auto* cal = new QCalendarWidget(&calendar);
    cal->setObjectName(QStringLiteral("QsFchQBE"));
    layout->addWidget(cal);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    TSpeedButton* ok = Button(&calendar, "SpdBttnFechaAceptar", QStringLiteral("Aceptar"));
    TSpeedButton* cancel = Button(&calendar, "SpdBttnFechaCancelar", QStringLiteral("Cancelar"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    ok->OnClick = [&calendar](QObject*) { calendar.SetModalResult(mrOk); };
    cancel->OnClick = [&calendar](QObject*) { calendar.SetModalResult(mrCancel); };
    // Double-clicking a day or pressing Enter on it accepts at once, without the button.
    Connect(cal, &QCalendarWidget::activated, &calendar, [&calendar] { calendar.SetModalResult(mrOk); });
    if (calendar.ShowModal() == mrOk)
        QsFchQBEClick(TDateTime::FromQDate(cal->selectedDate()));
}

void TQQBE::QsFchQBEClick(TDateTime chosen) {
    const int row = StringGrid1->currentRow();
    if (row < 0)
        return;
    // Formats with the current format, the one AsignarSQL later reads dates with.
    const QString date = FormatDateTime(FStFormatoFecha, chosen, QbeDateSettings(FStFormatoFecha));
    QString e = StringGrid1->Cell(row, 1);
    if (e.trimmed() == FStFormatoSesion.trimmed())
        e.clear();
    // An empty or unfilled cell receives the bare date; otherwise the date is added in quotes
    // after the existing text. With the format yyyymmdd and 5 March 2024, an empty cell becomes
    // 20240305 and ">= " becomes ">= '20240305'".
    StringGrid1->SetCell(
        row, 1, e.trimmed().isEmpty() ? date : e.trimmed() + QStringLiteral(" '") + date + QLatin1Char('\''));
}

void TQQBE::keyPressEvent(QKeyEvent* event) {
    // Handles Enter pressed outside a cell editor. It is not passed on, because QDialog would
    // answer it by pressing a default button; other keys, Escape among them, go to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Guarded([this] { FormKeyPress(); });
        return;
    }
    TForm::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

void InstallQbeDialog() {
    // Has to run before the first click on a query button that has no factory of its own. Each
    // call of the factory makes a new dialog with the given widget as its parent, and the returned
    // pointer hands its ownership to the caller.
    QbeCriteriaDialogFactory() = [](QWidget* owner) -> std::unique_ptr<IQbeCriteriaDialog> {
        return std::make_unique<TQQBE>(owner);
    };
}
