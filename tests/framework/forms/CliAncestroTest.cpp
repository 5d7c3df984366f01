/*
 * Checks the helpers of TFrmCliAncestro, first alone with in-memory data sets, widgets and
 * scripted dialogs, then against a ServerFixture and a test database. A remote call travels to
 * Generic as one array holding the function name and its inputs, and the reply is split into an
 * error text and the outputs; failures come back as result 1, not as exceptions. The language
 * tests replace the translation client factory and write to one shared log, so the order of calls
 * across objects can be compared. gDatasetsToExport, gListComponents and that factory are global,
 * so tests that set them put them back.
 */
#include "framework/forms/UCliAncestro.h"

#include "framework/data/USClientDataSet.h"
#include "framework/translation/ITranslator.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Controls.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The server end of a remote call as the base form sees it: records the request of "Generic" and
// answers with a scripted result and reply, or fails the request.
class GenericEndpoint : public IAppServer {
public:
    QString method;
    VariantList request;
    Variant result = 0;
    VariantList reply;
    QString fault; // when set, the request fails with it

    TProviderRecords AS_GetRecords(const QString&, const QList<TProviderParam>&, const Variant&) override {
        throw Exception(QStringLiteral("records not expected"));
    }
    TApplyResult AS_ApplyUpdates(const QString&, const std::vector<TDeltaRow>&) override {
        throw Exception(QStringLiteral("apply not expected"));
    }
    TCallResult AS_Call(const QString& m, const VariantList& in) override {
        // The request is noted before any failure, so it can be inspected even when the call
        // throws.
        method = m;
        request = in;
        if (!fault.isEmpty())
            throw Exception(fault);
        TCallResult r;
        r.result = result;
        r.out = reply;
        return r;
    }
};

TEST(CliAncestroRemoteFunction, RequestAndReplyFollowTheProtocol) {
    struct Case {
        const char* name;
        Variant input;
        VariantList expectedRequest;
        Variant result;
        VariantList reply;
        int expectedResult;
        QString expectedError;
        VariantList expectedOut;
    };
    // The first reply element is the error text and the rest become the outputs: {"", "a", "b"}
    // gives an empty error and {"a", "b"}. The returned number comes from the result alone; in the
    // non-zero row 3 is returned while the text travels separately. An input that is not an array,
    // such as 5, is dropped, and the request is just the name.
    const Case cases[] = {
        {"empty input sends the name alone", Variant(), {"Fn"}, 0, {"", 7}, 0, "", {7}},
        {"empty array sends the name alone", Variant(VariantList()), {"Fn"}, 0, {""}, 0, "", {}},
        {"a scalar input is no array: name alone", Variant(5), {"Fn"}, 0, {""}, 0, "", {}},
        {"array elements follow the name",
         Variant(VariantList{1, "dos", 3.5}),
         {"Fn", 1, "dos", 3.5},
         0,
         {"", "a", "b"},
         0,
         "",
         {"a", "b"}},
        {"reply with only the error text", Variant(VariantList{1}), {"Fn", 1}, 0, {"falló"}, 0, "falló", {}},
        {"non-zero result is returned as it is",
         Variant(),
         {"Fn"},
         3,
         {"no permitido", 1},
         3,
         "no permitido",
         {1}},
        {"a null error text reads empty", Variant(), {"Fn"}, 0, {Variant::Null(), "x"}, 0, "", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericEndpoint server;
        server.result = c.result;
        server.reply = c.reply;
        // Both start with a value that no row expects, so an output the call leaves untouched
        // fails the comparison.
        Variant out = QStringLiteral("stale");
        QString error = QStringLiteral("stale");
        const int r =
            TFrmCliAncestro::ExecRemoteFunctionTS(&server, QStringLiteral("Fn"), c.input, out, error);
        EXPECT_EQ(server.method, "Generic");
        ASSERT_EQ(server.request.size(), c.expectedRequest.size());
        for (int i = 0; i < c.expectedRequest.size(); ++i)
            EXPECT_TRUE(server.request[i].SameAs(c.expectedRequest[i])) << i;
        EXPECT_EQ(r, c.expectedResult);
        EXPECT_EQ(error, c.expectedError);
        // With no outputs the caller still gets an array, of length zero, so it can ask for Count
        // without testing first.
        ASSERT_TRUE(out.IsArray());
        ASSERT_EQ(out.Count(), c.expectedOut.size());
        for (int i = 0; i < c.expectedOut.size(); ++i)
            EXPECT_TRUE(out[i].SameAs(c.expectedOut[i])) << i;
    }
}

TEST(CliAncestroRemoteFunction, FailuresBecomeResultOneWithTheMessage) {
    GenericEndpoint server;
    server.fault = QStringLiteral("Conexión perdida");
    Variant out;
    QString error;
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(&server, QStringLiteral("CalcularNomina"), Variant(), out,
                                                    error),
              1);
    EXPECT_EQ(error, QStringLiteral(
                         "Error al llamar la función remota 'CalcularNomina'\r\nError: Conexión perdida"));

    // No connection at all: the same report, never an exception.
    error.clear();
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(static_cast<IAppServer*>(nullptr), QStringLiteral("F"),
                                                    Variant(), out, error),
              1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error al llamar la función remota 'F'\r\nError: ")));

    // The instance form clears both out values first.
    TFrmCliAncestro form;
    out = 5;
    error = QStringLiteral("viejo");
    server.fault.clear();
    server.reply = {""};
    EXPECT_EQ(form.ExecRemoteFunction(nullptr, QStringLiteral("F"), Variant(), out, error), 1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error al llamar la función remota 'F'")));
}

TEST(CliAncestro, ValidarDtsStateRefusesPendingChangesOnly) {
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("CdsPrueba"));
    ds.FieldDefs().Add(QStringLiteral("COD"), TFieldType::ftInteger);
    EXPECT_NO_THROW(TFrmCliAncestro::ValidarDtsState(&ds)); // inactive
    ds.CreateDataSet();
    EXPECT_NO_THROW(TFrmCliAncestro::ValidarDtsState(&ds)); // browse
    ds.Append();
    const QString pending = QStringLiteral("Hay cambios pendientes que deben ser aplicados y/o cancelados "
                                           "antes de continuar. Valide por favor.");
    try {
        TFrmCliAncestro::ValidarDtsState(&ds);
        ADD_FAILURE() << "insert state accepted";
    } catch (const TervixException& e) {
        EXPECT_EQ(e.Message(), pending);
    }
    ds.FieldByName(QStringLiteral("COD"))->SetValue(1);
    ds.Post();
    // No field is changed after this Edit, yet the data set is refused: the editing state decides,
    // not a difference in values. Cancel returns it to browsing, where it is accepted again.
    ds.Edit();
    EXPECT_THROW(TFrmCliAncestro::ValidarDtsState(&ds), TervixException);
    ds.Cancel();
    EXPECT_NO_THROW(TFrmCliAncestro::ValidarDtsState(&ds));
}

TEST(CliAncestro, ObtenerDiccParamsTypeCodesAndDuplicates) {
    TClientDataSet ds;
    struct Case {
        TFieldType type;
        const char* name;
        Variant value;
        qint16 code;
    };
    // The codes do not map back to a single type: date, time and date-time share 7, and currency,
    // large integer and unknown share 12.
    const Case cases[] = {
        {TFieldType::ftString, "PST", "abc", 256},
        {TFieldType::ftSmallint, "PSM", 3, 2},
        {TFieldType::ftInteger, "PIN", 70000, 3},
        {TFieldType::ftBoolean, "PBO", true, 11},
        {TFieldType::ftFloat, "PFL", 2.5, 5},
        {TFieldType::ftDate, "PDA", TDateTime(45000), 7},
        {TFieldType::ftTime, "PTI", TDateTime(0.5), 7},
        {TFieldType::ftDateTime, "PDT", TDateTime(45000.5), 7},
        {TFieldType::ftCurrency, "PCU", 1.25, 12},
        {TFieldType::ftLargeint, "PLA", qint64(1) << 40, 12},
        {TFieldType::ftUnknown, "PUN", Variant(), 12},
    };
    for (const Case& c : cases)
        ds.Params().CreateParam(c.type, QString::fromLatin1(c.name))->SetValue(c.value);
    // A later parameter of the same name replaces the earlier one.
    ds.Params().CreateParam(TFieldType::ftString, QStringLiteral("PIN"))->SetValue(QStringLiteral("segundo"));

    // An old dictionary goes in to show that it is replaced, not added to: its entry must be gone
    // afterwards. For the address check to be reliable, the new one has to be created while the
    // old one still exists.
    auto dicc = std::make_unique<TDiccParams>();
    dicc->insert(QStringLiteral("VIEJO"), TQParams{});
    TDiccParams* passedIn = dicc.get();
    TFrmCliAncestro::ObtenerDiccParams(&ds, dicc);
    ASSERT_TRUE(dicc);
    EXPECT_NE(dicc.get(), passedIn);
    EXPECT_FALSE(dicc->contains(QStringLiteral("VIEJO")));
    // Twelve parameters were made, eleven from the rows plus the second PIN, but the dictionary
    // holds eleven, since names are its keys.
    EXPECT_EQ(dicc->size(), int(std::size(cases)));
    for (const Case& c : cases) {
        if (QLatin1String(c.name) == QLatin1String("PIN"))
            continue;
        SCOPED_TRACE(c.name);
        const TQParams p = dicc->value(QString::fromLatin1(c.name));
        EXPECT_EQ(p.TIP_DATO, c.code);
        EXPECT_TRUE(p.VAL_PARA.SameAs(c.value));
    }
    EXPECT_EQ(dicc->value(QStringLiteral("PIN")).TIP_DATO, 256);
    EXPECT_EQ(dicc->value(QStringLiteral("PIN")).VAL_PARA.AsString(), QStringLiteral("segundo"));

    // No parameters: the dictionary is freed and none is left.
    TClientDataSet none;
    TFrmCliAncestro::ObtenerDiccParams(&none, dicc);
    EXPECT_FALSE(dicc);
}

QGroupBox* Group(QWidget* dlg) {
    return dlg->findChild<QGroupBox*>(QStringLiteral("rdgTipSele"));
}

TEST(CliAncestroInputOptionSelect, GeometryFollowsTheTexts) {
    InstalledScriptedDialogs dialogs;
    TFrmCliAncestro form;
    QRect group, ok, cancel;
    QSize client;
    // -2 means that capture never ran, while -1 means that it ran and found no option checked.
    int checked = -2;
    QString groupTitle;
    QStringList items;
    // Runs while the dialog is up and copies what it needs into the locals, which are compared
    // after InputOptionSelect has returned. The fatal check ends only this lambda.
    auto capture = [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "dlgInputSelect");
        QGroupBox* g = Group(d);
        ASSERT_NE(g, nullptr);
        group = g->geometry();
        groupTitle = g->title();
        ok = d->findChild<QPushButton*>(QStringLiteral("btnOk"))->geometry();
        cancel = d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->geometry();
        client = d->size();
        items.clear();
        checked = -1;
        // The position in this list is taken as the option index, which relies on the radio
        // buttons being created in option order.
        const auto radios = g->findChildren<QRadioButton*>();
        for (int i = 0; i < radios.size(); ++i) {
            items << radios[i]->text();
            if (radios[i]->isChecked())
                checked = i;
        }
    };

    // Short texts: the fixed sizes.
    dialogs.QueueModal(mrCancel, capture);
    EXPECT_EQ(
        form.InputOptionSelect(QStringLiteral(" Tipo "), {QStringLiteral(" A "), QStringLiteral("B")}, 1, {}),
        -1);
    EXPECT_EQ(dialogs.Last().caption, "Tipo");
    EXPECT_EQ(groupTitle, QStringLiteral("Seleccione una opción"));
    EXPECT_EQ(items, QStringList({"A", "B"}));
    EXPECT_EQ(checked, 1);
    const QFontMetrics fm(form.font());
    // The group is as wide as its widest text plus 32, but at least 185. The text width depends on
    // the font, so the expected value is measured instead of fixed.
    const int minGroup = std::max(185, fm.horizontalAdvance(QStringLiteral("Seleccione una opción")) + 32);
    EXPECT_EQ(group, QRect(8, 8, minGroup, 56));
    // With the least width of 185 the OK button starts at 8 + 185 + 8 = 201. The contents then
    // need 185 + 75 + 24 = 284, the 24 being three gaps of 8, so the least dialog width of 287
    // wins.
    EXPECT_EQ(ok, QRect(8 + minGroup + 8, 8, 75, 25));
    EXPECT_EQ(cancel, QRect(ok.left(), 8 + 25 + 8, 75, 25));
    EXPECT_EQ(client, QSize(std::max(287, minGroup + 75 + 24), 102));

    // A long option widens the group; five options make it 140 high and the dialog grows.
    const QString longOption = QStringLiteral("Una opción con un texto bastante más largo que el grupo");
    dialogs.QueueModal(mrCancel, capture);
    form.InputOptionSelect(
        QStringLiteral("T"),
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), longOption}, -1,
        QStringLiteral("  Propio  "));
    EXPECT_EQ(groupTitle, "Propio");
    EXPECT_EQ(checked, -1);
    // Two options gave 56 and five give 140, which is 28 for each option. With 8 above and below,
    // 140 makes a dialog of 156, more than the 102 of the short case.
    EXPECT_EQ(group.height(), 140);
    EXPECT_EQ(group.width(), std::max(185, fm.horizontalAdvance(longOption) + 32));
    EXPECT_EQ(client.height(), 8 + 140 + 8);
    EXPECT_EQ(client.width(), group.width() + 75 + 24);
    EXPECT_EQ(ok.left(), 8 + group.width() + 8);
}

TEST(CliAncestroInputOptionSelect, AnswersTheChosenIndexOrMinusOne) {
    InstalledScriptedDialogs dialogs;
    TFrmCliAncestro form;
    const QStringList options{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")};
    // Builds a script that selects an option and presses a button; a radio of -1 leaves the
    // default selection alone. The inner lambda copies its arguments because it runs after click
    // has returned.
    auto click = [](const char* button, int radio) {
        return [=](QDialog* d) {
            if (radio >= 0)
                Group(d)->findChildren<QRadioButton*>()[radio]->click();
            d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        };
    };

    dialogs.QueueModal(mrNone, click("btnOk", 2));
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("T"), options, 0), 2);
    dialogs.QueueModal(mrNone, click("btnOk", -1));
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("T"), options, 1), 1); // the default
    // A default equal to the number of options selects nothing: OK answers -1.
    dialogs.QueueModal(mrNone, click("btnOk", -1));
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("T"), options, 3), -1);
    dialogs.QueueModal(mrNone, click("btnCancel", 1));
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("T"), options, 0), -1);
    // Closed any other way.
    dialogs.QueueModal(mrAbort);
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("T"), options, 0), -1);
}

TEST(CliAncestro, CopyFromTo) {
    struct Case {
        const char* s;
        const char* a;
        const char* b;
        bool include;
        const char* expected;
    };
    // BOF and EOF name the ends of the text and are not searched for, so including them adds
    // nothing. In "a;b=1;c" the search for the closing ";" begins after "b=", at index 4, and
    // stops at index 5, which leaves "1". A missing mark at either side gives an empty text, not a
    // partial one.
    const Case cases[] = {
        {"SELECT * FROM T WHERE X", "BOF", "EOF", false, "SELECT * FROM T WHERE X"},
        {"SELECT * FROM T WHERE X", "BOF", "EOF", true, "SELECT * FROM T WHERE X"},
        {"SELECT * FROM T WHERE X", "FROM", "WHERE", false, " T "},
        {"SELECT * FROM T WHERE X", "FROM", "WHERE", true, "FROM T WHERE"},
        {"SELECT * FROM T WHERE X", "BOF", "FROM", false, "SELECT * "},
        {"SELECT * FROM T WHERE X", "WHERE", "EOF", true, "WHERE X"},
        {"SELECT * FROM T WHERE X", "WHERE", "EOF", false, " X"},
        {"a;b=1;c", "b=", ";", false, "1"}, // the ';' before A does not cut it short
        {"abc", "x", "EOF", true, ""},      // A missing
        {"abc", "a", "x", true, ""},        // B missing
        {"", "BOF", "EOF", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFrmCliAncestro::CopyFromTo(c.s, c.a, c.b, c.include), QString::fromUtf8(c.expected))
            << c.s << " | " << c.a << " | " << c.b << " | " << c.include;
}

TEST(CliAncestro, ValOfVarArray) {
    // Indexes run from 0 to 2, so 3 is the first one outside. A null element, an index outside and
    // a value that is no array all give the default, which is null when left out.
    const Variant arr{1, Variant::Null(), "x"};
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 0).SameAs(1));
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 2, "d").SameAs("x"));
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 1, "d").SameAs("d")); // null element
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 3, "d").SameAs("d")); // beyond the high bound
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 3).IsNull());
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(arr, 1, Variant()).IsNull()); // an empty default is none
    EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(Variant(7), 0, 9).SameAs(9)); // no array
}

TEST(CliAncestro, PropagateEnableOnAWidgetTree) {
    QWidget root;
    auto* panel = new TPanel(&root, QStringLiteral("pnlDatos"));
    auto* edit = new QLineEdit(panel);
    auto* label = new TLabel(panel, QStringLiteral("lblNombre"), QStringLiteral("Nombre"));
    auto* group = new QGroupBox(panel);
    auto* inner = new QLineEdit(group);
    auto* button = new TSpeedButton(group, QStringLiteral("spbBuscar"));
    auto* outside = new QLineEdit(&root);
    const QColor window(Qt::white), info(255, 255, 225);

    TFrmCliAncestro::PropagateEnable(panel, false, window, info);
    for (QWidget* w :
         {static_cast<QWidget*>(panel), static_cast<QWidget*>(edit), static_cast<QWidget*>(label),
          static_cast<QWidget*>(group), static_cast<QWidget*>(inner), static_cast<QWidget*>(button)})
        EXPECT_FALSE(w->isEnabledTo(&root)) << w->metaObject()->className();
    EXPECT_TRUE(outside->isEnabled());
    EXPECT_EQ(panel->Color(), info);
    EXPECT_EQ(edit->palette().color(QPalette::Base), info);
    EXPECT_EQ(inner->palette().color(QPalette::Base), info);

    // A child disabled by its own call stays disabled in Qt when only its parent is enabled, so
    // the walk down has to enable each control again.
    TFrmCliAncestro::PropagateEnable(panel, true, window, info);
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), window);

    // The no-colour value leaves the colours alone; the list form handles each control.
    TFrmCliAncestro::PropagateEnable(QList<QWidget*>{edit, outside}, false, QColor(), QColor());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(outside->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), window);
}

TEST(CliAncestro, CenterControlAndPageTabs) {
    QWidget parent;
    parent.resize(301, 201);
    auto* child = new QWidget(&parent);
    child->setGeometry(3, 4, 51, 31);
    // The halves are whole numbers: 301 / 2 - 51 / 2 = 150 - 25 = 125. With false the top stays at
    // 4; with true it becomes 201 / 2 - 31 / 2 = 100 - 15 = 85.
    TFrmCliAncestro::CenterControl(child, &parent, false);
    EXPECT_EQ(child->pos(), QPoint(150 - 25, 4));
    TFrmCliAncestro::CenterControl(child, &parent, true);
    EXPECT_EQ(child->pos(), QPoint(125, 100 - 15));

    QTabWidget tabs;
    for (int i = 0; i < 3; ++i)
        tabs.addTab(new QWidget, QStringLiteral("P%1").arg(i));
    TFrmCliAncestro::SetPageControlTab(&tabs, 2, false, true);
    EXPECT_EQ(tabs.currentIndex(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs.isTabVisible(i)) << i;
    TFrmCliAncestro::SetPageControlTab(&tabs, 1, true, false);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_TRUE(tabs.isTabVisible(1));
    EXPECT_FALSE(tabs.isTabVisible(0));
    TFrmCliAncestro::SetPageControlTab(&tabs, 7, true, false); // out of range: stays
    EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST(CliAncestro, ListComponentsLookUpByNameAndOwnTheirItems) {
    // A QPointer turns null when its object is destroyed, which shows after the block that the
    // list deleted its items.
    QPointer<QObject> menu, translator;
    {
        TQListComponents list;
        // Add without an argument makes an empty slot and returns its index, to be filled by
        // SetItems.
        const int placeholder = list.Add();
        EXPECT_EQ(placeholder, 0);
        auto* item = new TMenuItem(nullptr, QStringLiteral("MnuParametros"), QStringLiteral("&Parámetros"));
        list.SetItems(placeholder, item);
        menu = item;
        auto* t = new QObject;
        t->setObjectName(QStringLiteral("QLngDefiTervix"));
        list.Add(t);
        translator = t;
        list.Add(); // an unnamed placeholder is never found

        EXPECT_EQ(list.ItemByName(QStringLiteral("  mnuparametros ")), item);
        EXPECT_EQ(list.ItemByName(QStringLiteral("qlngdefitervix")), t);
        EXPECT_EQ(list.ItemByName(QStringLiteral("Otro")), nullptr);
        EXPECT_EQ(list.ItemByName(QString()), nullptr);
        EXPECT_TRUE(list.ItemIs<TMenuItem>(QStringLiteral("MNUPARAMETROS")));
        // By index the check also accepts a base class, as a menu item is a QAction. Slot 1 holds
        // a plain QObject, and 9 lies past the end, which gives false instead of an error.
        EXPECT_TRUE(list.ItemIs<QAction>(0));
        EXPECT_FALSE(list.ItemIs<TMenuItem>(1));
        EXPECT_FALSE(list.ItemIs<QObject>(9));
    }
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(translator.isNull());
}

TEST(CliAncestro, ExportDetailList) {
    // The list is global and outlives each test, so it starts empty here and is made by the first
    // Agregar call.
    gDatasetsToExport.reset();
    TFrmCliAncestro form;
    TClientDataSet a, b;
    a.SetCommandText(QStringLiteral("  SELECT * FROM NM_DEENC  "));
    int calls = 0;
    form.ExportarConDetalle_Agregar(&a, QStringLiteral("  Detalle  "), [&](QObject*) { ++calls; });
    ASSERT_TRUE(gDatasetsToExport);
    // Adding a data set twice keeps the first entry: the count below is 2 and the title stays
    // "Detalle".
    form.ExportarConDetalle_Agregar(&a, QStringLiteral("Otra vez"));
    form.ExportarConDetalle_Agregar(&b, QStringLiteral("Segundo"));
    ASSERT_EQ(gDatasetsToExport->Count(), 2);
    EXPECT_EQ(gDatasetsToExport->IndexOf(&b), 1);
    const TQDatasetToExportItem* first = gDatasetsToExport->Items(0);
    EXPECT_EQ(first->Titulo, "Detalle");
    EXPECT_EQ(first->SQLInicial(), "SELECT * FROM NM_DEENC");
    first->OnBeforeExport(nullptr);
    EXPECT_EQ(calls, 1);
    // Titles given by the caller come first, trimmed, and a blank one is dropped, so the stored
    // titles start at position 1 here.
    EXPECT_EQ(gDatasetsToExport->Titulos({QStringLiteral(" Encargos "), QStringLiteral("   ")}),
              QStringList({"Encargos", "Detalle", "Segundo"}));
    form.ExportarConDetalle_Eliminar(&a);
    EXPECT_EQ(gDatasetsToExport->IndexOf(&a), -1);
    EXPECT_EQ(gDatasetsToExport->Titulos(), QStringList({"Segundo"}));
    // The list still refers to b, a local, so it is emptied before b is destroyed.
    gDatasetsToExport.reset();
}

} // namespace

// ---- against the real server

namespace {

TEST(CliAncestroServer, GenericFunctionsOfTheServer) {
    ServerFixture server;
    Variant out;
    QString error;
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(&server.Conn(), QStringLiteral("VersionServidor"),
                                                    Variant(), out, error),
              0);
    EXPECT_EQ(error, "");
    ASSERT_EQ(out.Count(), 2);
    EXPECT_FALSE(out[0].AsString().isEmpty());

    // The server's own refusal: its text stays, the output is an empty array.
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(&server.Conn(), QStringLiteral("NoExiste"),
                                                    Variant(VariantList{1, 2}), out, error),
              1);
    // This text has no "Error al llamar" opening, because the refusal came in a normal reply. The
    // two outputs of the earlier call must be gone.
    EXPECT_EQ(error, QStringLiteral("La función remota \"NoExiste\" no existe en el servidor."));
    EXPECT_TRUE(out.IsArray());
    EXPECT_EQ(out.Count(), 0);

    // A session that has not logged in is refused by the server: reported, never raised.
    auto anonymous = server.Connect(QString());
    // Result 1 is the same as for the refusal above; only the opening of the text tells that the
    // call itself failed.
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(anonymous.get(), QStringLiteral("VersionServidor"),
                                                    Variant(), out, error),
              1);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Error al llamar la función remota 'VersionServidor'\r\nError: ")))
        << error.toStdString();
}

// A translation component that records what it is given.
class RecordingTranslator : public QObject, public ITranslator {
public:
    RecordingTranslator(QObject* owner, const QString& name, QStringList* log) : QObject(owner), FLog(log) {
        setObjectName(name);
    }
    QString JsonText() const override { return FText; }
    void SetJsonText(const QString& text) override { FText = text; }
    void Translate(QObject* target) override { FLog->append(objectName() + ">" + target->objectName()); }

private:
    QString FText;
    QStringList* FLog;
};

// Answers each request with a one-element array holding the same small JSON text, except for the
// name FALLA, which throws. The request is logged first, so a failing one is in the log as well.
class RecordingClient : public ITranslationClient {
public:
    explicit RecordingClient(QStringList* log) : FLog(log) {}
    int Especificacion(const Variant& in, Variant& out, QString& error) override {
        FLog->append(QStringLiteral("pedido %1 %2").arg(in[0].AsString(), in[1].AsString()));
        if (in[1].AsString() == QLatin1String("FALLA"))
            throw Exception(QStringLiteral("servicio caído"));
        error.clear();
        out = VariantList{QStringLiteral("{\"texto\":{}}")};
        return 0;
    }

private:
    QStringList* FLog;
};

// Sets up one translator shared through gListComponents and one owned by the form, with a
// recording client in place of the real service. InicLanguage reads its data through cds, which is
// joined to the test server.
class CliAncestroLanguage : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is tested here before
        // the connection is used.
        if (IsSkipped())
            return;
        gListComponents = std::make_unique<TQListComponents>();
        // No owner, because the component list deletes it; own below is deleted by the form.
        shared = new RecordingTranslator(nullptr, QStringLiteral("QLngDefiTervix"), &log);
        gListComponents->Add(shared);
        own = new RecordingTranslator(&form, QStringLiteral("QLngDefiPropio"), &log);
        cds.setObjectName(QStringLiteral("CdsTemporal"));
        cds.SetProviderName(QStringLiteral("DtsPTemporal"));
        cds.SetRemoteServer(&Conn());
        // The old factory is kept for TearDown. The new one captures this, so it must not stay
        // installed after the fixture is gone.
        previous = SetTranslationClientFactory([this](const QString& url) {
            log.append(QStringLiteral("cliente ") + url);
            return std::make_unique<RecordingClient>(&log);
        });
        // The address is stored with blanks around it, and the tests expect the client to receive
        // it trimmed.
        Exec(QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_SERV, WES_URLU) VALUES (1, 'EML', "
                            "'Traductor', '  http://127.0.0.1:9/ws  ')"));
    }
    void TearDown() override {
        SetTranslationClientFactory(previous);
        gListComponents.reset();
        ServerDbTest::TearDown();
    }
    // Runs a statement through the server's EjecutarSQL and shows the server's text if the result
    // is not 0. The assertion ends only this helper; the test goes on.
    void Exec(const QString& sql) {
        Variant out;
        QString error;
        ASSERT_EQ(CallByName(Conn(), QStringLiteral("EjecutarSQL"), Variant(VariantList{sql}), out, error)
                      .AsInteger(),
                  0)
            << error.toStdString();
    }

    // Declared before the form, so it is still there when the form deletes the translator that
    // points to it.
    QStringList log;
    TFrmCliAncestro form;
    RecordingTranslator* shared = nullptr;
    RecordingTranslator* own = nullptr;
    SClientDataSet cds;
    TTranslationClientFactory previous;
};

TEST_P(CliAncestroLanguage, LanguageZeroReadsTheAddressButLoadsNothing) {
    // No client is made, so the log stays empty. The command text left in cds is the address
    // query, which shows that it was the last one prepared.
    form.InicLanguage(&cds, QStringLiteral("demo"), QStringLiteral("QNMENCAR"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.CommandText(),
              "SELECT WES_URLU\r\nFROM GN_WEBSE\r\nWHERE UPPER(TIP_SERV) = :PST_TIP_SERV\r\n");
    EXPECT_EQ(shared->JsonText(), "");
}

TEST_P(CliAncestroLanguage, UserAndCompanyLanguagesLoadTheDictionary) {
    // Users are kept by the server alone: the language is set behind its back.
    Db::Exec(*Server().OpenDb(), QStringLiteral("UPDATE GN_USUAR SET COD_LANG = 2 WHERE COD_USUA = 'DEMO'"));
    // Neither in the list nor owned by the form, so it must not receive the dictionary.
    RecordingTranslator outside(nullptr, QStringLiteral("QLngDefiAjeno"), &log);
    // The user code is looked up in upper case, as the column is compared.
    form.InicLanguage(&cds, QStringLiteral("demo"), QStringLiteral("QNMENCAR"));
    EXPECT_EQ(log, QStringList({"cliente http://127.0.0.1:9/ws", "pedido 2 QNMENCAR"}));
    EXPECT_EQ(shared->JsonText(), "{\"texto\":{}}");
    EXPECT_EQ(own->JsonText(), "{\"texto\":{}}");
    EXPECT_EQ(outside.JsonText(), "");

    log.clear();
    Exec(QStringLiteral("UPDATE GN_EMPRE SET COD_LANG = 3 WHERE COD_EMPR = 1"));
    // A text looks up the language of a user, a qint16 that of a company: the request now carries
    // the 3 from GN_EMPRE instead of the 2 from GN_USUAR.
    form.InicLanguage(&cds, qint16(1), QStringLiteral("QNMENCAR"));
    EXPECT_EQ(log, QStringList({"cliente http://127.0.0.1:9/ws", "pedido 3 QNMENCAR"}));

    // A failing service leaves the texts as they were.
    shared->SetJsonText(QString());
    form.InicLanguage(&cds, qint16(1), QStringLiteral("FALLA"));
    EXPECT_EQ(shared->JsonText(), "");

    // The shared component translates first, then the form's own.
    log.clear();
    QObject dataModule;
    dataModule.setObjectName(QStringLiteral("DtmNmEncar"));
    form.setObjectName(QStringLiteral("FrmNmEncar"));
    // Each call hands its target to both translators, so two calls give four log entries. The
    // target may be an object outside the form, such as the data module.
    form.Traducir(&form);
    form.Traducir(&dataModule);
    EXPECT_EQ(log, QStringList({"QLngDefiTervix>FrmNmEncar", "QLngDefiPropio>FrmNmEncar",
                                "QLngDefiTervix>DtmNmEncar", "QLngDefiPropio>DtmNmEncar"}));
}

ZEL_SERVER_DB_TESTS(CliAncestroLanguage);

} // namespace
