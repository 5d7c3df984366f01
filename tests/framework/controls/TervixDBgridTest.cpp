/*
 * Checks the suite's grid from its colour rules to the pixels painted, and its title links from
 * the mouse event to the launch. The grid reads a small in-memory employee table, and moving that
 * dataset changes both the current row's colours and the condition a link carries. Links end in a
 * recording launcher that takes the place of the real one, so nothing is started. The functions
 * that encode the link parameter and rewrite the web address are also tested on their own.
 */
#include "framework/controls/UTervixDBgrid.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

// Row colours by record number, the fixed column colours, the title links and the link
// parameter of the suite's grid.

namespace {

// Records what the links would start or open.
struct LanzadorGrabado : TLanzadorVinculos {
    // programas and argumentos grow together, so the same index in both belongs to one start.
    QStringList programas;
    QList<QStringList> argumentos;
    QStringList direcciones;
    // The launcher is a global setting that holds this object's address. The destructor has to
    // clear it, or a later link would call a destroyed object.
    LanzadorGrabado() { SetLanzadorVinculos(this); }
    ~LanzadorGrabado() override { SetLanzadorVinculos(nullptr); }
    bool IniciarPrograma(const QString& p, const QStringList& a) override {
        programas << p;
        argumentos << a;
        return true;
    }
    bool AbrirDireccion(const QString& d) override {
        direcciones << d;
        return true;
    }
};

// Employees: COD_EMPR smallint, COD_EMPL integer, NOM_EMPL text, three rows.
struct Empleados {
    // Owns the dataset and the source. Tests declare the grid after this struct, so the grid is
    // destroyed before the data it shows.
    QObject owner;
    TClientDataSet* ds;
    TDataSource* src;
    Empleados() {
        ds = new TClientDataSet(&owner);
        ds->setObjectName("QryEmpleados");
        ds->FieldDefs().Add("COD_EMPR", TFieldType::ftSmallint);
        ds->FieldDefs().Add("COD_EMPL", TFieldType::ftInteger);
        ds->FieldDefs().Add("NOM_EMPL", TFieldType::ftString, 30);
        ds->CreateDataSet();
        const char* nombres[] = {"Juan", "", "Ana"};
        for (int i = 0; i < 3; ++i) {
            ds->Append();
            ds->FieldByName("COD_EMPR")->SetAsVariant(Variant(7));
            ds->FieldByName("COD_EMPL")->SetAsVariant(Variant(100 + i));
            // Record 2 never gets a name, which gives the link tests a field without a value. The
            // codes run 100, 101, 102.
            if (*nombres[i])
                ds->FieldByName("NOM_EMPL")->SetAsString(QString::fromLatin1(nombres[i]));
            ds->Post();
        }
        ds->First();
        src = new TDataSource(&owner);
        src->SetDataSet(ds);
    }
};

struct Colores {
    QColor fondo;
    QColor texto;
};

// Works out the current-row flag from the model at each call, so the same cell can answer
// differently after the dataset moves. Rows count from 0 while records count from 1: row 0 is
// record 1.
Colores Pintar(TTervixDBgrid& g, int row, int column) {
    Colores c;
    const bool current = row == g.GridModel()->CurrentRow();
    g.CellColors(row, column, current, c.fondo, c.texto);
    return c;
}

// sendEvent delivers at once, so the result can be checked on the next line. A move reports no
// button held down, which makes it a hover and not a drag.
void Raton(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton b, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b,
                  type == QEvent::MouseMove ? Qt::NoButton : b, m);
    QCoreApplication::sendEvent(w, &e);
}

// The point is in the coordinates of the header's viewport, the widget the mouse events are sent
// to.
QPoint CentroTitulo(TTervixDBgrid& g, int column) {
    QHeaderView* h = g.horizontalHeader();
    return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
}

} // namespace

TEST(TervixDBgridTest, RowsByRecordNumberCurrentRowAndFixedColumns) {
    Empleados e;
    TTervixDBgrid g(nullptr, "DBGFrm");
    g.SetDataSource(e.src);
    g.SetColorFilaA(ColorEntero(16514043));
    g.SetColorFilaB(ColorEntero(8454143));
    g.SetColorFoco(ColorEntero(16744448));
    g.GridModel()->AddColumn("COD_EMPL");
    g.GridModel()->AddColumn("NOM_EMPL").Color = ColorEntero(15329769);
    g.GridModel()->ColumnsChanged();
    e.ds->Next(); // the current row is record 2

    const QPalette pal = QApplication::palette();
    // Rows 0 and 2 are records 1 and 3, the odd ones, and take colour A. Record 2 would take
    // colour B, but as the current row it takes the focus colour.
    EXPECT_EQ(Pintar(g, 0, 0).fondo, ColorEntero(16514043));
    EXPECT_EQ(Pintar(g, 2, 0).fondo, ColorEntero(16514043));
    const Colores actual = Pintar(g, 1, 0);
    EXPECT_EQ(actual.fondo, ColorEntero(16744448));
    EXPECT_EQ(actual.texto, pal.color(QPalette::HighlightedText));
    // The light-grey column keeps its colour in every row; in the current row its text is
    // painted in the window-text colour.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Pintar(g, row, 1).fondo, ColorEntero(15329769)) << row;
    EXPECT_EQ(Pintar(g, 1, 1).texto, pal.color(QPalette::WindowText));

    // Moving the current row gives record 2 its colour B back, and the focus colour now wins over
    // the colour A that record 3 would have.
    e.ds->Last();
    EXPECT_EQ(Pintar(g, 1, 0).fondo, ColorEntero(8454143));
    EXPECT_EQ(Pintar(g, 2, 0).fondo, ColorEntero(16744448));
}

TEST(TervixDBgridTest, EstablecerColores) {
    TTervixDBgrid g;
    const QPalette pal = QApplication::palette();
    const QColor info = pal.color(QPalette::ToolTipBase);
    EXPECT_EQ(g.ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(g.ColorFilaB(), info);
    EXPECT_EQ(g.ColorFoco(), pal.color(QPalette::Highlight));

    // The letters A, B and F each set one colour. Checking after all three calls shows that none
    // of them disturbs another.
    g.EstablecerColores(false, 'A', Qt::red);
    g.EstablecerColores(false, 'B', Qt::green);
    g.EstablecerColores(false, 'F', Qt::blue);
    EXPECT_EQ(g.ColorFilaA(), QColor(Qt::red));
    EXPECT_EQ(g.ColorFilaB(), QColor(Qt::green));
    EXPECT_EQ(g.ColorFoco(), QColor(Qt::blue));

    // G works on several colours and is given no colour of its own. With true, both row colours
    // become the tooltip colour, so the rows no longer alternate.
    g.EstablecerColores(true, 'G', {});
    EXPECT_EQ(g.ColorFilaA(), info);
    EXPECT_EQ(g.ColorFilaB(), info);
    EXPECT_EQ(g.ColorFoco(), QColor(Qt::blue)); // the focus colour is kept

    // With false, G brings back the three defaults checked at the start, the focus colour
    // included.
    g.EstablecerColores(false, 'G', {});
    EXPECT_EQ(g.ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(g.ColorFilaB(), info);
    EXPECT_EQ(g.ColorFoco(), pal.color(QPalette::Highlight));
}

TEST(TervixDBgridTest, RightClickOnALinkedTitleStartsTheProgram) {
    LanzadorGrabado l;
    Empleados e;
    TTervixDBgrid g(nullptr, "DBGFrm");
    g.resize(600, 300);
    g.SetDataSource(e.src);
    g.GridModel()->AddColumn("COD_EMPL");
    g.GridModel()->AddColumn("NOM_EMPL");
    g.GridModel()->ColumnsChanged();

    // Bounds that differ register nothing.
    g.CrearVinculos({"NOM_EMPL", "COD_EMPL"}, Variant(VariantList{Variant("x")}));
    EXPECT_FALSE(g.Vincular());
    g.CrearVinculos({"NOM_EMPL"}, Variant(VariantList{Variant("/opt/suite/bin/empleados -e 1")}));
    ASSERT_TRUE(g.Vincular());
    g.show();

    QWidget* titulos = g.VisorTitulos();
    Raton(titulos, QEvent::MouseMove, CentroTitulo(g, 1), Qt::NoButton);
    EXPECT_EQ(g.TituloResaltado(), 1);
    // Column 0 has no link, so moving onto it also clears the highlight left on column 1.
    Raton(titulos, QEvent::MouseMove, CentroTitulo(g, 0), Qt::NoButton);
    EXPECT_EQ(g.TituloResaltado(), -1);

    // None of these may start anything: a left click, a right press with Shift, and a right press
    // on a title without a link.
    Raton(titulos, QEvent::MouseButtonPress, CentroTitulo(g, 1), Qt::LeftButton);
    Raton(titulos, QEvent::MouseButtonRelease, CentroTitulo(g, 1), Qt::LeftButton);
    Raton(titulos, QEvent::MouseButtonPress, CentroTitulo(g, 1), Qt::RightButton, Qt::ShiftModifier);
    Raton(titulos, QEvent::MouseButtonPress, CentroTitulo(g, 0), Qt::RightButton); // not linked
    EXPECT_TRUE(l.programas.isEmpty());

    Raton(titulos, QEvent::MouseButtonPress, CentroTitulo(g, 1), Qt::RightButton);
    ASSERT_EQ(l.programas.size(), 1);
    EXPECT_EQ(l.programas[0], "/opt/suite/bin/empleados");
    // The link text is split at its spaces into program and arguments. The condition is added
    // afterwards as one last argument, so its own spaces do not split it. Juan is the name in the
    // current record.
    EXPECT_EQ(l.argumentos[0], (QStringList{"-e", "1", "AND UPPER(NOM_EMPL) = UPPER ('Juan')"}));

    // An empty value gives an empty condition; a quote in the data stays inside its literal.
    e.ds->Next();
    EXPECT_EQ(g.CondicionColumna(1), "");
    e.ds->Edit();
    e.ds->FieldByName("NOM_EMPL")->SetAsString("O'Neil \"x\"");
    e.ds->Post();
    // The single quote is doubled, as an SQL literal needs; the double quotes pass unchanged.
    EXPECT_EQ(g.CondicionColumna(1), "AND UPPER(NOM_EMPL) = UPPER ('O''Neil \"x\"')");
    // A number is compared directly, without quotes or UPPER. 101 is the code of record 2.
    EXPECT_EQ(g.CondicionColumna(0), "AND COD_EMPL=101");
    g.AbrirVinculo(CentroTitulo(g, 1));
    ASSERT_EQ(l.argumentos.size(), 2);
    EXPECT_EQ(l.argumentos[1].last(), "AND UPPER(NOM_EMPL) = UPPER ('O''Neil \"x\"')");
}

TEST(TervixDBgridTest, LinkParameterRoundTripAndRefusals) {
    const QString textos[] = {
        "", "a", "ab", "prog=1&emp=12&x", "Ñandú & \"cita\" 'x'", QString(300, QChar('z'))};
    for (const QString& t : textos) {
        const QString c = CodificarParametro(t);
        // Each character takes three places, so "ab" gives six. Decoding relies on this fixed
        // width and therefore refuses a length such as 4.
        EXPECT_EQ(c.size(), t.size() * 3);
        EXPECT_EQ(DecodificarParametro(c), t);
    }
    // 197198199 would be each code plus 100 in reading order: 97, 98 and 99 for a, b and c.
    EXPECT_NE(CodificarParametro("abc"), "197198199"); // the order is not the plain one
    // The code of this character is 20013, too large for three digits.
    EXPECT_THROW(CodificarParametro(QString(QChar(0x4E2D))), Exception);
    EXPECT_THROW(DecodificarParametro("12a456"), Exception);
    EXPECT_THROW(DecodificarParametro("1234"), Exception);
}

TEST(TervixDBgridTest, WebAddressGetsTheCompanyAndTheCondition) {
    const QString base = "http://intranet/app?Q=";
    // The third part carries the company: each 12 in it becomes 3, so 12a12 gives 3a3, while abc
    // has no number to replace. The condition goes in quotes at the end, after & when there are
    // four parts and after a space when there are seven.
    struct Caso {
        const char* parametro;
        const char* esperado;
    } casos[] = {
        {"prog&user&12&x", "prog&user&3&x&\"AND A=1\""},
        {"prog&user&12a12&x", "prog&user&3a3&x&\"AND A=1\""},
        {"prog&user&abc&x", "prog&user&abc&x&\"AND A=1\""},
        {"a&b&1&d&e&f&g", "a&b&3&d&e&f&g \"AND A=1\""},
    };
    for (const Caso& c : casos) {
        const QString direccion = DireccionVinculo(base + CodificarParametro(c.parametro), 3, "AND A=1");
        ASSERT_TRUE(direccion.startsWith(base)) << c.parametro;
        EXPECT_EQ(DecodificarParametro(direccion.mid(base.size())), QString::fromUtf8(c.esperado));
    }
    // Two parts leave no third one to hold the company.
    EXPECT_THROW(DireccionVinculo(base + CodificarParametro("a&b"), 3, ""), Exception);

    // A web title link opens the address with the dataset's company.
    LanzadorGrabado l;
    Empleados e;
    TTervixDBgrid g;
    g.resize(600, 300);
    g.SetDataSource(e.src);
    g.CrearVinculos({"COD_EMPL"}, Variant(VariantList{Variant(base + CodificarParametro("p&u&99&z"))}));
    g.show();
    // No columns were added by hand here, so the position is looked up by field.
    g.AbrirVinculo(CentroTitulo(g, g.GridModel()->ColumnOf(e.ds->FieldByName("COD_EMPL"))));
    ASSERT_EQ(l.direcciones.size(), 1);
    // 99 gives way to 7, the COD_EMPR of the current record, and 100 is that record's COD_EMPL.
    EXPECT_EQ(DecodificarParametro(l.direcciones[0].mid(base.size())), "p&u&7&z&\"AND COD_EMPL=100\"");
}

TEST(TervixDBgridTest, PaintedRowsShowTheColours) {
    Empleados e;
    TTervixDBgrid g;
    g.resize(400, 200);
    g.SetDataSource(e.src);
    g.GridModel()->AddColumn("COD_EMPL");
    g.GridModel()->ColumnsChanged();
    g.SetColorFilaA(QColor(255, 0, 0));
    g.SetColorFilaB(QColor(0, 255, 0));
    g.SetColorFoco(QColor(0, 0, 255));
    g.show();
    e.ds->Last();
    const QImage img = g.viewport()->grab().toImage();
    auto pixel = [&](int row) {
        // Samples two pixels inside the right edge at mid height, where the background shows. A
        // digit or a grid line under that point would give another colour.
        const QRect r = g.visualRect(g.GridModel()->index(row, 0));
        return QColor(img.pixel(r.right() - 2, r.center().y()));
    };
    EXPECT_EQ(pixel(0), QColor(255, 0, 0));
    EXPECT_EQ(pixel(1), QColor(0, 255, 0));
    EXPECT_EQ(pixel(2), QColor(0, 0, 255));
}
