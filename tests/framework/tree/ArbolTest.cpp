#include "framework/tree/DGnArbol.h"
#include "framework/tree/QsNivel.h"
#include "framework/tree/UArbol.h"

#include "framework/data/USClientDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "server/db/DbConnection.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <gtest/gtest.h>

// The organisation tree over the demo tree of company 1 ("BI", tree 1, seven levels): node texts,
// the code string, the lazy view, locating a deep unit, the level names of a record, and the
// level selector behind the level button.

TEST(ArbolTextos, NodeTextAndCodeString) {
    EXPECT_EQ(TDtmGnArbol::TextoNodo(12, 345, QStringLiteral("ALFA")), QStringLiteral("[12-345] ALFA"));
    TNiveles n;
    n.COD_NIVE = {0, 77, 1, 23, 4, 5, 678, 9};
    const QString codigo = TDtmGnArbol::CodigoNiveles(n);
    EXPECT_EQ(codigo, QStringLiteral("010230405678009"));
    EXPECT_EQ(codigo.size(), 15);
    // A longer number keeps its first characters.
    n.COD_NIVE = {0, 0, 123, 0, 0, 0, 0, 0};
    EXPECT_EQ(TDtmGnArbol::CodigoNiveles(n), QStringLiteral("120000000000000"));
    EXPECT_EQ(TDtmGnArbol::ImagenesNivel(1), std::make_pair(qint16(0), qint16(1)));
    EXPECT_EQ(TDtmGnArbol::ImagenesNivel(5), std::make_pair(qint16(5), qint16(5)));
    EXPECT_EQ(TDtmGnArbol::ImagenesNivel(7), std::make_pair(qint16(0), qint16(0)));
}

namespace {

struct TNodoDb {
    int rmt, ante, nivel, cod;
    QString nombre;
};

class ArbolServer : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        auto db = Server().OpenDb();
        auto st = db->Prepare(QStringLiteral(
            "SELECT A.RMT_ANIV, A.RMT_ANTE, A.NUM_NIVE, A.COD_NIVE, N.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL N "
            "WHERE A.COD_EMPR = 1 AND A.COD_ARBO = 1 AND A.IDE_ARBO = 'BI' AND N.COD_EMPR = A.COD_EMPR "
            "AND N.COD_ARBO = A.COD_ARBO AND N.IDE_ARBO = A.IDE_ARBO AND N.NUM_NIVE = A.NUM_NIVE "
            "AND N.COD_NIVE = A.COD_NIVE AND N.IDE_NIVE = A.IDE_NIVE ORDER BY A.RMT_ANIV"));
        st->Execute();
        while (st->Next())
            nodos.append({st->Value(0).AsInteger(), st->Value(1).AsInteger(), st->Value(2).AsInteger(),
                          st->Value(3).AsInteger(), st->Value(4).AsString().trimmed()});
        ASSERT_FALSE(nodos.isEmpty());
        form = std::make_unique<QWidget>();
        vista = new QTreeWidget(form.get());
    }
    const TNodoDb* Nodo(int rmt) const {
        for (const TNodoDb& n : nodos)
            if (n.rmt == rmt)
                return &n;
        return nullptr;
    }
    const TNodoDb* PrimeroDeNivel(int nivel) const {
        for (const TNodoDb& n : nodos)
            if (n.nivel == nivel)
                return &n;
        return nullptr;
    }
    void Exec(const QString& sql) {
        auto db = Server().OpenDb();
        auto st = db->Prepare(sql);
        st->Execute();
    }

    QList<TNodoDb> nodos;
    std::unique_ptr<QWidget> form;
    QTreeWidget* vista = nullptr;
};

} // namespace

TEST_P(ArbolServer, OpensTreesOnceAndLoadsRootsLazily) {
    TDtmGnArbol dtm;
    dtm.AbrirArbol(&Conn(), 1, QStringLiteral("bi"));
    dtm.AbrirArbol(&Conn(), 1, QStringLiteral("bi"));
    EXPECT_EQ(dtm.ConsultasArbol, 1);
    ASSERT_EQ(dtm.QryGnArbol->RecordCount(), 1);
    EXPECT_EQ(dtm.QryGnArbol->FieldByName(QStringLiteral("COD_ARBO"))->AsInteger(), 1);
    dtm.AbrirArbol(&Conn(), 2, QStringLiteral("BI"));
    EXPECT_EQ(dtm.ConsultasArbol, 2);

    int dobles = 0;
    dtm.CargarArbol(
        0, &Conn(), QStringLiteral("BI "), [&](QObject*) { ++dobles; }, 1, 1, vista);
    EXPECT_EQ(dtm.gStIdeArbo, QStringLiteral("BI"));
    int raices = 0;
    for (const TNodoDb& n : nodos)
        raices += n.ante == 0;
    ASSERT_EQ(vista->topLevelItemCount(), raices);
    QTreeWidgetItem* raiz = vista->topLevelItem(0);
    const TNodoDb* r = Nodo(raiz->data(0, Qt::UserRole).toInt());
    ASSERT_TRUE(r);
    EXPECT_EQ(raiz->text(0), TDtmGnArbol::TextoNodo(r->cod, r->rmt, r->nombre));
    EXPECT_EQ(raiz->childCount(), 0);

    // A double-click reads the node's children, then runs the caller's handler; a second one
    // adds nothing.
    vista->setCurrentItem(raiz);
    emit vista->itemDoubleClicked(raiz, 0);
    int hijos = 0;
    for (const TNodoDb& n : nodos)
        hijos += n.ante == r->rmt;
    EXPECT_GT(hijos, 0);
    EXPECT_EQ(raiz->childCount(), hijos);
    EXPECT_EQ(dobles, 1);
    emit vista->itemDoubleClicked(raiz, 0);
    EXPECT_EQ(raiz->childCount(), hijos);

    dtm.LimpiarArbol(vista);
    EXPECT_EQ(vista->topLevelItemCount(), 0);
    EXPECT_EQ(dtm.gSmCodArbo, 0);
}

TEST_P(ArbolServer, LocatesALevelFiveUnitOpeningTheWay) {
    const TNodoDb* n5 = PrimeroDeNivel(5);
    ASSERT_TRUE(n5);
    TDtmGnArbol dtm;
    ASSERT_TRUE(dtm.UbicarNodo(&Conn(), vista, QStringLiteral("BI"), n5->rmt, {}, 1, 1));
    QTreeWidgetItem* actual = vista->currentItem();
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->data(0, Qt::UserRole).toInt(), n5->rmt);
    EXPECT_TRUE(actual->isSelected());
    // Levels 4 to 1 above it are open, each the unit's ancestor in the database.
    int nivel = 5;
    const TNodoDb* esperado = n5;
    for (QTreeWidgetItem* p = actual->parent(); p; p = p->parent()) {
        --nivel;
        esperado = Nodo(esperado->ante);
        ASSERT_TRUE(esperado);
        EXPECT_EQ(p->data(0, Qt::UserRole).toInt(), esperado->rmt);
        EXPECT_TRUE(p->isExpanded()) << nivel;
    }
    EXPECT_EQ(nivel, 1);

    // The ancestors of the unit on every level, from the view.
    TNiveles* niv = dtm.InicDicNiveles(&Conn(), 1, n5->rmt);
    ASSERT_TRUE(niv);
    EXPECT_EQ(niv->NUM_NIVE, 5);
    EXPECT_EQ(niv->NOM_NIVE[5], n5->nombre);
    EXPECT_EQ(niv->COD_NIVE[5], n5->cod);

    // Unknown record: not found, nothing cached.
    EXPECT_FALSE(dtm.UbicarNodo(&Conn(), vista, QStringLiteral("BI"), 999999, {}, 1, 1));
    EXPECT_EQ(dtm.gDcNiveles.count(999999), 0u);
}

namespace {

// A view that says how many handlers wait for its selection.
class TVistaContada : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    int ManejadoresSeleccion() const { return receivers(SIGNAL(itemSelectionChanged())); }
};

int NodosEnTablas(const TDtmGnArbol& dtm) {
    int n = 0;
    for (const auto& t : dtm.gDcNodosNivel)
        n += int(t.size());
    return n;
}

} // namespace

// The form clears its trees itself (a company change): the data module's tables must not keep
// the freed items, and a later search must load the tree again instead of reading them.
TEST_P(ArbolServer, ViewsClearedByTheFormLeaveNoItemsBehind) {
    const TNodoDb* n5 = PrimeroDeNivel(5);
    ASSERT_TRUE(n5);
    TDtmGnArbol dtm;
    ASSERT_TRUE(dtm.UbicarNodo(&Conn(), vista, QStringLiteral("BI"), n5->rmt, {}, 1, 1));
    ASSERT_GT(NodosEnTablas(dtm), 0);

    vista->clear();
    EXPECT_EQ(NodosEnTablas(dtm), 0);
    EXPECT_FALSE(dtm.UbicarNodo(n5->rmt));
    ASSERT_TRUE(dtm.UbicarNodo(&Conn(), vista, QStringLiteral("BI"), n5->rmt, {}, 1, 1));
    EXPECT_EQ(vista->currentItem()->data(0, Qt::UserRole).toInt(), n5->rmt);

    // Deleting a branch drops its items and only them.
    QTreeWidgetItem* nodo = vista->currentItem();
    QTreeWidgetItem* padre = nodo->parent();
    ASSERT_TRUE(padre);
    const int antes = NodosEnTablas(dtm);
    delete nodo;
    EXPECT_EQ(NodosEnTablas(dtm), antes - 1);
    EXPECT_FALSE(dtm.gDcNodosNivel[5].contains(n5->rmt));
    EXPECT_TRUE(dtm.gDcNodosNivel[4].contains(padre->data(0, Qt::UserRole).toInt()));

    // A view freed while linked takes its items with it.
    auto otra = std::make_unique<QTreeWidget>(form.get());
    dtm.CargarArbol(0, &Conn(), QStringLiteral("BI"), {}, 1, 1, otra.get());
    ASSERT_GT(NodosEnTablas(dtm), 0);
    otra.reset();
    EXPECT_EQ(NodosEnTablas(dtm), 0);
    EXPECT_FALSE(dtm.UbicarNodo(n5->rmt));
}

// Switching between the form's trees installs the selection handler once per view, not once
// per switch.
TEST_P(ArbolServer, ViewSwitchesDoNotPileUpHandlers) {
    auto* a = new TVistaContada(form.get());
    auto* b = new TVistaContada(form.get());
    TDtmGnArbol dtm;
    dtm.CargarArbol(0, &Conn(), QStringLiteral("BI"), {}, 1, 1, a);
    const int uno = a->ManejadoresSeleccion();
    EXPECT_GE(uno, 1);
    for (int i = 0; i < 3; ++i) {
        dtm.CargarArbol(0, &Conn(), QStringLiteral("BI"), {}, 1, 1, b);
        dtm.CargarArbol(0, &Conn(), QStringLiteral("BI"), {}, 1, 1, a);
    }
    EXPECT_EQ(a->ManejadoresSeleccion(), uno);
    EXPECT_EQ(b->ManejadoresSeleccion(), uno - 1);
}

TEST_P(ArbolServer, LevelNamesOfARecord) {
    const TNodoDb* hoja = nullptr;
    for (const TNodoDb& n : nodos)
        if (n.nivel == 7)
            hoja = &n;
    ASSERT_TRUE(hoja);
    // The way up from the leaf, as the database has it.
    std::array<const TNodoDb*, 8> camino{};
    for (const TNodoDb* p = hoja; p; p = p->ante ? Nodo(p->ante) : nullptr)
        camino[std::size_t(p->nivel)] = p;

    TClientDataSet ds;
    for (int i = 1; i <= 7; ++i) {
        ds.FieldDefs().Add(QStringLiteral("COD_NIV%1").arg(i), TFieldType::ftInteger);
        ds.FieldDefs().Add(QStringLiteral("DtfNmbNiv%1").arg(i), TFieldType::ftString, 90);
    }
    ds.FieldDefs().Add(QStringLiteral("DtfCodNiveles"), TFieldType::ftString, 20);
    ds.CreateDataSet();
    ds.Append();
    for (int i = 1; i <= 7; ++i)
        ds.FieldByName(QStringLiteral("COD_NIV%1").arg(i))->SetAsInteger(camino[std::size_t(i)]->cod);
    // Level 3 of the record differs from the tree's.
    ds.FieldByName(QStringLiteral("COD_NIV3"))->SetAsInteger(camino[3]->cod + 1);

    TDtmGnArbol dtm; // nothing in a view: the names come from the level query
    dtm.CalcNomNiveles(&Conn(), &ds, hoja->rmt, 1);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DtfNmbNiv%1").arg(i))->AsString(),
                  i == 3 ? QString() : camino[std::size_t(i)]->nombre)
            << i;
    TNiveles esperado;
    for (int i = 1; i <= 7; ++i)
        esperado.COD_NIVE[std::size_t(i)] = camino[std::size_t(i)]->cod;
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DtfCodNiveles"))->AsString(),
              TDtmGnArbol::CodigoNiveles(esperado));

    // Names already there: nothing happens.
    ds.FieldByName(QStringLiteral("DtfNmbNiv1"))->SetAsString(QStringLiteral("X"));
    dtm.CalcNomNiveles(&Conn(), &ds, hoja->rmt, 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DtfNmbNiv1"))->AsString(), QStringLiteral("X"));

    // An unknown record leaves the names empty and the code string untouched.
    ds.FieldByName(QStringLiteral("DtfNmbNiv1"))->Clear();
    ds.FieldByName(QStringLiteral("DtfCodNiveles"))->SetAsString(QStringLiteral("SIN CAMBIO"));
    dtm.CalcNomNiveles(&Conn(), &ds, 999999, 1);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("DtfNmbNiv2"))->IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DtfCodNiveles"))->AsString(), QStringLiteral("SIN CAMBIO"));
}

// ---- level selector and level button

namespace {

class NivelServer : public ArbolServer {
protected:
    void SetUp() override {
        ArbolServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Units open to moves; one level-5 unit inactive, one closed to moves.
        Exec(QStringLiteral("UPDATE GN_ANIVE SET EST_ACTI = 'N', PER_MOVI = 'S' WHERE COD_EMPR = 1"));
        for (const TNodoDb& n : nodos)
            if (n.nivel == 5) {
                if (!inactivo)
                    inactivo = &n;
                else if (!cerrado)
                    cerrado = &n;
            }
        ASSERT_TRUE(inactivo && cerrado);
        Exec(QStringLiteral("UPDATE GN_ANIVE SET EST_ACTI = 'S' WHERE COD_EMPR = 1 AND RMT_ANIV = %1")
                 .arg(inactivo->rmt));
        Exec(QStringLiteral("UPDATE GN_ANIVE SET PER_MOVI = 'N' WHERE COD_EMPR = 1 AND RMT_ANIV = %1")
                 .arg(cerrado->rmt));
        boton = new TQNivel(form.get(), QStringLiteral("QNivel1"));
        boton->AppServer = &Conn();
    }
    static QTreeWidgetItem* Buscar(QTreeWidget* v, int rmt) {
        for (QTreeWidgetItemIterator it(v); *it; ++it)
            if (TFrmGnArbol::RmtAniv(*it) == rmt)
                return *it;
        return nullptr;
    }

    InstalledScriptedDialogs dialogs;
    const TNodoDb* inactivo = nullptr;
    const TNodoDb* cerrado = nullptr;
    TQNivel* boton = nullptr;
};

} // namespace

TEST_P(NivelServer, ChoosingALevelThreeUnitFillsItsWay) {
    const TNodoDb* n3 = PrimeroDeNivel(3);
    ASSERT_TRUE(n3);
    const TNodoDb* n2 = Nodo(n3->ante);
    const TNodoDb* n1 = Nodo(n2->ante);
    QString caption;
    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmGnArbol*>(d);
        ASSERT_TRUE(f);
        caption = f->Caption();
        EXPECT_FALSE(f->DBCmbNomArbo->isEnabled());
        ASSERT_EQ(f->vstGnArbol->topLevelItemCount(), 1);
        // A double-click with no focused node does nothing.
        f->vstGnArbol->setCurrentItem(nullptr);
        f->vstGnArbolDblClick();
        EXPECT_EQ(f->vstGnArbol->topLevelItem(0)->childCount(), 0);
        // Nothing chosen: refused, the dialog stays.
        try {
            f->BtnAceptarClick();
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Debe seleccionar un nivel del árbol válido..."));
        }
        for (int rmt : {n1->rmt, n2->rmt}) {
            f->vstGnArbol->setCurrentItem(Buscar(f->vstGnArbol, rmt));
            f->vstGnArbolDblClick();
        }
        QTreeWidgetItem* it = Buscar(f->vstGnArbol, n3->rmt);
        ASSERT_TRUE(it);
        EXPECT_EQ(it->text(0), QStringLiteral("[%1 - %2] %3").arg(n3->cod).arg(n3->rmt).arg(n3->nombre));
        f->vstGnArbol->setCurrentItem(it);
        f->BtnAceptarClick();
        EXPECT_EQ(f->gStNomNivParent,
                  n1->nombre + QStringLiteral(" - ") + n2->nombre + QStringLiteral(" - ") + n3->nombre);
        EXPECT_EQ(f->gArInCodNiveles[3], n3->cod);
    });
    boton->EjecutarFrmNiveles(1, 1, QStringLiteral("BI"));
    EXPECT_EQ(caption, QStringLiteral("Selección de Niveles"));
    EXPECT_TRUE(boton->BtnOK);
    const std::array<qint32, 8> esperado{n3->rmt, n1->rmt, n2->rmt, n3->rmt, 0, 0, 0, 0};
    EXPECT_EQ(boton->Niveles, esperado);

    // Cancelling keeps the last selection.
    dialogs.QueueModal(mrCancel);
    boton->EjecutarFrmNiveles(1, 1, QStringLiteral("BI"));
    EXPECT_FALSE(boton->BtnOK);
    EXPECT_EQ(boton->Niveles, esperado);
}

// Units read on demand show their arrow before their children are read; the arrow or the Right
// key reads and opens them, and a double click on a read unit closes and opens it. The tree
// keeps the dialog's own font.
TEST_P(NivelServer, UnitsReadOnDemandShowTheirArrowAndOpenWithIt) {
    TFrmGnArbol f(form.get(), 1, QStringLiteral("BI"), 1, &Conn());
    f.FormShow();
    f.show();
    EXPECT_EQ(f.vstGnArbol->font(), f.font());
    ASSERT_EQ(f.vstGnArbol->topLevelItemCount(), 1);
    QTreeWidgetItem* raiz = f.vstGnArbol->topLevelItem(0);
    EXPECT_EQ(raiz->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(raiz->childCount(), 0);
    int hijos = 0;
    for (const TNodoDb& n : nodos)
        if (n.ante == TFrmGnArbol::RmtAniv(raiz))
            ++hijos;
    ASSERT_GT(hijos, 0);

    f.vstGnArbol->setFocus();
    f.vstGnArbol->setCurrentItem(raiz);
    QKeyEvent derecha(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(f.vstGnArbol, &derecha);
    EXPECT_TRUE(raiz->isExpanded());
    EXPECT_EQ(raiz->childCount(), hijos);
    for (int i = 0; i < raiz->childCount(); ++i)
        EXPECT_EQ(raiz->child(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Read once: closing and opening again (double clicks) reads nothing twice.
    emit f.vstGnArbol->itemDoubleClicked(raiz, 0);
    EXPECT_FALSE(raiz->isExpanded());
    emit f.vstGnArbol->itemDoubleClicked(raiz, 0);
    EXPECT_TRUE(raiz->isExpanded());
    EXPECT_EQ(raiz->childCount(), hijos);

    // A unit opened through its arrow that has no open units below loses the arrow.
    QTreeWidgetItem* hijo = raiz->child(0);
    Exec(QStringLiteral("UPDATE GN_ANIVE SET PER_MOVI = 'N' WHERE COD_EMPR = 1 AND RMT_ANTE = %1")
             .arg(TFrmGnArbol::RmtAniv(hijo)));
    f.vstGnArbol->expandItem(hijo);
    EXPECT_EQ(hijo->childCount(), 0);
    EXPECT_EQ(hijo->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_P(NivelServer, SearchesTheWholeTree) {
    const TNodoDb* n6 = nullptr;
    for (const TNodoDb& n : nodos)
        if (n.nivel == 6 && n.ante != inactivo->rmt && n.ante != cerrado->rmt)
            n6 = &n;
    ASSERT_TRUE(n6);
    TFrmGnArbol f(form.get(), 1, QStringLiteral("BI"), 1, &Conn());
    f.FormShow();
    EXPECT_FALSE(f.EdtFiltro->isEnabled());
    f.ChkBuscar->setChecked(true);
    f.ChkBuscarClick();
    EXPECT_TRUE(f.gBoArbolCargado);
    EXPECT_TRUE(f.EdtFiltro->isEnabled());
    // Inactive units and units closed to moves are never shown.
    EXPECT_FALSE(Buscar(f.vstGnArbol, inactivo->rmt));
    EXPECT_FALSE(Buscar(f.vstGnArbol, cerrado->rmt));
    EXPECT_TRUE(Buscar(f.vstGnArbol, n6->rmt));

    try {
        f.BtnBuscarClick();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Debe seleccionar un campo para realizar la búsqueda..."));
    }
    f.CmbCampo->setCurrentIndex(0); // Nivel
    try {
        f.BtnBuscarClick();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Debe ingresar un valor al filtro para realizar la búsqueda..."));
    }
    // Letters typed while "Nivel" is chosen are dropped.
    f.EdtFiltro->setFocus();
    QKeyEvent letra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(f.EdtFiltro, &letra);
    EXPECT_EQ(f.EdtFiltro->text(), QString());
    EXPECT_FALSE(f.EdtFiltroKeyPress(QLatin1Char('x')));
    EXPECT_TRUE(f.EdtFiltroKeyPress(QLatin1Char('7')));
    f.EdtFiltro->setText(QString::number(n6->rmt));
    f.BtnBuscarClick();
    EXPECT_EQ(TFrmGnArbol::RmtAniv(f.vstGnArbol->currentItem()), n6->rmt);
    // No further match: the focus goes and the message says so.
    f.BtnBuscarClick();
    EXPECT_EQ(f.vstGnArbol->currentItem(), nullptr);
    ASSERT_GT(dialogs.Count(), 0);
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("No se encontraron más coincidencias"));

    // A lower-case name finds the upper-case stored name.
    f.CmbCampo->setCurrentIndex(1);
    EXPECT_TRUE(f.EdtFiltroKeyPress(QLatin1Char('x')));
    f.EdtFiltro->setText(n6->nombre.toLower());
    f.BtnBuscarClick();
    ASSERT_TRUE(f.vstGnArbol->currentItem());
    EXPECT_TRUE(TFrmGnArbol::Nombre(f.vstGnArbol->currentItem()).contains(n6->nombre));
}

// Delete and the Ctrl shortcuts reach the filter while "Nivel" is chosen; letters do not.
TEST_P(NivelServer, FilterKeepsEditingKeysAndShortcuts) {
    TFrmGnArbol f(form.get(), 1, QStringLiteral("BI"), 1, &Conn());
    f.FormShow();
    f.ChkBuscar->setChecked(true);
    f.ChkBuscarClick();
    f.CmbCampo->setCurrentIndex(0); // Nivel
    f.EdtFiltro->setText(QStringLiteral("123"));
    f.EdtFiltro->setFocus();
    auto tecla = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(f.EdtFiltro, &e);
    };
    f.EdtFiltro->setCursorPosition(0);
    tecla(Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    EXPECT_EQ(f.EdtFiltro->text(), QStringLiteral("23"));
    tecla(Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
    EXPECT_EQ(f.EdtFiltro->selectedText(), QStringLiteral("23"));
    tecla(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(f.EdtFiltro->text(), QStringLiteral("23"));
    tecla(Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    EXPECT_EQ(f.EdtFiltro->text(), QStringLiteral("4"));
}

// A server error while the selector reads its trees reaches the caller of the button; the
// selector is not shown.
TEST_P(NivelServer, ServerErrorsOpeningTheSelectorReachTheCaller) {
    Exec(QStringLiteral("ALTER TABLE GN_ARBOL RENAME TO GN_ARBOL_X"));
    const int antes = dialogs.Count();
    EXPECT_THROW(boton->EjecutarFrmNiveles(1, 1, QStringLiteral("BI")), Exception);
    EXPECT_THROW(boton->EjecutarFrmNiveles(1, 1, true, QStringLiteral("BI")), Exception);
    EXPECT_EQ(dialogs.Count(), antes) << "the selector was shown";
    EXPECT_FALSE(boton->BtnOK);
    Exec(QStringLiteral("ALTER TABLE GN_ARBOL_X RENAME TO GN_ARBOL"));
}

TEST_P(NivelServer, SearchNeedsATree) {
    TFrmGnArbol f(form.get(), QStringLiteral("BI"), 1, &Conn());
    f.FormShow();
    EXPECT_TRUE(f.DBCmbNomArbo->isEnabled());
    EXPECT_EQ(f.DBCmbNomArbo->count(), 1);
    f.ChkBuscar->setChecked(true);
    try {
        f.ChkBuscarClick();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Debe seleccionar un árbol..."));
    }
    f.DBCmbNomArbo->setCurrentIndex(0);
    f.DBCmbNomArboClick();
    EXPECT_EQ(f.gInCodArbo, 1);
    EXPECT_EQ(f.vstGnArbol->topLevelItemCount(), 1);
    EXPECT_FALSE(f.ChkBuscar->isChecked());
}

ZEL_SERVER_DB_TESTS(ArbolServer);
ZEL_SERVER_DB_TESTS(NivelServer);
