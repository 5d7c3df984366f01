/*
 * Pins down which events a dataset fires, in what order, and what state it is in when one of them
 * throws. The handlers write to the fixture's shared log, which is cleared between actions so that
 * the comparison covers a single step. An exception in a before-event stops the action and reaches
 * the caller, with the state and cursor as they were. The later tests cover the posts and cancels
 * that navigation triggers by itself, the limits of the cursor, and an open that fails.
 */
#include "EngineFixture.h"

// Events, states, the silent abort in before-events, chaining, the implicit post.

TEST_F(EngineTest, EventOrderOfTheMainActions) {
    // Handlers are set before Open so that the events of opening are recorded too.
    qry->BeforeOpen = Logger("BeforeOpen");
    qry->AfterOpen = Logger("AfterOpen");
    qry->AfterScroll = Logger("AfterScroll");
    qry->BeforeScroll = Logger("BeforeScroll");
    qry->BeforeInsert = Logger("BeforeInsert");
    qry->OnNewRecord = [this](TDataSet* ds) {
        log << QStringLiteral("OnNewRecord");
        ds->FieldByName(QStringLiteral("TIP_EMPL"))->SetAsString(QStringLiteral("D"));
    };
    qry->AfterInsert = Logger("AfterInsert");
    qry->BeforePost = Logger("BeforePost");
    qry->AfterPost = Logger("AfterPost");
    qry->BeforeDelete = Logger("BeforeDelete");
    qry->AfterDelete = Logger("AfterDelete");
    qry->BeforeEdit = Logger("BeforeEdit");
    qry->AfterEdit = Logger("AfterEdit");
    TDataSource src;
    src.SetDataSet(qry);
    // States are logged as numbers: 1 is browse, 2 is edit and 3 is insert.
    src.OnStateChange = [this](TDataSource* s) { log << QStringLiteral("State:%1").arg(int(s->State())); };

    qry->Open();
    // The state change is announced before AfterOpen, so a handler of AfterOpen already finds the
    // dataset in browse.
    EXPECT_EQ(log, (QStringList{"BeforeOpen", "State:1", "AfterOpen", "AfterScroll"}));
    log.clear();
    qry->Append();
    EXPECT_FALSE(qry->Modified()); // defaults of OnNewRecord are not changes
    // The record being inserted is not counted until it is posted: still 4 here, 5 after the Post
    // below.
    EXPECT_EQ(qry->RecordCount(), 4);
    EXPECT_FALSE(qry->IsEmpty());
    qry->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(40);
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Eva"));
    qry->Post();
    // The scroll events belong to the insert, with BeforeScroll ahead of the state change. Posting
    // adds no scroll of its own.
    EXPECT_EQ(log, (QStringList{"BeforeInsert", "BeforeScroll", "State:3", "OnNewRecord", "AfterInsert",
                                "AfterScroll", "BeforePost", "State:1", "AfterPost"}));
    log.clear();
    qry->Edit();
    EXPECT_EQ(log, (QStringList{"BeforeEdit", "State:2", "AfterEdit"}));
    log.clear();
    qry->Delete(); // from Edit: BeforeDelete sees Edit, the edit is dropped
    EXPECT_EQ(log, (QStringList{"BeforeDelete", "BeforeScroll", "State:1", "AfterDelete", "AfterScroll"}));
    // The delete takes row 40 away again: 5 - 1 = 4. It was the last one, so the cursor falls back
    // to 123.
    EXPECT_EQ(qry->RecordCount(), 4);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(),
              123); // the previous, last was deleted
}

TEST_F(EngineTest, AbortInEachBeforeEventStopsTheActionSilently) {
    // One row of the table below. The slot is a pointer to member, so a single loop can plant the
    // aborting handler in whichever event the case names; prepare runs before that, action has to
    // throw EAbort, and check looks at what is left.
    struct Case {
        const char* name;
        TDataSetNotifyEvent TDataSet::*slot;
        std::function<void(TClientDataSet*)> prepare;
        std::function<void(TClientDataSet*)> action;
        // Receives the test as a parameter because most of the lambdas capture nothing and some
        // need its log.
        std::function<void(EngineTest*, TClientDataSet*)> check;
    };
    auto nom = [](TDataSet* ds) { return ds->FieldByName(QStringLiteral("NOM_EMPL")); };
    const Case cases[] = {
        {"BeforeOpen: stays closed", &TDataSet::BeforeOpen, [](TClientDataSet* ds) { ds->Close(); },
         [](TClientDataSet* ds) { ds->Open(); },
         [](EngineTest*, TClientDataSet* ds) { EXPECT_FALSE(ds->Active()); }},
        {"BeforeClose: stays open", &TDataSet::BeforeClose, nullptr, [](TClientDataSet* ds) { ds->Close(); },
         [](EngineTest*, TClientDataSet* ds) { EXPECT_EQ(ds->State(), dsBrowse); }},
        {"BeforeInsert: no new record", &TDataSet::BeforeInsert, nullptr,
         [](TClientDataSet* ds) { ds->Insert(); },
         [](EngineTest*, TClientDataSet* ds) {
             EXPECT_EQ(ds->State(), dsBrowse);
             EXPECT_EQ(ds->RecordCount(), 4);
             // The loop moves to the second row before the action, so 2 means that the cursor did
             // not move.
             EXPECT_EQ(ds->RecNo(), 2);
         }},
        {"OnNewRecord: record discarded, back on the previous one", &TDataSet::OnNewRecord, nullptr,
         [](TClientDataSet* ds) { ds->Insert(); },
         [](EngineTest* t, TClientDataSet* ds) {
             // By the time OnNewRecord runs the insert has already begun, so the abort has to undo
             // it: back to browse, on row 20, without AfterInsert.
             EXPECT_EQ(ds->State(), dsBrowse);
             EXPECT_EQ(ds->RecordCount(), 4);
             EXPECT_EQ(ds->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 20);
             EXPECT_FALSE(t->log.contains(QStringLiteral("AfterInsert")));
         }},
        {"BeforeEdit: stays browse", &TDataSet::BeforeEdit, nullptr, [](TClientDataSet* ds) { ds->Edit(); },
         [](EngineTest*, TClientDataSet* ds) { EXPECT_EQ(ds->State(), dsBrowse); }},
        {"BeforePost: stays edit with the values, nothing stored", &TDataSet::BeforePost,
         [nom](TClientDataSet* ds) {
             ds->Edit();
             nom(ds)->SetAsString(QStringLiteral("Nuevo"));
         },
         [](TClientDataSet* ds) { ds->Post(); },
         [nom](EngineTest*, TClientDataSet* ds) {
             // The abort refuses the post, not the edit: the typed value stays in the record and
             // the change log stays empty.
             EXPECT_EQ(ds->State(), dsEdit);
             EXPECT_EQ(nom(ds)->AsString(), QStringLiteral("Nuevo"));
             EXPECT_EQ(ds->ChangeCount(), 0);
         }},
        {"BeforeCancel: editing goes on", &TDataSet::BeforeCancel,
         [nom](TClientDataSet* ds) {
             ds->Edit();
             nom(ds)->SetAsString(QStringLiteral("Nuevo"));
         },
         [](TClientDataSet* ds) { ds->Cancel(); },
         [nom](EngineTest*, TClientDataSet* ds) {
             EXPECT_EQ(ds->State(), dsEdit);
             EXPECT_EQ(nom(ds)->AsString(), QStringLiteral("Nuevo"));
         }},
        {"BeforeDelete: nothing deleted", &TDataSet::BeforeDelete, nullptr,
         [](TClientDataSet* ds) { ds->Delete(); },
         [](EngineTest*, TClientDataSet* ds) {
             EXPECT_EQ(ds->RecordCount(), 4);
             EXPECT_EQ(ds->ChangeCount(), 0);
         }},
        {"BeforeScroll: the cursor stays", &TDataSet::BeforeScroll, nullptr,
         [](TClientDataSet* ds) { ds->Next(); },
         [](EngineTest* t, TClientDataSet* ds) {
             EXPECT_EQ(ds->RecNo(), 2);
             EXPECT_FALSE(t->log.contains(QStringLiteral("AfterScroll")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dataset for each case, so that an edit left open by one cannot affect the next.
        TClientDataSet* ds = MakeDataSet(QStringLiteral("QryCase"), QStringLiteral("DtsPEmpl"));
        ds->Open();
        // Starts from row 2, because on row 1 an unwanted jump to the start would go unnoticed.
        ds->Next();
        log.clear();
        ds->AfterInsert = Logger("AfterInsert");
        ds->AfterScroll = Logger("AfterScroll");
        if (c.prepare)
            c.prepare(ds);
        // Drops whatever prepare logged; the checks must see just the events of the action.
        log.clear();
        (ds->*c.slot) = [](TDataSet*) { Abort(); };
        EXPECT_THROW(c.action(ds), EAbort);
        c.check(this, ds);
        (ds->*c.slot) = nullptr;
        // The aborting handler is removed first so that destroying the dataset cannot run into it.
        delete ds;
    }
}

TEST_F(EngineTest, WrappersChainTheHandlerTheyFound) {
    qry->BeforePost = Logger("module");
    // The master form's pattern: its own check first, then the kept handler.
    TDataSetNotifyEvent kept = qry->BeforePost;
    // The handler is captured by value. Calling qry->BeforePost from in here instead would call
    // this same lambda again without end.
    qry->BeforePost = [this, kept](TDataSet* ds) {
        log << QStringLiteral("rights");
        if (kept)
            kept(ds);
    };
    // The audit trail's pattern: the kept handler first, then its own step.
    TDataSetNotifyEvent kept2 = qry->BeforePost;
    // kept2 holds the rights wrapper, which holds the module handler in turn. Post therefore runs
    // rights, module, audit, although module was assigned first.
    qry->BeforePost = [this, kept2](TDataSet* ds) {
        if (kept2)
            kept2(ds);
        log << QStringLiteral("audit");
    };
    qry->Open();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Z"));
    qry->Post();
    EXPECT_EQ(log, (QStringList{"rights", "module", "audit"}));
}

TEST_F(EngineTest, RequiredCheckRunsAfterBeforePost) {
    qry->Open();
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    ASSERT_TRUE(nom->Required()); // NOT NULL in the table
    // The error text shows this label instead of the field name.
    nom->SetDisplayLabel(QStringLiteral("Nombre"));
    qry->Append();
    qry->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(50);
    try {
        qry->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El campo 'Nombre' debe tener un valor"));
    }
    // A refused post loses nothing: the record is still being inserted with 50 in its key, so it
    // can be completed and posted again.
    EXPECT_EQ(qry->State(), dsInsert);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 50);
    // BeforePost may fill the required field (or refuse with its own text first).
    qry->BeforePost = [](TDataSet* ds) {
        if (ds->FieldByName(QStringLiteral("NOM_EMPL"))->IsNull())
            ds->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Sin nombre"));
    };
    // Passes now, because the handler fills the empty name before the required fields are checked.
    qry->Post();
    EXPECT_EQ(qry->State(), dsBrowse);
    EXPECT_EQ(nom->AsString(), QStringLiteral("Sin nombre"));
}

TEST_F(EngineTest, MovingAwayPostsModifiedAndCancelsUntouched) {
    qry->Open();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Ana B"));
    qry->Next(); // implicit post
    EXPECT_EQ(qry->ChangeCount(), 1);
    EXPECT_EQ(qry->RecNo(), 2);
    qry->Edit();
    // The count stays at 1, so an edit in which nothing was written leaves no entry in the log.
    qry->Next(); // nothing written: cancelled
    EXPECT_EQ(qry->ChangeCount(), 1);
    qry->OnNewRecord = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("TIP_EMPL"))->SetAsString(QStringLiteral("N"));
    };
    qry->Append();
    // The default "N" does not count as a modification, so leaving the record cancels it instead
    // of posting a row without key or name.
    qry->First(); // only defaults: the new record goes away
    EXPECT_EQ(qry->RecordCount(), 4);
    EXPECT_EQ(qry->ChangeCount(), 1);
    // A failing implicit post abandons the move and keeps the record in Edit.
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("Q"));
    // This time an ordinary database error, not an abort; it passes through Next to the caller
    // just the same.
    qry->BeforePost = [](TDataSet*) { throw EDatabaseError(QStringLiteral("no")); };
    EXPECT_THROW(qry->Next(), EDatabaseError);
    EXPECT_EQ(qry->State(), dsEdit);
    // The preceding First had put the cursor on row 1, and the failed move leaves it there.
    EXPECT_EQ(qry->RecNo(), 1);
}

TEST_F(EngineTest, NavigationEofBofAndEmptyDataSet) {
    qry->Open();
    int n = 0;
    // Eof turns true when Next tries to pass the last row, not on arriving there. All 4 rows are
    // counted and the cursor ends on the fourth.
    for (qry->First(); !qry->Eof(); qry->Next())
        ++n;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(qry->RecNo(), 4);
    qry->Last();
    // Last sets Eof at once, unlike reaching the same row with Next.
    EXPECT_TRUE(qry->Eof());
    // Returns the signed distance really moved: from 4 by -2 to 2.
    EXPECT_EQ(qry->MoveBy(-2), -2);
    EXPECT_EQ(qry->RecNo(), 2);
    qry->SetRecNo(4);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 123);

    qry->Close();
    qry->SetCommandText(QStringLiteral("SELECT * FROM EMPL WHERE COD_EMPL < :MINIMO"));
    // Parameter names are matched without regard to case. No key is below 0, so the result is
    // empty.
    qry->ParamByName(QStringLiteral("minimo"))->SetAsInteger(0);
    qry->Open();
    EXPECT_TRUE(qry->IsEmpty());
    EXPECT_TRUE(qry->Eof());
    EXPECT_TRUE(qry->Bof());
    // There is no row to delete, which is an error, whereas Edit below turns into an insert.
    EXPECT_THROW(qry->Delete(), EDatabaseError);
    qry->Edit(); // an empty dataset starts an insert
    EXPECT_EQ(qry->State(), dsInsert);
    qry->Cancel();
    EXPECT_TRUE(qry->IsEmpty());
}

TEST_F(EngineTest, OpenFailsWhenADeclaredFieldHasNoColumn) {
    NewField<TIntegerField>(qry, QStringLiteral("COD_EMPL"));
    // The query delivers no such column, so Open must fail and name this field, leaving the
    // dataset closed.
    NewField<TStringField>(qry, QStringLiteral("NO_HAY"), 10);
    try {
        qry->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NO_HAY' not found"));
    }
    EXPECT_FALSE(qry->Active());
    // Declared fields are components of the owner, found by name without regard to case.
    EXPECT_NE(FindComponent(owner.get(), QStringLiteral("qryemplcod_empl")), nullptr);
}
