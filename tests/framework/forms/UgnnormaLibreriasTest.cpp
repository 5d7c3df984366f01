// The master form's commands that run the suite's libraries (graphs, mail, report manager): the
// real libraries loaded by file name, on the cost centres the real server answers.

#include "framework/forms/UgnnormaServidor.h"
#include "suite/ZelCorreo/ZelCorreo.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>

#include <map>

namespace {

// A cost centre whose name needs quoting in a CSV file, and one that shares a name with the
// demo's centres of the other company (their values add up in a chart).
const QString kNombreRaro = QStringLiteral("VENTAS, \"NORTE\"");

// Searches the application's top-level widgets by object name and answers null when no visible one
// matches. A closed window that still waits for its deletion is hidden, so it does not count; of
// two visible windows with the same name, the last in the list wins. The tests read the null as
// proof that a command opened nothing.
QWidget* Ventana(const QString& nombre) {
    QWidget* hallada = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nombre && w->isVisible())
            hallada = w;
    return hallada;
}

// Closes only windows that free themselves on closing. One without WA_DeleteOnClose stays open,
// because closing it would merely hide it.
void CerrarVentanas() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QStringLiteral("Frm")) && w->isVisible() &&
            w->testAttribute(Qt::WA_DeleteOnClose))
            w->close();
    // Closing such a window only posts its deletion. No event loop runs between the steps of a
    // test, so the posted deletions are carried out here, while the form and the server still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sums per category of a chart's series, and the kind of series.
std::map<QString, double> Sumas(QChart* chart, QString* tipo = nullptr) {
    // A null chart or one without series gives an empty map, and only the first series is read.
    // For a series that is neither pie nor bar, `tipo` is left as it was, so a reused variable
    // keeps its earlier text.
    std::map<QString, double> out;
    if (!chart || chart->series().isEmpty())
        return out;
    if (auto* pie = qobject_cast<QPieSeries*>(chart->series()[0])) {
        // The value is assigned, not added: if the chart held two slices with one label, only the
        // last would remain and the comparison with the summed rows would fail. The chart itself
        // has to merge equal names.
        for (QPieSlice* s : pie->slices())
            out[s->label()] = s->value();
        if (tipo)
            *tipo = QStringLiteral("pie");
    } else if (auto* bar = qobject_cast<QBarSeries*>(chart->series()[0])) {
        // A bar carries no name of its own. Bar i takes its name from category i of the horizontal
        // axis, so both lists must have the same order.
        auto* eje = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        // gtest's ASSERT macros can't be used in a function that returns a value. The check is
        // therefore non-fatal, and the loop tests `eje` again so that a missing axis gives an
        // empty map instead of a null access.
        EXPECT_NE(eje, nullptr);
        EXPECT_EQ(bar->barSets().size(), 1);
        for (int i = 0; eje && i < bar->barSets()[0]->count(); ++i)
            out[eje->categories().value(i)] = bar->barSets()[0]->at(i);
        if (tipo)
            *tipo = QStringLiteral("bar");
    }
    return out;
}

// Null passes through each step, and Sumas accepts it, so a missing window or view shows up as a
// failed comparison and not as a crash. The tests call this again for each reading, which gives
// them the chart the view holds at that moment.
QChart* GraficaDe(QWidget* w) {
    auto* vista = w ? w->findChild<QChartView*>(QStringLiteral("ChvGrafica")) : nullptr;
    return vista ? vista->chart() : nullptr;
}

// What the mail library's launcher was given.
struct Lanzamiento {
    QString programa;
    QStringList argumentos;
    int veces = 0;
    // What the launcher answers to the library: 1 lets the mail command succeed, and 0 makes it
    // report that the mail program could not be opened.
    int respuesta = 1;
} gLanzado;

// Records the call and starts nothing. fromUtf16 copies the characters, so the record stays valid
// after the caller's buffers are gone. The arguments are those of the last call, while `veces`
// goes on counting until the test resets the record.
int LanzadorDePrueba(void*, const char16_t* programa, int n, const char16_t* const* argv) {
    gLanzado.programa = QString::fromUtf16(programa);
    gLanzado.argumentos.clear();
    for (int i = 0; i < n; ++i)
        gLanzado.argumentos.append(QString::fromUtf16(argv[i]));
    ++gLanzado.veces;
    return gLanzado.respuesta;
}

// Adds one cost centre, code 900, to the server's data before the form starts, and gives the tests
// the expected sums and the state of the menu and the tables to compare the libraries' results
// with.
class UgnnormaLibrerias : public UgnnormaServidor {
protected:
    void SetUp() override {
        UgnnormaServidor::SetUp();
        // GTEST_SKIP in the inherited SetUp leaves only that function. Without this test the code
        // would go on with FServer still null.
        if (IsSkipped())
            return;
        auto db = FServer->OpenDb();
        // The name is bound as a parameter, so its comma and quotes reach the table unchanged.
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                     "VALUES (1, 900, :N, 'TEST', :H, 'A')"),
                 {{QStringLiteral("N"), kNombreRaro},
                  {QStringLiteral("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    }

    void TearDown() override {
        // The libraries' windows go first: the inherited TearDown destroys the form they were
        // opened from, and then the server.
        CerrarVentanas();
        UgnnormaServidor::TearDown();
    }

    // Starts the form and runs its query, so a test begins with rows in the selection. Rows a test
    // wants in the first selection must be in the database before this call; later changes need
    // another Qquery.
    TFrmPrueba& Abrir() {
        TFrmPrueba& f = Start();
        f.DBQbe1Click(f.DBQbe1); // builds the kept-entry menus
        f.DBQbe1->Qquery(QString());
        // With at least four rows, the charts and the attached file are compared on real data,
        // where an empty selection would match an empty result.
        EXPECT_GT(f.Qry->RowCount(), 3);
        return f;
    }

    // The selection's value sums per name, as a chart of NOM_CCOS by COD_CCOS must show them.
    static std::map<QString, double> SumasEsperadas(TFrmPrueba& f) {
        // A name seen for the first time starts at 0, so rows that share a name add up: codes 100
        // and 200 under one name give 300. The fields are read inside WithRecord, which ties them
        // to row r.
        std::map<QString, double> out;
        for (int r = 0; r < f.Qry->RowCount(); ++r)
            f.Qry->WithRecord(r, [&] {
                out[f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString()] +=
                    f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsFloat();
            });
        return out;
    }

    // The kept entries under "&Graficas" (after its three fixed items and the separator).
    static QStringList EntradasGraficas(TFrmPrueba& f) {
        QStringList out;
        // Kept entries are recognised by "Guardada" in their object name, not by position, so the
        // result does not depend on how many fixed items come before them. Blank captions and
        // separators are left out.
        for (int i = 0; i < f.MnuGraficas->Count(); ++i) {
            const QString c = f.MnuGraficas->Items(i)->Caption();
            if (f.MnuGraficas->Items(i)->objectName().contains(QStringLiteral("Guardada")) && !c.isEmpty() &&
                c != u"-")
                out << c;
        }
        return out;
    }

    // Reads the table over its own connection, so a row found here was really stored and is not
    // just held by the form or the chart window. The texts are trimmed so that padding blanks make
    // no difference.
    QList<QStringList> GraficasEnServidor() {
        auto db = FServer->OpenDb();
        QList<QStringList> out;
        for (const auto& r :
             Db::Query(*db, QStringLiteral("SELECT FOR_DGRA, RMT_DGRA, NOM_DGRA FROM GN_DGRAF "
                                           "ORDER BY RMT_DGRA")))
            out.append({r[0].AsString().trimmed(), r[1].AsString(), r[2].AsString().trimmed()});
        return out;
    }
};

// One chart goes through its whole life here. Each stage starts from the row and the menu entry
// the stage before left, so the stages can't be reordered.
TEST_P(UgnnormaLibrerias, TheChartShowsTheSelectionAndIsKeptReopenedRenamedAndDeleted) {
    TFrmPrueba& f = Abrir();
    // The checks below expect the new chart to get number 1 and to be the only entry, which holds
    // only if the program has no kept charts yet.
    ASSERT_TRUE(EntradasGraficas(f).isEmpty());
    f.SpdBttnGraphClick(f.SpdBttnGraph);
    QWidget* w = Ventana(QStringLiteral("FrmGrafica"));
    ASSERT_NE(w, nullptr);
    auto* categoria = w->findChild<QComboBox*>(QStringLiteral("CmbCategoria"));
    auto* valor = w->findChild<QComboBox*>(QStringLiteral("CmbValor"));
    auto* tipo = w->findChild<QComboBox*>(QStringLiteral("CmbTipo"));
    // Only number columns are offered as values; the first text column is the category.
    EXPECT_EQ(categoria->currentData().toString(), QStringLiteral("NOM_CCOS"));
    QStringList valores;
    for (int i = 0; i < valor->count(); ++i)
        valores << valor->itemData(i).toString();
    EXPECT_EQ(valores, (QStringList{QString(), QStringLiteral("COD_EMPR"), QStringLiteral("COD_CCOS")}))
        << "the row count, then the number columns";
    // Before a value column is chosen, the chart counts rows: a name found in two rows must show
    // 2.
    std::map<QString, double> cuentas;
    for (int r = 0; r < f.Qry->RowCount(); ++r)
        f.Qry->WithRecord(r,
                          [&] { cuentas[f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString()] += 1; });
    EXPECT_EQ(Sumas(GraficaDe(w)), cuentas);
    // The entry is found by the data behind it and not by its visible text. No button is pressed
    // before the next comparison, so the change of index must itself redraw the chart.
    valor->setCurrentIndex(valor->findData(QStringLiteral("COD_CCOS")));
    QString clase;
    const auto esperadas = SumasEsperadas(f);
    EXPECT_EQ(Sumas(GraficaDe(w), &clase), esperadas);
    EXPECT_EQ(clase, QStringLiteral("bar"));
    // Makes sure the name with comma and quotes takes part in the comparison.
    EXPECT_TRUE(esperadas.count(kNombreRaro));

    // Kept under a name: the row on the server and the entry in the menu.
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("T")));
    EXPECT_EQ(Sumas(GraficaDe(w), &clase), esperadas);
    EXPECT_EQ(clase, QStringLiteral("pie"));
    // The first try has no name typed: it must give the message and leave the table empty before
    // the second try stores the row.
    w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->click();
    EXPECT_EQ(Dialogos.Last().text, QStringLiteral("Escriba el nombre de la gráfica."));
    EXPECT_TRUE(GraficasEnServidor().isEmpty());
    w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Centros por nombre"));
    w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->click();
    EXPECT_EQ(GraficasEnServidor(),
              (QList<QStringList>{{kProgram, QStringLiteral("1"), QStringLiteral("Centros por nombre")}}));
    // The caption is built from the chart's number and its name, with the number as the menu's
    // shortcut key.
    EXPECT_EQ(EntradasGraficas(f), QStringList{QStringLiteral("&1 Centros por nombre")});
    w->close();
    // The old window is destroyed here, so the redraw below can't take anything from its controls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The entry redraws the kept chart (kind and columns) on the current selection.
    auto db = FServer->OpenDb();
    // The code changes behind the form's back and Qquery reads it again. A redraw from the current
    // selection then shows 950 for this name, where stored values would still show 900.
    Db::Exec(*db, QStringLiteral("UPDATE GN_CCOST SET COD_CCOS = 950 WHERE COD_CCOS = 900"));
    f.DBQbe1->Qquery(QString());
    // The kept entry is the last item of the menu.
    TMenuItem* entrada = f.MnuGraficas->Items(f.MnuGraficas->Count() - 1);
    entrada->Click();
    w = Ventana(QStringLiteral("FrmGrafica"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->text(),
              QStringLiteral("Centros por nombre"));
    EXPECT_EQ(Sumas(GraficaDe(w), &clase), SumasEsperadas(f));
    EXPECT_EQ(clase, QStringLiteral("pie"));
    EXPECT_EQ(Sumas(GraficaDe(w)).at(kNombreRaro), 950.0);
    w->close();

    // "E&ditar" renames it; the menu follows.
    f.EditarGraficaDinamicaClick(nullptr);
    // The test picks no row in the list, so the window has to open with the only chart already
    // chosen for the rename to reach it.
    QWidget* editar = Ventana(QStringLiteral("FrmEditarGraficas"));
    ASSERT_NE(editar, nullptr);
    EXPECT_EQ(editar->findChild<QListWidget*>()->count(), 1);
    editar->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Suma de centros"));
    editar->findChild<QPushButton*>(QStringLiteral("BtnAccion"))->click();
    // Only the name changes: the menu entry below still starts with &1, the number given when the
    // chart was first kept.
    EXPECT_EQ(GraficasEnServidor().value(0).value(2), QStringLiteral("Suma de centros"));
    EXPECT_EQ(EntradasGraficas(f), QStringList{QStringLiteral("&1 Suma de centros")});

    // "&Eliminar" asks first; no keeps it.
    f.Eliminar2Click(nullptr);
    QWidget* eliminar = Ventana(QStringLiteral("FrmEliminarGraficas"));
    ASSERT_NE(eliminar, nullptr);
    // The question is asked inside click(), which returns only after it is answered. The answer
    // must therefore be queued first.
    Dialogos.QueueMessageAnswer(IDNO);
    eliminar->findChild<QPushButton*>(QStringLiteral("BtnAccion"))->click();
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral("¿Realmente desea eliminar la gráfica \"Suma de centros\"?"));
    EXPECT_EQ(GraficasEnServidor().size(), 1);
    // The second try uses the same window, so a "no" must leave it working with the chart still
    // chosen.
    Dialogos.QueueMessageAnswer(IDYES);
    eliminar->findChild<QPushButton*>(QStringLiteral("BtnAccion"))->click();
    EXPECT_TRUE(GraficasEnServidor().isEmpty());
    EXPECT_TRUE(EntradasGraficas(f).isEmpty());
}

// The chart window opens centred on the form's window, writes its value axis the way the session
// writes numbers and closes with Escape.
TEST_P(UgnnormaLibrerias, TheChartWindowIsCentredFormatsItsAxisAndClosesWithEscape) {
    auto db = FServer->OpenDb();
    // A value with thousands that still fits the code's small integer column on every engine.
    Db::Exec(*db, QStringLiteral("UPDATE GN_CCOST SET COD_CCOS = 30000 WHERE COD_CCOS = 900"));
    TFrmPrueba& f = Abrir();
    // The module's main form, off the screen's centre.
    QWidget* padre = f.window();
    // No program start sets the main form in a test, so it is set by hand and set back to null at
    // the end: Application() is shared by the tests and outlives this form.
    Application().SetMainForm(&f);
    // Near the corner of a larger screen, centring on the form and centring on the screen give
    // different places, so the checks can tell them apart.
    padre->setGeometry(6, 6, 780, 560);
    padre->show();
    f.SpdBttnGraphClick(f.SpdBttnGraph);
    // A QPointer turns null when its window is destroyed. The last check needs this, because after
    // Escape the window may already be gone.
    QPointer<QWidget> w = Ventana(QStringLiteral("FrmGrafica"));
    ASSERT_TRUE(w);
    // Centred on the form's window; kept inside the screen where the form is wider than the room.
    const QRect pantalla = padre->screen()->availableGeometry();
    // Two pixels allow for the rounding of centres to whole pixels.
    EXPECT_LE(std::abs(w->frameGeometry().center().y() - padre->frameGeometry().center().y()), 2);
    // The sideways allowance grows by as much as the form passes the screen's right edge. Without
    // a frame the form ends at 6 + 780 - 1 = 785: on a screen ending at 799 the allowance stays 2,
    // and on one ending at 639 it is 146.
    EXPECT_LE(std::abs(w->frameGeometry().center().x() - padre->frameGeometry().center().x()),
              std::max(2, padre->frameGeometry().right() - pantalla.right()));
    EXPECT_GE(w->frameGeometry().left(), pantalla.left());
    EXPECT_LE(w->frameGeometry().right(), pantalla.right());
    EXPECT_NE(w->pos(), QPoint(0, 0));

    auto* valor = w->findChild<QComboBox*>(QStringLiteral("CmbValor"));
    valor->setCurrentIndex(valor->findData(QStringLiteral("COD_CCOS")));
    for (const char* tipo : {"B", "L"}) {
        SCOPED_TRACE(tipo);
        auto* cmbTipo = w->findChild<QComboBox*>(QStringLiteral("CmbTipo"));
        cmbTipo->setCurrentIndex(cmbTipo->findData(QString::fromLatin1(tipo)));
        // A QCategoryAxis shows texts placed at chosen values, which lets the labels follow the
        // session's format. The chart is fetched in each pass because another kind may bring
        // another chart.
        auto* eje = qobject_cast<QCategoryAxis*>(GraficaDe(w)->axes(Qt::Vertical).value(0));
        ASSERT_NE(eje, nullptr);
        const QStringList etiquetas = eje->categoriesLabels();
        ASSERT_GE(etiquetas.size(), 2);
        EXPECT_EQ(etiquetas.first(), QStringLiteral("0"));
        // Whole values: grouped by thousands with '.', no decimals.
        static const QRegularExpression entero(QStringLiteral("^\\d{1,3}(\\.\\d{3})*$"));
        // The pattern accepts "0", "950" and "30.000" and refuses "30000" and "30.000,00".
        for (const QString& e : etiquetas)
            EXPECT_TRUE(entero.match(e).hasMatch()) << e.toStdString();
        EXPECT_GE(eje->max(), 30000.0);
        // In the format the comma stands for the thousands separator, which this session writes as
        // '.', so 30000 becomes "30.000". The last label must name the axis's maximum and also sit
        // exactly there.
        EXPECT_EQ(etiquetas.last(), FormatFloat(QStringLiteral("#,##0"), eje->max()));
        EXPECT_EQ(eje->endValue(etiquetas.last()), eje->max());
    }

    // Escape in any of its controls closes it.
    w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->setFocus();
    // The key goes to the edit box and not to the window, so it has to find its way up from a
    // control that has the focus.
    QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("EdtNombre")), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!w || !w->isVisible());
    Application().SetMainForm(nullptr);
}

TEST_P(UgnnormaLibrerias, AKeptChartWhoseColumnIsNotInTheSelectionSaysSo) {
    TFrmPrueba& f = Abrir();
    auto db = FServer->OpenDb();
    // The row is written straight to the table with a plan whose value column, VAL_SALA, is not in
    // the form's query. The window could not produce such a plan from this selection, since it
    // offers only the selection's own columns.
    Db::Exec(
        *db,
        QStringLiteral("INSERT INTO GN_DGRAF (FOR_DGRA, RMT_DGRA, NOM_DGRA, GRA_PLAN) VALUES (:F, 12, "
                       "'Salarios', :P)"),
        {{QStringLiteral("F"), kProgram},
         {QStringLiteral("P"), QByteArray(R"({"categoria":"NOM_CCOS","valor":"VAL_SALA","tipo":"B"})")}});
    // The form does not know of a row inserted behind its back, so its menu is rebuilt by hand.
    // The entry then reads &12 although it is the first one: the number comes from the row and not
    // from the position.
    f.ConstruirMenuGraficas();
    ASSERT_EQ(EntradasGraficas(f), QStringList{QStringLiteral("&12 Salarios")});
    f.MnuGraficas->Items(f.MnuGraficas->Count() - 1)->Click();
    EXPECT_EQ(Ventana(QStringLiteral("FrmGrafica")), nullptr);
    EXPECT_EQ(
        Dialogos.Last().text,
        QStringLiteral("La gráfica \"Salarios\" usa la columna VAL_SALA, que no está en la selección."));
}

TEST_P(UgnnormaLibrerias, AChartWindowThatOutlivesItsFormSavesNothing) {
    TFrmPrueba& f = Abrir();
    f.SpdBttnGraphClick(f.SpdBttnGraph);
    QPointer<QWidget> w = Ventana(QStringLiteral("FrmGrafica"));
    ASSERT_TRUE(w);
    // Destroys the form while its chart window stays open. `f` refers to nothing from here on and
    // must not be used again.
    Form.reset();
    w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Huérfana"));
    w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->click();
    // Saving must notice that the form's connection is gone and say so, instead of reaching for
    // the destroyed form.
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral(
                  "No fue posible guardar la gráfica: No hay conexión con el servidor de aplicaciones."));
    EXPECT_TRUE(GraficasEnServidor().isEmpty());
}

TEST_P(UgnnormaLibrerias, MailAttachesTheSelectionAsCsvAndNeverThePassword) {
    TFrmPrueba& f = Abrir();
    // The test loads the library by the name the form's command uses. Both must get the same
    // loaded copy, or the launcher set here would not be the one the command calls.
    HMODULE h = LoadLibrary(QStringLiteral("ZelCorreo.dll"));
    ASSERT_NE(h, nullptr) << LibraryErrorText().toStdString();
    const auto asignar = GetProcAddress<TFAsignarLanzadorCorreo>(h, "FAsignarLanzadorCorreo");
    ASSERT_NE(asignar, nullptr);
    asignar(LanzadorDePrueba, nullptr);
    // The record is global and may still hold the calls of this test's run on another database.
    gLanzado = {};
    f.MnuCorreo->Click();
    ASSERT_EQ(gLanzado.veces, 1);
    EXPECT_EQ(gLanzado.programa, QStringLiteral("xdg-open"));
    // The whole address travels as a single argument, so blanks in the subject or the path can't
    // split it.
    ASSERT_EQ(gLanzado.argumentos.size(), 1);
    const QString mailto = gLanzado.argumentos[0];
    ASSERT_TRUE(mailto.startsWith(QStringLiteral("mailto:?subject="))) << mailto.toStdString();
    // The search minds upper and lower case, so the user name DEMO would not count as the
    // password.
    EXPECT_FALSE(mailto.contains(QStringLiteral("demo"))) << "the password stays out of the message";
    // The part after the question mark is read as a query, and full decoding turns the percent
    // codes back into text. Without it the accented subject would not match and the path might not
    // name the file.
    const QUrlQuery q(mailto.mid(QStringLiteral("mailto:?").size()));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Selección de QNmEncar"));
    const QString ruta = q.queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded);
    ASSERT_TRUE(QFileInfo::exists(ruta)) << ruta.toStdString();
    // The selection lies on disk as plain text, so neither the group nor other users may read the
    // folder that holds it.
    EXPECT_EQ(QFileInfo(QFileInfo(ruta).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "a private folder";

    // Read back by Python's csv module: a title line and one line per row, as the grid shows them.
    QProcess py;
    // A reader independent of the library is used, because a quoting mistake shared by writer and
    // reader would go unseen. The empty newline setting lets the csv module treat line breaks
    // itself, and JSON brings the fields back without splitting them again.
    py.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', "
                        "encoding='utf-8')))))"),
         ruta});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray filas = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(filas.size(), f.Qry->RowCount() + 1);
    EXPECT_EQ(
        filas[0].toArray().toVariantList(),
        (QVariantList{QStringLiteral("COD_EMPR"), QStringLiteral("COD_CCOS"), QStringLiteral("NOM_CCOS")}));
    bool raro = false;
    for (int r = 0; r < f.Qry->RowCount(); ++r)
        f.Qry->WithRecord(r, [&] {
            // DisplayText is the text the grid shows, which can differ from the raw value. Row r
            // of the selection is line r + 1 of the file, after the titles.
            const QVariantList esperada{f.Qry->FieldByName(QStringLiteral("COD_EMPR"))->DisplayText(),
                                        f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->DisplayText(),
                                        f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->DisplayText()};
            EXPECT_EQ(filas[r + 1].toArray().toVariantList(), esperada) << r;
            // Remembers that the row with comma and quotes was among those compared. Otherwise the
            // loop could pass without testing the quoting at all.
            raro = raro || esperada[2] == kNombreRaro;
        });
    EXPECT_TRUE(raro);
    QFile csv(ruta);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_FALSE(csv.readAll().contains("demo"));
    // The file and its folder are still there after the command, so the test removes them itself.
    QDir(QFileInfo(ruta).path()).removeRecursively();

    // No mail program: the clerk is told where the file is.
    gLanzado.respuesta = 0;
    // This time the command is reached through the button's handler, where the first mail went
    // through the menu.
    f.SpdBttnCorreoClick(f.SpdBttnCorreo);
    EXPECT_TRUE(Dialogos.Last().text.startsWith(QStringLiteral(
        "No fue posible abrir el programa de correo del escritorio (xdg-open).\rLa selección quedó en "
        "el archivo ")))
        << Dialogos.Last().text.toStdString();
    // Takes the path out of the message: section keeps what follows "el archivo " and chopped
    // drops the one character that ends the sentence.
    const QString otra = Dialogos.Last().text.section(QStringLiteral("el archivo "), 1).chopped(1);
    EXPECT_TRUE(QFileInfo::exists(otra)) << otra.toStdString();
    QDir(QFileInfo(otra).path()).removeRecursively();
    // The library can stay loaded for later tests, so the test's launcher is taken out again.
    asignar(nullptr, nullptr);
}

TEST_P(UgnnormaLibrerias, TheReportManagerListsTheProgramsReportsAndOpensOne) {
    auto db = FServer->OpenDb();
    // Report 3 is stored under the program's name in lower case and report 7 in its usual form.
    // Both must be listed, so the match may not depend on case.
    for (const auto& [n, nombre] : {std::pair{3, "Centros activos"}, std::pair{7, "Costos"}})
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, "
                     "RUT_DREP) VALUES ('TEST', :H, 'A', :F, :N, :M, 'x')"),
                 {{QStringLiteral("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())},
                  {QStringLiteral("F"), n == 3 ? kProgram.toLower() : kProgram},
                  {QStringLiteral("N"), n},
                  {QStringLiteral("M"), QString::fromUtf8(nombre)}});
    // A report of another program, which must not appear in the list.
    Db::Exec(
        *db,
        QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, "
                       "RUT_DREP) VALUES ('TEST', :H, 'A', 'OTRO', 1, 'Ajeno', 'x')"),
        {{QStringLiteral("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    TFrmPrueba& f = Abrir();
    // `abrir` is a reference to the hook shared by the master forms, so assigning to it changes
    // the hook itself, while `previo` is a copy. The new function refers to this test's variables
    // and must be taken out before they go.
    auto& abrir = TfrmFormaMaestro::ComandosSalida().reporteAbrir;
    const auto previo = abrir;
    QList<int> abiertos;
    abrir = [&](TfrmFormaMaestro* forma, int rmt) {
        EXPECT_EQ(forma, &f);
        abiertos << rmt;
    };
    f.GenerarReportes1->Click();
    QWidget* w = Ventana(QStringLiteral("FrmManRepo"));
    ASSERT_NE(w, nullptr);
    auto* lista = w->findChild<QTreeWidget*>(QStringLiteral("LstReportes"));
    QStringList filas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        filas << lista->topLevelItem(i)->text(0) + u' ' + lista->topLevelItem(i)->text(1);
    EXPECT_EQ(filas, (QStringList{QStringLiteral("3 Centros activos"), QStringLiteral("7 Costos")}));
    lista->setCurrentItem(lista->topLevelItem(1));
    w->findChild<QPushButton*>(QStringLiteral("BtnAbrir"))->click();
    // The second row has index 1 and number 7: the hook must receive the report's number.
    EXPECT_EQ(abiertos, QList<int>{7});
    abrir = previo;
}

TEST_P(UgnnormaLibrerias, AMissingLibraryGivesItsMessage) {
    TFrmPrueba& f = Abrir();
    // The installation's library folder holds files under the libraries' names that cannot be
    // loaded: the command meets the same refusal as when the file is missing.
    QTemporaryDir rotas;
    for (const char* nombre : {"libZelrGrafica.so", "libZelCorreo.so", "libZelManRepo.so"}) {
        // This `f` is the file and hides the form inside the loop. It is closed at the end of each
        // pass, so the text is on disk before a library is looked for.
        QFile f(rotas.filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no es una biblioteca");
    }
    const QByteArray previo = qgetenv("ZEL_LIB_DIR");
    // From here the search for libraries meets the broken files. The form is new and has not used
    // a library yet, so it holds no handle that would let a command skip the load.
    qputenv("ZEL_LIB_DIR", rotas.path().toLocal8Bit());
    struct Caso {
        std::function<void()> comando;
        const char* mensaje;
    };
    const Caso casos[] = {
        {[&] { f.SpdBttnGraphClick(nullptr); },
         "No se ha sido posible cargar la librería Gráficos: ZelrGrafica.dll."},
        {[&] { f.Eliminar2Click(nullptr); },
         "No se ha sido posible cargar la librería Gráficos: ZelrGrafica.dll."},
        {[&] { f.SpdBttnCorreoClick(nullptr); },
         "No se ha sido posible cargar la librería de Correos: ZelCorreo.dll."},
        {[&] { f.GenerarReportes1Click(nullptr); },
         "No se ha sido posible cargar la librería de Reportes: ZelManRepo.dll."},
    };
    for (const Caso& c : casos) {
        // A command that throws nothing is noted as a failure without ending the test, so the
        // remaining commands are still tried.
        try {
            c.comando();
            ADD_FAILURE() << "no exception for " << c.mensaje;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensaje));
        }
    }
    // Once loaded, a handle is kept: the command works with the broken folder back in front.
    qputenv("ZEL_LIB_DIR", previo);
    // qgetenv gives an empty value both for an unset variable and for an empty one. In either case
    // the variable is removed, so no empty value stays behind.
    if (previo.isEmpty())
        qunsetenv("ZEL_LIB_DIR");
    f.SpdBttnGraphClick(nullptr);
    ASSERT_NE(f.gHZelrGrafica, nullptr);
    // If the command loaded the library again, it would meet the broken folder and throw.
    const HMODULE kept = f.gHZelrGrafica;
    qputenv("ZEL_LIB_DIR", rotas.path().toLocal8Bit());
    f.SpdBttnGraphClick(nullptr);
    EXPECT_EQ(f.gHZelrGrafica, kept);
    qputenv("ZEL_LIB_DIR", previo);
    if (previo.isEmpty())
        qunsetenv("ZEL_LIB_DIR");
}

// Tests written with TEST_P need their suite to be instantiated with databases as parameters
// before they run.
ZEL_SERVER_DB_TESTS(UgnnormaLibrerias);

} // namespace
