/*
 * Checks the dialog layer at two levels. Most tests put a scripted service behind Dialogs(), which
 * answers from queues and records what was asked, and they check answers, defaults, history and
 * the restoring of the previous service. The last two run the Qt service with real boxes and file
 * choosers; those calls block, so a timer queued beforehand acts on the dialog from inside its
 * event loop.
 */
#include "UiTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Form.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(DialogServiceTest, DisplayTextTurnsALoneCrIntoALineBreak) {
    // CR LF has to count as one break: "a\r\nb" gives one line feed, while "a\r\rb" gives two.
    // Replacing each CR by itself would turn the first into a double break.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tervix\rNo Existe Usuario", "Tervix\nNo Existe Usuario"},
        {"a\r\nb", "a\nb"},
        {"a\nb", "a\nb"},
        {"a\r\rb", "a\n\nb"},
        {"sin saltos", "sin saltos"},
        {"\r", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(DialogServiceTest, DefaultButtonsOfBoxesAndDialogs) {
    // With no default flag the first button is the default, here Yes.
    EXPECT_EQ(ButtonResult(MessageBoxDefaultButton(MB_YESNO | MB_ICONQUESTION)), IDYES);
    EXPECT_EQ(ButtonResult(MessageBoxDefaultButton(MB_YESNO | MB_DEFBUTTON2)), IDNO);
    // The flag asks for a third button where there are only two, and the last one, Cancel, is
    // taken. With three buttons, as on the next line, the third is used.
    EXPECT_EQ(ButtonResult(MessageBoxDefaultButton(MB_OKCANCEL | MB_DEFBUTTON3)), IDCANCEL);
    EXPECT_EQ(ButtonResult(MessageBoxDefaultButton(MB_ABORTRETRYIGNORE | MB_DEFBUTTON3)), IDIGNORE);
    EXPECT_EQ(ButtonResult(MessageBoxDefaultButton(MB_OK)), IDOK);
    EXPECT_EQ(ButtonResult(MessageDlgDefaultButton(mbYesNo)), mrYes);
    EXPECT_EQ(ButtonResult(MessageDlgDefaultButton(mbOKCancel)), mrOk);
    EXPECT_EQ(ButtonResult(MessageDlgDefaultButton(mbRetry | mbCancel)), mrRetry);
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), mbYesNoCancel);
}

TEST(DialogServiceTest, ScriptedServiceAnswersFromItsQueuesAndRecordsExactTexts) {
    InstalledScriptedDialogs dialogs;
    // MessageDlg and MessageBox draw from the same queue, in call order: the first call below gets
    // mrNo and the second IDYES.
    dialogs.QueueMessageAnswer(mrNo);
    dialogs.QueueMessageAnswer(IDYES);
    dialogs.QueueInput(true, "12");
    dialogs.QueueInput(false);
    dialogs.QueueFile("/tmp/salida.xlsx");
    dialogs.QueueColor(true, QColor(255, 255, 6));

    EXPECT_EQ(MessageDlg("Desea Guardar La Nueva Configuración de Colores de La Grilla",
                         TMsgDlgType::mtConfirmation, mbYesNo),
              mrNo);
    EXPECT_EQ(Dialogs().MessageBox("Tervix\rNo Existe Usuario de Conexión a Tervix!!", "Encargos",
                                   MB_YESNO | MB_ICONERROR),
              IDYES);
    QString value = "1";
    EXPECT_TRUE(Dialogs().InputQuery("Copiar", "Cantidad:", value));
    EXPECT_EQ(value, "12");
    // Takes the second queued input, the cancelled one. It returns false and must leave "12" from
    // the first input untouched.
    EXPECT_FALSE(Dialogs().InputQuery("Copiar", "Cantidad:", value));
    EXPECT_EQ(value, "12") << "a cancelled input leaves the value";
    EXPECT_EQ(Dialogs().SaveFileName("Exportar", "/tmp", "Excel (*.xlsx)"), "/tmp/salida.xlsx");
    EXPECT_EQ(Dialogs().OpenFileName("Abrir", "/tmp", "*.*"), "") << "an empty queue cancels a file chooser";
    QColor color = Qt::white;
    EXPECT_TRUE(Dialogs().ChooseColor(color));
    EXPECT_EQ(color, QColor(255, 255, 6));
    // Both queued answers are used up by now, so this message gets its default button, recorded as
    // mrOk in the last entry.
    ShowMessage("Proceso terminado");

    // Two messages, two inputs, two file choosers, one colour and the final message make 8. It is
    // an ASSERT because the entries up to h[7] are read below.
    ASSERT_EQ(dialogs.Count(), 8);
    const auto& h = dialogs.History();
    EXPECT_EQ(h[0].kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(h[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(h[0].buttons, mbYesNo);
    EXPECT_EQ(h[1].text, "Tervix\rNo Existe Usuario de Conexión a Tervix!!") << "CR kept as passed";
    EXPECT_EQ(h[1].caption, "Encargos");
    EXPECT_EQ(h[1].buttons, mbYesNo);
    EXPECT_EQ(h[2].text, "Cantidad:");
    // The history keeps the value the input was opened with, "1", not the answer "12".
    EXPECT_EQ(h[2].value, "1");
    EXPECT_EQ(h[4].filter, "Excel (*.xlsx)");
    EXPECT_FALSE(h[5].fromQueue);
    EXPECT_EQ(h[7].text, "Proceso terminado");
    EXPECT_EQ(h[7].answer, mrOk);
    // The MessageBox call is absent from this list, as it is recorded under a different kind than
    // MessageDlg and ShowMessage.
    EXPECT_EQ(
        dialogs.Texts(ScriptedDialogs::Kind::Message),
        QStringList({"Desea Guardar La Nueva Configuración de Colores de La Grilla", "Proceso terminado"}));
    EXPECT_EQ(dialogs.Pending(), 0);
}

TEST(DialogServiceTest, EmptyQueueGivesTheDefaultButtonOrFailsWhenStrict) {
    InstalledScriptedDialogs dialogs;
    EXPECT_EQ(MessageDlg("Eliminar Registro ?", TMsgDlgType::mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(Dialogs().MessageBox("x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);

    static ScriptedDialogs strict;
    strict.SetStrict(true);
    // Takes over from the service installed at the top of the test until the end of the test.
    ScopedDialogService scope(strict);
    // The macro wants exactly one failure with this text. The strict service supplies it, so the
    // comparison inside must hold: the call still returns, with mrCancel, and a different answer
    // would add a second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(MessageDlg("¿Seguro?", TMsgDlgType::mtConfirmation, mbYesNo), mrCancel),
                            "¿Seguro?");
}

TEST(DialogServiceTest, ScopedServiceRestoresThePreviousOne) {
    // Services are compared by address, which shows that each scope puts back the very object it
    // found and not an equal one.
    IDialogService* before = &Dialogs();
    {
        ScriptedDialogs outer;
        ScopedDialogService a(outer);
        EXPECT_EQ(&Dialogs(), &outer);
        {
            InstalledScriptedDialogs inner;
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
    }
    EXPECT_EQ(&Dialogs(), before);
}

TEST(DialogServiceTest, ShowModalShowsTheFormLetsTheTestFillItAndReturnsItsResult) {
    InstalledScriptedDialogs dialogs;
    TForm form(nullptr, "FrmBuscar");
    form.SetCaption("Buscar");
    // The form is the parent and deletes the field, so it is not deleted here.
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("edtBuscar");
    bool shown = false;
    form.OnShow = [&](QObject*) { shown = true; };

    dialogs.QueueModal(mrOk, [&](QDialog* d) {
        EXPECT_TRUE(shown) << "the form's show handler ran before the fill";
        // The name is given in capitals while the object is called "edtBuscar", so the search must
        // ignore case. The text set here is what edit shows after ShowModal returns.
        static_cast<TForm*>(d)->FindComponentAs<QLineEdit>("EDTBUSCAR")->setText("Pérez");
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(edit->text(), "Pérez");
    EXPECT_FALSE(form.isVisible());
    // Closed by its own button: the form's result wins over the queued one.
    dialogs.QueueModal(mrOk, [](QDialog* d) { d->reject(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(dialogs.Last().caption, "Buscar");
    EXPECT_EQ(dialogs.Last().objectName, "FrmBuscar");
    EXPECT_EQ(dialogs.Last().answer, mrCancel);
}

// The Qt service's boxes, answered by a click once they show: wide enough for their title, with
// the Spanish buttons the flags ask for.
TEST(DialogServiceTest, QtBoxesFitTheirTitleAndAnswerWithTheirSpanishButtons) {
    // A null service selects the built-in Qt one, whatever an earlier test had installed.
    SetDialogService(nullptr);
    const QString title = QStringLiteral("Maestro de Encargos - Gestión Administrativa de Recursos Humanos");
    int ancho = 0, minimo = 0;
    QStringList botones;
    // MessageBox does not return until a button is pressed. The timer fires once the box runs its
    // event loop, when it is the active modal widget and has its final width.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ancho = box->width();
        minimo = box->fontMetrics().horizontalAdvance(title);
        // The texts are read before the click, because the click closes the box.
        for (QAbstractButton* b : box->buttons())
            botones << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("No"))
                b->click();
    });
    EXPECT_EQ(Dialogs().MessageBox(QStringLiteral("¿Continuar?"), title, MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    EXPECT_GE(ancho, minimo);
    // The order of buttons in a box depends on the platform's style, so the texts are sorted
    // before the comparison.
    botones.sort();
    EXPECT_EQ(botones, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Sí")}));
}

// The Qt service's file choosers start in the folder asked for, else where the last file was
// chosen, else in the user's documents folder (the home folder without one), never in the
// program's working directory; with Qt's translations installed they speak Spanish.
TEST(DialogServiceTest, QtFileChoosersStartInTheDocumentsFolderAndSpeakSpanish) {
    SetDialogService(nullptr);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Kept to be put back at the end, since the environment is shared by the whole test program.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Qt finds the home and documents folders through these variables, so pointing them at a
    // temporary folder makes the result independent of the account that runs the test.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    Application(); // the module's application object installs Qt's Spanish texts

    // Opens a chooser, notes the folder it shows and its accept button, and cancels or accepts
    // `file` in it.
    struct Visto {
        QString carpeta;
        QString boton;
    };
    auto elegir = [](bool guardar, const QString& dir, const QString& file = {}) {
        Visto visto;
        // Queued before the blocking call below. It can hold visto by reference because the
        // chooser has closed before the function returns.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            visto.carpeta = dlg->directory().absolutePath();
            if (auto* box = dlg->findChild<QDialogButtonBox*>())
                if (QPushButton* b = box->button(guardar ? QDialogButtonBox::Save : QDialogButtonBox::Open))
                    visto.boton = b->text();
            if (file.isEmpty())
                dlg->reject();
            else {
                // The file is selected before accepting, so the chooser returns it and its folder
                // can be remembered.
                dlg->selectFile(file);
                static_cast<QDialog*>(dlg)->accept(); // QFileDialog's own accept
            }
        });
        if (guardar)
            Dialogs().SaveFileName(QStringLiteral("Guardar Como"), dir, QStringLiteral("Excel (*.xlsx)"));
        else
            Dialogs().OpenFileName(QStringLiteral("Abrir"), dir, QStringLiteral("Excel (*.xlsx)"));
        return visto;
    };

    EXPECT_EQ(FileDialogFolder({}), QDir::homePath()) << "without a documents folder, the home folder";
    // Created only after the check above, which needs a home without this folder. The next chooser
    // has to notice it, so the folder cannot be looked up once and kept.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString documentos = home.filePath(QStringLiteral("Documents"));
    // Has to run before a file is chosen, because a remembered folder would come ahead of the
    // documents folder.
    const Visto primero = elegir(true, {});
    EXPECT_EQ(primero.carpeta, documentos);
    EXPECT_NE(primero.carpeta, QDir::currentPath());
    // The button's text is checked only where Qt's Spanish translation file is installed; without
    // it the label stays in another language.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm"))) {
        EXPECT_EQ(primero.boton.toStdString(), "&Guardar");
    }

    // A cancelled chooser leaves the start folder; a chosen file's folder is the next start.
    QTemporaryDir otra;
    elegir(true, {}, otra.filePath(QStringLiteral("informe.xlsx")));
    // The save chooser was given a file in otra, and an open chooser without a folder starts there
    // too, so both kinds share the remembered folder.
    EXPECT_EQ(elegir(false, {}).carpeta, QDir(otra.path()).absolutePath());
    EXPECT_EQ(FileDialogFolder(documentos), documentos) << "a folder asked for is kept";

    qputenv("HOME", oldHome);
    // A null value means the variable was not set at all. It is removed in that case, because an
    // empty variable is not the same as a missing one.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
