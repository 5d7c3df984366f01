/*
 * Shows a company's tree in a QTreeWidget, reading the children of a node only when they are
 * needed. CargarArbol stores the tree's key, binds the view and reads the roots; AgregarNodos adds
 * the children of the current item, after a double click or while UbicarNodo walks down to a node.
 * AgregarNodo turns a row into an item and enters it in gDcNodosNivel, the per-level tables from
 * RMT_ANIV to item. InicDicNiveles builds the ancestor chain of a node from those items, or else
 * from the server, and caches it in gDcNiveles for the methods that fill dataset fields.
 */
#include "framework/tree/DGnArbol.h"

#include "framework/data/USClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Controls.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

TDtmGnArbol* DtmGnArbol = nullptr;

namespace {

const QString kTemporal = QStringLiteral("DtsPTemporal");

// The join of a node with its name, shared by the node queries and the level-record query.
const QString kNodosSelect = QStringLiteral(
    " SELECT DISTINCT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE,  AN.IDE_NIVE, NV.NOM_NIVE "
    " FROM GN_ANIVE AN, GN_NIVEL NV"
    " WHERE (AN.COD_EMPR = NV.COD_EMPR) AND (AN.COD_ARBO = NV.COD_ARBO)"
    " AND (AN.IDE_ARBO = NV.IDE_ARBO) AND (AN.NUM_NIVE = NV.NUM_NIVE)"
    " AND (AN.COD_NIVE = NV.COD_NIVE) AND (AN.IDE_NIVE = NV.IDE_NIVE)");

// Role of the whole RNodoArbol record of an item. Qt::UserRole itself holds only RMT_ANIV, which
// the scan in BuscarNodo compares.
constexpr int kRolDatos = Qt::UserRole + 1;

// The leaves of the tree, one colour per image index.
QList<QIcon> ImagenesHojas() {
    // ImagenesNivel hands out indices 0 to 5 into this list, so the number and order of the
    // colours must follow it.
    static const std::array<QColor, 6> colores{QColor(0, 102, 204), QColor(51, 153, 255),
                                               QColor(0, 153, 76),  QColor(102, 204, 102),
                                               QColor(204, 153, 0), QColor(153, 102, 51)};
    QList<QIcon> out;
    for (const QColor& c : colores) {
        QPixmap px(16, 16);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(c);
        p.setPen(c.darker());
        p.drawEllipse(QRectF(2, 3, 12, 10));
        p.drawLine(QPointF(8, 13), QPointF(8, 15));
        // Painting ends before the pixmap is copied into the icon; a pixmap must not be shared
        // while a painter is still active on it.
        p.end();
        out << QIcon(px);
    }
    return out;
}

// Picks the icon by the item's present selection state, so it has to run again whenever the
// selection changes. An index outside the list leaves the icon as it was.
void AplicarImagen(QTreeWidgetItem* item, const QList<QIcon>& imagenes) {
    const RNodoArbol d = TDtmGnArbol::DatosNodo(item);
    const int idx = item->isSelected() ? d.SelectedIndex : d.ImageIndex;
    if (idx >= 0 && idx < imagenes.size())
        item->setIcon(0, imagenes[idx]);
}

// The item of a model index of a tree view, found by its rows from the top.
QTreeWidgetItem* ItemDe(QTreeWidget* vista, const QModelIndex& indice) {
    // The rows are collected from the index upwards and prepended, so the list reads from the top:
    // the third child of the first root gives 0, 2. An invalid index gives an empty list and a
    // null result.
    QList<int> filas;
    for (QModelIndex i = indice; i.isValid(); i = i.parent())
        filas.prepend(i.row());
    QTreeWidgetItem* item = nullptr;
    for (int fila : filas) {
        item = item ? item->child(fila) : vista->topLevelItem(fila);
        if (!item)
            return nullptr;
    }
    return item;
}

} // namespace

// The datasets are children of this object and are freed with it. Only QryNiveles gets its final
// query text here; the texts of the other two depend on the request and are set before each
// opening.
TDtmGnArbol::TDtmGnArbol(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    auto make = [this](const QString& n) {
        auto* ds = new SClientDataSet(this);
        ds->setObjectName(n);
        ds->SetProviderName(kTemporal);
        ds->SetSAuditFields(false);
        return ds;
    };
    QryGnArbol = make(QStringLiteral("QryGnArbol"));
    QryGnAnive = make(QStringLiteral("QryGnAnive"));
    QryNiveles = make(QStringLiteral("QryNiveles"));
    QryNiveles->SetCommandText(kNodosSelect + QStringLiteral(" AND (AN.COD_EMPR = :PSM_COD_EMPR)"
                                                             " AND (AN.RMT_ANIV = :PIN_RMT_ANIV)"
                                                             " ORDER BY AN.NUM_NIVE, AN.COD_NIVE"));
    DtsGnArbol = new TDataSource(this);
    DtsGnArbol->setObjectName(QStringLiteral("DtsGnArbol"));
    DtsGnArbol->SetDataSet(QryGnArbol);
    gImagenArbol = ImagenesHojas();
    // The first instance alive becomes the global one; a later instance leaves it alone, and the
    // destructor resets it only when it points at the instance being destroyed.
    if (!DtmGnArbol)
        DtmGnArbol = this;
}

TDtmGnArbol::~TDtmGnArbol() {
    // The view can outlive this object. Its handlers use the node tables, which are destroyed
    // before the QObject base would drop the connections, so they are cut here first.
    for (const QMetaObject::Connection& c : std::as_const(FConexionesVista))
        QObject::disconnect(c);
    if (DtmGnArbol == this)
        DtmGnArbol = nullptr;
}

// Keeps the server for AgregarNodos, which receives none, and passes it to the three datasets. A
// dataset is closed only when its server really changes, so a QryGnArbol opened on the same server
// stays open.
void TDtmGnArbol::AsignarServidor(IAppServer* pServidor) {
    FServidor = pServidor;
    for (SClientDataSet* ds : {QryGnArbol, QryGnAnive, QryNiveles}) {
        if (ds->RemoteServer() != pServidor) {
            ds->Close();
            ds->SetRemoteServer(pServidor);
        }
        ds->SetProviderName(kTemporal);
    }
}

// Frees the cached records: a pointer obtained earlier from InicDicNiveles is invalid after this
// call.
void TDtmGnArbol::LiberarNiveles() {
    gDcNiveles.clear();
}

// InicDicNiveles reads the name back from this text as what follows the first "]", so a change of
// format must be made in both places. Code 3, node 120 and "Ventas" give "[3-120] Ventas". The
// name is substituted last, so a "%1" inside it is not taken for a placeholder.
QString TDtmGnArbol::TextoNodo(qint32 codNive, qint32 rmtAniv, const QString& nomNive) {
    return QStringLiteral("[%1-%2] %3").arg(codNive).arg(rmtAniv).arg(nomNive);
}

// Joins the codes of levels 2 to 7, zero-padded to 2, 3, 2, 2, 3 and 3 digits; level 1 is left
// out. Codes 1, 2, 3, 4, 5, 6 give "010020304005006". A longer code is cut to its width, which
// keeps the result at 15 characters.
QString TDtmGnArbol::CodigoNiveles(const TNiveles& niveles) {
    static const std::array<int, 8> anchos{0, 0, 2, 3, 2, 2, 3, 3};
    QString out;
    for (int i = 2; i <= 7; ++i)
        out += QString::number(niveles.COD_NIVE[std::size_t(i)])
                   .rightJustified(anchos[std::size_t(i)], QLatin1Char('0'), true);
    return out;
}

// The first index is the normal image, the second the selected one. Levels 1 and 2 change their
// image when selected; the others return the same index twice.
std::pair<qint16, qint16> TDtmGnArbol::ImagenesNivel(int nivel) {
    switch (nivel) {
    case 1:
        return {0, 1};
    case 2:
        return {2, 3};
    case 3:
        return {4, 4};
    case 4:
    case 5:
    case 6:
        return {5, 5};
    default:
        return {0, 0};
    }
}

// Returns a copy; a null item, or one without the record, gives a default RNodoArbol, so callers
// need no check of their own.
RNodoArbol TDtmGnArbol::DatosNodo(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRolDatos).value<RNodoArbol>() : RNodoArbol{};
}

void TDtmGnArbol::AbrirArbol(IAppServer* pServidor, qint16 pSmCodEmpr, const QString& pStIdeArbo) {
    // The open query is reused only when company, identifier and server are the same and the
    // dataset is still active.
    if (FArbolAbierto && pSmCodEmpr == FEmprAbierta && pStIdeArbo == FIdeAbierto && QryGnArbol->Active() &&
        QryGnArbol->RemoteServer() == pServidor)
        return;
    // gDcNiveles is keyed by the node alone, not by company, so records of the previous company
    // could be taken for those of the new one.
    if (pSmCodEmpr != FEmprAbierta)
        LiberarNiveles();
    AsignarServidor(pServidor);
    QryGnArbol->Close();
    QString sql = QStringLiteral(" SELECT COD_EMPR, COD_ARBO,  IDE_ARBO, NOM_ARBO, CAN_NIVE,  CAP_FIJA "
                                 " FROM GN_ARBOL  WHERE (UPPER (IDE_ARBO) = UPPER (:PST_IDE_ARBO)) ");
    // Company 0 means no company filter; the parameter is then absent from the text and must not
    // be set below either.
    if (pSmCodEmpr != 0)
        sql += QStringLiteral(" AND (COD_EMPR = :PSM_COD_EMPR)");
    QryGnArbol->SetCommandText(sql);
    QryGnArbol->ParamByName(QStringLiteral("PST_IDE_ARBO"))->SetAsString(pStIdeArbo);
    if (pSmCodEmpr != 0)
        QryGnArbol->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsInteger(pSmCodEmpr);
    // The flag goes down before the opening and up only after it succeeds. If Open throws, the
    // next call does not take the early return and queries again.
    FArbolAbierto = false;
    // Counts the attempts to open, including one that fails; calls answered by the early return
    // are not counted.
    ++ConsultasArbol;
    QryGnArbol->Open();
    FArbolAbierto = true;
    FEmprAbierta = pSmCodEmpr;
    FIdeAbierto = pStIdeArbo;
}

// Leaves QryGnAnive closed, with the tree's parameters set from the stored key. The caller still
// has to set the parameter of the chosen filter, PSM_NUM_NIVE when completa is true and
// PIN_RMT_ANTE otherwise, and then open it.
void TDtmGnArbol::PrepararConsultaNodos(bool completa) {
    QString sql =
        kNodosSelect + QStringLiteral(" AND (AN.COD_ARBO = :PSM_COD_ARBO) AND (AN.IDE_ARBO = :PST_IDE_ARBO)");
    sql += completa ? QStringLiteral(" AND        (AN.NUM_NIVE = :PSM_NUM_NIVE) ")
                    : QStringLiteral(" AND        (AN.RMT_ANTE = :PIN_RMT_ANTE) ");
    if (gSmCodEmpr != 0)
        sql += QStringLiteral(" AND (AN.COD_EMPR = :PSM_COD_EMPR)");
    sql += QStringLiteral(" ORDER BY AN.NUM_NIVE, AN.RMT_ANTE, AN.RMT_ANIV, AN.COD_NIVE ");
    QryGnAnive->Close();
    QryGnAnive->SetCommandText(sql);
    QryGnAnive->ParamByName(QStringLiteral("PSM_COD_ARBO"))->SetAsInteger(gSmCodArbo);
    QryGnAnive->ParamByName(QStringLiteral("PST_IDE_ARBO"))->SetAsString(gStIdeArbo);
    if (gSmCodEmpr != 0)
        QryGnAnive->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsInteger(gSmCodEmpr);
}

// Only the entries go; the items belong to the view.
void TDtmGnArbol::LimpiarTablasNodos() {
    for (auto& d : gDcNodosNivel)
        d.clear();
}

void TDtmGnArbol::QuitarDeTablas(QTreeWidgetItem* item) {
    if (!item)
        return;
    // Removing an item frees its whole subtree, so the descendants leave the tables too.
    for (int i = 0; i < item->childCount(); ++i)
        QuitarDeTablas(item->child(i));
    const RNodoArbol d = DatosNodo(item);
    if (d.NUM_NIVE >= 1 && d.NUM_NIVE <= 7) {
        auto& tabla = gDcNodosNivel[std::size_t(d.NUM_NIVE)];
        // The entry is erased only if it still points at this item: a later insert under the same
        // RMT_ANIV may have replaced it, and that newer item must stay findable.
        if (auto it = tabla.find(d.RMT_ANIV); it != tabla.end() && it.value() == item)
            tabla.erase(it);
    }
}

// Makes pArbol the bound view; null only unbinds the current one. With the view already bound, the
// handlers are not installed a second time and just the column count and font are applied again.
void TDtmGnArbol::EnlazarVista(QTreeWidget* pArbol) {
    if (gVsArbol != pArbol) {
        // The tables point at the items of the view they were built on: they go with it, and
        // so do the handlers installed on it.
        for (const QMetaObject::Connection& c : std::as_const(FConexionesVista))
            QObject::disconnect(c);
        FConexionesVista.clear();
        LimpiarTablasNodos();
        gVsArbol = pArbol;
        if (pArbol) {
            FConexionesVista << Connect(pArbol, &QTreeWidget::itemDoubleClicked, this,
                                        [this] { VistaDobleClick(); });
            // The selected node shows its selected image, the others their own.
            FConexionesVista << Connect(pArbol, &QTreeWidget::itemSelectionChanged, this, [this] {
                if (gVsArbol)
                    for (QTreeWidgetItemIterator it(gVsArbol.data()); *it; ++it)
                        AplicarImagen(*it, gImagenArbol);
            });
            // The form may clear the view or delete items itself (a company change clears the
            // trees): the tables drop those items before they are freed.
            QAbstractItemModel* modelo = pArbol->model();
            FConexionesVista << QObject::connect(modelo, &QAbstractItemModel::modelAboutToBeReset, this,
                                                 [this] { LimpiarTablasNodos(); });
            FConexionesVista << QObject::connect(
                modelo, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex& padre, int primero, int ultimo) {
                    if (!gVsArbol)
                        return;
                    // An invalid parent index stands for the top level, where the rows are root
                    // items. The range includes both its first and its last row.
                    QTreeWidgetItem* p = padre.isValid() ? ItemDe(gVsArbol.data(), padre) : nullptr;
                    for (int r = primero; r <= ultimo; ++r)
                        QuitarDeTablas(p ? p->child(r) : gVsArbol->topLevelItem(r));
                });
            // By the time this signal arrives the tree widget part of the view is already
            // destroyed, so the handler just forgets the pointers and touches no item.
            FConexionesVista << QObject::connect(pArbol, &QObject::destroyed, this, [this] {
                LimpiarTablasNodos();
                FConexionesVista.clear();
            });
        }
    }
    if (!pArbol)
        return;
    pArbol->setColumnCount(1);
    QFont f = pArbol->font();
    f.setFamily(QStringLiteral("Arial"));
    f.setPointSize(8);
    pArbol->setFont(f);
}

void TDtmGnArbol::VistaDobleClick() {
    if (!gVsArbol || !gVsArbol->currentItem())
        return;
    // The children are loaded first, so the form's handler already finds them under the node.
    AgregarNodos();
    if (gDobleClick)
        gDobleClick(gVsArbol);
}

// Appends one item from the dataset's current row, under padre or as a root when padre is null.
// Both the tables and CdsGnAnive receive the node, and the caller moves the dataset on.
QTreeWidgetItem* TDtmGnArbol::AgregarNodo(QTreeWidgetItem* padre, TDataSet* ds, IAppServer* pServidor) {
    RNodoArbol d;
    d.RMT_ANIV = ds->FieldByName(QStringLiteral("RMT_ANIV"))->AsInteger();
    d.RMT_ANTE = ds->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
    const int nivel = ds->FieldByName(QStringLiteral("NUM_NIVE"))->AsInteger();
    // A level outside 1 to 7 has no place in the tree's per-level tables: the row is left out.
    if (nivel < 1 || nivel > 7)
        return nullptr;
    d.NUM_NIVE = qint16(nivel);
    d.COD_NIVE = qint16(ds->FieldByName(QStringLiteral("COD_NIVE"))->AsInteger());
    d.IDE_NIVE = ds->FieldByName(QStringLiteral("IDE_NIVE"))->AsInteger();
    d.Texto =
        TextoNodo(d.COD_NIVE, d.RMT_ANIV, ds->FieldByName(QStringLiteral("NOM_NIVE"))->AsString().trimmed());
    const auto [img, sel] = ImagenesNivel(nivel);
    d.ImageIndex = img;
    d.SelectedIndex = sel;
    auto* item = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(gVsArbol.data());
    item->setText(0, d.Texto);
    item->setData(0, Qt::UserRole, d.RMT_ANIV);
    item->setData(0, kRolDatos, QVariant::fromValue(d));
    // The icon is chosen from the record stored under kRolDatos, so that data must be set before
    // this call.
    AplicarImagen(item, gImagenArbol);
    gDcNodosNivel[std::size_t(nivel)].insert(d.RMT_ANIV, item);
    if (CdsGnAnive && CdsGnAnive->Active()) {
        CdsGnAnive->Append();
        CdsGnAnive->FieldByName(QStringLiteral("RMT_ANIV"))->SetAsInteger(d.RMT_ANIV);
        CdsGnAnive->FieldByName(QStringLiteral("RMT_ANTE"))->SetAsInteger(d.RMT_ANTE);
        CdsGnAnive->FieldByName(QStringLiteral("NUM_NIVE"))->SetAsInteger(d.NUM_NIVE);
        CdsGnAnive->FieldByName(QStringLiteral("COD_NIVE"))->SetAsInteger(d.COD_NIVE);
        CdsGnAnive->FieldByName(QStringLiteral("IDE_NIVE"))->SetAsInteger(d.IDE_NIVE);
        CdsGnAnive->Post();
    }
    // Caches the ancestor chain while the node is at hand. The item must already be in
    // gDcNodosNivel: that is how the chain is taken from the view instead of by queries to the
    // server.
    InicDicNiveles(pServidor, gSmCodEmpr, d.RMT_ANIV);
    return item;
}

// Looks first in the table of the given level, then scans the whole view. A level outside 1 to 7,
// such as the 0 that InicDicNiveles passes, goes straight to the scan.
QTreeWidgetItem* TDtmGnArbol::BuscarNodo(qint32 rmtAniv, int nivel) const {
    if (nivel >= 1 && nivel <= 7) {
        if (auto* it = gDcNodosNivel[std::size_t(nivel)].value(rmtAniv))
            return it;
    }
    if (!gVsArbol)
        return nullptr;
    for (QTreeWidgetItemIterator it(gVsArbol.data()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == rmtAniv)
            return *it;
    return nullptr;
}

void TDtmGnArbol::CargarArbol(int pSmTipCarga, IAppServer* pServidor, const QString& pStIdeArbo,
                              TNotifyEvent pNeDblClick, qint16 pSmCodArbo, qint16 pSmCodEmpr,
                              QTreeWidget* pArbol) {
    const bool mismo =
        pSmCodArbo == gSmCodArbo && pStIdeArbo.trimmed() == gStIdeArbo && pSmCodEmpr == gSmCodEmpr;
    if (pSmTipCarga == 1 && mismo && gBoArbolCargado && gVsArbol == pArbol)
        return;
    // Only the tree already loaded in full is kept; any other request loads the roots anew.
    const bool completa = false;
    LiberarNiveles();
    LimpiarTablasNodos();
    gSmCodEmpr = pSmCodEmpr;
    gSmCodArbo = pSmCodArbo;
    gStIdeArbo = pStIdeArbo.trimmed();
    gBoArbolCargado = false;
    EnlazarVista(pArbol);
    gDobleClick = pNeDblClick;
    // The dataset is created once, with an integer field for each value AgregarNodo copies, and
    // emptied at each load so that it holds just the nodes of the present tree.
    if (!CdsGnAnive) {
        CdsGnAnive = new TClientDataSet(this);
        CdsGnAnive->setObjectName(QStringLiteral("CdsGnAnive"));
        for (const char* n : {"RMT_ANIV", "RMT_ANTE", "NUM_NIVE", "COD_NIVE", "IDE_NIVE"})
            CdsGnAnive->FieldDefs().Add(QLatin1String(n), TFieldType::ftInteger);
        CdsGnAnive->CreateDataSet();
    }
    CdsGnAnive->EmptyDataSet();
    AsignarServidor(pServidor);
    PrepararConsultaNodos(completa);
    // Without a view the key, the server and the query text are still set, but no rows are read.
    if (!pArbol)
        return;
    TWaitCursor cursor(Qt::BusyCursor);
    pArbol->setUpdatesEnabled(false);
    try {
        pArbol->clear();
        // The rows are read in one request and the view is built without giving way to other
        // handlers, so nothing can replace the tree's tables halfway through.
        QryGnAnive->ParamByName(QStringLiteral("PIN_RMT_ANTE"))->SetAsInteger(0);
        QryGnAnive->Open();
        for (QryGnAnive->First(); !QryGnAnive->Eof(); QryGnAnive->Next())
            AgregarNodo(nullptr, QryGnAnive, pServidor);
        QryGnAnive->Close();
        pArbol->collapseAll();
    } catch (...) {
        // Restores the dataset and the view's painting before passing the exception on; nodes
        // added up to that point remain in the view.
        QryGnAnive->Close();
        pArbol->setUpdatesEnabled(true);
        throw;
    }
    pArbol->setUpdatesEnabled(true);
}

void TDtmGnArbol::AgregarNodos() {
    if (!gVsArbol)
        return;
    QTreeWidgetItem* foco = gVsArbol->currentItem();
    if (!foco)
        return;
    const RNodoArbol padre = DatosNodo(foco);
    TWaitCursor cursor(Qt::BusyCursor);
    gVsArbol->setUpdatesEnabled(false);
    try {
        PrepararConsultaNodos(false);
        QryGnAnive->ParamByName(QStringLiteral("PIN_RMT_ANTE"))->SetAsInteger(padre.RMT_ANIV);
        QryGnAnive->Open();
        // Equal counts are taken as children already loaded, so a repeated double click adds
        // nothing.
        if (foco->childCount() != QryGnAnive->RecordCount()) {
            for (QryGnAnive->First(); !QryGnAnive->Eof(); QryGnAnive->Next()) {
                const int nivel = QryGnAnive->FieldByName(QStringLiteral("NUM_NIVE"))->AsInteger();
                const qint32 rmt = QryGnAnive->FieldByName(QStringLiteral("RMT_ANIV"))->AsInteger();
                // Keeps a node from being added twice when only part of the children is present:
                // with 3 in the view and 5 rows read, the 3 known ones are skipped and 2 are
                // added.
                if (nivel >= 1 && nivel <= 7 && gDcNodosNivel[std::size_t(nivel)].contains(rmt))
                    continue;
                AgregarNodo(foco, QryGnAnive, FServidor);
            }
        }
        QryGnAnive->Close();
    } catch (...) {
        QryGnAnive->Close();
        gVsArbol->setUpdatesEnabled(true);
        throw;
    }
    gVsArbol->setUpdatesEnabled(true);
}

// Returns the record of a node with its code, name and parent for each level up to the root, or
// null when the node is not found. gDcNiveles owns the record, so callers must not free it. A
// failed search is not cached and is tried again at the next call.
TNiveles* TDtmGnArbol::InicDicNiveles(IAppServer* pServidor, qint16 pSmCodEmpr, qint32 pInRmtNive) {
    if (auto it = gDcNiveles.find(pInRmtNive); it != gDcNiveles.end())
        return it->second.get();
    auto niv = std::make_unique<TNiveles>();
    bool encontrado = false;
    QTreeWidgetItem* nodo = nullptr;
    // The level of the node is not known yet, so each level's table is tried before the slower
    // scan of the view.
    for (int i = 1; i <= 7 && !nodo; ++i)
        nodo = gDcNodosNivel[std::size_t(i)].value(pInRmtNive);
    if (!nodo)
        nodo = BuscarNodo(pInRmtNive, 0);
    if (nodo) {
        RNodoArbol d = DatosNodo(nodo);
        niv->RMT_ANIV = pInRmtNive;
        niv->NUM_NIVE = d.NUM_NIVE;
        // Climbs from the node to its root, filling the entry of each level. For node 30 at level
        // 3, under 20, under root 10, RMT_ANTE becomes 20 at level 3, 10 at level 2 and 0 at level
        // 1. A parent missing from the view ends the climb early.
        for (int i = d.NUM_NIVE; i >= 1 && nodo; --i) {
            d = DatosNodo(nodo);
            niv->RMT_ANTE[std::size_t(i)] = d.RMT_ANTE;
            niv->COD_NIVE[std::size_t(i)] = d.COD_NIVE;
            // Undoes TextoNodo: in "[3-120] Ventas" the bracket is at position 6, and the rest,
            // trimmed, is "Ventas". Without a bracket the position is -1 and the whole text is
            // kept.
            const int corchete = d.Texto.indexOf(QLatin1Char(']'));
            niv->NOM_NIVE[std::size_t(i)] = d.Texto.mid(corchete + 1).trimmed();
            nodo = i > 1 ? BuscarNodo(d.RMT_ANTE, i - 1) : nullptr;
        }
        encontrado = true;
    } else if (pServidor) {
        if (QryNiveles->RemoteServer() != pServidor) {
            QryNiveles->Close();
            QryNiveles->SetRemoteServer(pServidor);
        }
        // Opens QryNiveles on one node and leaves it there, so the loop below reads its fields
        // straight from the dataset. False means that the node does not exist.
        auto consultar = [&](qint32 rmt) {
            QryNiveles->Close();
            QryNiveles->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsInteger(pSmCodEmpr);
            QryNiveles->ParamByName(QStringLiteral("PIN_RMT_ANIV"))->SetAsInteger(rmt);
            QryNiveles->Open();
            return !QryNiveles->IsEmpty();
        };
        if (consultar(pInRmtNive)) {
            const int m = QryNiveles->FieldByName(QStringLiteral("NUM_NIVE"))->AsInteger();
            if (m >= 1 && m <= 7) {
                niv->RMT_ANIV = QryNiveles->FieldByName(QStringLiteral("RMT_ANIV"))->AsInteger();
                niv->NUM_NIVE = qint16(m);
                for (int i = m; i >= 1; --i) {
                    const qint32 ante = QryNiveles->FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
                    niv->RMT_ANTE[std::size_t(i)] = ante;
                    niv->COD_NIVE[std::size_t(i)] =
                        QryNiveles->FieldByName(QStringLiteral("COD_NIVE"))->AsInteger();
                    niv->NOM_NIVE[std::size_t(i)] =
                        QryNiveles->FieldByName(QStringLiteral("NOM_NIVE"))->AsString().trimmed();
                    // Moves the dataset to the parent for the next turn. If the parent is missing,
                    // the levels above keep their initial values and the record is still returned
                    // and cached.
                    if (i > 1 && !consultar(ante))
                        break;
                }
                encontrado = true;
            }
        }
        QryNiveles->Close();
    }
    if (!encontrado)
        return nullptr;
    // The address is taken before the move, which leaves niv empty; the record itself stays where
    // it is.
    TNiveles* out = niv.get();
    gDcNiveles[pInRmtNive] = std::move(niv);
    return out;
}

bool TDtmGnArbol::UbicarNodo(IAppServer* pServidor, QTreeWidget* pArbol, const QString& pStIdeArbo,
                             qint32 pInRmtNive, TNotifyEvent pNeDblClick, qint16 pSmCodArbo,
                             qint16 pSmCodEmpr) {
    // The tree is loaded again only when its key or view differs or the view is empty; otherwise
    // the nodes already read are kept and only the double-click handler is replaced.
    if (!(pSmCodArbo == gSmCodArbo && pStIdeArbo.trimmed() == gStIdeArbo && pSmCodEmpr == gSmCodEmpr &&
          gVsArbol == pArbol && pArbol && pArbol->topLevelItemCount() > 0))
        CargarArbol(0, pServidor, pStIdeArbo, std::move(pNeDblClick), pSmCodArbo, pSmCodEmpr, pArbol);
    else
        gDobleClick = std::move(pNeDblClick);
    FServidor = pServidor;
    return UbicarNodo(pInRmtNive);
}

// Finds a node that may not be loaded yet: takes its ancestor chain, loads the missing children
// from the root down, then expands just that path and selects the node. Returns false when the
// node cannot be reached, with the view already collapsed.
bool TDtmGnArbol::UbicarNodo(qint32 pInRmtNive) {
    QTreeWidget* vista = gVsArbol.data();
    if (!vista)
        return false;
    vista->collapseAll();
    vista->clearFocus();
    TNiveles* niv = pInRmtNive > 0 ? InicDicNiveles(FServidor, gSmCodEmpr, pInRmtNive) : nullptr;
    const int m = niv ? niv->NUM_NIVE : 0;
    // RMT_ANTE at level i names the ancestor at level i - 1. For a node at level 4 the loop visits
    // its ancestors at levels 1, 2 and 3, and loading the children of the last one brings in the
    // node itself.
    for (int i = 2; i <= m; ++i) {
        QTreeWidgetItem* ante = gDcNodosNivel[std::size_t(i - 1)].value(niv->RMT_ANTE[std::size_t(i)]);
        if (!ante)
            break;
        // AgregarNodos works on the current item, so the ancestor has to become current first.
        vista->setCurrentItem(ante);
        if (ante->childCount() == 0)
            AgregarNodos();
    }
    if (pInRmtNive <= 0 || m <= 0 || vista->topLevelItemCount() == 0)
        return false;
    // The walk above may have opened other branches; after collapsing again, only the ancestors of
    // the node are expanded.
    vista->collapseAll();
    QTreeWidgetItem* nodo = gDcNodosNivel[std::size_t(m)].value(pInRmtNive);
    if (!nodo)
        return false;
    for (QTreeWidgetItem* p = nodo->parent(); p; p = p->parent())
        p->setExpanded(true);
    vista->setCurrentItem(nodo);
    vista->scrollToItem(nodo, QAbstractItemView::PositionAtCenter);
    nodo->setSelected(true);
    return true;
}

void TDtmGnArbol::LimpiarArbol(QTreeWidget* pArbol) {
    EnlazarVista(pArbol);
    if (pArbol)
        pArbol->clear();
    LimpiarTablasNodos();
    gBoArbolCargado = false;
    // With the code at 0, a later request for a tree with another code no longer matches the
    // stored key and loads it anew.
    gSmCodArbo = 0;
}

void TDtmGnArbol::CalcNomNiveles(IAppServer* pServidor, TDataSet* pDataSet, qint32 pInRmtNive,
                                 qint16 pSmCodEmpr) {
    if (!pDataSet)
        return;
    // A first name that is not null marks the row as already calculated, and nothing is written.
    if (TField* f1 = pDataSet->FindField(QStringLiteral("DtfNmbNiv1")); f1 && !f1->IsNull())
        return;
    // Cleared before the search, so a row whose node is not found ends with null names and not
    // with those of another row.
    for (int i = 1; i <= 7; ++i)
        if (TField* f = pDataSet->FindField(QStringLiteral("DtfNmbNiv%1").arg(i)))
            f->Clear();
    TNiveles* niv = InicDicNiveles(pServidor, pSmCodEmpr, pInRmtNive);
    if (!niv)
        return;
    for (int i = 1; i <= 7; ++i) {
        TField* nombre = pDataSet->FindField(QStringLiteral("DtfNmbNiv%1").arg(i));
        if (!nombre)
            continue;
        TField* codigo = pDataSet->FindField(QStringLiteral("COD_NIV%1").arg(i));
        // A name is written only when the row's own code for that level equals the node's. With
        // node codes 1 and 5 and row codes 1 and 7, level 1 gets its name and level 2 an empty
        // text. A missing or null code field also gives an empty text.
        const bool igual =
            codigo && !codigo->IsNull() && codigo->AsInteger() == niv->COD_NIVE[std::size_t(i)];
        nombre->SetAsString(igual ? niv->NOM_NIVE[std::size_t(i)].trimmed() : QString());
    }
    if (TField* f = pDataSet->FindField(QStringLiteral("DtfCodNiveles")))
        f->SetAsString(CodigoNiveles(*niv));
}

// Copies the codes of the node in RMT_NIVE to the COD_NIV fields the dataset has. The fields stay
// untouched when RMT_NIVE is null or its node is not found. It neither starts an edit nor posts;
// that is left to the caller.
void TDtmGnArbol::AsignarCodNive(IAppServer* pServidor, TDataSet* pDataSet, qint16 pSmCodEmpr) {
    if (!pDataSet)
        return;
    TField* rmt = pDataSet->FindField(QStringLiteral("RMT_NIVE"));
    if (!rmt || rmt->IsNull())
        return;
    TNiveles* niv = InicDicNiveles(pServidor, pSmCodEmpr, rmt->AsInteger());
    if (!niv)
        return;
    // Levels below the node get 0: a node at level 3 fills levels 1 to 3 and sets 4 to 7 to 0, so
    // no code of an earlier, deeper node remains.
    for (int i = 1; i <= 7; ++i)
        if (TField* f = pDataSet->FindField(QStringLiteral("COD_NIV%1").arg(i)))
            f->SetAsInteger(i <= niv->NUM_NIVE ? niv->COD_NIVE[std::size_t(i)] : 0);
}
