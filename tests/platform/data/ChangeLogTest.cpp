/*
 * Follows posted edits from the change log of a client dataset to the database and back. Edits,
 * inserts and deletes pile up locally as log entries, ApplyUpdates sends them as delta rows, and
 * its return value counts the rows the server refused. The tests look at both ends: ChangeCount,
 * RecordCount and OldValue on the dataset, lastDelta and Scalar on the server. The argument of
 * ApplyUpdates sets the tolerance: with -1 the good rows are written despite refusals, with 0 one
 * refusal undoes the whole batch.
 */
#include "EngineFixture.h"

// The change log, the delta sent, apply with refused rows and reconcile.

namespace {
// Linear search with a case-sensitive name. The result points into the list, so it is good while
// the list lives unchanged, and it is null for a column the row does not carry; ask for columns
// known to be there before dereferencing.
const Variant* Value(const QList<QPair<QString, Variant>>& values, const char* name) {
    for (const auto& p : values)
        if (p.first == QLatin1String(name))
            return &p.second;
    return nullptr;
}
// Keeps the order of the list, so comparing the result checks the column order as well as which
// columns were sent.
QStringList Names(const QList<QPair<QString, Variant>>& values) {
    QStringList l;
    for (const auto& p : values)
        l << p.first;
    return l;
}
} // namespace

TEST_F(EngineTest, ChangeLogCountsAndDeltaContent) {
    qry->Open();
    qry->Edit(); // 10 Ana
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Ana Luisa"));
    qry->Post();
    qry->Edit(); // a second edit of the same row stays one entry, originals from before the first
    qry->FieldByName(QStringLiteral("SUELDO"))->SetAsFloat(1100);
    qry->Post();
    EXPECT_EQ(qry->ChangeCount(), 1);
    EXPECT_EQ(qry->UpdateStatus(), usModified);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("NOM_EMPL"))->OldValue().AsString(), QStringLiteral("Ana"));

    qry->Append();
    qry->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(60);
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Fede"));
    qry->Post();
    // An inserted row has no originals, so OldValue is null although the current value is "Fede".
    EXPECT_TRUE(qry->FieldByName(QStringLiteral("NOM_EMPL"))->OldValue().IsNull());
    qry->Locate(QStringLiteral("COD_EMPL"), 20);
    qry->Delete();
    // Three entries: the modified 10, the inserted 60 and the deleted 20. The record count is 4 +
    // 1 - 1 = 4.
    EXPECT_EQ(qry->ChangeCount(), 3);
    EXPECT_EQ(qry->RecordCount(), 4);

    // An insertion deleted before it was applied cancels out.
    qry->Append();
    qry->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(70);
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Gil"));
    qry->Post();
    EXPECT_EQ(qry->ChangeCount(), 4);
    // Post leaves the cursor on the new row 70, so this deletes that row and the count falls from
    // 4 to 3 instead of growing.
    qry->Delete();
    EXPECT_EQ(qry->ChangeCount(), 3);

    // Asserted, not just expected, because the lines below index three delta rows.
    ASSERT_EQ(qry->ApplyUpdates(-1), 0);
    ASSERT_EQ(server->lastDelta.size(), 3u);
    // The delta keeps the order in which the changes were made: modify 10, insert 60, delete 20.
    const TDeltaRow& mod = server->lastDelta[0];
    EXPECT_EQ(mod.kind, TUpdateKind::ukModify);
    // A modification sends the originals of all six columns, changed or not, but new values just
    // for the two columns written. Those came from two separate posts, merged into one entry.
    EXPECT_EQ(Names(mod.oldValues),
              (QStringList{"COD_EMPL", "NOM_EMPL", "TIP_EMPL", "SUELDO", "FEC_INGR", "COD_EMPR"}));
    EXPECT_EQ(Names(mod.newValues), (QStringList{"NOM_EMPL", "SUELDO"}));
    EXPECT_EQ(Value(mod.oldValues, "NOM_EMPL")->AsString(), QStringLiteral("Ana"));
    const TDeltaRow& ins = server->lastDelta[1];
    EXPECT_EQ(ins.kind, TUpdateKind::ukInsert);
    EXPECT_TRUE(ins.oldValues.isEmpty());
    EXPECT_EQ(Names(ins.newValues), (QStringList{"COD_EMPL", "NOM_EMPL"})); // the non-null values
    const TDeltaRow& del = server->lastDelta[2];
    EXPECT_EQ(del.kind, TUpdateKind::ukDelete);
    // The key of a deleted row travels in its old values, as there are no new ones.
    EXPECT_EQ(Value(del.oldValues, "COD_EMPL")->AsInteger(), 20);
    EXPECT_TRUE(del.newValues.isEmpty());

    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 10")).AsString(),
              QStringLiteral("Ana Luisa"));
    // 4 rows + 60 - 20 = 4; row 70 left no trace in the delta or in the table.
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT COUNT(*) FROM EMPL")).AsInteger(), 4);
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 60")).AsString(),
              QStringLiteral("Fede"));
    EXPECT_EQ(qry->ApplyUpdates(-1), 0); // nothing left: no call
    EXPECT_EQ(server->applyCalls, 1);
}

TEST_F(EngineTest, RefusedRowReconcilesOnceAndAfterApplyUpdatesComesAfter) {
    // RAISE(ABORT) makes SQLite reject the statement, and its text is what the reconcile handler
    // later gets as the error message.
    server->Exec(QStringLiteral("CREATE TRIGGER no_negative BEFORE UPDATE ON EMPL WHEN NEW.SUELDO < 0 "
                                "BEGIN SELECT RAISE(ABORT, 'El sueldo no puede ser negativo'); END;"));
    qry->Open();
    qry->Edit();
    qry->FieldByName(QStringLiteral("SUELDO"))->SetAsFloat(-1);
    qry->Post();
    qry->Next();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Berta B"));
    qry->Post();
    // Someone else changed the key of row 30: its delete finds nothing.
    qry->Next();
    qry->Delete();
    // Has to run after the delete was logged and before the apply: the log still holds key 30,
    // which no longer matches a row in the table.
    server->Exec(QStringLiteral("UPDATE EMPL SET COD_EMPL = 31 WHERE COD_EMPL = 30"));
    ASSERT_EQ(qry->ChangeCount(), 3);

    QStringList seen;
    // This parameter hides the fixture member of the same name. The value put in it here comes
    // back in AfterApplyUpdates, which is why the last entry ends in "tag".
    qry->BeforeApplyUpdates = [&](TClientDataSet*, Variant& owner) {
        seen << QStringLiteral("before");
        owner = QStringLiteral("tag");
    };
    qry->OnReconcileError = [&](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind,
                                TReconcileAction& action) {
        // The dataset stands on the refused row while the handler runs, even for a delete:
        // COD_EMPL still reads 30 for the row already removed locally. Kind 0 is the modification
        // and kind 2 the delete.
        seen << QStringLiteral("reconcile %1 %2 %3")
                    .arg(int(kind))
                    .arg(e.Message())
                    .arg(ds->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger());
        action = raSkip;
    };
    qry->AfterApplyUpdates = [&](TClientDataSet* ds, Variant& owner) {
        seen << QStringLiteral("after %1 %2").arg(ds->ApplyErrorCount()).arg(owner.AsString());
    };
    // Rows 10 and 30 are refused; row 20 sits between them and is still written, since -1 sets no
    // limit on errors.
    EXPECT_EQ(qry->ApplyUpdates(-1), 2);
    EXPECT_EQ(seen,
              (QStringList{"before", "reconcile 0 El sueldo no puede ser negativo 10",
                           "reconcile 2 " + LocalAppServer::RefusedByOtherUser() + " 30", "after 2 tag"}));
    // The applied row left the log; the refused ones stay pending.
    EXPECT_EQ(qry->ChangeCount(), 2);
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 20")).AsString(),
              QStringLiteral("Berta B"));

    // Cancel drops a refused change and puts the original values back.
    seen.clear();
    qry->OnReconcileError = [&](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction& action) {
        action = raCancel;
    };
    // Both rows are refused again, so the result is still 2; the cancel action then empties the
    // log without changing that count.
    EXPECT_EQ(qry->ApplyUpdates(-1), 2);
    EXPECT_EQ(qry->ChangeCount(), 0);
    EXPECT_EQ(qry->RecordCount(), 4); // the row whose delete was refused is back
    ASSERT_TRUE(qry->Locate(QStringLiteral("COD_EMPL"), 10));
    // The rejected -1 is gone and the original 1000.5 is back.
    EXPECT_DOUBLE_EQ(qry->FieldByName(QStringLiteral("SUELDO"))->AsFloat(), 1000.5);
}

TEST_F(EngineTest, MaxErrorsZeroRollsEverythingBack) {
    server->Exec(QStringLiteral("CREATE TRIGGER no_negative BEFORE UPDATE ON EMPL WHEN NEW.SUELDO < 0 "
                                "BEGIN SELECT RAISE(ABORT, 'negativo'); END;"));
    qry->Open();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Ana X"));
    qry->Post();
    qry->Next();
    qry->Edit();
    qry->FieldByName(QStringLiteral("SUELDO"))->SetAsFloat(-3);
    qry->Post();
    // The update of row 10 is valid and comes first, yet the refusal of row 20 undoes it too. The
    // result counts the one refused row, not the two that stay pending.
    EXPECT_EQ(qry->ApplyUpdates(0), 1);
    EXPECT_EQ(qry->ChangeCount(), 2); // nothing was written: the log stays whole
    EXPECT_EQ(server->Scalar(QStringLiteral("SELECT NOM_EMPL FROM EMPL WHERE COD_EMPL = 10")).AsString(),
              QStringLiteral("Ana"));
}

TEST_F(EngineTest, CancelUpdatesAndRefreshWithPendingChanges) {
    qry->Open();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Cambiada"));
    qry->Post();
    qry->Last();
    qry->Delete();
    qry->Append();
    qry->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(99);
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Nueva"));
    qry->Post();
    // Reloading would lose the three pending changes, so Refresh throws and leaves the log as it
    // was.
    EXPECT_THROW(qry->Refresh(), EDatabaseError);
    EXPECT_EQ(qry->ChangeCount(), 3);
    qry->CancelUpdates();
    EXPECT_EQ(qry->ChangeCount(), 0);
    // All three kinds are undone: 10 gets its name back, 123 returns and 99 disappears, which
    // makes 4 again.
    EXPECT_EQ(qry->RecordCount(), 4);
    EXPECT_FALSE(qry->Locate(QStringLiteral("COD_EMPL"), 99));
    ASSERT_TRUE(qry->Locate(QStringLiteral("COD_EMPL"), 123));
    qry->First();
    EXPECT_EQ(qry->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Ana"));
    // Changed behind the dataset's back, so the new name can reach it through the Refresh below.
    // Moving to row 20 first makes the kept position distinguishable from a jump to the first row.
    server->Exec(QStringLiteral("UPDATE EMPL SET NOM_EMPL = 'Ana Ref' WHERE COD_EMPL = 10"));
    qry->Next();
    qry->Refresh(); // keeps the position on the same key
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 20);
    qry->First();
    EXPECT_EQ(qry->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Ana Ref"));
}

TEST_F(EngineTest, InMemoryDataSetHasNoLogAndNoApply) {
    // Has neither provider nor server; its structure comes from the field definitions, which must
    // be added before CreateDataSet.
    auto* mem = new TClientDataSet(owner.get());
    mem->setObjectName(QStringLiteral("CdsRptErrores"));
    mem->FieldDefs().Add(QStringLiteral("LINEA"), TFieldType::ftInteger);
    mem->FieldDefs().Add(QStringLiteral("TEXTO"), TFieldType::ftString, 80);
    mem->CreateDataSet();
    EXPECT_TRUE(mem->Active());
    for (int i = 1; i <= 3; ++i) {
        mem->Append();
        mem->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(i);
        mem->FieldByName(QStringLiteral("TEXTO"))->SetAsString(QStringLiteral("error %1").arg(i));
        mem->Post();
    }
    mem->First();
    mem->Delete();
    EXPECT_EQ(mem->RecordCount(), 2);
    // Three posts and a delete leave no entries here, so ApplyUpdates has nothing to send and the
    // server is not called.
    EXPECT_EQ(mem->ChangeCount(), 0);
    EXPECT_EQ(mem->ApplyUpdates(-1), 0);
    mem->EmptyDataSet();
    EXPECT_TRUE(mem->IsEmpty());
    EXPECT_EQ(server->applyCalls, 0);
}
