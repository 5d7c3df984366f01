/*
 * Runs the search dialog through LlamarCaptura, which takes a button carrying the SQL, its
 * parameters, the source columns and the target fields. A test queues a function that runs while
 * the modal dialog is open; it looks at the rows in CdsTmp and accepts one, or leaves the queued
 * mrCancel to close the dialog. Accepting puts the chosen values into the button's Valores and, if
 * the record is being edited, into its fields, and the call returns 1; otherwise it returns 0.
 * Wrong lists, refused values, the search box and a failing query are covered as well.
 */
#include "framework/controls/DLLUFORM.h"
#include "framework/controls/QPField.h"
#include "framework/controls/QsCmCod.h"
#include "framework/controls/UTervixDBgrid.h"
#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrid.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// The lookup button and the search dialog against the real server and its demo data: the
// positions of a company (BI_CARGO) listed through the generic provider with the company bound,
// the row chosen copied into an assignment-like record.

namespace {

const QString kCargos = QStringLiteral("SELECT COD_CARG, NOM_CARG, COD_NIVE FROM BI_CARGO");

// A criteria dialog that answers one condition and counts how often it was shown.
class TCriteriosFijos : public IQbeCriteriaDialog {
public:
    // The factory makes a new dialog each time, so the count is kept by the test and must outlive
    // the dialog.
    TCriteriosFijos(int* veces, QString cargo) : FVeces(veces), FCargo(std::move(cargo)) {}
    bool FboGn_LlamarQBE(TQbeDialogState&, TQbeCriteria& criteria) override {
        ++*FVeces;
        // The condition only names the parameter; the code travels as a bound value created under
        // that same name.
        criteria.Condition = QStringLiteral("COD_CARG = :QBE_1");
        criteria.Params.CreateParam(TFieldType::ftString, QStringLiteral("QBE_1"))->SetAsString(FCargo);
        return true;
    }

private:
    int* FVeces;
    QString FCargo;
};

// Sends real key presses, one per character, because setText would bypass the key handling that
// the search depends on. The key code stays 0: the edit takes the character from the event's text.
void Teclear(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Prepares a record in insert state and a button that offers the positions of company 1. The plain
// pointers registro and boton belong to owner and ventana.
class CapturaTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // Without a server the base skips the test, and captura stays null.
        if (IsSkipped())
            return;
        captura = std::make_unique<TCaptura>();
        // The record that receives the values: an assignment being inserted.
        registro = new TClientDataSet(&owner);
        registro->setObjectName(QStringLiteral("QryNmEncar"));
        registro->FieldDefs().Add(QStringLiteral("COD_CARR"), TFieldType::ftString, 10);
        registro->FieldDefs().Add(QStringLiteral("NOM_CARR"), TFieldType::ftString, 90);
        registro->FieldDefs().Add(QStringLiteral("SUE_BASR"), TFieldType::ftFloat);
        registro->CreateDataSet();
        // Left unposted on purpose: the dialog writes only into a record that is being inserted or
        // edited.
        registro->Append();

        boton = new TQPField(&ventana, QStringLiteral("QPFldCOD_CARR"));
        // The company is a named parameter, so a test can switch to another one with SetParam and
        // leave the SQL alone.
        boton->SetSQL(QStringList{kCargos, QStringLiteral("WHERE COD_EMPR = :COD_EMPR"),
                                  QStringLiteral("ORDER BY COD_CARG")});
        boton->SetParam(QStringLiteral("COD_EMPR"), 1);
        // Variables and Destino are matched by position: the first column named here goes to the
        // first field named there.
        boton->SetVariables(QStringList{QStringLiteral("COD_CARG")});
        boton->SetDestino(QStringList{QStringLiteral("COD_CARR")});
        boton->SetTitulo(QStringLiteral(" Lista de Cargos"));
        // One title for each of the three columns; a test that changes the columns has to change
        // or clear the titles.
        boton->SetTitulos(
            QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Nivel")});
        boton->SetDataSet(registro);
        boton->SetRemoteServer(&Conn());
    }

    // The positions of a company as the server lists them, in code order.
    QStringList Cargos(int empresa) {
        // Asks the server without the dialog, so the expected rows do not come from the code under
        // test.
        TClientDataSet t;
        t.SetProviderName(QStringLiteral("DtsPTemporal"));
        t.SetRemoteServer(&Conn());
        t.SetCommandText(kCargos + QStringLiteral(" WHERE COD_EMPR = :E ORDER BY COD_CARG"));
        t.ParamByName(QStringLiteral("E"))->SetAsInteger(empresa);
        t.Open();
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("COD_CARG"))->AsString();
        return out;
    }
    QStringList Filas() const {
        QStringList out;
        TClientDataSet* c = captura->CdsTmp;
        // Walking the rows moves the cursor, and the current row is the one an acceptance copies,
        // so the position is put back.
        const TBookmark b = c->GetBookmark();
        for (c->First(); !c->Eof(); c->Next())
            out << c->FieldByName(QStringLiteral("COD_CARG"))->AsString();
        c->GotoBookmark(b);
        return out;
    }
    TField* Campo(const char* name) const { return registro->FieldByName(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order: the dialog goes before the window and the owner that
    // hold the button and the record it points to.
    InstalledScriptedDialogs dialogs;
    QObject owner;
    QWidget ventana;
    std::unique_ptr<TCaptura> captura;
    TClientDataSet* registro = nullptr;
    TQPField* boton = nullptr;
};

} // namespace

TEST(QPFieldTest, StartsWithItsOwnListsAndTitle) {
    TQPField b;
    EXPECT_EQ(b.Titulo(), QStringLiteral(" Lista de Valores "));
    for (TStringList* l : {b.Variables(), b.Valores(), b.SQL(), b.Destino(), b.Titulos()})
        EXPECT_EQ(l->Count(), 0);
    EXPECT_FALSE(b.Glyph().isNull());
    // Assigned lists are copied: the caller's list can change afterwards.
    TStringList mine(QStringList{QStringLiteral("COD_EMPL")});
    b.SetVariables(mine);
    mine.Add(QStringLiteral("NRO_CONT"));
    EXPECT_EQ(b.Variables()->Count(), 1);
    // The version is the last two digits of the year, padded with a zero: 2105 gives 05.
    EXPECT_EQ(TextoVersionCaptura(2026), QStringLiteral("Versión 26.0 2026"));
    EXPECT_EQ(TextoVersionCaptura(2105), QStringLiteral("Versión 05.0 2105"));
}

TEST_P(CapturaTest, ListsTheRowsAndCopiesTheChosenOneIntoTheRecord) {
    const QStringList esperados = Cargos(1);
    // The test picks the second row, so that a pick can be told from the row the dialog starts on.
    ASSERT_GE(esperados.size(), 2);
    // Starts at a value no tag has here, so a handler that never ran cannot pass for one that saw
    // 0.
    int tagVisto = -1;
    // While the dialog copies its values the target field carries the tag 1000, which lets a
    // handler tell them from typed ones. Afterwards the tag is 0 again.
    Campo("COD_CARR")->OnValidate = [&](TField* f) { tagVisto = f->Tag(); };
    boton->Tag = 0;
    // The function runs inside LlamarCaptura. mrCancel counts only if the function has not closed
    // the dialog itself, as the click on accept does.
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        ASSERT_TRUE(captura->CdsTmp->Active());
        EXPECT_EQ(Filas(), esperados);
        EXPECT_EQ(captura->windowTitle(), QStringLiteral(" Lista de Cargos"));
        EXPECT_EQ(captura->CdsTmp->FieldByName(QStringLiteral("NOM_CARG"))->DisplayLabel(),
                  QStringLiteral("Nombre"));
        EXPECT_EQ(captura->DBGrid1->GridModel()->headerData(0, Qt::Horizontal).toString(),
                  QStringLiteral("Código"));
        EXPECT_EQ(captura->CmbCampos->Items(),
                  (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Nivel")}));
        // The list shows the titles, while its code is the column name that a search needs.
        EXPECT_EQ(captura->CmbCampos->CodigoActual(), QStringLiteral("COD_CARG"));
        EXPECT_EQ(captura->LblVersion->Caption(), TextoVersionCaptura(QDate::currentDate().year()));
        EXPECT_TRUE(captura->BitBtnAceptar->isEnabled());
        EXPECT_EQ(captura->DBGrid1->ColorFilaA(), QColor(Qt::white));
        captura->CdsTmp->Locate(QStringLiteral("COD_CARG"), esperados[1]);
        captura->BitBtnAceptar->click();
    });
    EXPECT_EQ(captura->LlamarCaptura(boton), 1);
    EXPECT_EQ(Campo("COD_CARR")->AsString(), esperados[1]);
    EXPECT_EQ(tagVisto, 1000);
    EXPECT_EQ(Campo("COD_CARR")->Tag(), 0);
    EXPECT_EQ(boton->Valores()->Count(), 1);
    EXPECT_EQ((*boton->Valores())[0], esperados[1]);
    // The rows are gone once the call returns; what the caller needs has to be taken from the
    // button or the record.
    EXPECT_FALSE(captura->CdsTmp->Active());
    EXPECT_EQ(captura->gQPFieldActivo, boton);
    EXPECT_EQ(Captura, captura.get());

    // The company is a bound value: another one lists its own positions.
    boton->SetParam(QStringLiteral("COD_EMPR"), 2);
    // Cancelling gives 0 even though the lookup before it was accepted.
    dialogs.QueueModal(mrCancel, [&](QDialog*) { EXPECT_EQ(Filas(), Cargos(2)); });
    EXPECT_EQ(captura->LlamarCaptura(boton), 0);
}

TEST_P(CapturaTest, OpensEmptyFirstWithTheConditionInTheMainStatement) {
    // The cases vary where a WHERE stands: none, one at the end, one before ORDER BY, and one
    // inside a sub-select only.
    struct Caso {
        const char* sql;
        int tag; // the criteria button's: the text holds "WHERE" somewhere
    } casos[] = {
        {"SELECT COD_CARG, NOM_CARG FROM BI_CARGO", 0},
        {"SELECT COD_CARG, NOM_CARG FROM BI_CARGO WHERE COD_EMPR = :COD_EMPR", 1},
        {"SELECT COD_CARG, NOM_CARG FROM BI_CARGO WHERE COD_EMPR = :COD_EMPR ORDER BY NOM_CARG", 1},
        // WHERE only inside a sub-select: the main statement gets a WHERE of its own.
        {"SELECT C.COD_CARG, (SELECT COUNT(*) FROM NM_CONTR N WHERE N.COD_EMPR = C.COD_EMPR AND "
         "N.COD_CARG = C.COD_CARG) AS CANTIDAD FROM BI_CARGO C ORDER BY C.COD_CARG",
         1},
    };
    // With the dialog not shown, the queued function finds the empty first opening. Where the
    // dialog is shown, as in the other tests, it finds the rows already listed.
    dialogs.SetShowModalDialogs(false);
    // These queries have two columns, so the three titles of the fixture would be reported as a
    // mistake.
    boton->SetTitulos(QStringList{});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        boton->SetSQL(QStringList{QString::fromLatin1(c.sql)});
        dialogs.QueueModal(mrCancel, [&](QDialog*) {
            ASSERT_TRUE(captura->CdsTmp->Active());
            EXPECT_EQ(captura->CdsTmp->RecordCount(), 0);
            EXPECT_EQ(captura->QSDBQbe1->Tag, c.tag);
            // The false condition brings the columns without any row. It has to close the
            // condition of the main statement, ahead of any ORDER BY, and not land in the
            // sub-select.
            const QString where = SqlClauses::WhereCondition(captura->CdsTmp->CommandText());
            EXPECT_TRUE(where.endsWith(QStringLiteral("(1=0)"))) << where.toStdString();
            EXPECT_FALSE(captura->BitBtnAceptar->isEnabled());
        });
        EXPECT_EQ(captura->LlamarCaptura(boton), 0);
    }
    // An empty title list is allowed and must not raise the message about missing titles.
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::Message), 0);
}

TEST_P(CapturaTest, TagOneAsksForCriteriaFirstTagZeroListsEverything) {
    const QStringList todos = Cargos(1);
    int veces = 0;
    // The criteria always ask for the last code, so a filtered list has one row and cannot be
    // confused with the full one.
    captura->QSDBQbe1->SetDialogFactory(
        [&](QWidget*) { return std::make_unique<TCriteriosFijos>(&veces, todos.last()); });
    boton->Tag = 1;
    dialogs.QueueModal(mrCancel, [&](QDialog*) { EXPECT_EQ(Filas(), QStringList{todos.last()}); });
    captura->LlamarCaptura(boton);
    EXPECT_EQ(veces, 1);

    boton->Tag = 0;
    dialogs.QueueModal(mrCancel, [&](QDialog*) { EXPECT_EQ(Filas(), todos); });
    // The full list also shows that the condition of the first call was not kept in the button or
    // the dialog.
    captura->LlamarCaptura(boton);
    EXPECT_EQ(veces, 1);
}

TEST_P(CapturaTest, TitlesThatDoNotMatchTheColumnsAreReported) {
    // Two titles for three columns: none is applied, so even the first column keeps its own name
    // as label.
    boton->SetTitulos(QStringList{QStringLiteral("Código"), QStringLiteral("Nombre")});
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        EXPECT_EQ(captura->CdsTmp->FieldByName(QStringLiteral("COD_CARG"))->DisplayLabel(),
                  QStringLiteral("COD_CARG"));
    });
    captura->LlamarCaptura(boton);
    const QStringList mensajes = dialogs.Texts(ScriptedDialogs::Kind::Message);
    ASSERT_FALSE(mensajes.isEmpty());
    // The same mistake may be reported more than once, so each message is checked and not their
    // number.
    for (const QString& m : mensajes)
        EXPECT_EQ(m, QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
}

TEST_P(CapturaTest, ABrowsedRecordKeepsItsFieldsAndStillGetsTheValues) {
    Campo("COD_CARR")->SetAsString(QStringLiteral("ORIGINAL"));
    // Posting puts the record in browse state, where its fields are not to be written.
    registro->Post();
    // Lower case and a trailing space must still find the column COD_CARG.
    boton->SetVariables(QStringList{QStringLiteral("cod_carg "), QStringLiteral("NOM_CARG")});
    boton->SetDestino(QStringList{QStringLiteral("COD_CARR"), QStringLiteral("NOM_CARR")});
    QString elegido;
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        elegido = captura->CdsTmp->FieldByName(QStringLiteral("NOM_CARG"))->AsString();
        // A double click on the grid accepts like the button does and also sets
        // gBoAceptadoDobleClic.
        captura->DBGrid1DblClick(captura->DBGrid1);
    });
    EXPECT_EQ(captura->LlamarCaptura(boton), 1);
    EXPECT_TRUE(captura->gBoAceptadoDobleClic);
    EXPECT_EQ(registro->State(), dsBrowse);
    EXPECT_EQ(Campo("COD_CARR")->AsString(), QStringLiteral("ORIGINAL"));
    EXPECT_TRUE(Campo("NOM_CARR")->IsNull());
    // The record stayed as it was, so this list is where the caller finds the chosen values.
    ASSERT_EQ(boton->Valores()->Count(), 2);
    EXPECT_EQ((*boton->Valores())[1], elegido);
}

TEST_P(CapturaTest, MistakesInTheButtonsListsWriteNothingAndKeepTheDialogOpen) {
    // The mistakes are a blank column name, a column the query lacks and a column without a
    // target. Line numbers in the messages count from 1, and the unknown name is quoted in
    // capitals.
    struct Caso {
        QStringList variables, destino;
        const char* mensaje;
    } casos[] = {
        {{"COD_CARG", " "}, {"COD_CARR", "NOM_CARR"}, "[Error en VARIABLES][Linea (2) vacia ]"},
        {{"COD_CARG", "nom_cargo"},
         {"COD_CARR", "NOM_CARR"},
         "[Error en VARIABLES][no existe variable <NOM_CARGO> en Query ]"},
        {{"COD_CARG", "NOM_CARG"}, {"COD_CARR"}, "[Error en DESTINO][Linea (2) vacia ]"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        boton->SetVariables(c.variables);
        boton->SetDestino(c.destino);
        // A marker from an earlier pick: a refused acceptance must leave the list as it found it.
        boton->SetValores(QStringList{QStringLiteral("previo")});
        dialogs.ClearHistory();
        bool abierto = false;
        dialogs.QueueModal(mrCancel, [&](QDialog*) {
            captura->BitBtnAceptar->click();
            // Still visible after the click means the acceptance was refused; the queued mrCancel
            // closes the dialog later.
            abierto = captura->isVisible();
        });
        EXPECT_EQ(captura->LlamarCaptura(boton), 0);
        EXPECT_TRUE(abierto);
        EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::Message), QStringList{QString::fromUtf8(c.mensaje)});
        // The first pair of names is right in each case, so an empty field proves that the lists
        // are checked before anything is written.
        EXPECT_TRUE(Campo("COD_CARR")->IsNull());
        EXPECT_EQ(boton->Valores()->Text(), QStringLiteral("previo\r\n"));
    }
}

TEST_P(CapturaTest, ARefusedValueKeepsTheDialogOpenAndTheNextAcceptanceStartsAfresh) {
    const QStringList cargos = Cargos(1);
    boton->SetVariables(QStringList{QStringLiteral("COD_CARG"), QStringLiteral("NOM_CARG")});
    boton->SetDestino(QStringList{QStringLiteral("COD_CARR"), QStringLiteral("NOM_CARR")});
    Campo("NOM_CARR")->OnValidate = [&](TField* f) {
        // This works because the code is copied before the name: when the name is validated,
        // COD_CARR already holds the new code. For the first row the handler refuses, for the
        // second it passes.
        if (Campo("COD_CARR")->AsString() == cargos[0])
            throw Exception(QStringLiteral("Cargo no permitido"));
        EXPECT_EQ(f->Tag(), 1000);
    };
    // A value from before the lookup, to see whether a refused pick restores it rather than
    // clearing the field.
    Campo("COD_CARR")->SetAsString(QStringLiteral("ANTES"));
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        captura->BitBtnAceptar->click(); // the first row: refused
        EXPECT_TRUE(captura->isVisible());
        // Nothing of the refused pick stays: the code written before the refused name is put back.
        EXPECT_EQ(Campo("COD_CARR")->AsString().toStdString(), "ANTES");
        // The tag that marks a copied value has to be taken off even when the copy ends in an
        // exception.
        EXPECT_EQ(Campo("NOM_CARR")->Tag(), 0);
        EXPECT_EQ(dialogs.Last().text, QStringLiteral("Cargo no permitido"));
        captura->CdsTmp->Locate(QStringLiteral("COD_CARG"), cargos[1]);
        captura->DBGrid1DblClick(captura->DBGrid1);
    });
    EXPECT_EQ(captura->LlamarCaptura(boton), 1);
    EXPECT_EQ(Campo("COD_CARR")->AsString(), cargos[1]);
    // Two values, not more: nothing gathered by the refused attempt is left in the list.
    EXPECT_EQ(boton->Valores()->Count(), 2);
    EXPECT_EQ((*boton->Valores())[0], cargos[1]);

    // A later lookup that the user cancels is not taken for an acceptance.
    Campo("NOM_CARR")->OnValidate = nullptr;
    dialogs.QueueModal(mrCancel);
    EXPECT_EQ(captura->LlamarCaptura(boton), 0);
}

TEST_P(CapturaTest, LookUpFieldIsCopiedOrReported) {
    // Names one more column of the query, whose value goes to LookUpValue besides the copied
    // pairs.
    boton->LookUpField = QStringLiteral("NOM_CARG");
    QString nombre;
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        nombre = captura->CdsTmp->FieldByName(QStringLiteral("NOM_CARG"))->AsString();
        captura->BitBtnAceptar->click();
    });
    EXPECT_EQ(captura->LlamarCaptura(boton), 1);
    EXPECT_EQ(boton->LookUpValue, nombre);

    boton->LookUpField = QStringLiteral("NO_EXISTE");
    // Emptied after the first pick, so that a write by the refused one would show.
    Campo("COD_CARR")->Clear();
    dialogs.ClearHistory();
    dialogs.QueueModal(mrCancel, [&](QDialog*) { captura->BitBtnAceptar->click(); });
    EXPECT_EQ(captura->LlamarCaptura(boton), 0);
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::Message),
              QStringList{
                  QStringLiteral(" Error de parametrización de componente [QPFldCOD_CARR] campo LookUpField "
                                 "[NO_EXISTE] no encontrado en query de consulta")});
    EXPECT_TRUE(Campo("COD_CARR")->IsNull());
}

TEST_P(CapturaTest, IncrementalSearchLocatesAndRefusesTextsOfAnotherType) {
    boton->SetSQL(QStringList{QStringLiteral("SELECT COD_CARG, NOM_CARG, SUE_BASI FROM BI_CARGO"),
                              QStringLiteral("WHERE COD_EMPR = :COD_EMPR ORDER BY COD_CARG")});
    // Without titles the list of columns shows the column names.
    boton->SetTitulos(QStringList{});
    dialogs.QueueModal(mrCancel, [&](QDialog*) {
        TClientDataSet* c = captura->CdsTmp;
        c->Last();
        // Taken from the last row, so the match should lie away from the first row, where the
        // search starts.
        const QString prefijo = c->FieldByName(QStringLiteral("NOM_CARG"))->AsString().left(4);
        int primera = 0; // the first row whose name starts with the prefix
        for (c->First(); !c->Eof(); c->Next())
            if (c->FieldByName(QStringLiteral("NOM_CARG"))
                    ->AsString()
                    .startsWith(prefijo, Qt::CaseInsensitive)) {
                primera = c->RecNo();
                break;
            }
        // Back to the start, so that only the search can have moved the cursor to the match.
        c->First();
        EXPECT_EQ(captura->CmbCampos->Items(),
                  (QStringList{QStringLiteral("COD_CARG"), QStringLiteral("NOM_CARG"),
                               QStringLiteral("SUE_BASI")}));
        // A text column: a prefix in any case finds the row.
        captura->CmbCampos->SetItemIndex(1);
        Teclear(captura->edtBusqueda, prefijo.toLower());
        EXPECT_EQ(captura->edtBusqueda->text(), prefijo.toLower());
        // If the first row matched, the next check would pass without any search, so the demo data
        // must place the match further down.
        EXPECT_GT(primera, 1);
        EXPECT_EQ(c->RecNo(), primera);
        // A number column: letters give back the text typed before.
        captura->CmbCampos->SetItemIndex(2);
        // The handler is called by hand after the index is set from code; it empties the text
        // typed for the former column.
        captura->CmbCampos->OnChange(captura->CmbCampos);
        EXPECT_TRUE(captura->edtBusqueda->text().isEmpty());
        Teclear(captura->edtBusqueda, QStringLiteral("1"));
        captura->edtValor->setText(QStringLiteral("x"));
        // A letter is no number: the box goes back to "1", and the text in edtValor is cleared
        // with it.
        Teclear(captura->edtBusqueda, QStringLiteral("a"));
        EXPECT_EQ(captura->edtBusqueda->text(), QStringLiteral("1"));
        EXPECT_TRUE(captura->edtValor->text().isEmpty());
        // The value button runs the same search with its own text.
        captura->edtValor->setText(QStringLiteral("abc"));
        // The refused "abc" must not replace the last good text in the search box.
        captura->SpeedButton1->Click();
        EXPECT_EQ(captura->edtBusqueda->text(), QStringLiteral("1"));
    });
    captura->LlamarCaptura(boton);
}

TEST_P(CapturaTest, AQueryTheServerRefusesIsRaisedBeforeTheDialogShows) {
    boton->SetSQL(QStringList{QStringLiteral("SELECT NADA FROM NO_EXISTE")});
    EXPECT_THROW(captura->LlamarCaptura(boton), Exception);
    // The error comes from opening the query, which happens before the dialog, so no modal window
    // was counted and the dataset stays closed.
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::Modal), 0);
    EXPECT_FALSE(captura->CdsTmp->Active());
}

// Gives the TEST_P cases above their parameters; the QPFieldTest case is a plain TEST and does not
// need it.
ZEL_SERVER_DB_TESTS(CapturaTest);
