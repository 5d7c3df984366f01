/*
 * Builds and drives the dialog in which the user picks one unit of an organisation tree. Choosing
 * a tree in the combo places QryGnArbol on its row, and the node queries then take their company
 * and tree code from that row, so its cursor must stay there until the dialog is accepted. Nodes
 * are read one parent at a time as they are opened, or all at once when the search is switched on,
 * since the search only looks at nodes already in the view. Accepting turns the current node and
 * its ancestors into the public result fields.
 */
#include "framework/tree/UArbol.h"

#include "framework/data/USClientDataSet.h"
#include "framework/tree/DGnArbol.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// rolHijosLeidos: the node's children were read (the node may have none).
enum Rol { rolRmtAniv = Qt::UserRole, rolRmtAnte, rolCodNive, rolNumNive, rolNombre, rolHijosLeidos };

// Shared start of both node queries, which add their own last condition and order. A unit counts
// as active when EST_ACTI is null, blank or 'N', and it must also have PER_MOVI = 'S'; a unit
// failing either test does not appear in the tree.
const QString kNodosSelect = QStringLiteral(
    " SELECT A.RMT_ANTE, A.RMT_ANIV, A.COD_NIVE, A.NUM_NIVE, A.IDE_NIVE, N.NOM_NIVE"
    " FROM GN_ANIVE A, GN_NIVEL N"
    " WHERE (A.COD_EMPR = N.COD_EMPR) AND (A.COD_ARBO = N.COD_ARBO) AND (A.IDE_ARBO = N.IDE_ARBO)"
    " AND (A.NUM_NIVE = N.NUM_NIVE) AND (A.COD_NIVE = N.COD_NIVE) AND (A.IDE_NIVE = N.IDE_NIVE)"
    " AND (A.COD_EMPR = :P_COD_EMPR) AND (A.COD_ARBO = :P_COD_ARBO) AND (A.IDE_ARBO = :P_IDE_ARBO)"
    " AND ((A.EST_ACTI IS NULL) OR (A.EST_ACTI = 'N') OR (RTRIM(A.EST_ACTI) = ''))"
    " AND (A.PER_MOVI = 'S')");

} // namespace

// Selector bound to one tree: the query asks for company, identifier and code, and the combo is
// disabled because there is nothing to choose. FormShow then picks the tree by itself.
TFrmGnArbol::TFrmGnArbol(QWidget* aOwner, qint32 pCodArbo, const QString& pIdeArbo, qint16 pCodEmpr,
                         IAppServer* pServidor)
    : TForm(aOwner, QStringLiteral("FrmGnArbol")) {
    gSmCodEmpr = pCodEmpr;
    gStIdeArbo = pIdeArbo;
    gInCodArbo = pCodArbo;
    Construir(pServidor, true);
    QryGnArbol->SetCommandText(QStringLiteral(
        " SELECT * FROM GN_ARBOL            WHERE (COD_EMPR = :P_COD_EMPR)     AND (IDE_ARBO = :P_IDE_ARBO)"
        "     AND (COD_ARBO = :P_COD_ARBO)     AND (CAP_FIJA = 'S')"));
    DBCmbNomArbo->setEnabled(false);
}

// Selector over the trees of an identifier, with the combo enabled. Company 0 means every company:
// the condition is left out, so the query has no P_COD_EMPR parameter and FormShow must look it up
// before setting it.
TFrmGnArbol::TFrmGnArbol(QWidget* aOwner, const QString& pIdeArbo, qint16 pCodEmpr, IAppServer* pServidor)
    : TForm(aOwner, QStringLiteral("FrmGnArbol")) {
    gSmCodEmpr = pCodEmpr;
    gStIdeArbo = pIdeArbo;
    Construir(pServidor, false);
    QString sql = QStringLiteral(" SELECT * FROM GN_ARBOL            WHERE (IDE_ARBO = :P_IDE_ARBO)"
                                 "     AND (CAP_FIJA = 'S')");
    if (pCodEmpr != 0)
        sql += QStringLiteral("\r\n AND (COD_EMPR = :P_COD_EMPR)");
    QryGnArbol->SetCommandText(sql);
    DBCmbNomArbo->setEnabled(true);
}

// Common part of both constructors: creates the three datasets, the controls and the handlers. The
// text of QryGnArbol is left to the constructor because it differs between the two, and no query
// is opened here.
void TFrmGnArbol::Construir(IAppServer* pServidor, bool unArbol) {
    FUnArbol = unArbol;
    SetCaption(QStringLiteral("Selección de Niveles"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    gArInNiveles.fill(0);
    gArInCodNiveles.fill(0);
    auto make = [&](const QString& n) {
        auto* ds = new SClientDataSet(this);
        ds->setObjectName(n);
        ds->SetRemoteServer(pServidor);
        ds->SetProviderName(QStringLiteral("DtsPTemporal"));
        ds->SetSAuditFields(false);
        return ds;
    };
    QryGnArbol = make(QStringLiteral("QryGnArbol"));
    QryNodos = make(QStringLiteral("QryNodos"));
    QryNodos->SetCommandText(
        kNodosSelect + QStringLiteral(" AND (A.RMT_ANTE = :P_RMT_ANTE) ORDER BY A.RMT_ANTE, A.RMT_ANIV"));
    QryGnAnive = make(QStringLiteral("QryGnAnive"));
    QryGnAnive->SetCommandText(
        kNodosSelect +
        QStringLiteral(" AND (A.NUM_NIVE = :P_NUM_NIVE) ORDER BY A.RMT_ANTE, A.NUM_NIVE, A.RMT_ANIV"));

    auto* lay = new QVBoxLayout(this);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Árbol"), this));
    DBCmbNomArbo = new QComboBox(this);
    DBCmbNomArbo->setObjectName(QStringLiteral("DBCmbNomArbo"));
    fila->addWidget(DBCmbNomArbo, 1);
    ChkBuscar = new QCheckBox(QStringLiteral("Buscar"), this);
    ChkBuscar->setObjectName(QStringLiteral("ChkBuscar"));
    fila->addWidget(ChkBuscar);
    lay->addLayout(fila);

    GrpBuscar = new QGroupBox(this);
    GrpBuscar->setObjectName(QStringLiteral("GrpBuscar"));
    auto* g = new QHBoxLayout(GrpBuscar);
    g->addWidget(new QLabel(QStringLiteral("Campo"), GrpBuscar));
    CmbCampo = new QComboBox(GrpBuscar);
    CmbCampo->setObjectName(QStringLiteral("CmbCampo"));
    CmbCampo->addItems({QStringLiteral("Nivel"), QStringLiteral("Nombre")});
    // No field is preselected, so BtnBuscarClick has to check that one was chosen.
    CmbCampo->setCurrentIndex(-1);
    g->addWidget(CmbCampo);
    g->addWidget(new QLabel(QStringLiteral("Filtro"), GrpBuscar));
    EdtFiltro = new QLineEdit(GrpBuscar);
    EdtFiltro->setObjectName(QStringLiteral("EdtFiltro"));
    EdtFiltro->installEventFilter(this);
    g->addWidget(EdtFiltro, 1);
    BtnBuscar = new QPushButton(QStringLiteral("Buscar"), GrpBuscar);
    BtnBuscar->setObjectName(QStringLiteral("BtnBuscar"));
    g->addWidget(BtnBuscar);
    lay->addWidget(GrpBuscar);

    vstGnArbol = new QTreeWidget(this);
    vstGnArbol->setObjectName(QStringLiteral("vstGnArbol"));
    vstGnArbol->setColumnCount(1);
    vstGnArbol->setHeaderHidden(true);
    // A double click opens or closes the node itself (reading its children first, see below).
    vstGnArbol->setExpandsOnDoubleClick(false);
    lay->addWidget(vstGnArbol, 1);

    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    lay->addWidget(BtnAceptar, 0, Qt::AlignRight);
    resize(460, 520);

    for (QWidget* w : {static_cast<QWidget*>(GrpBuscar), static_cast<QWidget*>(CmbCampo),
                       static_cast<QWidget*>(EdtFiltro), static_cast<QWidget*>(BtnBuscar)})
        w->setEnabled(false);

    // This signal and the check box's clicked come from the user only. Code that changes either
    // control must call the handler itself, as FormShow and DBCmbNomArboClick do.
    Connect(DBCmbNomArbo, &QComboBox::activated, this, [this] { DBCmbNomArboClick(); });
    Connect(ChkBuscar, &QCheckBox::clicked, this, [this] { ChkBuscarClick(); });
    Connect(BtnBuscar, &QPushButton::clicked, this, [this] { BtnBuscarClick(); });
    Connect(BtnAceptar, &QPushButton::clicked, this, [this] { BtnAceptarClick(); });
    // A new filter text drops both possible starting points, so the next search begins at the
    // first node instead of after the last match.
    Connect(EdtFiltro, &QLineEdit::textChanged, this, [this] {
        gvnNode = nullptr;
        vstGnArbol->setCurrentItem(nullptr);
    });
    Connect(vstGnArbol, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        if (n && n->data(0, rolHijosLeidos).toBool())
            n->setExpanded(!n->isExpanded());
        else
            vstGnArbolDblClick();
    });
    // The arrow, the Right key and "+" open a node whose children are read on demand.
    Connect(vstGnArbol, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) {
        if (n && !n->data(0, rolHijosLeidos).toBool() && ArbolElegido())
            CargarHijos(n);
    });
    // The owner reads the trees before showing the form (so that a server error reaches it and
    // the selector does not open); a form shown directly reads them as it shows.
    OnShow = [this](QObject*) {
        if (!FPreparado)
            FormShow();
    };
}

// This reader and the ones below accept a null node and answer 0 or an empty text. CargarHijos
// relies on it: a null parent gives record 0, the parent number that the root units carry.
qint32 TFrmGnArbol::RmtAniv(const QTreeWidgetItem* n) {
    return n ? n->data(0, rolRmtAniv).toInt() : 0;
}
qint32 TFrmGnArbol::RmtAnte(const QTreeWidgetItem* n) {
    return n ? n->data(0, rolRmtAnte).toInt() : 0;
}
qint32 TFrmGnArbol::CodNive(const QTreeWidgetItem* n) {
    return n ? n->data(0, rolCodNive).toInt() : 0;
}
int TFrmGnArbol::NumNive(const QTreeWidgetItem* n) {
    return n ? n->data(0, rolNumNive).toInt() : 0;
}
QString TFrmGnArbol::Nombre(const QTreeWidgetItem* n) {
    return n ? n->data(0, rolNombre).toString() : QString();
}

// Entries are added in row order without skipping any, so combo index i is row i of QryGnArbol.
// DBCmbNomArboClick depends on this match to find the row again.
void TFrmGnArbol::LlenarCombo() {
    DBCmbNomArbo->clear();
    for (QryGnArbol->First(); !QryGnArbol->Eof(); QryGnArbol->Next())
        DBCmbNomArbo->addItem(QryGnArbol->FieldByName(QStringLiteral("NOM_ARBO"))->AsString().trimmed(),
                              QryGnArbol->FieldByName(QStringLiteral("COD_ARBO"))->AsInteger());
    DBCmbNomArbo->setCurrentIndex(-1);
}

// Reads the trees and fills the combo; it can run before the form is visible. Setting FPreparado
// last keeps OnShow from reading everything a second time, while a failed read leaves it false.
void TFrmGnArbol::FormShow() {
    QryGnArbol->Close();
    QryGnArbol->ParamByName(QStringLiteral("P_IDE_ARBO"))->SetAsString(gStIdeArbo);
    if (TParam* p = QryGnArbol->Params().FindParam(QStringLiteral("P_COD_EMPR")))
        p->SetAsInteger(gSmCodEmpr);
    if (TParam* p = QryGnArbol->Params().FindParam(QStringLiteral("P_COD_ARBO")))
        p->SetAsInteger(gInCodArbo);
    QryGnArbol->Open();
    LlenarCombo();
    // With a single tree the choice is made here as if the user had clicked it, which also loads
    // the roots. When no row has that code, the combo stays without a choice and the view stays
    // empty.
    if (FUnArbol && QryGnArbol->Locate(QStringLiteral("COD_ARBO"), Variant(gInCodArbo))) {
        DBCmbNomArbo->setCurrentIndex(DBCmbNomArbo->findData(gInCodArbo));
        DBCmbNomArboClick();
    }
    gBoArbolCargado = false;
    FPreparado = true;
}

bool TFrmGnArbol::ArbolElegido() const {
    return DBCmbNomArbo->currentIndex() >= 0 && QryGnArbol->Active() && !QryGnArbol->IsEmpty();
}

// Switches to the chosen tree: moves the query to its row, replaces the nodes by the new roots and
// turns the search off. The row must be set before CargarHijos, which reads the company and code
// from it.
void TFrmGnArbol::DBCmbNomArboClick() {
    if (DBCmbNomArbo->currentIndex() < 0)
        return;
    gInCodArbo = DBCmbNomArbo->currentData().toInt();
    // The tree row of the chosen entry (the same code may repeat over companies).
    QryGnArbol->First();
    // Stepping by index rather than locating by code separates repeated codes: with code 5 in
    // companies 1 and 2 as the first two rows, index 1 makes one step and lands on company 2.
    for (int i = 0; i < DBCmbNomArbo->currentIndex(); ++i)
        QryGnArbol->Next();
    vstGnArbol->clear();
    gvnNode = nullptr;
    CargarHijos(nullptr);
    gBoArbolCargado = false;
    ChkBuscar->setChecked(false);
    // Unchecking by code does not raise clicked, so the handler is called to disable the search
    // controls.
    ChkBuscarClick();
}

// Creates a node from the dataset's current row, under padre or as a root when padre is null. It
// returns null for a level outside 1 to 7, so callers must test the result. The view owns the new
// item through its parent.
QTreeWidgetItem* TFrmGnArbol::NuevoNodo(QTreeWidgetItem* padre, SClientDataSet* ds) {
    const int nivel = ds->FieldByName(QStringLiteral("NUM_NIVE"))->AsInteger();
    // Only levels 1 to 7 have a place in the answer's arrays.
    if (nivel < 1 || nivel > 7)
        return nullptr;
    auto* n = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(vstGnArbol);
    const qint32 rmt = ds->FieldByName(QStringLiteral("RMT_ANIV"))->AsInteger();
    const qint32 cod = ds->FieldByName(QStringLiteral("COD_NIVE"))->AsInteger();
    const QString nom = ds->FieldByName(QStringLiteral("NOM_NIVE"))->AsString().trimmed();
    n->setData(0, rolRmtAniv, rmt);
    n->setData(0, rolRmtAnte, ds->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger());
    n->setData(0, rolCodNive, cod);
    n->setData(0, rolNumNive, nivel);
    n->setData(0, rolNombre, nom);
    n->setText(0, QStringLiteral("[%1 - %2] %3").arg(cod).arg(rmt).arg(nom));
    // The icons are taken once, on the first node built, from a temporary module object; later
    // nodes of any selector reuse this list. Level 1 uses index 0, and a level beyond the end of
    // the list simply gets no icon.
    static const QList<QIcon> hojas = [] {
        TDtmGnArbol m;
        return m.gImagenArbol;
    }();
    if (nivel - 1 < hojas.size())
        n->setIcon(0, hojas[nivel - 1]);
    return n;
}

// Reads the direct children of padre, or the roots when it is null, and appends them to the view.
// It does not remove existing children, so callers check rolHijosLeidos or clear the view first,
// or the nodes would appear twice.
void TFrmGnArbol::CargarHijos(QTreeWidgetItem* padre) {
    QryNodos->Close();
    QryNodos->ParamByName(QStringLiteral("P_COD_EMPR"))
        ->SetAsInteger(QryGnArbol->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger());
    QryNodos->ParamByName(QStringLiteral("P_COD_ARBO"))
        ->SetAsInteger(QryGnArbol->FieldByName(QStringLiteral("COD_ARBO"))->AsInteger());
    QryNodos->ParamByName(QStringLiteral("P_IDE_ARBO"))->SetAsString(gStIdeArbo);
    QryNodos->ParamByName(QStringLiteral("P_RMT_ANTE"))->SetAsInteger(RmtAniv(padre));
    QryNodos->Open();
    for (QryNodos->First(); !QryNodos->Eof(); QryNodos->Next())
        // A unit above the last level may have children, not read yet: it shows its arrow
        // until they are.
        if (QTreeWidgetItem* n = NuevoNodo(padre, QryNodos); n && NumNive(n) < 7)
            n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    QryNodos->Close();
    if (padre) {
        // Marked only after the read succeeds, so a failed one can be tried again. From here the
        // arrow depends on real children, and a unit that turned out to have none loses it.
        padre->setData(0, rolHijosLeidos, true);
        padre->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

// Reads and opens the current node the first time it is double-clicked. Because CargarHijos sets
// the mark before setExpanded runs, the itemExpanded handler finds the children read and does not
// query again.
void TFrmGnArbol::vstGnArbolDblClick() {
    QTreeWidgetItem* n = vstGnArbol->currentItem();
    if (!n || n->childCount() > 0 || n->data(0, rolHijosLeidos).toBool() || !ArbolElegido())
        return;
    CargarHijos(n);
    n->setExpanded(true);
}

// Replaces the nodes in the view by the whole tree, with one query per level. All earlier item
// pointers die with the clear, which is why gvnNode is reset. gBoArbolCargado is set only at the
// end, so a load cut short by an error is repeated in full the next time.
void TFrmGnArbol::CargarTodo() {
    TWaitCursor cursor;
    vstGnArbol->clear();
    gvnNode = nullptr;
    QHash<qint32, QTreeWidgetItem*> porRmt;
    // Levels go from the top down so that parents are in porRmt before their children ask for
    // them. A level 2 row with RMT_ANTE 10 hangs from the node stored under 10 by the level 1
    // pass; RMT_ANTE 0 makes a root.
    for (int nivel = 1; nivel <= 7; ++nivel) {
        vstGnArbol->setUpdatesEnabled(false);
        try {
            QryGnAnive->Close();
            QryGnAnive->ParamByName(QStringLiteral("P_COD_EMPR"))
                ->SetAsInteger(QryGnArbol->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger());
            QryGnAnive->ParamByName(QStringLiteral("P_COD_ARBO"))
                ->SetAsInteger(QryGnArbol->FieldByName(QStringLiteral("COD_ARBO"))->AsInteger());
            QryGnAnive->ParamByName(QStringLiteral("P_IDE_ARBO"))->SetAsString(gStIdeArbo);
            QryGnAnive->ParamByName(QStringLiteral("P_NUM_NIVE"))->SetAsInteger(nivel);
            QryGnAnive->Open();
            for (QryGnAnive->First(); !QryGnAnive->Eof(); QryGnAnive->Next()) {
                const qint32 ante = QryGnAnive->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
                QTreeWidgetItem* padre = nullptr;
                if (ante != 0) {
                    padre = porRmt.value(ante);
                    // A unit whose parent is not shown (inactive or closed to moves) cannot be
                    // reached from the roots either: it is left out.
                    if (!padre)
                        continue;
                }
                QTreeWidgetItem* n = NuevoNodo(padre, QryGnAnive);
                if (!n)
                    continue;
                // The whole tree is read: every node has its children already.
                n->setData(0, rolHijosLeidos, true);
                // If a record number comes twice, both nodes are shown but the children hang from
                // the first.
                if (!porRmt.contains(RmtAniv(n)))
                    porRmt.insert(RmtAniv(n), n);
            }
            QryGnAnive->Close();
        } catch (...) {
            // Painting is switched back on before the error goes up; otherwise the view would stay
            // frozen.
            vstGnArbol->setUpdatesEnabled(true);
            throw;
        }
        vstGnArbol->setUpdatesEnabled(true);
    }
    gBoArbolCargado = true;
}

// Brings the search controls in line with the check box, and loads the whole tree the first time
// the search is switched on for it. Without a chosen tree the box is unchecked again and the user
// is told, so the search cannot be enabled over an empty view.
void TFrmGnArbol::ChkBuscarClick() {
    if (!ArbolElegido()) {
        ChkBuscar->setChecked(false);
        DBCmbNomArbo->setFocus();
        throw Exception(QStringLiteral("Debe seleccionar un árbol..."));
    }
    if (ChkBuscar->isChecked() && !gBoArbolCargado)
        CargarTodo();
    const bool on = ChkBuscar->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(GrpBuscar), static_cast<QWidget*>(CmbCampo),
                       static_cast<QWidget*>(EdtFiltro), static_cast<QWidget*>(BtnBuscar)})
        w->setEnabled(on);
}

// Finds the next node that matches the filter, in the order the tree is drawn from top to bottom,
// including nodes under closed parents. Each press continues after the previous match.
void TFrmGnArbol::BtnBuscarClick() {
    if (CmbCampo->currentIndex() < 0) {
        CmbCampo->setFocus();
        throw Exception(QStringLiteral("Debe seleccionar un campo para realizar la búsqueda..."));
    }
    if (EdtFiltro->text().isEmpty()) {
        EdtFiltro->setFocus();
        throw Exception(QStringLiteral("Debe ingresar un valor al filtro para realizar la búsqueda..."));
    }
    const bool porNivel = CmbCampo->currentText() == QStringLiteral("Nivel");
    bool ok = true;
    // Level searches compare the whole record number, so 34 does not find 345. Name searches
    // ignore case and accept the text anywhere in the name.
    const qint64 numero = porNivel ? EdtFiltro->text().trimmed().toLongLong(&ok) : 0;
    const QString texto = EdtFiltro->text().trimmed().toUpper();
    // The node the user stands on comes before the last match, so selecting another node moves the
    // starting point of the search.
    QTreeWidgetItem* desde = vstGnArbol->currentItem() ? vstGnArbol->currentItem() : gvnNode;
    QTreeWidgetItemIterator it(vstGnArbol);
    if (desde) {
        while (*it && *it != desde)
            ++it;
        // Steps past the starting node itself; otherwise a repeated search would stop at the same
        // match for ever.
        if (*it)
            ++it;
    }
    for (; *it; ++it) {
        QTreeWidgetItem* n = *it;
        // A filter that is not a number matches no record number.
        const bool coincide = porNivel ? ok && RmtAniv(n) == numero : Nombre(n).toUpper().contains(texto);
        if (coincide) {
            vstGnArbol->setCurrentItem(n);
            vstGnArbol->scrollToItem(n, QAbstractItemView::PositionAtCenter);
            n->setSelected(true);
            gvnNode = n;
            return;
        }
    }
    // With both positions cleared, the next press starts again from the first node.
    vstGnArbol->setCurrentItem(nullptr);
    gvnNode = nullptr;
    Dialogs().MessageBox(QStringLiteral("No se encontraron más coincidencias"), Application().Title(),
                         MB_OK | MB_ICONINFORMATION);
}

// Tells whether a typed character may enter the filter. Only a level search restricts it, to
// digits; a name search, or no field chosen yet, takes anything.
bool TFrmGnArbol::EdtFiltroKeyPress(QChar key) const {
    if (CmbCampo->currentText() != QStringLiteral("Nivel"))
        return true;
    const char16_t c = key.unicode();
    return (c >= u'0' && c <= u'9') || c == 7 || c == 8 || c == 9 || c == 13;
}

bool TFrmGnArbol::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EdtFiltro && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter runs the search and is consumed here, so it does not travel on to the dialog,
            // where it could press a default button.
            Guarded([this] { BtnBuscarClick(); });
            return true;
        }
        // Only typed characters are filtered: editing keys (Delete, the arrows) and shortcuts
        // (Ctrl+C, Ctrl+V, Ctrl+A...) keep working.
        const QString t = k->text();
        const bool atajo = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Returning true swallows the character before the edit sees it. Pasted text does not pass
        // through this test, so BtnBuscarClick still has to cope with a filter that is not a
        // number.
        if (!t.isEmpty() && !atajo && t.at(0).isPrint() && !EdtFiltroKeyPress(t.at(0)))
            return true;
    }
    return TForm::eventFilter(watched, event);
}

// Publishes the current node as the answer and closes the dialog with mrOk. With no node selected
// it throws before touching any result, and the form stays open.
void TFrmGnArbol::BtnAceptarClick() {
    QTreeWidgetItem* n = vstGnArbol->currentItem();
    if (!n)
        throw Exception(QStringLiteral("Debe seleccionar un nivel del árbol válido..."));
    gInRmtNive = RmtAniv(n);
    gInCodNive = CodNive(n);
    gStNomNivel = Nombre(n);
    QStringList nombres;
    // Walking upwards while prepending gives the path from the root down, such as "ALFA - BETA -
    // GAMMA" when GAMMA was chosen.
    for (QTreeWidgetItem* p = n; p; p = p->parent())
        nombres.prepend(Nombre(p));
    gStNomNivParent = nombres.join(QStringLiteral(" - "));
    gArInNiveles.fill(0);
    gArInCodNiveles.fill(0);
    gArInNiveles[0] = gInRmtNive;
    gArInCodNiveles[0] = gInCodNive;
    // Each node goes to the entry of its own level, and levels without a node keep 0. Choosing
    // record 345 on level 3, under 40 on level 2 and 7 on level 1, gives 345, 7, 40, 345, 0, 0, 0,
    // 0.
    for (QTreeWidgetItem* p = n; p; p = p->parent()) {
        const int nivel = NumNive(p);
        if (nivel >= 1 && nivel <= 7) {
            gArInNiveles[std::size_t(nivel)] = RmtAniv(p);
            gArInCodNiveles[std::size_t(nivel)] = CodNive(p);
        }
    }
    // The company comes from the tree's row because the form may have been opened with company 0,
    // for all of them.
    gSmCodEmpr = qint16(QryGnArbol->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger());
    SetModalResult(mrOk);
}
