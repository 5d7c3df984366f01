/*
 * Runs the forms' client dataset against an in-process server on a fresh database file, whose
 * triggers refuse certain rows. A Post or Delete puts a change in the log, and with automatic
 * apply it is sent before the call returns: on success the log is empty, on refusal the change is
 * undone and an exception carries the server's message. Tests read the table through the server as
 * well, so a value seen only in the dataset cannot pass for a saved one. The last tests cover the
 * SQL list, the properties and the query that executes statements.
 */
#include "../../platform/data/LocalAppServer.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDataSource.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USProvider.h"
#include "framework/data/USQuery.h"
#include "platform/core/Exceptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The client dataset of the forms: automatic apply after Post and delete, the undo of a refused
// save, the SQL list kept equal to the command text, the stored-only properties.

namespace {
class SClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<LocalAppServer>(dir.filePath(QStringLiteral("fw.db")));
        // Three refusals to provoke: inserting or updating a row with the name PROHIBIDO, and
        // deleting row 20. The text given to RAISE is the message the tests expect back.
        server->Exec(QStringLiteral(
            "CREATE TABLE EMPL (COD_EMPL INTEGER PRIMARY KEY, NOM_EMPL VARCHAR(40) NOT NULL, SUELDO REAL);"
            "INSERT INTO EMPL VALUES (10, 'Ana', 100); INSERT INTO EMPL VALUES (20, 'Berta', 200);"
            "CREATE TRIGGER ins_refused BEFORE INSERT ON EMPL WHEN NEW.NOM_EMPL = 'PROHIBIDO' "
            "  BEGIN SELECT RAISE(ABORT, 'Nombre prohibido'); END;"
            "CREATE TRIGGER upd_refused BEFORE UPDATE ON EMPL WHEN NEW.NOM_EMPL = 'PROHIBIDO' "
            "  BEGIN SELECT RAISE(ABORT, 'Nombre prohibido'); END;"
            "CREATE TRIGGER del_refused BEFORE DELETE ON EMPL WHEN OLD.COD_EMPL = 20 "
            "  BEGIN SELECT RAISE(ABORT, 'Tiene movimientos'); END;"));
        server->AddProvider(QStringLiteral("DtsPEmpl"),
                            QStringLiteral("SELECT * FROM EMPL ORDER BY COD_EMPL"),
                            QStringLiteral("COD_EMPL"), QStringLiteral("EMPL"));
        form = std::make_unique<QObject>();
        qry = new SClientDataSet(form.get());
        // The name matters: errors raised by the automatic apply start with "QryEmpl: ".
        qry->setObjectName(QStringLiteral("QryEmpl"));
        qry->SetProviderName(QStringLiteral("DtsPEmpl"));
        qry->SetRemoteServer(server.get());
    }
    // The hook is global and some tests give it a lambda that refers to their local variables, so
    // it must not outlive the test.
    void TearDown() override { ReconcileDialogHook() = nullptr; }

    TField* F(const char* name) const { return qry->FieldByName(QString::fromLatin1(name)); }
    Variant ServerValue(const QString& sql) const { return server->Scalar(sql); }
    // The returned handlers write into one shared log, which is how the tests compare the order of
    // events. Only the pointer to name is captured, so callers pass literals.
    TDataSetNotifyEvent Logger(const char* name) {
        return [this, name](TDataSet*) { log << QString::fromLatin1(name); };
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalAppServer> server;
    // form owns qry. Being declared after server and dir, it is destroyed before them, so the
    // dataset never outlives the server it is connected to, nor the server its folder.
    std::unique_ptr<QObject> form;
    SClientDataSet* qry = nullptr;
    QStringList log;
};
} // namespace

TEST_F(SClientDataSetTest, PostAndDeleteApplyAtOnceInsideTheAction) {
    EXPECT_TRUE(qry->AutoApply());
    qry->AfterPost = Logger("AfterPost");
    qry->AfterDelete = Logger("AfterDelete");
    qry->BeforeApplyUpdates = [this](TClientDataSet*, Variant&) { log << "BeforeApplyUpdates"; };
    qry->AfterApplyUpdates = [this](TClientDataSet*, Variant&) { log << "AfterApplyUpdates"; };
    qry->Open();
    qry->Append();
    F("COD_EMPL")->SetAsInteger(30);
    F("NOM_EMPL")->SetAsString(QStringLiteral("Carla"));
    qry->Post();
    log << "returned";
    // AfterPost comes before the apply, so a handler there cannot yet count on the row being in
    // the server.
    EXPECT_EQ(log, (QStringList{"AfterPost", "BeforeApplyUpdates", "AfterApplyUpdates", "returned"}));
    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(ServerValue(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 30")).AsString(),
              QStringLiteral("Carla"));

    log.clear();
    // The first row is 10, which the server lets go; row 20 would be refused.
    qry->First();
    qry->Delete();
    // A delete has the other order: AfterDelete runs once the server has accepted.
    EXPECT_EQ(log, (QStringList{"BeforeApplyUpdates", "AfterApplyUpdates", "AfterDelete"}));
    EXPECT_EQ(ServerValue(QStringLiteral("SELECT COUNT(*) FROM EMPL")).AsInteger(), 2);
    EXPECT_EQ(qry->ChangeCount(), 0);

    // An edit that changes nothing leaves nothing to apply.
    const int calls = server->applyCalls;
    // Edit followed directly by Post makes no change, so the count of requests must stay as it
    // was.
    qry->Edit();
    qry->Post();
    EXPECT_EQ(server->applyCalls, calls);
}

TEST_F(SClientDataSetTest, WithoutAutoApplyTheChangeWaitsInTheLog) {
    qry->SetAutoApply(false);
    qry->Open();
    qry->Edit();
    F("SUELDO")->SetAsFloat(150);
    qry->Post();
    EXPECT_EQ(qry->ChangeCount(), 1);
    EXPECT_EQ(server->applyCalls, 0);
    // The result is the number of rows refused, so 0 means that the waiting change was saved.
    EXPECT_EQ(qry->ApplyUpdates(0), 0);
    EXPECT_DOUBLE_EQ(ServerValue(QStringLiteral("SELECT SUELDO FROM EMPL WHERE COD_EMPL = 10")).AsFloat(),
                     150.0);
}

TEST_F(SClientDataSetTest, RefusedSaveRaisesNamedErrorAndRestoresTheRecord) {
    // errorsSeen starts at -1 so that a handler that never ran differs from one that saw no
    // errors.
    int reconciles = 0, afterApply = 0, errorsSeen = -1;
    // raSkip would leave the change in the log. That ChangeCount is 0 further down therefore comes
    // from the undo, not from this answer.
    ReconcileDialogHook() = [&](TClientDataSet*, TUpdateKind, const EReconcileError&) {
        ++reconciles;
        return raSkip;
    };
    qry->AfterApplyUpdates = [&](TClientDataSet* ds, Variant&) {
        ++afterApply;
        errorsSeen = ds->ApplyErrorCount();
    };
    qry->Open();

    // A refused insert stays an insert with the user's values.
    qry->Append();
    F("COD_EMPL")->SetAsInteger(30);
    F("NOM_EMPL")->SetAsString(QStringLiteral("PROHIBIDO"));
    try {
        qry->Post();
        FAIL() << "the server refuses the row";
    } catch (const EAbort&) {
        FAIL() << "not silent";
    } catch (const Exception& e) {
        // Compares the exact class name, since catching Exception would also accept a derived
        // class.
        EXPECT_STREQ(e.ClassName(), "Exception");
        EXPECT_EQ(e.Message(), QStringLiteral("QryEmpl: Nombre prohibido"));
    }
    EXPECT_EQ(reconciles, 1);
    EXPECT_EQ(afterApply, 1);
    EXPECT_EQ(errorsSeen, 1);
    EXPECT_EQ(qry->State(), dsInsert);
    EXPECT_EQ(F("COD_EMPL")->AsInteger(), 30);
    EXPECT_EQ(F("NOM_EMPL")->AsString(), QStringLiteral("PROHIBIDO"));
    // The refused row has left the log and is not counted: the two records are 10 and 20, and the
    // new one exists only as the insert in progress.
    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(qry->RecordCount(), 2);
    // Corrected and saved again, it goes to the server as an insertion.
    F("NOM_EMPL")->SetAsString(QStringLiteral("Carla"));
    // The dataset is still inserting, so no new Append is needed. Had the refused save turned into
    // an edit, the server would have looked for a row 30 that does not exist.
    qry->Post();
    EXPECT_EQ(qry->State(), dsBrowse);
    EXPECT_EQ(ServerValue(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 30")).AsString(),
              QStringLiteral("Carla"));
    EXPECT_EQ(qry->RecordCount(), 3);

    // A refused edit stays in edit with the user's values; the originals are the server's.
    qry->First();
    qry->Edit();
    F("NOM_EMPL")->SetAsString(QStringLiteral("PROHIBIDO"));
    EXPECT_THROW(qry->Post(), Exception);
    EXPECT_EQ(qry->State(), dsEdit);
    EXPECT_EQ(F("NOM_EMPL")->AsString(), QStringLiteral("PROHIBIDO"));
    // The old value must stay the server's. With PROHIBIDO as the original, Cancel could not bring
    // Ana back.
    EXPECT_EQ(F("NOM_EMPL")->OldValue().AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(qry->ChangeCount(), 0);
    qry->Cancel();
    EXPECT_EQ(F("NOM_EMPL")->AsString(), QStringLiteral("Ana"));

    // A refused delete brings the row back, current.
    ASSERT_TRUE(qry->Locate(QStringLiteral("COD_EMPL"), 20));
    try {
        qry->Delete();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("QryEmpl: Tiene movimientos"));
    }
    EXPECT_EQ(qry->State(), dsBrowse);
    EXPECT_EQ(qry->RecordCount(), 3);
    // The cursor returns to the restored row and not to a neighbour, so the user still stands on
    // the record that was refused.
    EXPECT_EQ(F("COD_EMPL")->AsInteger(), 20);
    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(ServerValue(QStringLiteral("SELECT COUNT(*) FROM EMPL")).AsInteger(), 3);
}

TEST_F(SClientDataSetTest, SilentAbortAndRequestFailuresDuringTheApply) {
    qry->Open();
    qry->BeforeApplyUpdates = [](TClientDataSet*, Variant&) { Abort(); };
    qry->Edit();
    F("SUELDO")->SetAsFloat(1);
    // The abort keeps its class, so callers can tell a silent stop from an error to show.
    EXPECT_THROW(qry->Post(), EAbort); // passes unwrapped
    EXPECT_EQ(qry->State(), dsEdit);
    EXPECT_EQ(qry->ChangeCount(), 0);

    // Any other error of the family is wrapped with the dataset's name; its class is not kept.
    qry->BeforeApplyUpdates = [](TClientDataSet*, Variant&) {
        throw EDatabaseError(QStringLiteral("sin conexión"));
    };
    try {
        // Posts again without Edit, because the failed save left the record in edit with SUELDO
        // still 1.
        qry->Post();
        FAIL();
    } catch (const EDatabaseError&) {
        FAIL() << "the class is not kept";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("QryEmpl: sin conexión"));
    }
    EXPECT_EQ(qry->State(), dsEdit);
    qry->BeforeApplyUpdates = nullptr;
    // With the handler gone the same edit is saved at last: the value 1 has survived two failed
    // saves and replaces 100.
    qry->Post();
    EXPECT_DOUBLE_EQ(ServerValue(QStringLiteral("SELECT SUELDO FROM EMPL WHERE COD_EMPL = 10")).AsFloat(),
                     1.0);
}

TEST_F(SClientDataSetTest, ReconcileHandlersWithAnExplicitApply) {
    // Without automatic apply, Post only fills the log. The refusal appears later, as the count
    // ApplyUpdates returns, and not as an exception from Post.
    qry->SetAutoApply(false);
    qry->Open();
    qry->Edit();
    F("NOM_EMPL")->SetAsString(QStringLiteral("PROHIBIDO"));
    qry->Post();
    // The default handler: the dialog's answer, then the row goes back into edit.
    ReconcileDialogHook() = [](TClientDataSet* ds, TUpdateKind kind, const EReconcileError& e) {
        EXPECT_EQ(kind, TUpdateKind::ukModify);
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre prohibido"));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NOM_EMPL"))->OldValue().AsString(), QStringLiteral("Ana"));
        return raCorrect;
    };
    EXPECT_EQ(qry->ApplyUpdates(-1), 1);
    EXPECT_EQ(qry->State(), dsEdit);
    // Unlike the automatic apply, this path keeps the refused change in the log while the row is
    // in edit.
    EXPECT_EQ(qry->ChangeCount(), 1);
    // Cancel ends the edit but leaves the logged change, which is why the next ApplyUpdates is
    // refused once more.
    qry->Cancel();
    // Cancel answered: the change is dropped and nothing is edited.
    ReconcileDialogHook() = [](TClientDataSet*, TUpdateKind, const EReconcileError&) { return raCancel; };
    EXPECT_EQ(qry->ApplyUpdates(-1), 1);
    EXPECT_EQ(qry->State(), dsBrowse);
    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(F("NOM_EMPL")->AsString(), QStringLiteral("Ana"));

    // The other handler raises the refused row's message.
    qry->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                                   TReconcileAction& a) { qry->TervixReconcileError(ds, e, k, a); };
    qry->Edit();
    F("NOM_EMPL")->SetAsString(QStringLiteral("PROHIBIDO"));
    qry->Post();
    try {
        qry->ApplyUpdates(-1);
        FAIL();
    } catch (const EDatabaseError& e) {
        // The message has no dataset name in front and the class is EDatabaseError, unlike an
        // error from the automatic apply.
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre prohibido"));
    }
    // The exception leaves the change waiting, so it can still be corrected or dropped.
    EXPECT_EQ(qry->ChangeCount(), 1);
}

TEST_F(SClientDataSetTest, SqlListAndCommandTextStayEqual) {
    qry->SetCommandText(QStringLiteral("SELECT * FROM EMPL"));
    EXPECT_EQ(qry->SQL()->Count(), 1);
    EXPECT_EQ(qry->SQL()->Strings(0), QStringLiteral("SELECT * FROM EMPL"));
    // The command text is taken back from the list, which ends each line with a line break, so it
    // comes out longer than the text that was set.
    EXPECT_EQ(qry->CommandText(), QStringLiteral("SELECT * FROM EMPL\r\n"));

    qry->Open();
    TStringList same;
    same.Add(QStringLiteral("SELECT * FROM EMPL"));
    qry->SetSQL(&same); // the same lines: nothing closes, nothing changes
    EXPECT_TRUE(qry->Active());
    EXPECT_EQ(qry->CommandText(), QStringLiteral("SELECT * FROM EMPL\r\n"));

    qry->SQL()->Add(QStringLiteral("WHERE COD_EMPL > :DESDE")); // changing the list closes and sets the text
    EXPECT_FALSE(qry->Active());
    EXPECT_EQ(qry->CommandText(), QStringLiteral("SELECT * FROM EMPL\r\nWHERE COD_EMPL > :DESDE\r\n"));
    // The parameters follow the text: adding :DESDE creates one, and the SELECT without parameters
    // set further down removes it.
    ASSERT_EQ(qry->Params().Count(), 1);
    qry->ParamByName(QStringLiteral("DESDE"))->SetAsInteger(15);
    qry->Open();
    // Of the codes 10 and 20, only 20 is greater than 15.
    EXPECT_EQ(qry->RecordCount(), 1);

    qry->SetCommandText(QStringLiteral("SELECT 1 AS UNO\r\nFROM EMPL"));
    EXPECT_FALSE(qry->Active());
    EXPECT_EQ(qry->SQL()->Count(), 2);
    EXPECT_EQ(qry->CommandText(), qry->SQL()->Text());
    EXPECT_EQ(qry->Params().Count(), 0);

    TStringList other;
    other.Add(QStringLiteral("SELECT NOM_EMPL FROM EMPL"));
    qry->SetSQL(&other);
    EXPECT_EQ(qry->CommandText(), QStringLiteral("SELECT NOM_EMPL FROM EMPL\r\n"));

    // A form description that set only the command text: Loaded fills the list.
    auto* loaded = new SClientDataSet(form.get());
    // The qualified call goes past the override that fills the list, leaving the state a stored
    // form would produce: a command text and an empty list.
    loaded->TClientDataSet::SetCommandText(QStringLiteral("SELECT 2"));
    EXPECT_EQ(loaded->SQL()->Count(), 0);
    loaded->Loaded();
    EXPECT_EQ(loaded->SQL()->Strings(0), QStringLiteral("SELECT 2"));
    EXPECT_EQ(loaded->CommandText(), QStringLiteral("SELECT 2\r\n"));
}

TEST_F(SClientDataSetTest, StoredOnlyAndSwallowedProperties) {
    qry->SetCompany(5);
    qry->SetCriteria(QStringLiteral("COD_EMPR = 1"));
    qry->SetSortCriteria(QStringLiteral("NOM_EMPL"));
    // The three setters accept a value and drop it, so the getters still give 0 or an empty text.
    // SMainTable does keep its value.
    EXPECT_EQ(qry->Company(), 0);
    EXPECT_EQ(qry->Criteria(), QString());
    EXPECT_EQ(qry->SortCriteria(), QString());
    qry->SetSMainTable(QStringLiteral("NM_ENCAR"));
    EXPECT_EQ(qry->SMainTable(), QStringLiteral("NM_ENCAR"));
    EXPECT_FALSE(qry->DebugMode());

    // An in-memory dataset (no provider) never applies.
    auto* mem = new SClientDataSet(form.get());
    mem->setObjectName(QStringLiteral("CdsMem"));
    mem->FieldDefs().Add(QStringLiteral("A"), TFieldType::ftInteger);
    mem->CreateDataSet();
    mem->Append();
    mem->FieldByName(QStringLiteral("A"))->SetAsInteger(1);
    mem->Post();
    EXPECT_EQ(mem->ChangeCount(), 0);
    EXPECT_EQ(server->applyCalls, 0);

    SDatabase db(form.get());
    db.SetSPassword(QStringLiteral("secreto"));
    EXPECT_EQ(db.SPassword(), QString()); // never kept
    // No server has been set on this connection. The query test sets one first, and there opening
    // the query connects it.
    EXPECT_THROW(db.SetConnected(true), EDatabaseError);
    SProvider prov(form.get());
    // There is no result to check here or in the call on src: the point is that they return
    // without raising, even with null arguments.
    prov.GenerarAuditoria(&prov, nullptr, nullptr, TUpdateKind::ukInsert);
    SDataSource src(form.get());
    src.UpdateComponentRequiredColor();
}

TEST_F(SClientDataSetTest, QueryRunsThroughTheGenericProviderAndExecSql) {
    SDatabase db(form.get());
    db.SetAppServer(server.get());
    SQuery q(form.get());
    q.setObjectName(QStringLiteral("QryTemporal"));
    q.SetConnection(&db);
    q.SQL()->Add(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = :COD"));
    q.ParamByName(QStringLiteral("COD"))->SetAsInteger(20);
    q.Open();
    // Nobody connected db explicitly; opening the query did it.
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Berta"));

    q.SQL()->Clear();
    q.SQL()->Add(
        QStringLiteral("UPDATE EMPL SET SUELDO = :S WHERE COD_EMPL = :COD OR COD_EMPL = :COD + 1000"));
    // :COD appears twice in the statement but counts as one parameter, next to :S. Setting it once
    // fills both places.
    ASSERT_EQ(q.Params().Count(), 2);
    q.ParamByName(QStringLiteral("S"))->SetAsFloat(250);
    q.ParamByName(QStringLiteral("COD"))->SetAsInteger(20);
    q.ExecSQL();
    // COD + 1000 is 1020, which matches no row, so only row 20 goes from 200 to 250.
    EXPECT_DOUBLE_EQ(ServerValue(QStringLiteral("SELECT SUELDO FROM EMPL WHERE COD_EMPL = 20")).AsFloat(),
                     250.0);

    q.SQL()->Clear();
    // Without a WHERE the update reaches a row the trigger refuses. The message then arrives as
    // the server wrote it, without the query's name in front.
    q.SQL()->Add(QStringLiteral("UPDATE EMPL SET NOM_EMPL = 'PROHIBIDO'"));
    try {
        q.ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre prohibido"));
    }
}
