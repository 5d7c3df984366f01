/*
 * Builds the dialog in which a report definition is edited: band strips with draggable memos on
 * the left, a property panel and the query list on the right. The dialog works on FWorking, a copy
 * of the report's definition, and Accept() hands that copy back. A released MemoItem calls
 * ObjectMoved(), a panel widget calls PanelChanged(), and both change the object named by
 * FSelected and then let Rebuild() redraw the scene. Rebuild() ends by refilling the panel, with
 * FUpdating raised so that the refill is not taken for an edit.
 */
#include "features/report/ReportDesigner.h"

#include "features/report/BandReport.h"
#include "features/report/ReportQuery.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr double kStripGap = 18; // room for a band's caption above its strip
constexpr double kHandle = 6;    // the resize corner of a memo
} // namespace

// A memo on its band strip: dragging moves it, dragging its lower right corner resizes it.
class TReportDesigner::MemoItem : public QGraphicsRectItem {
public:
    // The rectangle starts at (0, 0) in the item's own coordinates and its place on the scene goes
    // into pos(), so the mouse handlers can read a local position as a size.
    MemoItem(TReportDesigner& d, const TReportObject& o, double bandTop)
        : QGraphicsRectItem(0, 0, o.width, o.height), FDesigner(d), FName(o.name), FBandTop(bandTop) {
        setPos(o.left, bandTop + o.top);
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::white));
        setPen(QPen(Qt::darkGray, 0));
        auto* label =
            new QGraphicsSimpleTextItem(o.type == TReportObjectType::Picture ? o.dataField : o.text, this);
        QFont f(o.font.family);
        // Three quarters of the report's size, but not under 4 points: a size of 8 is drawn at 6,
        // and the 0 that the panel lets through is drawn at 4.
        f.setPointSizeF(std::max(4.0, o.font.sizePt * 0.75));
        f.setBold(o.font.bold);
        label->setFont(f);
        label->setPos(2, 1);
        setToolTip(o.name);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        const QRectF r = rect();
        // On a memo of 100 by 15.12 a press starts a resize when x is beyond 94 and y beyond 9.12;
        // anywhere else it starts a move.
        FResizing = e->pos().x() > r.right() - kHandle && e->pos().y() > r.bottom() - kHandle;
        FDesigner.SelectObject(FName);
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
        if (!FResizing) {
            QGraphicsRectItem::mouseMoveEvent(e);
            return;
        }
        // The upper left corner is the local origin, so the mouse position is the new width and
        // height. The floor of 4 stops the rectangle from turning inside out. The model is not
        // touched before the button is released.
        setRect(0, 0, std::max(4.0, e->pos().x()), std::max(4.0, e->pos().y()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        QGraphicsRectItem::mouseReleaseEvent(e);
        FResizing = false;
        // The strip's top is taken off again because the model counts from the band: an item at
        // scene y 30 on a strip starting at 18 reports a top of 12.
        const QRectF geo(pos().x(), pos().y() - FBandTop, rect().width(), rect().height());
        FDesigner.ObjectMoved(FName, geo);
    }

private:
    TReportDesigner& FDesigner;
    QString FName;
    double FBandTop;
    bool FResizing = false;
};

TReportDesigner::TReportDesigner(TBandReport& report, QWidget* parent)
    : QDialog(parent), FReport(report), FWorking(report.Definition()) {
    setObjectName(QStringLiteral("frxDesigner1"));
    setWindowTitle(QStringLiteral("Diseño del reporte"));
    // FWorking was copied in the initializer list, before this call, so its queries are fetched
    // again afterwards.
    FReport.StoreQueries();
    FWorking.queries = FReport.Definition().queries;

    FScene = new QGraphicsScene(this);
    FView = new QGraphicsView(FScene, this);
    FView->setObjectName(QStringLiteral("DesignView"));
    FView->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* panel = new QFormLayout;
    // One slot serves the whole panel: PanelChanged() reads the properties from the widgets
    // together, whichever of them changed.
    auto spin = [this](double max) {
        auto* s = new QDoubleSpinBox(this);
        s->setRange(0, max);
        s->setDecimals(2);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { PanelChanged(); });
        return s;
    };
    FName = new QLineEdit(this);
    FName->setReadOnly(true);
    FText = new QLineEdit(this);
    // Taken on Enter or loss of focus, since PanelChanged() redraws the scene and rewrites this
    // box, which would disturb typing if done per keystroke.
    connect(FText, &QLineEdit::editingFinished, this, [this] { PanelChanged(); });
    FLeft = spin(4000);
    FTop = spin(4000);
    FWidth = spin(4000);
    FHeight = spin(4000);
    FSize = spin(96);
    FBold = new QCheckBox(this);
    connect(FBold, &QCheckBox::toggled, this, [this] { PanelChanged(); });
    FAlign = new QComboBox(this);
    FAlign->addItems({QStringLiteral("Izquierda"), QStringLiteral("Derecha"), QStringLiteral("Centro"),
                      QStringLiteral("Justificado")});
    connect(FAlign, &QComboBox::currentIndexChanged, this, [this] { PanelChanged(); });
    panel->addRow(QStringLiteral("Nombre"), FName);
    panel->addRow(QStringLiteral("Texto"), FText);
    panel->addRow(QStringLiteral("Izquierda"), FLeft);
    panel->addRow(QStringLiteral("Arriba"), FTop);
    panel->addRow(QStringLiteral("Ancho"), FWidth);
    panel->addRow(QStringLiteral("Alto"), FHeight);
    panel->addRow(QStringLiteral("Tamaño letra"), FSize);
    panel->addRow(QStringLiteral("Negrita"), FBold);
    panel->addRow(QStringLiteral("Alineación"), FAlign);

    FFields = new QComboBox(this);
    // Filled once, from the master band's dataset. Without such a band or dataset the list stays
    // empty, and AddFieldMemo() returns at once on the empty text.
    if (const TReportBand* m = FWorking.FindBand(TReportBandType::MasterData))
        if (TDataSet* ds = FReport.DataSetByName(m->dataSet))
            FFields->addItems(ds->FieldNames());
    auto* addField = new QPushButton(QStringLiteral("Agregar campo"), this);
    connect(addField, &QPushButton::clicked, this, [this] { AddFieldMemo(FFields->currentText()); });
    auto* addMemo = new QPushButton(QStringLiteral("Agregar texto"), this);
    connect(addMemo, &QPushButton::clicked, this, [this] { AddMemo(TReportBandType::PageHeader); });
    auto* del = new QPushButton(QStringLiteral("Eliminar objeto"), this);
    connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    FOrientation = new QComboBox(this);
    FOrientation->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    FOrientation->setCurrentIndex(FWorking.page.orientation == TReportOrientation::Landscape ? 1 : 0);
    // Connected after the combo is filled and its starting index set; otherwise those steps would
    // run SetOrientation(), and so Rebuild(), in the middle of construction.
    connect(FOrientation, &QComboBox::currentIndexChanged, this, [this](int i) {
        SetOrientation(i == 1 ? TReportOrientation::Landscape : TReportOrientation::Portrait);
    });
    panel->addRow(QStringLiteral("Campo"), FFields);
    panel->addRow(addField);
    panel->addRow(addMemo);
    panel->addRow(del);
    panel->addRow(QStringLiteral("Página"), FOrientation);

    FQueries = new QListWidget(this);
    FQueries->setObjectName(QStringLiteral("LstConsultas"));
    FSql = new QPlainTextEdit(this);
    FSql->setObjectName(QStringLiteral("MemSql"));
    for (const TReportQueryDef& q : FWorking.queries)
        FQueries->addItem(q.name);
    connect(FQueries, &QListWidget::currentTextChanged, this, [this](const QString& n) {
        for (const TReportQueryDef& q : FWorking.queries)
            if (q.name == n)
                FSql->setPlainText(q.sql);
    });
    auto* newQuery = new QPushButton(QStringLiteral("Nueva consulta"), this);
    connect(newQuery, &QPushButton::clicked, this, [this] {
        FQueries->addItem(FWorking.UniqueName(QStringLiteral("Consulta")));
        FQueries->setCurrentRow(FQueries->count() - 1);
        // The new name is not in FWorking.queries until it is saved, so the selection handler
        // finds nothing to load and the former query's SQL has to be cleared here.
        FSql->clear();
    });
    auto* saveQuery = new QPushButton(QStringLiteral("Guardar consulta"), this);
    connect(saveQuery, &QPushButton::clicked, this, [this] {
        if (!FQueries->currentItem())
            return;
        try {
            SetQuery(FQueries->currentItem()->text(), FSql->toPlainText());
        } catch (const Exception& e) {
            Dialogs().MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
        }
    });
    panel->addRow(QStringLiteral("Consultas"), FQueries);
    panel->addRow(FSql);
    panel->addRow(newQuery);
    panel->addRow(saveQuery);

    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    auto* right = new QVBoxLayout;
    right->addLayout(panel);
    right->addStretch();
    right->addWidget(ok);
    right->addWidget(cancel);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(FView, 1);
    lay->addLayout(right);
    resize(1100, 700);
    // Comes last because it writes into the panel's widgets, which must exist by then.
    Rebuild();
}

TReportDesigner::~TReportDesigner() = default;

bool TReportDesigner::ShowModalDesigner() {
    const int r = Dialogs().ShowModal(this);
    if (r != QDialog::Accepted)
        return false;
    // This is the class's own method, not QDialog::accept(): it writes the copy back and does not
    // close anything. The buttons merely set the dialog's result, so a cancelled dialog leaves the
    // report's definition without the edits.
    Accept();
    return true;
}

// Finds the band by address, so b must be an element of FWorking.bands and not a copy. With bands
// 40 and 20 high the first strip starts at 18 and the second at 18 + 40 + 18 = 76.
double TReportDesigner::BandTop(const TReportBand& b) const {
    double y = kStripGap;
    for (const TReportBand& o : FWorking.bands) {
        if (&o == &b)
            return y;
        y += o.height + kStripGap;
    }
    return y;
}

void TReportDesigner::Rebuild() {
    FScene->clear();
    const double w = FWorking.page.PrintableWidth();
    for (const TReportBand& b : FWorking.bands) {
        const double top = BandTop(b);
        auto* caption = FScene->addSimpleText(b.name);
        caption->setPos(0, top - kStripGap + 2);
        auto* strip = FScene->addRect(0, top, w, b.height, QPen(Qt::gray, 0), QBrush(QColor(245, 245, 250)));
        // Puts the strips behind captions and memos, so a memo that hangs over into the next band
        // is not covered by that band's strip.
        strip->setZValue(-1);
        for (const TReportObject& o : b.objects) {
            auto* item = new MemoItem(*this, o, top);
            FScene->addItem(item);
            // An exact comparison is enough here because SelectObject() stores the name as the
            // model spells it.
            item->setSelected(o.name == FSelected);
        }
    }
    // Set by hand because a scene's automatic rectangle grows but does not shrink when items go
    // away.
    FScene->setSceneRect(FScene->itemsBoundingRect().adjusted(-10, -10, 10, 10));
    ShowProperties();
}

// Looks the object up by name on each call, so no pointer into the object lists is kept while they
// change. Gives null when nothing is selected or the name is gone.
TReportObject* TReportDesigner::Selected() {
    return FSelected.isEmpty() ? nullptr : FWorking.FindObject(FSelected);
}

bool TReportDesigner::SelectObject(const QString& name) {
    if (!FWorking.FindObject(name))
        return false;
    // The lookup ignores case; keeping the object's own spelling lets Rebuild() and
    // DeleteSelected() compare names exactly.
    FSelected = FWorking.FindObject(name)->name;
    ShowProperties();
    return true;
}

// Setting a widget emits its change signal. Without FUpdating the first setter would make
// PanelChanged() write values still shown for the former object into the newly selected one. With
// no selection the panel shows blanks and zeros.
void TReportDesigner::ShowProperties() {
    FUpdating = true;
    const TReportObject* o = Selected();
    FName->setText(o ? o->name : QString());
    FText->setText(o ? o->text : QString());
    FLeft->setValue(o ? o->left : 0);
    FTop->setValue(o ? o->top : 0);
    FWidth->setValue(o ? o->width : 0);
    FHeight->setValue(o ? o->height : 0);
    FSize->setValue(o ? o->font.sizePt : 0);
    FBold->setChecked(o && o->font.bold);
    // The combo's entries must stand in the numeric order of TReportHAlign, as the index is cast
    // here and back again in PanelChanged().
    FAlign->setCurrentIndex(o ? int(o->hAlign) : 0);
    FUpdating = false;
}

void TReportDesigner::PanelChanged() {
    TReportObject* o = Selected();
    if (FUpdating || !o)
        return;
    // A memo bound to a field keeps its text, which holds the field expression; what was typed is
    // replaced by the next refill of the panel. SetSelectedText() is the way to unbind it.
    if (o->dataField.isEmpty())
        o->text = FText->text();
    o->left = FLeft->value();
    o->top = FTop->value();
    o->width = FWidth->value();
    o->height = FHeight->value();
    o->font.sizePt = FSize->value();
    o->font.bold = FBold->isChecked();
    o->hAlign = TReportHAlign(FAlign->currentIndex());
    Rebuild();
}

// Takes the geometry in band coordinates and selects the object first, because the two calls below
// act on the selection.
void TReportDesigner::ObjectMoved(const QString& name, const QRectF& rect) {
    if (!SelectObject(name))
        return;
    MoveSelected(rect.left(), rect.top());
    ResizeSelected(rect.width(), rect.height());
}

// Negative positions become 0, so a memo dragged above its band snaps to the band's top. There is
// no limit to the right or below, and the memo stays in its band even when dropped over another
// strip.
void TReportDesigner::MoveSelected(double left, double top) {
    if (TReportObject* o = Selected()) {
        o->left = std::max(0.0, left);
        o->top = std::max(0.0, top);
        Rebuild();
    }
}

void TReportDesigner::ResizeSelected(double width, double height) {
    if (TReportObject* o = Selected()) {
        o->width = std::max(1.0, width);
        o->height = std::max(1.0, height);
        Rebuild();
    }
}

// Clears the field binding along with the new text, after which the panel may edit the text too.
void TReportDesigner::SetSelectedText(const QString& text) {
    if (TReportObject* o = Selected()) {
        o->text = text;
        o->dataSet.clear();
        o->dataField.clear();
        Rebuild();
    }
}

// Does nothing without a master band or a field name. The header memo is optional: without a
// header band just the data memo is added.
void TReportDesigner::AddFieldMemo(const QString& field) {
    TReportBand* master = FWorking.FindBand(TReportBandType::MasterData);
    if (!master || field.isEmpty())
        return;
    TReportBand* header = FWorking.FindBand(TReportBandType::Header);
    double left = 0, width = 80;
    // The new column starts at the furthest right edge and takes the width of the last object in
    // the list. Objects at 0 and 80 with widths 80 and 60 give left 140 and width 60; an empty
    // band gives 0 and 80.
    for (const TReportObject& o : master->objects) {
        left = std::max(left, o.left + o.width);
        width = o.width;
    }
    QString label = field;
    if (TDataSet* ds = FReport.DataSetByName(master->dataSet))
        if (TField* f = ds->FindField(field))
            label = f->DisplayLabel();
    TReportObject data;
    data.name = FWorking.UniqueName(QStringLiteral("Memo"));
    data.left = left;
    data.width = width;
    data.height = std::max(15.12, master->height);
    data.font.sizePt = 8;
    data.dataSet = master->dataSet;
    data.dataField = field.toUpper();
    // Written in the form that ReportExpression::Expand() reads: for dataset Ds and field total
    // the text is [Ds."TOTAL"].
    data.text = QStringLiteral("[%1.\"%2\"]").arg(master->dataSet, data.dataField);
    data.stretch = TReportStretch::MaxHeight;
    master->objects.push_back(data);
    if (header) {
        TReportObject title = data;
        // The data memo is already in its band, so UniqueName() cannot hand out its name a second
        // time.
        title.name = FWorking.UniqueName(QStringLiteral("Memo"));
        title.dataSet.clear();
        title.dataField.clear();
        title.text = label;
        title.font.bold = true;
        title.hAlign = TReportHAlign::Center;
        header->objects.push_back(title);
    }
    FSelected = data.name;
    Rebuild();
}

void TReportDesigner::AddMemo(TReportBandType type) {
    TReportBand* b = FWorking.FindBand(type);
    if (!b)
        return;
    TReportObject o;
    o.name = FWorking.UniqueName(QStringLiteral("Memo"));
    o.width = 100;
    o.height = 15.12;
    o.text = QStringLiteral("Texto");
    b->objects.push_back(o);
    FSelected = o.name;
    Rebuild();
}

void TReportDesigner::DeleteSelected() {
    for (TReportBand& b : FWorking.bands)
        for (auto it = b.objects.begin(); it != b.objects.end(); ++it)
            if (it->name == FSelected) {
                // The erase invalidates the iterators of this list, so the method must return
                // before either loop goes on. The selection is cleared before the rebuild so that
                // the panel comes up blank.
                b.objects.erase(it);
                FSelected.clear();
                Rebuild();
                return;
            }
}

void TReportDesigner::SetOrientation(TReportOrientation o) {
    FWorking.page.orientation = o;
    // Read after the orientation is stored, since the width comes from the same page. Objects keep
    // their positions and sizes, even where they reach past the new width.
    for (TReportBand& b : FWorking.bands)
        b.width = FWorking.page.PrintableWidth();
    Rebuild();
}

// Adds or replaces a query in the working copy. The check runs first, so refused SQL leaves
// FWorking as it was.
void TReportDesigner::SetQuery(const QString& name, const QString& sql) {
    TBmFrxDataSet::CheckSingleSelect(sql);
    for (TReportQueryDef& q : FWorking.queries)
        if (q.name.compare(name, Qt::CaseInsensitive) == 0) {
            TBmFrxDataSet probe(nullptr, name);
            // The stored definition is loaded before the new SQL is set, so the probe starts from
            // the existing query and not from a blank one.
            probe.Assign(q);
            probe.SetSQL(sql);
            q = probe.Definition();
            return;
        }
    TBmFrxDataSet probe(nullptr, name);
    probe.SetSQL(sql);
    FWorking.queries.push_back(probe.Definition());
    // A new query is also listed as a dataset of the report, unless the name is there already in
    // any case.
    if (!FWorking.dataSets.contains(name, Qt::CaseInsensitive))
        FWorking.dataSets << name;
}

void TReportDesigner::Accept() {
    FReport.Assign(FWorking);
}
