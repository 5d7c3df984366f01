// The master form as a clerk works in it, against the real server: keys and clicks sent to its
// widgets, the questions answered through the scripted dialogs.

#include "framework/controls/QPField.h"
#include "framework/forms/UgnnormaServidor.h"
#include "framework/notes/UNotas.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/NotAvailable.h"
#include "platform/ui/UiTestSupport.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Press and release go straight to the given widget with sendEvent, whether or not it has the
// focus, and both are handled before the call returns. The events live on the stack because
// sendEvent does not take them over. A key that types a character needs its text as well: Key_X
// with no text would insert nothing in an edit.
void Tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// A click as the window system delivers it (so the focus follows it).
void Clic(QWidget* w, QPoint p) {
    // The point is in the widget's own coordinates, so a click on a grid's row has to be sent to
    // the grid's viewport and not to the grid.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
}

// Adds the window's side to the base fixture. Abrir gives a form that can take the focus,
// NombreEnServidor looks past the dataset at what the database holds, and the two static helpers
// turn a company code or a row into what the clerk does with the mouse. The scripted answers have
// to be queued before the action that asks, because the question is answered inside that action.
class UgnnormaVentana : public UgnnormaServidor {
protected:
    // The form started, shown and active, with the company's cost centres queried as the
    // query-by-example button does.
    TFrmPrueba& Abrir(std::unique_ptr<TFrmPrueba> form = {}) {
        // Tests that add controls or alter fields hand in their own form, so that those are in
        // place before the start.
        TFrmPrueba& f = Start(std::move(form));
        f.resize(1000, 600);
        f.show();
        // Without an active window no widget has the focus, and the focus checks would fail
        // whatever the grid did.
        QApplication::setActiveWindow(&f);
        f.DBQbe1Click(f.DBQbe1);
        f.DBQbe1->Qquery(QString());
        // The events still queued by showing the form and running the query are handled here,
        // before a test reads any widget.
        QApplication::processEvents();
        return f;
    }

    // Reads over a connection of its own, so a change that is only pending in the form's dataset
    // is not seen. The text is trimmed to compare without padding, and a record that does not
    // exist gives an empty text, which the deletion test relies on.
    QString NombreEnServidor(int empresa, int centro) {
        auto db = FServer->OpenDb();
        return Db::Scalar(
                   *db, QStringLiteral("SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = :E AND COD_CCOS = :C"),
                   {{QStringLiteral("E"), empresa}, {QStringLiteral("C"), centro}})
            .AsString()
            .trimmed();
    }

    // The company the clerk picks in the box (the box's activation, as a click does).
    static void ElegirEmpresa(TFrmPrueba& f, const QString& code) {
        const int index = f.cmbEmpresa->Codigos().IndexOf(code);
        // A fatal assertion returns from this helper only and needs a void function; the calling
        // test goes on and fails at its own checks.
        ASSERT_GE(index, 0);
        f.cmbEmpresa->setCurrentIndex(index);
        // setCurrentIndex changes the shown company but does not emit activated, which Qt keeps
        // for the user's own choice, so the signal is emitted by hand.
        emit f.cmbEmpresa->activated(index);
    }

    // Gives a point 5 pixels inside the first column and half way down the row, in viewport
    // coordinates. Rows count from 0 and RecNo from 1: with rows 20 pixels high, row 1 starts at
    // 20, gives y = 30 and is record 2.
    static QPoint CentroFila(TDBGrid* g, int row) {
        return QPoint(g->columnViewportPosition(0) + 5, g->rowViewportPosition(row) + g->rowHeight(row) / 2);
    }
};

// Runs the same switch once for each answer, each time on a new form and with the stored name read
// afresh.
TEST_P(UgnnormaVentana, UnsavedChangesAreAskedAboutBeforeTheCompanySwitch) {
    struct Caso {
        int respuesta;
        const char* nombre;
        bool cambia; // the switch goes on
        bool guarda; // the change reaches the server
    };
    // The saving case comes last. Once it has run, the stored name already is the test's text, and
    // the discard case could no longer tell a dropped change from a saved one.
    const Caso casos[] = {
        {IDCANCEL, "stay: still editing, same company", false, false},
        {IDNO, "discard", true, false},
        {IDYES, "save", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TFrmPrueba& f = Abrir();
        ASSERT_FALSE(f.Qry->IsEmpty());
        const int centro = f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger();
        const QString antes = NombreEnServidor(1, centro);
        f.Qry->Edit();
        f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("CAMBIO SIN GUARDAR"));
        // Whatever was shown while opening is forgotten, so that the count of 1 below means the
        // switch's own question.
        Dialogos.ClearHistory();
        Dialogos.QueueMessageAnswer(c.respuesta);
        ElegirEmpresa(f, QStringLiteral("2"));
        ASSERT_EQ(Dialogos.Count(), 1);
        EXPECT_EQ(Dialogos.Last().text, TfrmFormaMaestro::TextoCambiosPendientes());
        EXPECT_EQ(Dialogos.Last().flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(Application().Tag, c.cambia ? 2 : 1);
        // The box already showed company 2 when the question came up, so after a cancel the form
        // has to put it back to 1.
        EXPECT_EQ(f.cmbEmpresa->CodigoActual(), c.cambia ? QStringLiteral("2") : QStringLiteral("1"));
        if (!c.cambia) {
            EXPECT_EQ(f.Qry->State(), dsEdit);
            EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString(),
                      QStringLiteral("CAMBIO SIN GUARDAR"));
            // After the refusal the record is still in edit; the change is dropped before the form
            // is destroyed.
            f.Qry->Cancel();
        }
        EXPECT_EQ(NombreEnServidor(1, centro), c.guarda ? QStringLiteral("CAMBIO SIN GUARDAR") : antes);
        // Destroys the form, so f must not be used after this; the next turn opens another one.
        Form.reset();
    }
}

TEST_P(UgnnormaVentana, ClosingWithUnsavedChangesAsksAndStayKeepsTheFormOpen) {
    TFrmPrueba& f = Abrir();
    f.Qry->Edit();
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("OTRO NOMBRE"));
    Dialogos.ClearHistory();
    Dialogos.QueueMessageAnswer(IDCANCEL);
    // close() returns false when the close event was refused, which is how the cancel answer shows
    // here.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Qry->State(), dsEdit);
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text, TfrmFormaMaestro::TextoCambiosPendientes());

    // An untouched edit closes without a question.
    f.Qry->Cancel();
    // The dataset is in edit state again but no field was set, so the question has to depend on
    // changed values and not on the state alone.
    f.Qry->Edit();
    Dialogos.ClearHistory();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(Dialogos.Count(ScriptedDialogs::Kind::MessageBox), 0);
}

// Follows one padded value through its whole way: shown, focused, typed into, posted and audited.
// The value is shorter than its column on purpose, since blanks left at its end would show up at
// each of these steps.
TEST_P(UgnnormaVentana, FixedTextIsShownAndEditedWithoutItsPaddingAndAuditedSo) {
    auto form = std::make_unique<TFrmPrueba>();
    auto* usuario = static_cast<TStringField*>(form->Qry->FieldByName(QStringLiteral("ACT_USUA")));
    usuario->SetFixedChar(true); // CHAR(8) on the server, as the provider describes it
    // The form's scroll box is the parent, so the edit belongs to the form even though the test
    // keeps a plain pointer to it.
    auto* edit = new TDBEdit(form->ScBFrm->widget(), QStringLiteral("EdtActUsua"));
    edit->SetDataSource(form->dtsFrm);
    edit->SetDataField(QStringLiteral("ACT_USUA"));
    {
        // The block closes this connection before the form opens. All records of company 1 get the
        // value, so it does not matter which one comes first; its 4 characters leave 4 blanks of
        // padding in a CHAR(8).
        auto db = FServer->OpenDb();
        Db::Exec(*db, QStringLiteral("UPDATE GN_CCOST SET ACT_USUA = 'OF-7' WHERE COD_EMPR = 1"));
    }
    TFrmPrueba& f = Abrir(std::move(form));
    f.SpeedButton1Click(&f); // the form view shows the edit
    ASSERT_FALSE(f.Qry->IsEmpty());
    const int centro = f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger();
    EXPECT_EQ(edit->text(), QStringLiteral("OF-7"));

    // The text is checked again with the focus in the edit, because a data edit may show one text
    // at rest and another while it is being edited.
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("OF-7"));
    // End is what would betray the padding: with the blanks still there, the X would land behind
    // them and give "OF-7    X" in place of "OF-7X".
    Tecla(edit, Qt::Key_End);
    Tecla(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    EXPECT_EQ(edit->text(), QStringLiteral("OF-7X"));
    // Counted before the Return, so that the Return and the post together have to write exactly
    // one audit row.
    const int antes = int(FilasAuditoria().size());
    Tecla(edit, Qt::Key_Return);
    f.Qry->Post();

    auto db = FServer->OpenDb();
    EXPECT_EQ(Db::Scalar(*db,
                         QStringLiteral("SELECT ACT_USUA FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = :C"),
                         {{QStringLiteral("C"), centro}})
                  .AsString()
                  .trimmed(),
              QStringLiteral("OF-7X"));
    const QList<QStringList> filas = FilasAuditoria();
    ASSERT_EQ(filas.size(), antes + 1);
    // Both the old and the new value have to be unpadded, as the comma comes right after "OF-7".
    // value(2) gives an empty text when a row is too short, so the check fails rather than reading
    // past the end.
    EXPECT_TRUE(
        filas.last().value(2).contains(QStringLiteral("ACT_USUA: Anterior = OF-7, Actual = OF-7X\r\n")))
        << filas.last().value(2).toStdString();
}

TEST_P(UgnnormaVentana, GridTakesTheFocusOnAClickAndWorksFromTheKeyboard) {
    TFrmPrueba& f = Abrir();
    TDBGrid* g = f.DBGFrm;
    const int filas = f.Qry->RecordCount();
    // Three records are the least that the moves below need: a click on the second, one down to
    // the third and back.
    ASSERT_GE(filas, 3);

    // A click on the tool bar's command leaves the focus where it was; a click on a row
    // focuses the grid on that record.
    Dialogos.QueueMessageAnswer(IDOK);
    // This command only shows the not-available message, whose answer has just been queued.
    Clic(f.spbReporte, QPoint(3, 3));
    Clic(g->viewport(), CentroFila(g, 1));
    QApplication::processEvents();
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(f.Qry->RecNo(), 2);

    Tecla(g, Qt::Key_Down);
    EXPECT_EQ(f.Qry->RecNo(), 3);
    Tecla(g, Qt::Key_Up);
    EXPECT_EQ(f.Qry->RecNo(), 2);
    // With Ctrl, Home and End move between the first and last record; without it, as further down,
    // they move between the columns of the current record.
    Tecla(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.Qry->RecNo(), filas);
    Tecla(g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.Qry->RecNo(), 1);
    Tecla(g, Qt::Key_PageDown);
    // Only a move forward is asked for, since how many rows make a page depends on the font and on
    // the window's height.
    EXPECT_GT(f.Qry->RecNo(), 1);
    EXPECT_EQ(f.Qry->State(), dsBrowse) << "a page down never appends";
    Tecla(g, Qt::Key_PageUp);
    EXPECT_EQ(f.Qry->RecNo(), 1);
    Tecla(g, Qt::Key_End);
    EXPECT_EQ(g->currentIndex().column(), g->GridModel()->columnCount() - 1);
    Tecla(g, Qt::Key_Home);
    EXPECT_EQ(g->currentIndex().column(), 0);

    // Enter saves the record being edited; Escape drops an edit.
    const int centro = f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger();
    // The edit is opened on the dataset and not in a cell, so no cell editor stands between the
    // grid and the keys that follow.
    f.Qry->Edit();
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("GUARDADO CON ENTER"));
    Tecla(g, Qt::Key_Return);
    EXPECT_EQ(f.Qry->State(), dsBrowse);
    // Read from the database, so Enter has to carry the record to the server and not just end the
    // edit in memory.
    EXPECT_EQ(NombreEnServidor(1, centro), QStringLiteral("GUARDADO CON ENTER"));
    f.Qry->Edit();
    f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->SetAsString(QStringLiteral("DESCARTADO"));
    Tecla(g, Qt::Key_Escape);
    EXPECT_EQ(f.Qry->State(), dsBrowse);
    // Escape goes back to the last saved value, which is the one the Enter above stored.
    EXPECT_EQ(f.Qry->FieldByName(QStringLiteral("NOM_CCOS"))->AsString(),
              QStringLiteral("GUARDADO CON ENTER"));
}

TEST_P(UgnnormaVentana, CancelAndDeleteKeepThePositionAndTheCountFollows) {
    TFrmPrueba& f = Abrir();
    // Cleared first, because the deletion further down has to go through.
    f.AbortarBorrado = false;
    TDBGrid* g = f.DBGFrm;
    const int filas = f.Qry->RecordCount();
    // The second record is deleted below, and a third has to exist for the cursor to land on.
    ASSERT_GE(filas, 3);
    EXPECT_EQ(f.Panel4->Caption(), QString::number(filas));
    Clic(g->viewport(), CentroFila(g, 1));
    ASSERT_EQ(f.Qry->RecNo(), 2);
    // Reads the key at the moment of the call. The record is told by its key because its position
    // stays the same after the deletion while the record does not.
    auto codigo = [&] { return f.Qry->FieldByName(QStringLiteral("COD_CCOS"))->AsInteger(); };
    const int segundo = codigo();

    // Insert, then Escape: back on the record the clerk was on.
    Tecla(g, Qt::Key_Insert);
    ASSERT_EQ(f.Qry->State(), dsInsert);
    // The record being inserted takes up a row of the grid before it is posted, and the Escape has
    // to remove that row again.
    EXPECT_EQ(g->GridModel()->rowCount(), filas + 1);
    Tecla(g, Qt::Key_Escape);
    EXPECT_EQ(f.Qry->State(), dsBrowse);
    EXPECT_EQ(codigo(), segundo);
    // The model's current row and the view's current index are held apart, so both are checked; if
    // they parted, the marked cell and the dataset's record would differ.
    EXPECT_EQ(g->GridModel()->CurrentRow(), 1);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(f.Panel4->Caption(), QString::number(filas));

    // Ctrl+Delete asks, deletes, and leaves the cursor on the next record; the count follows.
    f.Qry->Next();
    // The key of the following record is noted in advance and the cursor put back, otherwise the
    // third record would be the one deleted.
    const int tercero = codigo();
    f.Qry->Prior();
    Dialogos.ClearHistory();
    Dialogos.QueueMessageAnswer(IDYES);
    Tecla(g, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text, QStringLiteral("Eliminar Registro ?"));
    EXPECT_EQ(f.Qry->RecordCount(), filas - 1);
    EXPECT_EQ(codigo(), tercero);
    // The row number stays 1 while the record changes: of A, B and C, deleting B moves C up into
    // row 1.
    EXPECT_EQ(g->GridModel()->CurrentRow(), 1);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(f.Panel4->Caption(), QString::number(filas - 1));
    // An empty name stands for a missing row, so the deletion has reached the server.
    EXPECT_TRUE(NombreEnServidor(1, segundo).isEmpty());
}

TEST_P(UgnnormaVentana, NotesFormOpensUsableAndClosesWithEscapeOrItsButton) {
    TFrmPrueba& f = Abrir();
    for (const bool conBoton : {false, true}) {
        SCOPED_TRACE(conBoton ? "close button" : "Escape");
        // Both start as false outside the callback, so the test also fails if the notes form never
        // comes up.
        bool usable = false, cerrada = false;
        Dialogos.QueueModal(mrCancel, [&](QDialog* d) {
            auto* notas = qobject_cast<TFrmNotas*>(d);
            // Inside the callback a fatal assertion leaves only the callback; the flags then stay
            // false and fail the test below.
            ASSERT_NE(notas, nullptr);
            usable = notas->isEnabled() && notas->DBNvgNotas->isEnabled() && notas->DBEdtTema->isEnabled() &&
                     notas->DBNvgNotas->Button(nbInsert)->isEnabled();
            if (conBoton) {
                auto* boton = notas->findChild<QPushButton*>(QStringLiteral("BtnCerrar"));
                ASSERT_NE(boton, nullptr);
                boton->click();
            } else {
                // Escape where the clerk's focus is: the topic edit.
                notas->DBEdtTema->setFocus();
                Tecla(notas->DBEdtTema, Qt::Key_Escape);
            }
            // Read right after the key or the click and still inside the callback, so that the
            // closing is due to them and not to whatever ends the modal dialog afterwards.
            cerrada = !notas->isVisible();
        });
        f.NotasTervix->Click();
        EXPECT_TRUE(usable);
        EXPECT_TRUE(cerrada);
    }
}

// One table drives buttons and menu items alike: each entry is a call to make and the option's
// name expected in the message. Each command has to show exactly one message.
TEST_P(UgnnormaVentana, CommandsNotBuiltYetSayTheyAreNotAvailable) {
    TFrmPrueba& f = Abrir();
    struct Caso {
        std::function<void()> clic;
        QString nombre;
    };
    // The button is captured by value, since the parameter is gone by the time the inner function
    // is called from the table.
    auto boton = [](TSpeedButton* b) { return [b] { b->Click(); }; };
    // A menu item is run through its handler with itself as the sender.
    auto menu = [](TMenuItem* m) { return [m] { m->OnClick(m); }; };
    const Caso casos[] = {
        {boton(f.spbReporte), QStringLiteral("Imprimir")},
        {boton(f.spbPreview), QStringLiteral("Presentación Preliminar")},
        {boton(f.SpdBttnReportes), QStringLiteral("Reportes Dinámicos")},
        {boton(f.SpBAyuda), QStringLiteral("Combinación con Word")},
        {boton(f.SpExportaExcel), QStringLiteral("Exportar a Excel")},
        {boton(f.spAccessExport), QStringLiteral("Exportar a MS Access")},
        {menu(f.Imprimir1), QStringLiteral("Imprimir")},
        {menu(f.LogGeneral2), QStringLiteral("General")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        Dialogos.ClearHistory();
        c.clic();
        ASSERT_EQ(Dialogos.Count(), 1);
        EXPECT_EQ(Dialogos.Last().text,
                  QStringLiteral("La opción \"%1\" aún no está disponible.").arg(c.nombre));
        EXPECT_EQ(Dialogos.Last().caption, Application().Title());
    }
}

TEST_P(UgnnormaVentana, ColumnsAndTheCompanyBoxFitTheirTexts) {
    // The long title is set before the start so that it is there when the form sizes its columns.
    auto form = std::make_unique<TFrmPrueba>();
    form->Qry->FieldByName(QStringLiteral("NOM_CCOS"))
        ->SetDisplayLabel(QStringLiteral("Nombre Completo del Centro de Costo"));
    TFrmPrueba& f = Abrir(std::move(form));
    QApplication::processEvents();
    TDBGrid* g = f.DBGFrm;
    // Titles are measured in the header's font, which need not be the font of the cells.
    const QFontMetrics header(g->horizontalHeader()->font());
    for (int c = 0; c < g->GridModel()->columnCount(); ++c) {
        const QString title = g->GridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(g->columnWidth(c), header.horizontalAdvance(title)) << title.toStdString();
    }
    // The widest of all the items counts and not just the one shown, so that no company is cut off
    // once it is picked.
    int ancho = 0;
    for (int i = 0; i < f.cmbEmpresa->count(); ++i)
        ancho = std::max(ancho, f.cmbEmpresa->fontMetrics().horizontalAdvance(f.cmbEmpresa->itemText(i)));
    ASSERT_GT(ancho, 0);
    // Pending layout work is done at once, so width() below is the final one.
    f.layout()->activate();
    EXPECT_GE(f.cmbEmpresa->width(), ancho + 20);
}

TEST_P(UgnnormaVentana, LookupButtonsGetTheConnectionAndShowTheirHintOnHover) {
    auto form = std::make_unique<TFrmPrueba>();
    // Added before the start, because the start is when the form hands its connection to the
    // lookup buttons on it.
    auto* lupa = new TQPField(form->ScBFrm->widget(), QStringLiteral("QPFldCOD_CCOS"));
    lupa->SetHint(QStringLiteral("Centros de Costo|Lista de los centros de costo"));
    TFrmPrueba& f = Abrir(std::move(form));
    EXPECT_EQ(lupa->Servidor, f.DCOMCnction);
    EXPECT_EQ(lupa->size(), QSize(28, 28));
    // The events are made by hand, so the test does not depend on where the real pointer is. The
    // three points are the local, the scene and the global position.
    QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(lupa, &entra);
    // The hint has two parts divided by a bar, and the panel shows the second, longer one. Leaving
    // the button puts the resting text back.
    EXPECT_EQ(f.PD->Caption(), QStringLiteral("Lista de los centros de costo"));
    QEvent sale(QEvent::Leave);
    QApplication::sendEvent(lupa, &sale);
    EXPECT_EQ(f.PD->Caption(), TfrmFormaMaestro::TextoReposoHint());
}

TEST_P(UgnnormaVentana, RecordCopyAndPasteMakeANewRecordWithTheSessionsAuditColumns) {
    TFrmPrueba& f = Abrir();
    auto campo = [&](const char* n) { return f.Qry->FieldByName(QString::fromLatin1(n)); };

    // Without a copy the new record has only the audit columns.
    TfrmFormaMaestro::RegistroCopiado() = VariantList(2);
    // The copied record is static and outlives a form, so it was emptied just above; a copy left
    // by an earlier test would be pasted here.
    f.SpeedButton4->click();
    ASSERT_EQ(f.Qry->State(), dsInsert);
    EXPECT_TRUE(campo("NOM_CCOS")->IsNull());
    EXPECT_EQ(campo("ACT_USUA")->AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(campo("ACT_ESTA")->AsString(), QStringLiteral("A"));
    EXPECT_FALSE(campo("ACT_HORA")->IsNull());
    f.Qry->Cancel();

    // Copy, then paste: the copied values in a new record, left for the clerk to finish.
    f.Qry->First();
    const QString nombre = campo("NOM_CCOS")->AsString();
    f.SpeedButton2->click();
    // The copy goes through a button and the paste through the menu item, so both have to use the
    // same stored record.
    f.Pegar1->OnClick(f.Pegar1);
    ASSERT_EQ(f.Qry->State(), dsInsert);
    EXPECT_EQ(campo("NOM_CCOS")->AsString(), nombre);
    EXPECT_EQ(campo("COD_EMPR")->AsInteger(), 1);
    EXPECT_EQ(campo("ACT_USUA")->AsString(), QStringLiteral("DEMO"));
    // The new record needs a key of its own before it can be posted, and 990 is also how it is
    // looked up afterwards.
    campo("COD_CCOS")->SetAsInteger(990);
    f.Qry->Post();
    EXPECT_EQ(NombreEnServidor(1, 990), nombre);

    // Copying with a pending change is refused with the base form's message.
    f.Qry->Edit();
    campo("NOM_CCOS")->SetAsString(QStringLiteral("PENDIENTE"));
    // Has to exist before the click: it collects what the click's handler raises, which would not
    // come back to the test as an ordinary exception.
    CaughtExceptions errores;
    f.SpeedButton2->click();
    ASSERT_EQ(errores.items.size(), 1u);
    EXPECT_TRUE(errores.items[0].message.startsWith(QStringLiteral("Hay cambios pendientes")));
    f.Qry->Cancel();
}

TEST_P(UgnnormaVentana, GridPopupSetsColoursAndColumnsAndTheColoursAreSavedOnClose) {
    QTemporaryDir version;
    // Set before the form starts, so its settings are read from and written to the temporary
    // directory. That directory is declared first and so outlasts the close that writes to it.
    qputenv("ZEL_VERSION_DIR", version.path().toLocal8Bit());
    TFrmPrueba& f = Abrir();
    // Searches the popup and its submenus by caption and gives null when there is no such item,
    // which the assertions below check before the handler is run.
    auto item = [&](const QString& caption) -> TMenuItem* {
        for (TMenuItem* m : f.PpMGrilla->Items()->findChildren<TMenuItem*>())
            if (m->Caption() == caption)
                return m;
        return nullptr;
    };
    // A column item selects its column.
    const QString segunda = f.DBGFrm->GridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    ASSERT_NE(item(segunda), nullptr);
    item(segunda)->OnClick(item(segunda));
    EXPECT_EQ(f.DBGFrm->SelectedIndex(), 1);

    // A colour chosen in the dialog, then saved on yes at close.
    ASSERT_NE(item(QStringLiteral("Color Fila A")), nullptr);
    Dialogos.QueueColor(true, QColor(255, 0, 0));
    // This handler is called without a sender, so it must not rely on one; the column item above
    // is given itself.
    item(QStringLiteral("Color Fila A"))->OnClick(nullptr);
    EXPECT_EQ(f.DBGFrm->ColorFilaA(), QColor(255, 0, 0));
    Dialogos.ClearHistory();
    Dialogos.QueueMessageAnswer(IDYES);
    EXPECT_TRUE(f.close());
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text,
              QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    // Opened only after the close, so that it reads what the form has written. A name such as
    // GRILLA/ColorFilaA means the key ColorFilaA in the section GRILLA.
    QSettings ini(QDir(version.path()).filePath(QStringLiteral("textos.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("GRILLA/ColorFilaA")).toString(), QStringLiteral("#ff0000"));
    // The focus colour was not touched but is saved as well, with the value the grid is using.
    EXPECT_EQ(QColor(ini.value(QStringLiteral("GRILLA/ColorFoco")).toString()), f.DBGFrm->ColorFoco());
    qunsetenv("ZEL_VERSION_DIR");
}

TEST_P(UgnnormaVentana, ALargeQueryShowsItsFirstRowsAndTheCountFollowsThemToTheWhole) {
    constexpr int kMas = 20000; // some twenty chunks of the answer
    {
        auto db = FServer->OpenDb();
        // The recursive query counts from 1 to 20000 and writes codes 10001 to 30000; I = 1 gives
        // code 10001 and the name 'CENTRO 1 ' followed by 70 X. The long names add to the size of
        // the answer.
        Db::Exec(*db, QStringLiteral(
                          "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                          "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) "
                          "SELECT 1, 10000 + I, 'CENTRO ' || I || ' %2' FROM N")
                          .arg(kMas)
                          .arg(QString(70, u'X')));
    }
    auto db = FServer->OpenDb();
    // Counted on the server, because the company already had cost centres before the 20000 were
    // added.
    const int total =
        int(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_CCOST WHERE COD_EMPR = 1")).AsInt64());
    TFrmPrueba& f = Abrir();
    TDBGrid* g = f.DBGFrm;
    // Open handed the grid the first rows; the count says they are not all of them.
    ASSERT_TRUE(f.Qry->RowsPending());
    EXPECT_LT(g->GridModel()->rowCount(), total);
    EXPECT_EQ(g->GridModel()->rowCount(), f.Qry->RowsHeld());
    EXPECT_EQ(f.Panel4->Caption(), QString::number(f.Qry->RowsHeld()) + QStringLiteral("…"));
    // Between events the rest arrives, and the count becomes the whole one.
    const QDeadlineTimer limite(30000);
    // The remaining rows arrive through the event loop, which this loop runs for up to 50 ms a
    // turn. The 30 second limit turns rows that never come into a failed check below and not an
    // endless wait.
    while (f.Qry->RowsPending() && !limite.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(f.Qry->RowsPending());
    EXPECT_EQ(g->GridModel()->rowCount(), total);
    EXPECT_EQ(f.Panel4->Caption(), QString::number(total));
    EXPECT_EQ(f.Qry->RecordCount(), total);
}

// TEST_P only declares its tests; without an instantiation like this one none of them would run.
ZEL_SERVER_DB_TESTS(UgnnormaVentana);

} // namespace
