/*
 * Follows a band report from its stored definition to finished pages, along with the queries that
 * feed it. A TReportDefinition is loaded or built in code, assigned to a TBandReport, tied to a
 * dataset by name and then prepared into pages of positioned items. Bracketed expressions in the
 * texts are resolved through dataset fields, the OnGetValue callback and registered functions. The
 * query tests check the SQL filter, the choice of database and the typing of parameters without
 * running a query on a server.
 */
#include "features/report/BandReport.h"
#include "features/report/ReportErrors.h"
#include "features/report/ReportExpression.h"
#include "features/report/ReportQuery.h"
#include "framework/data/USClientDataSet.h"

#include "../FeaturesTestSupport.h"
#include "ReportTestSupport.h"

#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A list report over the in-memory master: a page header with the page number, a column header
// printed on every page, one memo per field and a footer.
TReportDefinition ListDefinition() {
    TReportDefinition d;
    TReportBand ph;
    ph.type = TReportBandType::PageHeader;
    ph.name = QStringLiteral("PageHeader1");
    ph.height = 40;
    // One object is reused for all the bands. Each push_back stores a copy, so a property set for
    // one memo carries over to the next until it is changed.
    TReportObject t;
    t.name = QStringLiteral("Titulo");
    t.width = 400;
    t.height = 20;
    t.text = QStringLiteral("Listado [Titulo] página [PAGE#]");
    ph.objects.push_back(t);
    d.bands.push_back(ph);
    TReportBand hd;
    hd.type = TReportBandType::Header;
    hd.name = QStringLiteral("Header1");
    hd.height = 20;
    // Without this the column titles would appear on the first page only.
    hd.reprintOnNewPage = true;
    t.name = QStringLiteral("TitNombre");
    t.text = QStringLiteral("Columna Nombre");
    hd.objects.push_back(t);
    d.bands.push_back(hd);
    TReportBand md;
    md.type = TReportBandType::MasterData;
    md.name = QStringLiteral("MasterData1");
    md.height = 20;
    md.dataSet = QStringLiteral("QryDatos");
    md.stretch = true;
    t.name = QStringLiteral("Nombre");
    t.width = 300;
    t.dataSet = QStringLiteral("QryDatos");
    t.dataField = QStringLiteral("NOMBRE");
    t.text = QStringLiteral("[QryDatos.\"NOMBRE\"]");
    md.objects.push_back(t);
    t.name = QStringLiteral("Valor");
    t.left = 300;
    t.width = 200;
    // Clears the field binding left over from the previous memo, since this one is made of
    // expressions.
    t.dataSet.clear();
    t.dataField.clear();
    // Each bracket is evaluated separately and the text between them is kept. The first row has
    // the value 10.5 and prints 21 #1.
    t.text = QStringLiteral("[QryDatos.\"VALOR\" * 2] #[LINE#]");
    md.objects.push_back(t);
    d.bands.push_back(md);
    TReportBand pf;
    pf.type = TReportBandType::PageFooter;
    pf.name = QStringLiteral("PageFooter1");
    pf.height = 20;
    t.name = QStringLiteral("Pie");
    // Goes back to the left edge, because the memo before it was placed at 300.
    t.left = 0;
    t.text = QStringLiteral("Pie [PAGE#]");
    pf.objects.push_back(t);
    d.bands.push_back(pf);
    // The tests that calculate or render answer for this name in OnGetValue, and that answer is
    // what appears: the heading reads Listado Mes and not Listado Reporte.
    d.variables.push_back({QStringLiteral("Titulo"), QStringLiteral(" Reporte"), {}});
    return d;
}

// Keeps the order in which the items were laid out. The callers rely on it to find the page header
// first and the footer last.
QStringList PageTexts(const TPreparedPage& p) {
    QStringList out;
    for (const TPreparedItem& it : p.items)
        out << it.text;
    return out;
}

} // namespace

TEST(ReportDefinitionTest, RoundTripKeepsTheDocument) {
    // Properties are then changed in the page, the queries and two of the bands, so that losing
    // any of them on saving would show up.
    TReportDefinition d = ListDefinition();
    d.page.orientation = TReportOrientation::Landscape;
    d.queries.push_back({QStringLiteral("QryExtra"),
                         QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :C"),
                         {{QStringLiteral("C"), QStringLiteral("smallint"), QStringLiteral("1"), {}}},
                         false});
    d.bands[1].objects[0].fill = QColor(Qt::lightGray);
    d.bands[2].objects[0].hAlign = TReportHAlign::Justify;
    const QByteArray bytes = d.Save();
    const TReportDefinition back = TReportDefinition::Load(bytes);
    // Compares the two documents as JSON, which covers everything that is written out without
    // comparing field by field.
    EXPECT_EQ(back.ToJson(), d.ToJson());
    EXPECT_TRUE(TReportDefinition::IsOurs(bytes));
}

// Each refusal must use the same opening sentence, followed by a detail that tells the user what
// is wrong with this definition.
TEST(ReportDefinitionTest, ForeignOrDamagedDefinitionsAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* mentions;
    };
    // The binary case gives its length explicitly because it starts with a zero byte, which would
    // otherwise end the text at once.
    const Case cases[] = {
        {"another engine's XML", "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6\"/>",
         "XML"},
        {"empty", "", "vacía"},
        {"binary", QByteArray("\x00\x01\x02zz", 5), "no es un documento"},
        {"JSON without the marker", "{\"bands\":[]}", "marca"},
        {"a later version", "{\"format\":\"zel-band-report\",\"version\":99}", "versión 99"},
        {"damaged JSON", "{\"format\":\"zel-band-report\",", "dañado"},
    };
    for (const Case& c : cases) {
        try {
            TReportDefinition::Load(c.bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EReportFormat& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("La definición guardada no es un reporte de este sistema")))
                << c.what;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mentions))) << c.what << ": " << e.what();
        }
    }
}

TEST(ReportExpressionTest, EvaluatesFieldsVariablesFunctionsAndSystemNames) {
    // Fixes the clock so that the DATE result can be compared with a known day.
    TScopedClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    auto master = MakeMaster(3);
    master->Next(); // the second row is current
    TBandReport r;
    r.Assign(ListDefinition());
    r.SetDataSet(QStringLiteral("QryDatos"), master.get());
    r.OnGetValue = [](const QString& n, Variant& v) {
        // Returning false tells the engine that the name is not known here. Answering for every
        // name would hide the NoExiste error tested below.
        if (n != QLatin1String("Titulo"))
            return false;
        v = Variant(QStringLiteral("Enero"));
        return true;
    };
    r.AddFunction(QStringLiteral("Function Doble(x:Extended):Extended;"), QStringLiteral("Pruebas"), {});
    r.OnUserFunction = [](const QString& n, const VariantList& a, Variant& out) {
        // The name is compared in upper case because the expression calls the function as doble
        // although it was declared as Doble.
        if (n.toUpper() != QLatin1String("DOBLE"))
            return false;
        out = Variant(a.value(0).AsFloat() * 2);
        return true;
    };
    struct Case {
        const char* expr;
        Variant expected;
    };
    // The numbers come from the second row, where CODIGO is 2 and VALOR is 21, so CODIGO + 1 gives
    // 3 and doble gives 42. A doubled quote inside a text stands for one quote.
    const Case cases[] = {
        {"1 + 2 * 3", Variant(7.0)},
        {"(1 + 2) * 3", Variant(9.0)},
        {"'a' + 'b' + 'c'", Variant("abc")},
        {"'it''s'", Variant("it's")},
        {"QryDatos.\"NOMBRE\"", Variant("NOMBRE 002")},
        {"QryDatos.CODIGO + 1", Variant(3.0)},
        {"Titulo + '!'", Variant("Enero!")},
        {"doble(QryDatos.\"VALOR\")", Variant(42.0)},
        {"UpperCase('abc')", Variant("ABC")},
        {"2 > 1", Variant(true)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(r.Calc(QString::fromUtf8(c.expr)).SameAs(c.expected))
            << c.expr << " gave " << r.Calc(QString::fromUtf8(c.expr)).AsString().toStdString();
    // The clock stands at 9:26, yet DATE equals the bare day, so the time is cut off.
    EXPECT_EQ(r.Calc(QStringLiteral("DATE")).AsDateTime().Val(), EncodeDate(2026, 3, 14).Val());
    // An unknown name, an unknown field, an unfinished sum, an unknown function, an open
    // parenthesis and a division by zero must all surface as the same exception type.
    for (const char* bad : {"NoExiste", "QryDatos.\"NADA\"", "1 +", "Nada(1)", "(1", "1 / 0"})
        EXPECT_THROW(r.Calc(QString::fromUtf8(bad)), EReportExpression) << bad;
}

// Renders 120 rows and checks on each page the header, the column titles, the footer and the lower
// limit.
TEST(ReportRenderTest, PaginatesWithTheColumnHeaderOnEveryPage) {
    auto master = MakeMaster(120);
    TBandReport r;
    r.Assign(ListDefinition());
    r.SetDataSet(QStringLiteral("QryDatos"), master.get());
    r.OnGetValue = [](const QString&, Variant& v) {
        v = Variant(QStringLiteral("Mes"));
        return true;
    };
    r.PrepareReport();
    const TPreparedReport& p = r.Prepared();
    // Printable height 259.4 mm = 980.4 units: 40 header + 20 columns + 20 footer leave 45 rows.
    ASSERT_EQ(p.PageCount(), 3);
    int rows = 0;
    const double bottom = p.definition->page.PrintableHeight();
    for (int i = 0; i < p.PageCount(); ++i) {
        const QStringList texts = PageTexts(p.pages[size_t(i)]);
        EXPECT_EQ(texts.first(), QStringLiteral("Listado Mes página %1").arg(i + 1));
        EXPECT_EQ(texts.count(QStringLiteral("Columna Nombre")), 1) << "page " << i + 1;
        EXPECT_EQ(texts.last(), QStringLiteral("Pie %1").arg(i + 1));
        // The filter respects case, so the capitals and the space match the row names but not the
        // title Columna Nombre.
        rows += int(texts.filter(QStringLiteral("NOMBRE ")).size());
        // No item may run past the printable area; the small margin allows for rounding of the
        // coordinates.
        for (const TPreparedItem& it : p.pages[size_t(i)].items)
            EXPECT_LE(it.rect.bottom(), bottom + 0.01);
    }
    EXPECT_EQ(rows, 120);
    // The first three texts are the heading, the column title and the first row's name, so index 3
    // is that row's value.
    EXPECT_EQ(PageTexts(p.pages[0])[3], QStringLiteral("21 #1"));
}

// Four memos show the different reactions to one that grows: moving down, staying in place, and
// stretching with the band.
TEST(ReportRenderTest, StretchedMemosGrowAndShiftTheOnesBelow) {
    TReportDefinition d;
    TReportBand b;
    b.type = TReportBandType::MasterData;
    // The band has no dataset, so it prints just once and gives one item for each memo.
    b.name = QStringLiteral("MasterData1");
    b.height = 20;
    b.stretch = true;
    TReportObject top;
    top.name = QStringLiteral("Largo");
    top.width = 60;
    top.height = 15;
    top.text = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez");
    top.stretch = TReportStretch::Actual;
    top.hAlign = TReportHAlign::Justify;
    b.objects.push_back(top);
    // Starts as a copy of the long memo, so it shares its left edge and width and lies directly
    // beneath it.
    TReportObject below = top;
    below.name = QStringLiteral("Debajo");
    below.top = 16;
    below.text = QStringLiteral("x");
    below.stretch = TReportStretch::None;
    below.shift = TReportShift::WhenOverlapped;
    b.objects.push_back(below);
    TReportObject aside = below;
    aside.name = QStringLiteral("Lado");
    // The long memo is 60 wide, so a memo starting at 100 does not lie under it and must stay
    // where it is.
    aside.left = 100;
    b.objects.push_back(aside);
    TReportObject tall = aside;
    tall.name = QStringLiteral("Alto");
    tall.left = 200;
    tall.top = 0;
    tall.shift = TReportShift::None;
    tall.stretch = TReportStretch::MaxHeight;
    b.objects.push_back(tall);
    d.bands.push_back(b);
    TBandReport r;
    r.Assign(d);
    r.PrepareReport();
    const auto& items = r.Prepared().pages.at(0).items;
    ASSERT_EQ(items.size(), 4u);
    const double grown = items[0].rect.height();
    EXPECT_GT(grown, 45.0); // several lines of 8-point text in 56 units
    // The memo moves by the growth alone. If the long one grew from 15 to 60, this one would go
    // from 16 to 61.
    EXPECT_DOUBLE_EQ(items[1].rect.top(), 16 + grown - 15);
    EXPECT_DOUBLE_EQ(items[2].rect.top(), 16);                        // not under the grown memo
    EXPECT_DOUBLE_EQ(items[3].rect.bottom(), items[1].rect.bottom()); // to the band's new height
}

// The check must look at the statement as a whole and not only at its first word or at any
// semicolon.
TEST(ReportQueryTest, OnlyOneSelectIsAccepted) {
    // A closing semicolon is allowed, and so are semicolons inside a quoted text or a comment,
    // since they start no second statement.
    for (const char* ok :
         {"SELECT * FROM GN_EMPRE", "  select 1 ;", "SELECT ';DELETE' AS X FROM GN_EMPRE -- ; x"})
        EXPECT_NO_THROW(TBmFrxDataSet::CheckSingleSelect(QString::fromUtf8(ok))) << ok;
    // The last case begins as a query would, but ends by deleting. An empty text is refused too.
    for (const char* bad :
         {"DELETE FROM GN_DREPO", "SELECT 1; DELETE FROM GN_DREPO", "UPDATE GN_EMPRE SET NOM_EMPR='X'", "",
          "WITH X AS (SELECT 1) DELETE FROM GN_DREPO"})
        EXPECT_THROW(TBmFrxDataSet::CheckSingleSelect(QString::fromUtf8(bad)), EDatabaseError) << bad;
}

// A query uses the database set on it, and otherwise the default of the component set created
// last. Sets are created and destroyed in nested blocks to change which one is the newest.
TEST(ReportQueryTest, ConnectionFollowsTheNewestComponentSet) {
    TBmFrxDataSet q(nullptr, QStringLiteral("QryExtra"));
    EXPECT_FALSE(q.Connected());
    EXPECT_EQ(DatabasePropertyText(nullptr), QStringLiteral("(No asignada)"));
    // These addresses belong to no real object, so nothing in this test may call through them. The
    // database is held by a smart pointer so that it can be freed while the query still refers to
    // it.
    auto chosen = std::make_unique<TReportDatabase>(reinterpret_cast<IAppServer*>(0x10), nullptr,
                                                    QStringLiteral("Elegida"));
    {
        TBmFrxDBComponents set;
        TReportDatabase def(reinterpret_cast<IAppServer*>(0x20), nullptr, QStringLiteral("PorDefecto"));
        set.SetDefaultDatabase(&def);
        // Setting a default does not connect an existing query; that happens in BeforeStartReport.
        EXPECT_FALSE(q.Connected());
        q.BeforeStartReport();
        EXPECT_EQ(q.DataBase(), &def);
        EXPECT_EQ(DatabasePropertyText(nullptr), QStringLiteral("PorDefecto"));
        // A database set explicitly takes precedence over the default.
        q.SetDataBase(chosen.get());
        EXPECT_EQ(q.DataBase(), chosen.get());
        chosen.reset(); // freed: back to the default
        EXPECT_EQ(q.DataBase(), &def);
        EXPECT_TRUE(q.Connected());
        {
            // This set counts as the newest only until its block ends. After that the outer set is
            // in charge again and its default is found.
            TBmFrxDBComponents newer;
            q.BeforeStartReport();
            EXPECT_FALSE(q.Connected()); // the newest set has no default
        }
        q.BeforeStartReport();
        EXPECT_EQ(q.DataBase(), &def);
    }
    // The set and its default database are both gone by now, and the query must not hold on to
    // either.
    EXPECT_FALSE(q.Connected());
}

TEST(ReportQueryTest, ParametersTakeTypedValues) {
    TBmFrxDataSet q(nullptr, QStringLiteral("QryExtra"));
    q.SetSQL(QStringLiteral(
        "SELECT * FROM NM_ENCAR WHERE FEC_INIC >= :DESDE AND VAL_ENCA > :MINIMO AND NOM = :NOM"));
    // Setting the SQL creates one parameter for each name in the text, in the order in which they
    // appear.
    ASSERT_EQ(q.ReportParams().size(), 3u);
    // The fields are the name, the type, the expression and the stored value.
    q.ReportParams()[0] = {QStringLiteral("DESDE"), QStringLiteral("date"), QStringLiteral("Fecha"), {}};
    q.ReportParams()[1] = {QStringLiteral("MINIMO"), QStringLiteral("float"), QStringLiteral("   "),
                           QStringLiteral("1234.5")};
    // The sum is calculated first and then turned into the declared type, giving the text 15 and
    // not the text 10 + 5.
    q.ReportParams()[2] = {QStringLiteral("NOM"), QStringLiteral("string"), QStringLiteral("10 + 5"), {}};
    TBandReport r;
    r.OnGetValue = [](const QString& n, Variant& v) {
        if (n != QLatin1String("Fecha"))
            return false;
        v = Variant(EncodeDate(2026, 1, 31));
        return true;
    };
    // Lets expressions see only the variables that OnGetValue answers for; fields and functions
    // are reported as unknown.
    struct Scope : IReportScope {
        TBandReport& r;
        explicit Scope(TBandReport& r) : r(r) {}
        bool FieldValue(const QString&, const QString&, Variant&, QString&) override { return false; }
        bool VariableValue(const QString& n, Variant& v) override { return r.OnGetValue(n, v); }
        bool CallFunction(const QString&, const VariantList&, Variant&) override { return false; }
    } scope(r);
    TFormatSettings keep = FormatSettings();
    // A decimal comma would make a conversion that follows the session's settings misread 1234.5.
    // The settings are shared by the whole program, so the saved copy is put back afterwards.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    q.UpdateParams(&scope, false);
    FormatSettings() = keep;
    TParams& ps = q.Query()->Params();
    EXPECT_EQ(ps[0]->Value().VarType(), TVarType::Date);
    EXPECT_EQ(ps[0]->Value().AsDateTime().Val(), EncodeDate(2026, 1, 31).Val());
    // Blank expression: the stored value, as a number whatever the session's decimal separator.
    EXPECT_EQ(ps[1]->Value().VarType(), TVarType::Double);
    EXPECT_DOUBLE_EQ(ps[1]->Value().AsFloat(), 1234.5);
    EXPECT_EQ(ps[2]->Value().VarType(), TVarType::String);
    EXPECT_EQ(ps[2]->Value().AsString(), QStringLiteral("15"));
    // While designing, expressions are not evaluated.
    q.UpdateParams(&scope, true);
    // DESDE has an expression but no stored value, so once the expression is skipped nothing
    // remains and the earlier date is cleared.
    EXPECT_TRUE(ps[0]->IsNull());
}
