// The master form's date filter, saved filters, keys, help, column sum and calculator, through
// the real form against the real server (cost centres of a company, alias C).

#include "framework/controls/UTervixDBgrid.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/UgnnormaServidor.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "platform/core/DateUtils.h"
#include "platform/core/IniFiles.h"
#include "platform/ui/DBControls.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

#define S QStringLiteral

// Both events are delivered synchronously, so the handlers and event filters have run by the time
// this returns. They go to `w` whether or not it has the focus. A key that should type something
// needs `text` as well, because Qt's edits insert the event's text and not its key code.
void Tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Records what the form asks the desktop to open or start.
struct TLanzadorGrabador : TLanzadorVinculos {
    QStringList Abiertos, Iniciados;
    // The answer both methods give. Setting it to false makes the form see a program or address
    // that could not be opened.
    bool Responde = true;
    bool IniciarPrograma(const QString& program, const QStringList& arguments) override {
        // Program and arguments become one string joined by single spaces, so a test compares the
        // whole command at once.
        Iniciados << (QStringList{program} + arguments).join(u' ');
        return Responde;
    }
    bool AbrirDireccion(const QString& address) override {
        Abiertos << address;
        return Responde;
    }
};

// Gives each test a temporary folder for saved queries and user data, a launcher that only
// records, and a fixed set of cost centres. The launcher, the query folder and the environment
// variables are global to the process, which is why SetUp redirects them and TearDown puts them
// back.
class MaestraFiltros : public UgnnormaServidor {
protected:
    void SetUp() override {
        UgnnormaServidor::SetUp();
        // A skip raised in the base SetUp only returns from the base, so this one has to stop too
        // before it uses the server.
        if (IsSkipped())
            return;
        ASSERT_TRUE(Dir.isValid());
        SetQbeCarpetaConsultas(Dir.filePath(S("consultas")));
        // A variable that is not set reads as a null array, unlike one set to an empty value.
        // TearDown tells the two apart with isNull.
        FDatosPrevios = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir.filePath(S("datos")).toUtf8());
        SetLanzadorVinculos(&Lanzador);
        // The company's cost centres around the first of March; company 2 has one that day too.
        auto db = FServer->OpenDb();
        // Other companies' rows stay. Emptying company 1 lets the tests compare complete lists of
        // codes.
        Db::Exec(*db, S("DELETE FROM GN_CCOST WHERE COD_EMPR = 1"));
        // The times sit on the edges of the days: centre 1 is one second before 1 March, centre 2
        // is on its first instant, centre 3 in its last second and centre 4 on the first instant
        // of 2 March. Centre 5 of company 2 shares both date and name with centre 2, so a query
        // that lost the company condition would return a 5 that no expected list holds.
        const struct {
            int empresa, centro;
            const char* nombre;
            TDateTime hora;
        } filas[] = {
            {1, 1, "ALFA", EncodeDateTime(2024, 2, 29, 23, 59, 59, 0)},
            {1, 2, "BETA", EncodeDateTime(2024, 3, 1, 0, 0, 0, 0)},
            {1, 3, "O'BRIEN", EncodeDateTime(2024, 3, 1, 23, 59, 59, 0)},
            {1, 4, "GAMMA", EncodeDateTime(2024, 3, 2, 0, 0, 0, 0)},
            {1, 10, "DELTA", EncodeDateTime(2024, 3, 5, 12, 0, 0, 0)},
            {2, 5, "BETA", EncodeDateTime(2024, 3, 1, 10, 0, 0, 0)},
        };
        // Values are bound as parameters, so the quote in O'BRIEN needs no escaping and the times
        // do not depend on an engine's date literals.
        for (const auto& r : filas)
            Db::Exec(*db,
                     S("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                       "VALUES (:E, :C, :N, 'TEST', :H, 'A')"),
                     {{S("E"), r.empresa},
                      {S("C"), r.centro},
                      {S("N"), QString::fromUtf8(r.nombre)},
                      {S("H"), r.hora}});
    }

    void TearDown() override {
        // The form code holds a plain pointer to the fixture's member, so it is withdrawn before
        // the member is destroyed.
        SetLanzadorVinculos(nullptr);
        SetQbeCarpetaConsultas(QString());
        if (FDatosPrevios.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FDatosPrevios);
        // Cleared here and not in the tests that set them, so that they go even when an ASSERT
        // ends a test early.
        qunsetenv("ZEL_CALCULATOR");
        qunsetenv("ZEL_VERSION_DIR");
        UgnnormaServidor::TearDown();
    }

    // The form started and shown, with the company's cost centres queried.
    TFrmPrueba& Abrir() {
        TFrmPrueba& f = Start();
        f.resize(1000, 600);
        // Visibility checks and keyboard focus need a window that is really shown.
        f.show();
        f.DBQbe1Click(f.DBQbe1);
        f.DBQbe1->Qquery(QString());
        // An ASSERT cannot be used here, since it expands to a plain return and this method
        // returns a reference.
        EXPECT_TRUE(f.Qry->Active());
        return f;
    }

    // The codes of the master dataset's records, in order.
    static QList<int> Centros(TFrmPrueba& f) {
        QList<int> out;
        // The walk moves the form's own cursor and leaves it at the end, firing the scroll events
        // on the way. A caller that needs a given record must position the dataset again.
        for (f.Qry->First(); !f.Qry->Eof(); f.Qry->Next())
            out << f.Qry->FieldByName(S("COD_CCOS"))->AsInteger();
        return out;
    }

    // For results whose order is not under test. The list comes by value, so the caller's stays as
    // it was.
    static QList<int> Ordenados(QList<int> l) {
        std::sort(l.begin(), l.end());
        return l;
    }

    // Follows the clerk's steps: open the panel, fill both dates, run the filter. setText does not
    // pass through the key filter, so a malformed date can be placed in the edits, and the
    // exception of the refused filter reaches the caller.
    void FiltroFechas(TFrmPrueba& f, const QString& desde, const QString& hasta) {
        f.SpFiltroFechaClick(f.SpFiltroFecha);
        f.EdtFecIfil->setText(desde);
        f.EdtFecFfil->setText(hasta);
        f.SpFecFiltrClick(f.SpFecFiltr);
    }

    // A saved query of the form with `texto` as its file's content.
    void Guardar(TFrmPrueba& f, const QString& nombre, const QString& texto) {
        QDir().mkpath(f.CarpetaFiltros());
        // The file name without its extension is the caption that the pop-up shows and that
        // Aplicar searches for. The file closes when it goes out of scope, so its content is on
        // disk before the form reads it.
        QFile file(QDir(f.CarpetaFiltros()).filePath(nombre + S(".qqb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(texto.toUtf8());
    }

    // The saved query picked in the pop-up as the clerk picks it.
    void Aplicar(TFrmPrueba& f, const QString& nombre) {
        f.TBtnFiltroClick(f.TBtnFiltro);
        // The handler is called directly below, not through the menu, so nothing else would close
        // the pop-up.
        f.PpFiltro->Menu()->hide();
        TMenuItem* item = f.PpFiltro->Items()->Find(nombre);
        ASSERT_TRUE(item && item->OnClick) << nombre.toStdString();
        // A direct call lets an exception of the handler reach the test's catch without crossing
        // Qt's event loop.
        item->OnClick(item);
    }

    // Deleted with all its content when the fixture is destroyed, which is after TearDown.
    QTemporaryDir Dir;
    TLanzadorGrabador Lanzador;
    QByteArray FDatosPrevios;
};

TEST_P(MaestraFiltros, DateFilterSelectsWholeDaysOfTheCompanyAndRefusesBadDates) {
    TFrmPrueba& f = Abrir();
    int scrolls = 0;
    f.Qry->AfterScroll = [&](TDataSet*) { ++scrolls; };
    // The texts are made with the session's date format, the same one used to write what the edits
    // are given, so the test holds under any regional setting.
    const QString d1 = DateToStr(EncodeDate(2024, 3, 1)), d2 = DateToStr(EncodeDate(2024, 3, 2));

    // One day: from its midnight to the next one, the next midnight left out.
    FiltroFechas(f, d1, d1);
    // For 1 March to 1 March the bounds are 1 March 00:00 and 2 March 00:00. Centre 2 equals the
    // lower bound and enters, centre 3 at 23:59:59 enters, and centre 4 equals the upper bound and
    // stays out.
    EXPECT_EQ(Centros(f), (QList<int>{2, 3})) << f.Qry->CommandText().toStdString();
    EXPECT_TRUE(f.Qry->CommandText().contains(S("C.ACT_HORA >= :PDT_ACT_HORA_INIC AND C.ACT_HORA < "
                                                ":PDT_ACT_HORA_FINA ORDER BY C.ACT_HORA")));
    EXPECT_FALSE(f.PnlFecFilt->isVisible()) << "the panel goes back once the filter ran";
    EXPECT_GT(scrolls, 0);
    FiltroFechas(f, d1, d2);
    // The upper bound moves to 3 March 00:00, which lets in centre 4 and still leaves out centre
    // 10, of 5 March.
    EXPECT_EQ(Centros(f), (QList<int>{2, 3, 4}));

    // Refusals leave the selection as it was.
    const QString texto = f.Qry->CommandText();
    const struct {
        QString desde, hasta, mensaje;
    } malos[] = {
        {S("31/02/20x4"), d1, S("Formato de Fecha no válido")},
        {d1, S("no es fecha"), S("Formato de Fecha no válido")},
        {d2, d1, S("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final")},
    };
    for (const auto& m : malos) {
        try {
            FiltroFechas(f, m.desde, m.hasta);
            ADD_FAILURE() << "accepted " << m.desde.toStdString() << " - " << m.hasta.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), m.mensaje);
        }
        // An unchanged text shows that the dates are checked before the query is touched. Reading
        // the codes again shows that the dataset is still open with the same records.
        EXPECT_EQ(f.Qry->CommandText(), texto);
        EXPECT_EQ(Centros(f), (QList<int>{2, 3, 4}));
    }

    // The edits take digits, the date separator and control keys only.
    EXPECT_TRUE(TfrmFormaMaestro::EdtFecFiltKeyPress(u'7'));
    // The separator comes from the settings, so a fixed slash would be wrong under other regional
    // formats.
    EXPECT_TRUE(TfrmFormaMaestro::EdtFecFiltKeyPress(FormatSettings().DateSeparator));
    // Character 8 is the backspace, without which a typed date could not be corrected.
    EXPECT_TRUE(TfrmFormaMaestro::EdtFecFiltKeyPress(QChar(8)));
    EXPECT_FALSE(TfrmFormaMaestro::EdtFecFiltKeyPress(u'a'));
    // The panel was hidden when the last accepted filter ran, and a hidden edit cannot take the
    // focus.
    f.SpFiltroFechaClick(f.SpFiltroFecha);
    f.EdtFecIfil->clear();
    f.EdtFecIfil->setFocus();
    Tecla(f.EdtFecIfil, Qt::Key_A, Qt::NoModifier, S("a"));
    Tecla(f.EdtFecIfil, Qt::Key_1, Qt::NoModifier, S("1"));
    // The letter was swallowed and the digit went through, which proves that the edit really uses
    // the static key check tested above.
    EXPECT_EQ(f.EdtFecIfil->text(), S("1"));
    // Leaving an edit whose text is not a date is refused.
    try {
        f.EdtFecFiltExit(f.EdtFecIfil);
        ADD_FAILURE() << "left with a text that is not a date";
    } catch (const Exception& e) {
        // The exit check has its own wording, with a capital V, unlike the message of the filter
        // itself.
        EXPECT_EQ(e.Message(), S("Formato de Fecha no Válido"));
    }
    f.EdtFecIfil->setText(d1);
    EXPECT_NO_THROW(f.EdtFecFiltExit(f.EdtFecIfil));
}

// The filter builds its query from `gStSqlBaseFiltro`. It looks for the company condition there,
// keeps what comes before it, and replaces that condition and everything after it with its own
// conditions and order.
TEST_P(MaestraFiltros, TheBaseIsCutBeforeTheCompanyConditionOrKeepsTheConditionsInFront) {
    TFrmPrueba& f = Abrir();
    const QString d1 = DateToStr(EncodeDate(2024, 2, 29)), d2 = DateToStr(EncodeDate(2024, 3, 1));
    const QString select = S("SELECT C.COD_EMPR, C.COD_CCOS, C.NOM_CCOS, C.ACT_USUA, C.ACT_HORA, C.ACT_ESTA "
                             "FROM GN_CCOST C ");

    // The company condition first: the base's conditions all go.
    f.gStSqlBaseFiltro = select + S("WHERE C.COD_EMPR =1 AND C.COD_CCOS > 2 ORDER BY C.COD_CCOS");
    FiltroFechas(f, d1, d2);
    // Had `C.COD_CCOS > 2` survived, only centre 3 would remain of these two days.
    EXPECT_EQ(Centros(f), (QList<int>{1, 2, 3}));
    // Two spaces come before WHERE: one ends `select`, the other belongs to the text the filter
    // adds. The literal company number has become a parameter.
    EXPECT_TRUE(f.Qry->CommandText().startsWith(select + S(" WHERE C.COD_EMPR = :P_COD_EMPR")))
        << f.Qry->CommandText().toStdString();

    // Conditions in front of it stay, with their parameter's value, and the filter continues them.
    f.Qry->Close();
    f.Qry->SetCommandText(select + S("WHERE C.COD_CCOS >= :P_DESDE AND C.COD_EMPR = 1 ORDER BY C.COD_CCOS"));
    // The value must be there before Open, and the filter has to carry it over when it changes the
    // text, because the kept condition still names `:P_DESDE`.
    f.Qry->ParamByName(S("P_DESDE"))->SetAsInteger(2);
    f.Qry->Open();
    f.gStSqlBaseFiltro = f.Qry->CommandText();
    FiltroFechas(f, d1, d2);
    // The dates alone select 1, 2 and 3; the kept condition with its value 2 removes centre 1.
    EXPECT_EQ(Centros(f), (QList<int>{2, 3}));
    // The double space after AND is part of the expected text: the kept piece ends in one and the
    // filter's own piece begins with another.
    EXPECT_TRUE(f.Qry->CommandText().startsWith(
        select + S("WHERE C.COD_CCOS >= :P_DESDE AND  C.COD_EMPR = :P_COD_EMPR AND C.ACT_HORA >=")))
        << f.Qry->CommandText().toStdString();

    // A base without the company condition has no place for the filter.
    f.gStSqlBaseFiltro = select + S("WHERE C.COD_CCOS > 0");
    const QString texto = f.Qry->CommandText();
    EXPECT_THROW(FiltroFechas(f, d1, d2), Exception);
    // The refusal comes before the dataset is closed or its text replaced, so the form goes on
    // showing the previous selection.
    EXPECT_EQ(f.Qry->CommandText(), texto);
    EXPECT_TRUE(f.Qry->Active());
}

// A saved filter is an ini-style text: `[SQL]` has one `column=condition` line for each condition
// and `[ORDER]` the sort columns. The form turns each condition into SQL with a bound parameter
// and refuses the whole filter when a line does not fit.
TEST_P(MaestraFiltros, SavedFiltersBindTheirValuesAndRefuseWhatDoesNotRead) {
    TFrmPrueba& f = Abrir();
    // The dates in the saved range must be written in the format the form reads them with: its own
    // when it has one, otherwise the session's.
    const QString formato =
        f.DBQbe1->FormatoFecha().isEmpty() ? FormatSettings().ShortDateFormat : f.DBQbe1->FormatoFecha();
    const QString d1 = FormatDateTime(formato, EncodeDate(2024, 3, 1)),
                  d2 = FormatDateTime(formato, EncodeDate(2024, 3, 2));
    Guardar(f, S("Mascaras"),
            S("[SQL]\r\nACT_HORA=yyyy/mm/dd\r\nC.NOM_CCOS=dd/mm/yy\r\n[ORDER]\r\n0=NOM_CCOS - DESC\r\n"));
    Guardar(f, S("Con comilla"), S("[SQL]\r\nNOM_CCOS=O'BRIEN\r\n"));
    // The first equals sign separates column and condition, so `COD_CCOS=>2` means greater than 2.
    // The range gives 2, 3 and 4, and this condition removes 2.
    Guardar(f, S("Rango"), S("[SQL]\r\nACT_HORA=BETWEEN %1 AND %2\r\nCOD_CCOS=>2\r\n").arg(d1, d2));
    // Two more forms of condition: percent signs ask for LIKE, and EXPR carries an operator with
    // its operand. O'BRIEN is the one name without an A, and all the codes are below 11.
    Guardar(f, S("Parecido"),
            S("[SQL]\r\nNOM_CCOS=%A%\r\nCOD_CCOS=EXPR(< 11)\r\n[ORDER]\r\n0=COD_CCOS - DESC\r\n"));
    Guardar(f, S("Campo"), S("[SQL]\r\nCLAVE=1\r\n"));
    // The value is more than the single number that the column's condition can hold.
    Guardar(f, S("Inyeccion"), S("[SQL]\r\nCOD_CCOS=1 OR 1=1\r\n"));
    // What stands before the first equals sign is not a plain column name. Names cannot be bound
    // as parameters, so they have to be checked by themselves.
    Guardar(f, S("Columna"), S("[SQL]\r\nCOD_CCOS) OR (1=1=1\r\n"));
    Guardar(f, S("Roto"), S("[SQL]\r\nesto no es un filtro\r\n"));

    // The pop-up lists the form's saved queries.
    f.TBtnFiltroClick(f.TBtnFiltro);
    QStringList captions;
    for (int i = 0; i < f.PpFiltro->Items()->Count(); ++i) {
        captions << f.PpFiltro->Items()->Items(i)->Caption();
        EXPECT_TRUE(f.PpFiltro->Items()->Items(i)->OnClick);
    }
    f.PpFiltro->Menu()->hide();
    // The captions are in alphabetical order, not in the order of saving. The filters that do not
    // read are listed too; they are refused when picked, not while the list is built.
    EXPECT_EQ(captions, (QStringList{S("Campo"), S("Columna"), S("Con comilla"), S("Inyeccion"),
                                     S("Mascaras"), S("Parecido"), S("Rango"), S("Roto")}));

    // Only date masks: the company's records in the saved order.
    Aplicar(f, S("Mascaras"));
    EXPECT_EQ(Centros(f), (QList<int>{3, 4, 10, 2, 1})); // O'BRIEN GAMMA DELTA BETA ALFA
    // A quote selects by value; the text never holds it.
    Aplicar(f, S("Con comilla"));
    EXPECT_EQ(Centros(f), (QList<int>{3}));
    EXPECT_FALSE(f.Qry->CommandText().contains(u'\'')) << f.Qry->CommandText().toStdString();
    EXPECT_TRUE(f.Qry->CommandText().contains(S("C.NOM_CCOS = :PFLT_1")));
    // A date range and an operator, both bound.
    Aplicar(f, S("Rango"));
    // This filter has no `[ORDER]` section, so just the set of codes is compared.
    EXPECT_EQ(Ordenados(Centros(f)), (QList<int>{3, 4}));
    EXPECT_FALSE(f.Qry->CommandText().contains(d1));
    Aplicar(f, S("Parecido"));
    EXPECT_EQ(Centros(f), (QList<int>{10, 4, 2, 1})); // DELTA GAMMA BETA ALFA
    // Parameter numbers start again with each filter: this one follows another filter with bound
    // values and still begins at `PFLT_1`.
    EXPECT_TRUE(f.Qry->CommandText().contains(S("NOM_CCOS LIKE :PFLT_1")));

    // What does not read is refused and the selection stays.
    const QString texto = f.Qry->CommandText();
    for (const char* malo : {"Campo", "Inyeccion", "Columna", "Roto"}) {
        Dialogos.ClearHistory();
        try {
            Aplicar(f, QString::fromLatin1(malo));
            ADD_FAILURE() << malo << " accepted: " << f.Qry->CommandText().toStdString();
        } catch (const Exception& e) {
            // Only the start is compared, because the reason after the colon depends on what is
            // wrong in each file.
            EXPECT_TRUE(e.Message().startsWith(
                S("El filtro guardado \"%1\" no es válido: ").arg(QString::fromLatin1(malo))))
                << e.Message().toStdString();
        }
        // Every refusal is measured against the selection left by the last good filter, so a
        // partly applied one would show in the text or in the codes.
        EXPECT_EQ(f.Qry->CommandText(), texto) << malo;
        EXPECT_EQ(Centros(f), (QList<int>{10, 4, 2, 1})) << malo;
    }

    // No saved query: the user is told.
    QDir(f.CarpetaFiltros()).removeRecursively();
    Dialogos.ClearHistory();
    // The answer is queued first because the message is shown, and answered, inside the click.
    Dialogos.QueueMessageAnswer(IDOK);
    f.TBtnFiltroClick(f.TBtnFiltro);
    EXPECT_EQ(Dialogos.Texts(), (QStringList{S("No hay filtros guardados para esta forma.")}));
}

TEST_P(MaestraFiltros, KeysOfTheGridAndTheForm) {
    TFrmPrueba& f = Abrir();
    // Qt gives the focus only within the active window, and the checks on hasFocus and focusWidget
    // depend on it.
    QApplication::setActiveWindow(&f);
    TDBGrid* g = f.DBGFrm;
    int inserciones = 0;
    const TDataSetNotifyEvent antes = f.Qry->BeforeInsert;
    // The counter wraps the form's own handler and still calls it. It goes up before that call, so
    // an insert that the handler would abort is counted as well.
    f.Qry->BeforeInsert = [&](TDataSet* ds) {
        ++inserciones;
        antes(ds);
    };
    const int filas = f.Qry->RecordCount();
    g->setFocus();

    // Without the insert right, Down and Tab on the last column stop at the last record.
    Sesion().gStPermInsertar = S("N");
    f.Qry->First();
    Tecla(g, Qt::Key_Down);
    EXPECT_EQ(f.Qry->RecNo(), 2) << "elsewhere Down moves as usual";
    f.Qry->Last();
    Tecla(g, Qt::Key_Down);
    // In any other column Tab just moves to the next cell; a new record is at stake only in the
    // last one.
    g->SetSelectedIndex(g->GridModel()->columnCount() - 1);
    Tecla(g, Qt::Key_Tab);
    // Zero means the dataset was never asked to insert, which is stricter than finding it back in
    // browse state.
    EXPECT_EQ(inserciones, 0);
    EXPECT_EQ(f.Qry->State(), dsBrowse);
    EXPECT_EQ(f.Qry->RecNo(), filas);
    // With it, Down at the last record starts a new one.
    Sesion().gStPermInsertar = S("S");
    // The cursor is still on the last record from the step above, so the right is the only thing
    // that changed.
    Tecla(g, Qt::Key_Down);
    EXPECT_EQ(inserciones, 1);
    EXPECT_EQ(f.Qry->State(), dsInsert);
    f.Qry->Cancel();

    // A field with Tag 1 takes capitals from the grid.
    for (int tag : {1, 0}) {
        f.Qry->FieldByName(S("NOM_CCOS"))->SetTag(tag);
        f.Qry->First();
        g->SetSelectedIndex(1);
        ASSERT_EQ(g->SelectedField()->FieldName(), S("NOM_CCOS"));
        Tecla(g, Qt::Key_B, Qt::NoModifier, S("b"));
        // Lets pending events finish, so that the cell editor is open and focused before
        // focusWidget is read.
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && g->isAncestorOf(editor)) << "the key opens the cell editor";
        EXPECT_EQ(editor->text(), tag == 1 ? S("B") : S("b"));
        // Escape leaves the editor and Cancel drops the record's edit, so the second round starts
        // from the unchanged name with the grid focused again.
        Tecla(editor, Qt::Key_Escape);
        f.Qry->Cancel();
        g->setFocus();
    }

    // Tab outside the grid goes to the next control, also from a memo that would keep it.
    auto* layout = new QVBoxLayout(f.ScBFrm->widget());
    // The controls belong to the form's scroll box, which deletes them. Qt's default tab order is
    // the order of creation, so the memo must be made before the edit.
    auto* memo = new QPlainTextEdit(f.ScBFrm->widget());
    auto* edit = new QLineEdit(f.ScBFrm->widget());
    layout->addWidget(memo);
    layout->addWidget(edit);
    f.SpeedButton1Click(f.SpeedButton1); // form view
    QApplication::processEvents();
    memo->setFocus();
    ASSERT_TRUE(memo->hasFocus());
    // A plain text edit normally inserts the tab character, so the empty text checked below shows
    // that the form took the key first.
    Tecla(memo, Qt::Key_Tab, Qt::NoModifier, S("\t"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    Tecla(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(memo->hasFocus());
}

TEST_P(MaestraFiltros, HelpOpensTheProgramsFileOrWritesThePageOfTheMissingOne) {
    TFrmPrueba& f = Abrir();
    const QString version = Dir.filePath(S("version"));
    QDir().mkpath(version);
    // The version folder as the library data module has it, or as the setting gives it.
    qputenv("ZEL_VERSION_DIR", version.toUtf8());
    // The data module may not exist in this run. When it does, its folder outlives the test, so
    // the old value is kept and put back at the end.
    const QString previa = DtmGnLibre ? DtmGnLibre->gStCarpetaVersion : QString();
    if (DtmGnLibre)
        DtmGnLibre->gStCarpetaVersion = version;
    // Replaces the program's row, so it can be called again for each case. The delete ignores case
    // because the insert stores the code in capitals.
    auto ayuda = [&](const QString& archivo) {
        auto db = FServer->OpenDb();
        Db::Exec(*db, S("DELETE FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(:P)"), {{S("P"), kProgram}});
        Db::Exec(
            *db,
            S("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, COD_MODU, RUT_PROG, RTF_HELP, ACT_USUA, ACT_HORA, "
              "ACT_ESTA) VALUES (:P, 'Encargos', 'NM', '', :R, 'TEST', :H, 'A')"),
            {{S("P"), kProgram.toUpper()},
             {S("R"), archivo},
             {S("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    };
    auto crear = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ayuda");
    };

    // Without help.ini the local help folder.
    ayuda(S("qnmencar.htm"));
    const QString local = TfrmFormaMaestro::CarpetaTervix(S("ayuda")) + S("/qnmencar.htm");
    // SetUp pointed the user data at the temporary folder; this confirms it before any file is
    // written there.
    EXPECT_TRUE(local.startsWith(Dir.filePath(S("datos"))));
    crear(local);
    f.Ayuda1Click(f.Ayuda1);
    EXPECT_EQ(Lanzador.Abiertos, QStringList{QUrl::fromLocalFile(local).toString()});

    // The folder of the web server's help.
    const QString web = Dir.filePath(S("web"));
    {
        TIniFile ini(QDir(version).filePath(S("help.ini")));
        ini.WriteString(S("AYUDAS"), S("ServidorWeb"), QDir::toNativeSeparators(web));
        // Written out and released before the form reads it.
        ini.UpdateFile();
    }
    crear(web + S("/Ayudas/qnmencar.htm"));
    Lanzador.Abiertos.clear();
    f.Ayuda1Click(f.Ayuda1);
    // The local file still exists at this point, so the folder set in help.ini takes precedence
    // over it.
    EXPECT_EQ(Lanzador.Abiertos,
              QStringList{QUrl::fromLocalFile(web + S("/Ayudas/qnmencar.htm")).toString()});

    // No help for the program, or its file is missing: the page is written and the user told.
    for (const QString& archivo : {QString(), S("falta.htm")}) {
        ayuda(archivo);
        // Without this, the page written in the first round would satisfy the second.
        QFile::remove(TfrmFormaMaestro::PaginaErrorAyuda());
        Lanzador.Abiertos.clear();
        Dialogos.ClearHistory();
        Dialogos.QueueMessageAnswer(IDOK);
        f.Ayuda1Click(f.Ayuda1);
        EXPECT_TRUE(Lanzador.Abiertos.isEmpty());
        EXPECT_EQ(Dialogos.Texts(),
                  QStringList{S("No fue posible localizar el archivo de ayuda seleccionado.")});
        QFile page(TfrmFormaMaestro::PaginaErrorAyuda());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        QXmlStreamReader xml(&page);
        QString fondo, titulo;
        // A parse error also ends this loop, which is why hasError is checked after it. The page
        // must therefore be well-formed XML, with a `b` element that holds nothing but text.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == S("body"))
                fondo = xml.attributes().value(S("bgcolor")).toString();
            else if (xml.isStartElement() && xml.name() == S("b"))
                titulo = xml.readElementText();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(fondo, S("#cbdbea"));
        EXPECT_EQ(titulo, S("No fue posible localizar el archivo de ayuda seleccionado"));
    }
    if (DtmGnLibre)
        DtmGnLibre->gStCarpetaVersion = previa;
}

TEST_P(MaestraFiltros, ColumnSumOfTheSelectionAndTheCalculator) {
    TFrmPrueba& f = Abrir();
    TDBGrid* g = f.DBGFrm;
    f.Qry->FieldByName(S("COD_CCOS"))->SetDisplayLabel(S("Centro"));
    // The sum runs with the master's parameters: a date filter first.
    FiltroFechas(f, DateToStr(EncodeDate(2024, 3, 1)), DateToStr(EncodeDate(2024, 3, 5)));
    ASSERT_EQ(Ordenados(Centros(f)), (QList<int>{2, 3, 4, 10}));
    g->setFocus();
    g->SetSelectedIndex(0);
    Dialogos.QueueMessageAnswer(IDOK);
    f.SumatoriaColumnaClick(&f);
    // 2 + 3 + 4 + 10 = 19, under the column's display label. A sum that lost the dates would add
    // centre 1 and give 20.
    EXPECT_EQ(Dialogos.Texts(), QStringList{S("Centro : 19")});

    g->SetSelectedIndex(1);
    try {
        f.SumatoriaColumnaClick(&f);
        ADD_FAILURE() << "a text column was summed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    }

    // The calculator: the setting's program, with its arguments.
    qputenv("ZEL_CALCULATOR", "mi-calculadora --simple");
    f.zzz1Click(f.zzz1);
    // The recorder joins program and arguments, so this checks the whole command. The failure
    // message below names the program alone, which shows that the setting was split.
    EXPECT_EQ(Lanzador.Iniciados, QStringList{S("mi-calculadora --simple")});
    Lanzador.Responde = false;
    try {
        f.zzz1Click(f.zzz1);
        ADD_FAILURE() << "a calculator that did not start";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S("No fue posible iniciar la calculadora: mi-calculadora"));
    }
}

// Every test runs once on SQLite and once on PostgreSQL with the same expected codes, texts and
// messages.
INSTANTIATE_TEST_SUITE_P(Db, MaestraFiltros, ::testing::Values(TTestDb::Sqlite, TTestDb::Postgres),
                         TestDbName);

} // namespace
