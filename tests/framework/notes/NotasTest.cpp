/*
 * Tests which notes a user sees, how a note gets its defaults, serial and checks, and how the form
 * and the field button hand notes to deletion, mail and printing. AddNota plants notes through the
 * provider as any user; Mostrar then opens the form for the user DEMO and runs a callback while it
 * is up; Count reads the outcome back from the server. A note is tied to a form name and, if it
 * has one, to a field and key text. The last two tests need no server.
 */
#include "framework/controls/Qdbcmcod.h"
#include "framework/data/USClientDataSet.h"
#include "framework/notes/INotaCorreo.h"
#include "framework/notes/QNotas.h"
#include "framework/notes/UNotas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrid.h"
#include "remote/TDCOMConnection.h"
#include "suite/ZelNota/ZelNota.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

// The notes button and the notes form against the real server: notes are written and counted
// through the notes providers, the form is shown through the scripted dialog service.

namespace {

const QString kForma = QStringLiteral("FRMPRUEBA");

class NotasTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        conn = std::make_unique<TDCOMConnection>(nullptr, QStringLiteral("DCOMCnction"));
        conn->SetComputerName(QStringLiteral("127.0.0.1:%1").arg(Server().Port()));
        ASSERT_EQ(ServerFixture::Login(*conn->AppServer(), QStringLiteral("DEMO"), QStringLiteral("demo"))
                      .result.AsInteger(),
                  0);
        owner = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // The factory is global. A function left in it could still refer to a list that was local
        // to the test just ended.
        NotaCorreoFactory() = nullptr;
        owner.reset();
        conn.reset();
        ServerDbTest::TearDown();
    }

    // Writes a note on the server through its provider.
    void AddNota(int rmt, const QString& usuario, const QString& tipo, const QString& campo = {},
                 const QString& valor = {}, const QString& forma = kForma) {
        TClientDataSet t;
        t.SetProviderName(QStringLiteral("DtsPGnNotas"));
        t.SetRemoteServer(conn->AppServer());
        // The condition is never true, so the dataset opens with the table's columns and no rows,
        // ready for an append.
        t.SetCommandText(QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"));
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("FOR_NOTA"))->SetAsString(forma);
        t.FieldByName(QStringLiteral("RMT_NOTA"))->SetAsInteger(rmt);
        t.FieldByName(QStringLiteral("USU_NOTA"))->SetAsString(usuario);
        t.FieldByName(QStringLiteral("TIP_ALER"))->SetAsString(tipo);
        t.FieldByName(QStringLiteral("TEM_NOTA"))->SetAsString(QStringLiteral("Tema %1").arg(rmt));
        // Without a field both columns stay null, which makes it a note of the whole form and not
        // of one key.
        if (!campo.isEmpty()) {
            t.FieldByName(QStringLiteral("CAM_NOTA"))->SetAsString(campo);
            t.FieldByName(QStringLiteral("CON_CAMP"))->SetAsString(valor);
        }
        t.Post();
        // Zero errors are tolerated, and the number of errors comes back; 0 means that the note is
        // on the server.
        ASSERT_EQ(t.ApplyUpdates(0), 0);
    }
    // Runs a query through a general provider and gives the first column of its first row, so it
    // suits queries that always return a row, such as COUNT and MAX.
    int Count(const QString& sql) {
        TClientDataSet t;
        t.SetProviderName(QStringLiteral("DtsPTemporal"));
        t.SetRemoteServer(conn->AppServer());
        t.SetCommandText(sql);
        t.Open();
        return t.Fields()[0]->AsInteger();
    }
    bool Existen(const QString& campo, const QString& tema, const QString& usuario = QStringLiteral("DEMO")) {
        TFrmNotas f(owner.get());
        return f.PExistenNotas(owner.get(), conn.get(), usuario, kForma, campo, tema, tema);
    }
    // Shows the notes of the whole form and runs `fill` while the form is up.
    void Mostrar(const std::function<void(TFrmNotas*)>& fill) {
        // The form lives on the stack, so the pointer given to the callback is good only during
        // the call; tests copy out what they check later.
        TFrmNotas f(owner.get());
        dialogs.QueueModal(mrOk, [fill](QDialog* d) { fill(qobject_cast<TFrmNotas*>(d)); });
        f.PGenerarNotas(owner.get(), conn.get(), QStringLiteral("DEMO"), kForma, QStringLiteral("Prueba"),
                        QString(), QString(), QString());
    }

    InstalledScriptedDialogs dialogs;
    std::unique_ptr<TDCOMConnection> conn;
    std::unique_ptr<QWidget> owner;
};

TEST_P(NotasTest, ExistenceCountsOwnNotesAndGenericOnesOfTheSameKey) {
    // Type "U" is seen by its author alone and "G" by every user. The keys differ from note to
    // note so that each case below can be decided by one note.
    AddNota(1, QStringLiteral("OTRO"), QStringLiteral("U")); // another user's
    AddNota(2, QStringLiteral("OTRO"), QStringLiteral("G"), QStringLiteral("COD_EMPL"),
            "42"); // generic, key 42
    AddNota(3, QStringLiteral("DEMO"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), "7"); // own, key 7
    struct Case {
        const char* what;
        QString campo, tema;
        bool existen;
    } cases[] = {
        {"whole form: only another user's own note", {}, {}, false},
        {"generic note of key 42", QStringLiteral("COD_EMPL"), QStringLiteral("42"), true},
        {"field name in other case", QStringLiteral("cod_empl"), QStringLiteral("42"), true},
        {"own note of key 7", QStringLiteral("COD_EMPL"), QStringLiteral("7"), true},
        {"no note for key 8", QStringLiteral("COD_EMPL"), QStringLiteral("8"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Existen(c.campo, c.tema), c.existen) << c.what;
    // Key 7 has a note, but it is DEMO's own one of type "U", so a third user gets no for an
    // answer.
    EXPECT_FALSE(Existen(QStringLiteral("COD_EMPL"), QStringLiteral("7"), QStringLiteral("TERCERO")))
        << "another user's own note is not seen";
    // The same question was answered with no in the first case; this note is all that changes it.
    AddNota(4, QStringLiteral("OTRO"), QStringLiteral("G"));
    EXPECT_TRUE(Existen({}, {})) << "a generic note of the whole form";
}

// Of the four notes two must be missing: 3 is another user's own, and 4 is DEMO's but belongs to a
// key.
TEST_P(NotasTest, FormWithoutFieldListsOwnAndGenericNotesOfTheWholeForm) {
    AddNota(1, QStringLiteral("DEMO"), QStringLiteral("U"));
    AddNota(2, QStringLiteral("OTRO"), QStringLiteral("G"));
    AddNota(3, QStringLiteral("OTRO"), QStringLiteral("U"));
    AddNota(4, QStringLiteral("DEMO"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), "42");
    QList<int> vistos;
    QString caption;
    Mostrar([&](TFrmNotas* f) {
        caption = f->Caption();
        for (f->QryGnNotas->First(); !f->QryGnNotas->Eof(); f->QryGnNotas->Next())
            vistos << f->QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger();
        EXPECT_EQ(f->StatusPanel[0]->text(), QStringLiteral("DEMO"));
        EXPECT_EQ(f->StatusPanel[1]->text(), QStringLiteral("Brenmor S.A."));
    });
    // Sorted because the test is about which notes are listed, not about their order.
    std::sort(vistos.begin(), vistos.end());
    EXPECT_EQ(vistos, (QList<int>{1, 2}));
    EXPECT_EQ(caption, QStringLiteral("Prueba"));
}

// The print button hands the shown notes to the suite's printing library, which shows them
// (the query run again on the server with its parameters) in a window with a close button.
TEST_P(NotasTest, PrintButtonHandsTheNotesToTheSuiteLibrary) {
    if (FindLibraryFile(QStringLiteral("ZelNota.dll")).isEmpty())
        GTEST_SKIP() << "libZelNota.so is not built";
    AddNota(1, QStringLiteral("DEMO"), QStringLiteral("U"));
    AddNota(2, QStringLiteral("OTRO"), QStringLiteral("G"));
    AddNota(3, QStringLiteral("OTRO"), QStringLiteral("U")); // another user's: not printed
    QWidget* w = nullptr;
    Mostrar([&](TFrmNotas* f) {
        f->SpdBttnImprimirClick();
        // The library's window is no child of the notes form, so it is looked for by name among
        // the visible top-level windows. It is still there once the notes form has closed.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("FrmImprimirNota") && t->isVisible())
                w = t;
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblUsuario"))->text(), QStringLiteral("DEMO"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblForma"))->text(), kForma);
    const QString notas = w->findChild<QTextBrowser*>(QStringLiteral("TxtNotas"))->toPlainText();
    EXPECT_TRUE(notas.contains(QStringLiteral("Tema 1")) && notas.contains(QStringLiteral("Tema 2")))
        << notas.toStdString();
    EXPECT_FALSE(notas.contains(QStringLiteral("Tema 3")));
    // The window has to show the result of the query it was handed, not the query's text.
    EXPECT_FALSE(notas.contains(QStringLiteral("SELECT")));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblEstado"))->text(), QStringLiteral("Notas: 2"));
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // close.
    QPointer<QWidget> ventana = w;
    w->findChild<QPushButton*>(QStringLiteral("BtnCerrar"))->click();
    // A widget set to be deleted later is freed only when that event is handled, and no event loop
    // runs here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ventana.isNull()) << "closed and freed";
}

TEST_P(NotasTest, NewNotesGetDefaultsSerialsAndPostChecks) {
    // Serial 5 belongs to another form name, so the first note below getting 1 shows that each
    // form name counts by itself.
    AddNota(5, QStringLiteral("OTRO"), QStringLiteral("U"), {}, {}, QStringLiteral("OTRAFORMA"));
    Mostrar([&](TFrmNotas* f) {
        SClientDataSet* q = f->QryGnNotas;
        // Looks the field up at each call, so one helper serves the appended, the posted and the
        // edited record.
        auto F = [q](const char* n) { return q->FieldByName(QString::fromLatin1(n)); };
        q->Append();
        EXPECT_EQ(F("ALE_NOTA")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(F("MOS_NOTA")->AsString(), QStringLiteral("S")) << "set after the alert rule cleared it";
        EXPECT_EQ(F("TIP_ALER")->AsString(), QStringLiteral("U"));
        EXPECT_EQ(F("USU_ALTE")->AsString().trimmed(), QStringLiteral("DEMO"));
        EXPECT_EQ(F("FOR_NOTA")->AsString().trimmed(), kForma);
        EXPECT_EQ(F("ACT_ESTA")->AsString(), QStringLiteral("A"));
        EXPECT_TRUE(F("CAM_NOTA")->IsNull());

        // Marking as alert: priority Media, shown, not met, not mailed; clearing it empties them.
        F("ALE_NOTA")->SetAsString(QStringLiteral("S"));
        EXPECT_EQ(F("PRI_ALER")->AsString(), QStringLiteral("1"));
        EXPECT_EQ(F("MOS_NOTA")->AsString(), QStringLiteral("S"));
        EXPECT_EQ(F("CUM_ALER")->AsString(), QStringLiteral("N"));
        EXPECT_EQ(F("COR_ALER")->AsString(), QStringLiteral("N"));
        // Now the due date, the priority and the topic are all missing, and the posts below meet
        // the checks in that order, one being put right each time.
        F("PRI_ALER")->Clear();
        try {
            q->Post();
            ADD_FAILURE() << "an alert without due date was posted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
        }
        F("FEC_ALER")->SetAsDateTime(TDateTime::FromQDateTime(QDateTime(QDate(2027, 1, 15), QTime(0, 0))));
        // The date is there but the priority was cleared above, so the post is still refused.
        EXPECT_THROW(q->Post(), Exception);
        F("PRI_ALER")->SetAsString(QStringLiteral("0"));
        try {
            q->Post();
            ADD_FAILURE() << "a note without topic was posted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
        }
        // A refused post leaves the record in insert, so the same note can be corrected and posted
        // again.
        EXPECT_EQ(q->State(), dsInsert);
        F("ALE_NOTA")->SetAsString(QStringLiteral("N"));
        EXPECT_TRUE(F("FEC_ALER")->IsNull());
        EXPECT_TRUE(F("PRI_ALER")->IsNull());
        // A new note starts as "S", but taking the alert mark away leaves "N".
        EXPECT_EQ(F("MOS_NOTA")->AsString(), QStringLiteral("N"));
        F("TEM_NOTA")->SetAsString(QStringLiteral("Primera"));
        q->Post();
        EXPECT_EQ(F("RMT_NOTA")->AsInteger(), 1) << "the first note of the form name";

        q->Append();
        F("TEM_NOTA")->SetAsString(QStringLiteral("Segunda"));
        q->Post();
        EXPECT_EQ(F("RMT_NOTA")->AsInteger(), 2);

        q->Edit();
        // Editing changes the state from "A" to "M" at once, before any field is set.
        EXPECT_EQ(F("ACT_ESTA")->AsString(), QStringLiteral("M"));
        EXPECT_EQ(F("ACT_USUA")->AsString().trimmed(), QStringLiteral("DEMO"));
        q->Post();
        EXPECT_TRUE(f->Modificado());
    });
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FRMPRUEBA' AND ACT_ESTA = 'M'")),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(RMT_NOTA) FROM GN_NOTAS WHERE FOR_NOTA = 'FRMPRUEBA'")), 2);
    // The serial counts across every user of the form name.
    AddNota(9, QStringLiteral("OTRO"), QStringLiteral("U"));
    // The next serial is the highest one plus 1 and not the number of notes: with 1, 2 and 9
    // stored the new note gets 10, where counting would give 4.
    Mostrar([&](TFrmNotas* f) {
        f->QryGnNotas->Append();
        f->QryGnNotas->FieldByName(QStringLiteral("TEM_NOTA"))->SetAsString(QStringLiteral("Tercera"));
        f->QryGnNotas->Post();
        EXPECT_EQ(f->QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger(), 10);
    });
}

TEST_P(NotasTest, DeletingANoteAsksAndTakesItsFilesAlong) {
    AddNota(1, QStringLiteral("DEMO"), QStringLiteral("U"));
    Mostrar([&](TFrmNotas* f) {
        SClientDataSet* fil = f->QryGnNfile;
        ASSERT_TRUE(fil->Active());
        for (const char* ruta : {"/tmp/uno.txt", "/tmp/dos.txt"}) {
            fil->Append();
            // A new file takes the serial of the note the form is on, which is what ties the two
            // together.
            EXPECT_EQ(fil->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger(), 1);
            fil->FieldByName(QStringLiteral("RUT_FILE"))->SetAsString(QString::fromLatin1(ruta));
            fil->FieldByName(QStringLiteral("DES_FILE"))->SetAsString(QStringLiteral("archivo"));
            fil->Post();
        }
        EXPECT_EQ(fil->RecordCount(), 2) << "reloaded from the server after each post";
        fil->Edit();
        // Unlike a note, a file keeps its state "A" when it is edited.
        EXPECT_EQ(fil->FieldByName(QStringLiteral("ACT_ESTA"))->AsString(), QStringLiteral("A"));
        fil->Cancel();

        // No to the first question, then No to the files question: nothing goes.
        dialogs.QueueMessageAnswer(IDNO);
        // A refusal ends the deletion with EAbort, so the caller learns that the record is still
        // there.
        EXPECT_THROW(f->QryGnNotas->Delete(), EAbort);
        EXPECT_EQ(dialogs.Last().text, QStringLiteral("Desea Eliminar el Registro?"));
        dialogs.QueueMessageAnswer(IDYES);
        // The answers are used in the order they were queued: yes to the note, then no to its
        // files.
        dialogs.QueueMessageAnswer(IDNO);
        EXPECT_THROW(f->QryGnNotas->Delete(), EAbort);
        EXPECT_EQ(dialogs.Last().text,
                  QStringLiteral("La nota seleccionada contiene archivos asociados que serán eliminados.\r\n"
                                 "Desea continuar?"));
        EXPECT_EQ(f->QryGnNotas->RecordCount(), 1);
        dialogs.QueueMessageAnswer(IDYES);
        dialogs.QueueMessageAnswer(IDYES);
        f->QryGnNotas->Delete();
        EXPECT_TRUE(f->QryGnNotas->IsEmpty());
    });
    // Both tables are counted on the server, since files left without their note would not show in
    // the form.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_NFILE WHERE FOR_NOTA = 'FRMPRUEBA'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FRMPRUEBA'")), 0);
}

// Stands in for the mail sender and notes down the topic and priority text of each note it is
// asked to send. The list belongs to the test, because a sender made by the factory need not live
// as long as the test.
class FakeCorreo : public INotaCorreo {
public:
    explicit FakeCorreo(QStringList& log) : FLog(log) {}
    void EnviarNota(TFrmNotas& form) override {
        FLog << form.QryGnNotas->FieldByName(QStringLiteral("TEM_NOTA"))->AsString().trimmed() + "|" +
                    form.TextoPrioridad();
    }
    QStringList& FLog;
};

TEST_P(NotasTest, NotesFlaggedForMailAreSentOnEveryPost) {
    QStringList enviados;
    // Posts each note twice, once as new and once with no change, so a flagged note has to be sent
    // two times.
    auto unaNota = [&](bool correo) {
        Mostrar([&](TFrmNotas* f) {
            SClientDataSet* q = f->QryGnNotas;
            q->Append();
            q->FieldByName(QStringLiteral("TEM_NOTA"))->SetAsString(QStringLiteral("Aviso"));
            q->FieldByName(QStringLiteral("COR_ALER"))
                ->SetAsString(correo ? QStringLiteral("S") : QStringLiteral("N"));
            q->Post();
            q->Edit();
            q->Post();
        });
    };
    // No sender installed: the user is told, the note is still saved.
    NotaCorreoFactory() = nullptr;
    unaNota(true);
    // One message for each of the two posts. The second post updates the note already saved, so
    // the count on the server below is 1.
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox).count(NotaCorreoNoConfigurado()), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FRMPRUEBA'")), 1);

    NotaCorreoFactory() = [&] { return std::make_unique<FakeCorreo>(enviados); };
    unaNota(false);
    EXPECT_TRUE(enviados.isEmpty());
    unaNota(true);
    // Nothing follows the bar because the note is no alert and so has no priority text.
    EXPECT_EQ(enviados, (QStringList{QStringLiteral("Aviso|"), QStringLiteral("Aviso|")}));
}

// The button on a field of an in-memory data form.
struct Empleados {
    // Owns the dataset, which is freed with it.
    QObject owner;
    TClientDataSet* ds;
    QStringList log;
    Empleados() {
        ds = new TClientDataSet(&owner);
        ds->setObjectName(QStringLiteral("QryEmpleados"));
        ds->FieldDefs().Add(QStringLiteral("COD_EMPL"), TFieldType::ftInteger);
        ds->CreateDataSet();
        for (const Variant& v : {Variant(42), Variant(8), Variant::Null()}) {
            ds->Append();
            ds->FieldByName(QStringLiteral("COD_EMPL"))->SetValue(v);
            ds->Post();
        }
        ds->FieldByName(QStringLiteral("COD_EMPL"))->SetDisplayLabel(QStringLiteral("Empleado"));
        ds->First();
        // Set only after the records are filled in and the cursor is back on the first, so the log
        // starts empty.
        ds->AfterScroll = [this](TDataSet*) { log << QStringLiteral("propio"); };
    }
};

TEST_P(NotasTest, FieldButtonFollowsTheRecordAndOpensItsKeysNotes) {
    AddNota(1, QStringLiteral("OTRO"), QStringLiteral("G"), QStringLiteral("COD_EMPL"), "42");
    Empleados e;
    TQNotas btn(owner.get(), QStringLiteral("QNotas1"));
    btn.Usuario = QStringLiteral("DEMO");
    btn.Forma = kForma;
    btn.TituloForma = QStringLiteral("Prueba");
    btn.Campo = QStringLiteral("COD_EMPL");
    btn.SetServidor(conn.get());
    EXPECT_THROW(btn.Click(), Exception) << "no dataset";
    btn.SetDataSet(e.ds);
    // The record is the one with key 42, which has a note, but attaching the dataset alone does
    // not change the picture; it follows from the first move on.
    EXPECT_EQ(btn.GlyphName(), QStringLiteral("NOTAS"));
    e.ds->Next();
    e.ds->Prior();
    EXPECT_EQ(e.log.size(), 2) << "the dataset's own handler still runs";
    EXPECT_EQ(btn.GlyphName(), QStringLiteral("NOTASB"));
    e.ds->Next();
    // Key 8 has no note yet, so the plain picture comes back.
    EXPECT_EQ(btn.GlyphName(), QStringLiteral("NOTAS"));

    // A click on key 8: caption with field title and topic; a new note carries field and key.
    QString caption;
    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmNotas*>(d);
        caption = f->Caption();
        f->QryGnNotas->Append();
        EXPECT_EQ(f->QryGnNotas->FieldByName(QStringLiteral("CON_CAMP"))->AsString().trimmed(),
                  QStringLiteral("8"));
        f->QryGnNotas->Post();
    });
    btn.Click();
    EXPECT_EQ(caption, QStringLiteral("Prueba-Empleado-8"));
    // The click looks for notes again once the form has closed, so the note just added changes the
    // picture without a move in the dataset.
    EXPECT_EQ(btn.GlyphName(), QStringLiteral("NOTASB"));

    // The null key: an empty topic, so a new note has to get one typed before it is posted.
    e.ds->Last();
    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmNotas*>(d);
        f->QryGnNotas->Append();
        EXPECT_EQ(f->QryGnNotas->FieldByName(QStringLiteral("CAM_NOTA"))->AsString().trimmed(),
                  QStringLiteral("COD_EMPL"));
        EXPECT_TRUE(f->QryGnNotas->FieldByName(QStringLiteral("TEM_NOTA"))->IsNull());
        EXPECT_THROW(f->QryGnNotas->Post(), Exception);
        f->QryGnNotas->Cancel();
    });
    btn.Click();
    btn.SetDataSet(nullptr);
    e.ds->First();
    // The moves were Next, Prior, Next, Last and this First, which makes 5. The last one ran after
    // the button was detached, so the dataset's own handler has to be back in place.
    EXPECT_EQ(e.log.size(), 5) << "the dataset got its own handler back";
}

// The grids show the form's columns only (never the keys, the author or the audit columns), the
// priority box its images, and the file path column an ellipsis that runs the chooser.
TEST_P(NotasTest, GridsShowTheirColumnsThePriorityImagesAndTheFileChooser) {
    AddNota(1, QStringLiteral("DEMO"), QStringLiteral("U"));
    // A column with no field behind it is given as "?", so it shows up in the comparison and is
    // not passed over.
    auto campos = [](TDBGrid* g) {
        QStringList out;
        for (int i = 0; i < g->GridModel()->columnCount(); ++i)
            out << (g->GridModel()->Field(i) ? g->GridModel()->Field(i)->FieldName() : QStringLiteral("?"));
        return out;
    };
    QStringList notas, archivos, titulos;
    QString ruta, editada;
    bool iconos = true;
    Mostrar([&](TFrmNotas* f) {
        notas = campos(f->DBGrdNotas);
        archivos = campos(f->DBGrdArchivos);
        for (int i : {0, 4})
            titulos << f->DBGrdNotas->GridModel()->headerData(i, Qt::Horizontal).toString();
        titulos << f->DBGrdArchivos->GridModel()->headerData(1, Qt::Horizontal).toString();
        for (int i = 0; i < 3; ++i)
            iconos = iconos && !f->DBCCBPrio->itemIcon(i).isNull();

        // The files grid is on the third page, which has to be the current one before a cell of it
        // can be edited.
        f->PgCtrlNotas->setCurrentIndex(2);
        f->QryGnNfile->Append();
        // The appended file is the only row, hence row 0; column 1 is the path.
        const QModelIndex celda = f->DBGrdArchivos->GridModel()->index(0, 1);
        f->DBGrdArchivos->setCurrentIndex(celda);
        // Called through the base class, where edit with just an index is public.
        static_cast<QAbstractItemView*>(f->DBGrdArchivos)->edit(celda);
        auto* editor = f->DBGrdArchivos->findChild<QLineEdit*>(QStringLiteral("EdtRutaArchivo"));
        ASSERT_TRUE(editor) << "no ellipsis editor on the path column";
        auto* elipsis = editor->findChild<QAction*>(QStringLiteral("ActElegirArchivo"));
        ASSERT_TRUE(elipsis);
        // The chosen path is queued before the action runs, as the chooser is answered inside
        // trigger(). It has a blank and a letter outside ASCII, and both have to survive.
        dialogs.QueueFile(QStringLiteral("/tmp/anexo ñ.txt"));
        elipsis->trigger();
        ruta = f->QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"))->AsString().trimmed();
        editada = editor->text();
        // The record has served its purpose and is dropped, so no file is stored.
        f->QryGnNfile->Cancel();
    });
    EXPECT_EQ(notas, (QStringList{"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER", "PRI_ALER", "COR_ALER",
                                  "FEC_NOTA", "DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"}));
    EXPECT_EQ(archivos, (QStringList{"DES_FILE", "RUT_FILE"}));
    EXPECT_EQ(titulos, (QStringList{"Tema Nota", "Prioridad Alerta", "Archivos"}));
    EXPECT_TRUE(iconos);
    EXPECT_EQ(ruta, QStringLiteral("/tmp/anexo ñ.txt"));
    // The path has to be in the record and in the open editor alike; an old text in the editor
    // could overwrite the field when it closes.
    EXPECT_EQ(editada, ruta);
    ASSERT_EQ(dialogs.Count(ScriptedDialogs::Kind::OpenFile), 1);
    for (const auto& shown : dialogs.History()) {
        if (shown.kind == ScriptedDialogs::Kind::OpenFile) {
            EXPECT_EQ(shown.caption, QStringLiteral("Archivo a Adicionar"));
        }
    }
}

// A field's button lists the notes of the record's key only: the user's own and the generic
// ones of that key, not those of other keys or of the whole form.
TEST_P(NotasTest, FieldButtonListsOnlyTheNotesOfItsKey) {
    // Each note differs from a match in one respect: 3 has another key, 4 has no key and 5 is
    // another user's own. Only 1 and 2 belong to key 42 and may be seen by DEMO.
    AddNota(1, QStringLiteral("DEMO"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), "42");
    AddNota(2, QStringLiteral("OTRO"), QStringLiteral("G"), QStringLiteral("COD_EMPL"), "42");
    AddNota(3, QStringLiteral("DEMO"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), "8");
    AddNota(4, QStringLiteral("DEMO"), QStringLiteral("U"));
    AddNota(5, QStringLiteral("OTRO"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), "42");
    Empleados e; // first record: key 42
    TQNotas btn(owner.get(), QStringLiteral("QNotas1"));
    btn.Usuario = QStringLiteral("DEMO");
    btn.Forma = kForma;
    btn.TituloForma = QStringLiteral("Prueba");
    btn.Campo = QStringLiteral("COD_EMPL");
    btn.SetServidor(conn.get());
    btn.SetDataSet(e.ds);
    QList<int> vistos;
    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmNotas*>(d);
        for (f->QryGnNotas->First(); !f->QryGnNotas->Eof(); f->QryGnNotas->Next())
            vistos << f->QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"))->AsInteger();
    });
    btn.Click();
    std::sort(vistos.begin(), vistos.end());
    EXPECT_EQ(vistos, (QList<int>{1, 2}));
    btn.SetDataSet(nullptr);
}

// An integer gives its digits, a string is taken as it stands with its blanks, and a boolean gives
// no key text at all. Runs on a dataset in memory, with the record still being inserted.
TEST(NotasClave, KeyTextByFieldType) {
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("I"), TFieldType::ftInteger);
    ds.FieldDefs().Add(QStringLiteral("S"), TFieldType::ftString, 10);
    ds.FieldDefs().Add(QStringLiteral("B"), TFieldType::ftBoolean);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("I"))->SetAsInteger(42);
    ds.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral(" ab "));
    ds.FieldByName(QStringLiteral("B"))->SetValue(true);
    EXPECT_EQ(TQNotas::TextoClave(ds.FieldByName(QStringLiteral("I"))), QStringLiteral("42"));
    EXPECT_EQ(TQNotas::TextoClave(ds.FieldByName(QStringLiteral("S"))), QStringLiteral(" ab "))
        << "untrimmed";
    EXPECT_EQ(TQNotas::TextoClave(ds.FieldByName(QStringLiteral("B"))), QString());
}

TEST(NotasImprimir, SuiteLibraryShowsTheNotesItIsGiven) {
    if (FindLibraryFile(QStringLiteral("ZelNota.dll")).isEmpty())
        GTEST_SKIP() << "libZelNota.so is not built";
    HMODULE h = LoadLibrary(QStringLiteral("ZelNota.dll"));
    ASSERT_TRUE(h) << LibraryErrorText().toStdString();
    auto f = GetProcAddress<TPImprimirNota>(h, "PImprimirNota");
    ASSERT_TRUE(f);
    // Calls the library as a host program would, with null pointers for two of the arguments. The
    // text that was not given shows as an empty label, while the form name and the key are shown
    // as passed.
    f(0, nullptr, u"DEMO", u"FRMPRUEBA", u"COD_EMPL", u"42", nullptr, u"SELECT 1");
    QWidget* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("FrmImprimirNota") && t->isVisible())
            w = t;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblForma"))->text(), QStringLiteral("FRMPRUEBA"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblTema"))->text(), QStringLiteral("42"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblAlias"))->text(), QString());
    delete w; // before the library's code goes away
    FreeLibrary(h);
}

} // namespace

ZEL_SERVER_DB_TESTS(NotasTest);
