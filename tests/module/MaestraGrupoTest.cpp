// The master form's group commands (delete by record and of all, update by record) and the Excel
// export of a detail and of a special query, run through the assignment form as the module loads
// it, against the real server, dialogs answered by the scripted service.

#include "features/excel/scExcelExport.h"
#include "features/export/UGnExcex.h"
#include "features/groupupdate/UGnUpdate.h"
#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "module/ModuleComandos.h"
#include "module/ModuleForms.h"
#include "module/ModuleLoad.h"
#include "module/UNmEncar.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the assignment form's group commands end to end and judges them by what the server's
// tables, the audit table or the written workbook hold afterwards. A test opens the form through
// the fixture, queues the answers to the dialogs it expects and only then fires the menu item or
// button, because the questions are asked while that call is still running. Row counts come from
// the server's database and not from the form's dataset, which the group commands close. The
// module's forms, its session and its data module are shared through globals, so a test changes
// rights, engine or query text in place and the fixture unloads the module at the end.
#define S QStringLiteral

// Owns the scripted dialogs and two temporary directories, one for the version directory variable
// and one for exported workbooks. As members they are destroyed after TearDown, so both
// directories still exist while the module is being unloaded.
class MaestraGrupo : public ServerDbTest {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body but still run TearDown, so
        // TearDown must cope with a module that was not loaded.
        ASSERT_TRUE(FVersion.isValid());
        // Set before the base SetUp, so whatever starts there already sees the directory.
        qputenv("ZEL_VERSION_DIR", FVersion.path().toLocal8Bit());
        ServerDbTest::SetUp();
    }
    void TearDown() override {
        // Undoes the setup from the inside out: commands before the module they act on, the module
        // before the server fixture it talks to.
        DesinstalarComandosMaestro();
        UnloadModule();
        qunsetenv("ZEL_VERSION_DIR");
        ServerDbTest::TearDown();
    }

    // Rights of DEMO for the program, as the server keeps them.
    void Derechos(const QString& rights) {
        auto db = Server().OpenDb();
        // Clearing DEMO's rows for every program first leaves exactly the one row inserted below.
        // A test calls this before Abrir, since the session's rights are checked right after the
        // form is opened.
        Db::Exec(*db, S("DELETE FROM GN_UPROG WHERE COD_USUA = 'DEMO'"));
        Db::Exec(*db,
                 S("INSERT INTO GN_UPROG (COD_USUA, COD_PROG, PER_USUA, ACT_USUA, ACT_HORA, ACT_ESTA) "
                   "VALUES ('DEMO', 'QNmEncar', :R, 'TEST', :H, 'A')"),
                 {{S("R"), rights}, {S("H"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    }

    qint64 Contar(const QString& sql) {
        // The connection is the test's own, so the count shows what the database holds, whatever
        // the form has in memory.
        auto db = Server().OpenDb();
        return Db::Scalar(*db, sql).AsInt64();
    }

    // The assignment form loaded as the host loads it, its session started and the company's
    // assignments queried; every assignment is one that may be deleted and the periods are open.
    TFrmNmEncar* Abrir() {
        {
            // The inner block lets this handle go before the module is loaded and starts its own
            // session. The two updates have no condition, so they also cover the companies that a
            // group delete must leave alone.
            auto db = Server().OpenDb();
            Db::Exec(*db, S("UPDATE NM_ENCAR SET IND_ESTA = 'I', IND_FINA = 'N'"));
            // The payroll periods take changes.
            Db::Exec(*db, S("UPDATE NM_PERIO SET BLO_NOVE = 'N'"));
        }
        // The arguments are positional. The server entry takes the port of this test's own server,
        // which is known only at run time.
        TLoadArguments args{S("x"),    S("DCOM"), QString(),        S("127.0.0.1:%1").arg(Server().Port()),
                            S("DEMO"), S("demo"), S("1CSSSSSSSSS"), QString(),
                            S("1.0;")};
        // The order matters: the main form exists only once the module is loaded, and the commands
        // are installed before the form is created and queried.
        LoadModule(args);
        InstalarComandosMaestro();
        auto* form = qobject_cast<TFrmNmEncar*>(ModuleObjects().MainForm());
        // The framework's fatal assertions work only in functions that return void, so a missing
        // form is recorded here and returned as null, and each caller asserts on the result.
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        form->FormCreate(form);
        form->DBQbe1->Qquery(QString());
        EXPECT_TRUE(DtmNmEncar->QryNmEncar->Active());
        // Drops whatever was shown while opening, so a test can compare the whole history with
        // just the dialogs of its own command.
        Dialogos.ClearHistory();
        return form;
    }

    InstalledScriptedDialogs Dialogos;
    QTemporaryDir FVersion;
    QTemporaryDir Dir;
};

// The grid's column titles as its header shows them.
QStringList Titulos(TDBGrid* g) {
    QStringList t;
    const TDBGridModel* m = g->GridModel();
    for (int i = 0; i < m->columnCount(); ++i)
        t << m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return t;
}

// The question `text` was asked with "No" as its default button.
bool NoPorDefecto(const ScriptedDialogs& dialogos, const QString& text) {
    // The first entry with this exact text decides; later repeats are not looked at.
    for (const ScriptedDialogs::Shown& s : dialogos.History())
        if (s.text == text)
            return (s.flags & MB_DEFBUTTON2) != 0;
    // A question that was never asked is reported by name here, and the false result makes the
    // caller's check fail as well.
    ADD_FAILURE() << "not asked: " << text.toStdString();
    return false;
}

// The openpyxl reading of a workbook's first sheet: one array of cell values per row.
QJsonArray LeerHoja(const QString& xlsx) {
    QProcess p;
    // The workbook is read by a library other than the one under test. Its path goes in as a
    // program argument, not inside the script text, so it needs no quoting.
    p.start(S("/usr/bin/python3"),
            {S("-c"),
             S("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
               "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
             xlsx});
    // Waits up to two minutes. If the reader fails, its output does not parse and the result is an
    // empty array, which the callers' size checks catch.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The Excel field chooser takes every field and writes the workbook the save dialog names.
void ExportarTodo(ScriptedDialogs& dialogos, const QString& xlsx) {
    // This only queues the answers, so it must be called before the export button is clicked.
    // Inside the dialog the fields are taken first, because accepting ends the choice.
    dialogos.QueueModal(mrOk, [=](QDialog* d) {
        auto* x = qobject_cast<TFrmExcelex*>(d);
        ASSERT_TRUE(x);
        x->scExcelExport1->OnAbrirArchivo = [](const QString&) { return true; };
        x->SpdBttnAsociaTodo->Click();
        x->BtnAceptar->Click();
    });
    dialogos.QueueFile(xlsx);
}

// Only the statement's text is built and compared here; no row is deleted.
TEST_P(MaestraGrupo, TheDeleteStatementTakesTheSelectionsTableAndCondition) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    const QString columnas = S("SELECT E.COD_EMPR, E.COD_EMPL ");
    struct Caso {
        const char* nombre;
        const char* motor;
        QString desde; // the query after its select list
        QStringList lineas;
    };
    // In the first case "e.cod_empl > 0" becomes "COD_EMPL > 0": the alias goes, text outside
    // quotes is upper-cased and the ORDER BY is dropped. The sub-select case keeps "E." because
    // its inner condition refers to the outer table by that alias.
    const Caso casos[] = {
        {"one table with alias E: the condition without the alias",
         "SQLITE",
         S("FROM NM_ENCAR E WHERE E.COD_EMPR = :PCOD_EMPR and e.cod_empl > 0 ORDER BY E.COD_EMPL"),
         {S("DELETE"), S("NM_ENCAR WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL > 0")}},
        {"a quoted text keeps its case and its dots",
         "SQLITE",
         S("FROM NM_ENCAR E WHERE E.COD_EMPR = 1 AND E.OBS_REVO = 'Ver e.mail'"),
         {S("DELETE"), S("NM_ENCAR WHERE COD_EMPR = 1 AND OBS_REVO = 'Ver e.mail'")}},
        {"a sub-select keeps the aliases",
         "SQLITE",
         S("FROM NM_ENCAR E WHERE E.COD_EMPR = 1 AND EXISTS(SELECT 1 FROM NM_DEENC D WHERE D.COD_EMPL = "
           "E.COD_EMPL)"),
         {S("DELETE"), S("NM_ENCAR WHERE E.COD_EMPR = 1 AND EXISTS(SELECT 1 FROM NM_DEENC D WHERE "
                         "D.COD_EMPL = E.COD_EMPL)")}},
        {"one table without alias",
         "POSTGRESQL",
         S("FROM NM_ENCAR WHERE COD_EMPR = 1"),
         {S("DELETE"), S("NM_ENCAR WHERE COD_EMPR = 1")}},
    };
    for (const Caso& c : casos) {
        // The builder reads the engine from the session, so it is set before each call.
        Sesion().gStMotor = QString::fromLatin1(c.motor);
        q->SetCommandText(columnas + c.desde);
        TStringList lista;
        f->GenerarSqlBorrado(&lista);
        QStringList lineas;
        for (int i = 0; i < lista.Count(); ++i)
            lineas << lista[i];
        // The table follows DELETE directly, without FROM. These two lines joined by a line break
        // are the text that the audit row is looked up by in the delete-all test.
        EXPECT_EQ(lineas, c.lineas) << c.nombre;
    }

    // Two tables: the main table's rows that have a row of the selection with the same key.
    const QString dos = S("FROM NM_ENCAR E, GN_EMPRE G WHERE G.COD_EMPR = E.COD_EMPR AND E.COD_EMPR = 1");
    // The keys are gathered in the dataset's field order, which is also the order the statement
    // lists them in. At least four are required, so the first, second and last key checked below
    // are different fields.
    QStringList llaves;
    for (TField* campo : q->Fields())
        if (campo->ProviderFlags() & pfInKey)
            llaves << campo->FieldName().toUpper();
    ASSERT_GE(llaves.size(), 4);
    // SQL Server wants the alias named after DELETE when the FROM clause gives the table one,
    // hence "DELETE MNTB" there and a bare "DELETE" for the other engine.
    for (const char* motor : {"MSSQL", "SQLITE"}) {
        Sesion().gStMotor = QString::fromLatin1(motor);
        q->SetCommandText(columnas + dos);
        TStringList lista;
        f->GenerarSqlBorrado(&lista);
        ASSERT_EQ(lista.Count(), 2);
        EXPECT_EQ(lista[0],
                  QString::fromLatin1(motor) == QLatin1String("MSSQL") ? S("DELETE MNTB") : S("DELETE"));
        const QString texto = lista[1];
        // The outer table gets its own alias because the selection inside EXISTS already uses E
        // for the same table. Without two names the key comparison could not tie an outer row to a
        // selected one.
        EXPECT_TRUE(texto.startsWith(
            S("FROM NM_ENCAR MNTB\r\nWHERE EXISTS(SELECT E.%1,E.%2,").arg(llaves[0], llaves[1])))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(S("\r\n             FROM NM_ENCAR E, GN_EMPRE G\r\n             WHERE "
                                     "G.COD_EMPR = E.COD_EMPR AND "
                                     "E.COD_EMPR = 1\r\rAND MNTB.%1 = E.%1")
                                       .arg(llaves[0])))
            << texto.toStdString();
        // The comparison runs through the last key: matching on fewer would also delete rows that
        // merely share the first ones.
        EXPECT_TRUE(texto.endsWith(S("AND MNTB.%1 = E.%1)").arg(llaves.last()))) << texto.toStdString();
    }

    // What the statement is not built from.
    const QPair<QString, QString> rechazos[] = {
        {S("SELECT COD_EMPR FROM NM_ENCAR"),
         S("No se puede borrar la selección en grupo: la consulta no tiene "
           "condición; se borra solo una selección filtrada.")},
        {S("SELECT COD_EMPR FROM NM_ENCAR WHERE COD_EMPR = 1 UNION SELECT COD_EMPR FROM NM_ENCAR"),
         S("No se puede borrar la selección en grupo: la consulta es compuesta (UNION, INTERSECT o "
           "EXCEPT).")},
    };
    // The UNION query does have a WHERE, so it can only be refused for being compound. In both
    // cases the list must stay empty, so no half-built statement is left to the caller.
    for (const auto& [sql, mensaje] : rechazos) {
        q->SetCommandText(sql);
        TStringList lista;
        try {
            f->GenerarSqlBorrado(&lista);
            ADD_FAILURE() << sql.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), mensaje);
        }
        EXPECT_EQ(lista.Count(), 0);
    }
    // The two-table query built a statement above, so the missing main table is the only thing
    // that can stop it now.
    q->SetSMainTable(QString());
    q->SetCommandText(columnas + dos);
    TStringList lista;
    try {
        f->GenerarSqlBorrado(&lista);
        ADD_FAILURE() << "no main table";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S("No se ha asignado la tabla principal en la consulta del programa."));
    }
    q->SetSMainTable(S("NM_ENCAR"));
}

TEST_P(MaestraGrupo, DeleteByRecordAsksOnceAndRemovesTheSelection) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    ASSERT_EQ(q->RecordCount(), 14);
    // Other companies must own rows, or the later check that they were spared would prove nothing.
    const qint64 otras = Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR <> 1"));
    ASSERT_GT(otras, 0);
    // Taken while the selection is open, because the delete closes it.
    const QStringList titulos = Titulos(f->DBGFrm);
    ASSERT_TRUE(titulos.contains(S("Identificación")));
    Dialogos.QueueMessageAnswer(IDYES);
    // Only one answer is queued although 14 records go; a question per record would show up in the
    // history compared next.
    f->LogRegistro1->OnClick(f->LogRegistro1);
    EXPECT_EQ(Dialogos.Texts(), QStringList{S("Realmente Desea Borrar Toda La Selección ?")})
        << "no question per record";
    EXPECT_TRUE(NoPorDefecto(Dialogos, S("Realmente Desea Borrar Toda La Selección ?")));
    // The closed selection keeps the form's columns under their labels, not the fields' names.
    EXPECT_EQ(Titulos(f->DBGFrm).join(S(" | ")).toStdString(), titulos.join(S(" | ")).toStdString());
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(f->DBGFrm->isEnabled());
    EXPECT_EQ(f->Panel4->Caption().toStdString(), "0") << "the status bar's count follows the close";
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 0);
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR <> 1")), otras);

    // The form's own question per record is back for the navigator's delete.
    q->SetCommandText(S("SELECT * FROM NM_ENCAR WHERE COD_EMPR <> 1"));
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    Dialogos.ClearHistory();
    Dialogos.QueueMessageAnswer(IDNO);
    // Answering no makes the delete throw the silent abort exception instead of returning, so the
    // record stays.
    EXPECT_THROW(q->Delete(), EAbort);
    EXPECT_EQ(Dialogos.Texts(), QStringList{S("Eliminar Registro ?")});
}

TEST_P(MaestraGrupo, DeleteOfAllRemovesTheCompanysSelectionWithOneAuditRow) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    const qint64 otras = Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR <> 1"));
    const qint64 logs = Contar(S("SELECT COUNT(*) FROM GN_LOGBO"));

    // A question answered no changes nothing.
    Dialogos.QueueMessageAnswer(IDNO);
    f->LogGeneral1->OnClick(f->LogGeneral1);
    EXPECT_EQ(Dialogos.Texts(), QStringList{S("Realmente Desea Borrar Toda La Selección?")});
    // The refused command leaves the selection open, which is why the test can go on reading its
    // first record.
    EXPECT_TRUE(NoPorDefecto(Dialogos, S("Realmente Desea Borrar Toda La Selección?")));
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 14);

    // A two-table selection of one employee takes only that employee's assignments.
    q->First();
    const QString empleado = q->FieldByName(S("COD_EMPL"))->AsString();
    const qint64 delEmpleado =
        Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(empleado));
    // The employee must own some but not all of the 14 rows, so a delete that takes nothing or too
    // much shows in the count.
    ASSERT_GT(delEmpleado, 0);
    ASSERT_LT(delEmpleado, 14);
    q->SetCommandText(S("SELECT E.* FROM NM_ENCAR E, GN_EMPRE G WHERE G.COD_EMPR = E.COD_EMPR AND "
                        "E.COD_EMPR = :PEMPRESA AND E.COD_EMPL = :PEMPLEADO"));
    // The values are given as parameters, so the group delete has to carry them over from the
    // selection to its own statement.
    q->ParamByName(S("PEMPRESA"))->SetAsInteger(1);
    q->ParamByName(S("PEMPLEADO"))->SetAsFloat(empleado.toDouble());
    q->Open();
    ASSERT_EQ(q->RecordCount(), delEmpleado);
    Dialogos.QueueMessageAnswer(IDYES);
    f->LogGeneral1->OnClick(f->LogGeneral1);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 14 - delEmpleado);

    // The company's whole selection; the audit row names the table and keeps the statement.
    f->DBQbe1->Qquery(QString());
    Dialogos.QueueMessageAnswer(IDYES);
    f->LogGeneral1->OnClick(f->LogGeneral1);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 0);
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR <> 1")), otras);
    // Two deletes were confirmed and one was declined, so exactly two audit rows are new, however
    // many records each delete removed.
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM GN_LOGBO")), logs + 2);
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db, S("SELECT LOG_TABL FROM GN_LOGBO WHERE LOG_TIPO = 'D' AND LOG_REGI = :R"),
                         {{S("R"), S("DELETE\r\nNM_ENCAR WHERE COD_EMPR = 1")}})
                  .AsString()
                  .trimmed(),
              S("NM_ENCAR"));
    // The two-table delete is logged with the alias in the table's name, which tells its row from
    // that of the one-table delete.
    EXPECT_EQ(
        Db::Scalar(*db, S("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TIPO = 'D' AND LOG_USUA = 'DEMO' AND "
                          "LOG_TABL = 'NM_ENCAR MNTB'"))
            .AsInt64(),
        1);
}

TEST_P(MaestraGrupo, AFailingAuditRowLeavesTheRows) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    {
        auto db = Server().OpenDb();
        // Without its table the audit row cannot be written. All 14 rows still being there shows
        // that the delete and its audit row stand or fall together.
        Db::Exec(*db, S("DROP TABLE GN_LOGBO"));
    }
    Dialogos.QueueMessageAnswer(IDYES);
    EXPECT_THROW(f->LogGeneral1->OnClick(f->LogGeneral1), Exception);
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 14) << "the delete was undone";
    // The session goes on: a later read works.
    f->DBQbe1->Qquery(QString());
    EXPECT_EQ(DtmNmEncar->QryNmEncar->RecordCount(), 14);
}

TEST_P(MaestraGrupo, WithoutTheDeleteRightTheFormWarnsAndTheServerRefuses) {
    // The third letter is the only N, and the check after opening shows that the session takes it
    // as the delete right.
    Derechos(S("SSNSSSSSS"));
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    ASSERT_EQ(Sesion().gStPermBorrar, S("N"));
    for (TMenuItem* item : {f->LogRegistro1, f->LogGeneral1}) {
        Dialogos.ClearHistory();
        item->OnClick(item);
        EXPECT_EQ(Dialogos.Texts(), QStringList{S("Usuario No Tiene Permiso De Borrado")});
        EXPECT_EQ(Dialogos.Last().caption, f->Caption());
    }
    // A client that skips its own check is refused by the server, and nothing is written.
    const qint64 logs = Contar(S("SELECT COUNT(*) FROM GN_LOGBO"));
    // Changes only the client's copy of the right; the row stored on the server still refuses.
    Sesion().gStPermBorrar = S("S");
    Dialogos.QueueMessageAnswer(IDYES);
    try {
        f->LogGeneral1->OnClick(f->LogGeneral1);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        // The form puts its own prefix and a line break before the text that the server sent.
        EXPECT_EQ(e.Message(), S("Error al borrar los Registros seleccionados: \rEl usuario DEMO no tiene "
                                 "permiso para borrar registros."));
    }
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1")), 14);
    EXPECT_EQ(Contar(S("SELECT COUNT(*) FROM GN_LOGBO")), logs);
}

TEST_P(MaestraGrupo, UpdateByRecordSavesEachRecordWithTheChanges) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    SClientDataSet* q = DtmNmEncar->QryNmEncar;
    QString empleado;
    {
        auto db = Server().OpenDb();
        // Picks the lowest employee code that occurs more than once, so the update has several
        // records to walk through.
        empleado = Db::Scalar(*db, S("SELECT MIN(COD_EMPL) FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL IN "
                                     "(SELECT COD_EMPL FROM NM_ENCAR GROUP BY COD_EMPL HAVING COUNT(*) > 1)"))
                       .AsString();
    }
    f->DBQbe1->Qquery(S(" AND (COD_EMPL = %1)").arg(empleado));
    const int filas = q->RecordCount();
    ASSERT_GT(filas, 1);
    // Capturing by reference is sound here because the dialog runs inside the click below, while
    // these locals are still alive.
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmGnUpdate*>(d);
        ASSERT_TRUE(dlg);
        // The row is searched by the field name in column 1, so the test does not depend on the
        // grid's order; column 3 takes the new value.
        int fila = -1;
        for (int i = 0; i < dlg->StrngGrdUpdate->rowCount(); ++i)
            if (dlg->StrngGrdUpdate->item(i, 1)->text() == S("OBS_REVO"))
                fila = i;
        ASSERT_GE(fila, 0);
        dlg->StrngGrdUpdate->item(fila, 3)->setText(S("Revisado, en grupo"));
        dlg->BtnSiClick();
    });
    Dialogos.QueueMessageAnswer(IDYES);
    f->LogRegistro2->OnClick(f->LogRegistro2);
    // The history also holds the update dialog itself, so only the message boxes are compared.
    EXPECT_EQ(Dialogos.Texts(ScriptedDialogs::Kind::MessageBox),
              QStringList{S("Realmente Desea Actualizar Toda La Selección?")});
    EXPECT_TRUE(NoPorDefecto(Dialogos, S("Realmente Desea Actualizar Toda La Selección?")));
    EXPECT_FALSE(q->Active());
    const QString cambiados = S("SELECT COUNT(*) FROM NM_ENCAR WHERE OBS_REVO = 'Revisado, en grupo'");
    EXPECT_EQ(
        Contar(cambiados + S(" AND COD_EMPR = 1 AND COD_EMPL = %1 AND ACT_USUA = 'DEMO'").arg(empleado)),
        filas)
        << "each record saved through the form, a comma in the value kept";
    // The count above is limited to the employee and this one is not; both equal to the number of
    // selected records means no other row changed.
    EXPECT_EQ(Contar(cambiados), filas) << "nothing outside the selection";

    // Without the edit right: the warning only.
    Sesion().gStPermEditar = S("N");
    f->DBQbe1->Qquery(QString());
    Dialogos.ClearHistory();
    f->LogRegistro2->OnClick(f->LogRegistro2);
    EXPECT_EQ(Dialogos.Texts(), QStringList{S("Usuario No Tiene Permiso De Actualización en Grupo")});
}

TEST_P(MaestraGrupo, ExcelExportsADetailAndASpecialQueryOverTheSelection) {
    TFrmNmEncar* f = Abrir();
    ASSERT_TRUE(f);
    // A detail over the assignments of other companies too: the master's condition narrows it.
    auto* detalle = new SClientDataSet(f);
    detalle->setObjectName(S("CdsDetalleEncargos"));
    detalle->SetProviderName(S("DtsPTemporal"));
    detalle->SetRemoteServer(f->Servidor());
    // The OR is deliberate: AND binds tighter, so a company condition appended without parentheses
    // would apply only to the IS NULL half and let other companies' rows through.
    detalle->SetCommandText(S("SELECT COD_EMPR, COD_EMPL, RMT_ENCA FROM NM_ENCAR WHERE RMT_ENCA > 0 OR "
                              "RMT_ENCA IS NULL ORDER BY RMT_ENCA"));
    QString antes;
    f->ExportarConDetalle_Agregar(detalle, S("Encargos por empleado"), [&](QObject* d) {
        antes = qobject_cast<SClientDataSet*>(d)->CommandText();
    });
    // Changing the text after registering proves that the export restores the registered one,
    // which the callback then sees.
    detalle->SetCommandText(S("SELECT 1 AS OTRO"));
    QStringList opciones;
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        for (QRadioButton* r : d->findChildren<QRadioButton*>())
            opciones << r->text();
        // The second button is the registered detail; the first is the standard export.
        auto* r = d->findChild<QRadioButton*>(S("rdgTipSele1"));
        ASSERT_TRUE(r);
        r->setChecked(true);
    });
    const QString xlsx = Dir.filePath(S("detalle.xlsx"));
    ExportarTodo(Dialogos, xlsx);
    f->SpExportaExcel->Click();
    EXPECT_EQ(opciones, (QStringList{S("Exportación estándar"), S("Encargos por empleado")}));
    EXPECT_TRUE(antes.startsWith(S("SELECT COD_EMPR, COD_EMPL, RMT_ENCA FROM NM_ENCAR")))
        << "the detail starts again from its own text";
    QJsonArray hoja = LeerHoja(xlsx);
    // One heading row plus the company's 14 assignments; the loop below therefore starts at 1.
    ASSERT_EQ(hoja.size(), 14 + 1) << "the company's assignments only";
    for (int i = 1; i < hoja.size(); ++i)
        EXPECT_EQ(hoja.at(i).toArray().at(0).toInt(), 1);
    // Removed so that the next exports are not offered the detail again; no answer is queued for
    // that choice.
    f->ExportarConDetalle_Eliminar(detalle);

    // A special query: the levels' names are added and the master's labels taken.
    f->gStSqlExcel =
        S("SELECT COD_EMPR, COD_EMPL, RMT_NIVE, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, "
          "COD_NIV6, COD_NIV7 FROM NM_ENCAR");
    const QString especial = Dir.filePath(S("especial.xlsx"));
    ExportarTodo(Dialogos, especial);
    f->SpExportaExcel->Click();
    hoja = LeerHoja(especial);
    // The special query has no condition of its own, so 14 rows show that the master's selection
    // was applied to it.
    ASSERT_EQ(hoja.size(), 14 + 1);
    QStringList titulos;
    for (const QJsonValue& v : hoja.at(0).toArray())
        titulos << v.toString();
    // This column is not in the special query's select list, so finding it shows that the export
    // added it.
    EXPECT_TRUE(titulos.contains(S("Nombre Nivel 1"))) << titulos.join(u'|').toStdString();
    EXPECT_TRUE(titulos.contains(S("Códigos de Nivel")));
    EXPECT_TRUE(titulos.contains(DtmNmEncar->QryNmEncar->FieldByName(S("COD_EMPL"))->DisplayLabel()))
        << "the master's label";
    // The level names come from the organisation tree for the rows that have a unit.
    const int nombre1 = int(titulos.indexOf(S("Nombre Nivel 1")));
    int conNombre = 0;
    for (int i = 1; i < hoja.size(); ++i)
        if (!hoja.at(i).toArray().at(nombre1).toString().trimmed().isEmpty())
            ++conNombre;
    // Counting on both sides catches a join that loses names as well as one that gives a name to a
    // row without a unit.
    EXPECT_EQ(conNombre,
              Contar(S("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_NIVE IS NOT NULL")));
    EXPECT_EQ(f->gStSqlExcel.left(6), S("SELECT")) << "the special query is kept";

    // A column the master does not have, or no row in the selection, stops the export.
    const QPair<QString, QString> rechazos[] = {
        {S("SELECT COD_EMPR, 1 AS OTRO_CAMPO FROM NM_ENCAR"),
         S("La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor.")},
        {S("SELECT COD_EMPR, COD_EMPL FROM NM_ENCAR WHERE COD_EMPL < 0"),
         S("No se han encontrado registros para exportar.")},
    };
    // No dialog answers are queued, because both queries must fail before the field chooser opens.
    // The second has valid columns and fails only for being empty.
    for (const auto& [sql, mensaje] : rechazos) {
        f->gStSqlExcel = sql;
        try {
            f->SpExportaExcel->Click();
            ADD_FAILURE() << sql.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), S("Error al Exportar a Excel: ") + mensaje);
        }
    }
    f->gStSqlExcel = QString();
}

// Parameterised tests run only once they are instantiated; without this line the tests above would
// compile but never run.
ZEL_SERVER_DB_TESTS(MaestraGrupo);

} // namespace
