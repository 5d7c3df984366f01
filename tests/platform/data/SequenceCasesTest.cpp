/*
 * Plays short scripts of dataset operations and compares a one-line text of the final state with
 * the expected one. Each entry of `kCases` holds a function that receives the fixture, works on
 * its dataset or server and returns that text; the parameterised test runs it and does the
 * comparison. SetUp adds employee 50 to the base data, so the unfiltered view starts as
 * 10,20,30,50,123. The small helpers edit, delete and describe records, and the texts show
 * booleans as 1 or 0.
 */
#include "EngineFixture.h"

#include <QDateTime>

// Sequences of dataset operations and their outcome, one row each, every row on a fresh database:
// the filter after a post, links after a re-open while frozen, undoing the change log in any
// order, bookmarks, dates before the zero date.

namespace {

// `run` is handed the fixture as an argument because the table is a constant built before any test
// object exists.
struct SequenceCase {
    const char* name;
    // Runs the sequence on the fixture and describes what it left.
    std::function<QString(EngineTest& t)> run;
    const char* expected;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter. Without it a
// failing case would be reported as raw bytes instead of its name.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

QString Text(TDataSet* ds, const char* field) {
    return ds->FieldByName(QString::fromLatin1(field))->AsString();
}

// The codes in view order, without moving the cursor.
QString View(TDataSet* ds) {
    QStringList codes;
    TField* cod = ds->FieldByName(QStringLiteral("COD_EMPL"));
    // Rows are counted over the view, so records that are filtered out or deleted are missing from
    // the text.
    for (int row = 0; row < ds->RowCount(); ++row)
        codes << ds->RecordValue(row, cod).AsString();
    return codes.join(QLatin1Char(','));
}

// View, record count and the current record's code.
QString ViewState(TDataSet* ds) {
    return QStringLiteral("%1 n%2 @%3").arg(View(ds)).arg(ds->RecordCount()).arg(Text(ds, "COD_EMPL"));
}

// The dataset must already be editing or inserting; callers do Edit, Append or Insert first.
void Set(TDataSet* ds, const char* field, const Variant& v) {
    ds->FieldByName(QString::fromLatin1(field))->SetValue(v);
}

// Leaves the cursor on the edited record. The assertion leaves this helper only, not the calling
// case, so after a missing code the case runs on and its final text will usually differ too.
void EditName(TClientDataSet* ds, int code, const QString& name) {
    ASSERT_TRUE(ds->Locate(QStringLiteral("COD_EMPL"), code));
    ds->Edit();
    Set(ds, "NOM_EMPL", name);
    ds->Post();
}

void DeleteCode(TClientDataSet* ds, int code) {
    ASSERT_TRUE(ds->Locate(QStringLiteral("COD_EMPL"), code));
    ds->Delete();
}

// Must be called before ApplyUpdates. The same answer is given for every refused record, and it is
// captured by value because the handler outlives this call.
void Reconcile(TClientDataSet* ds, TReconcileAction answer) {
    ds->OnReconcileError = [answer](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction& a) {
        a = answer;
    };
}

// A control's link: the text it shows and whether it could be typed into.
struct ControlLink {
    // Members are destroyed in reverse order, so the link goes before the source it points to.
    TDataSource src;
    TFieldDataLink link;
    QString shown;
    explicit ControlLink(TDataSet* ds) {
        src.SetDataSet(ds);
        link.SetFieldName(QStringLiteral("NOM_EMPL"));
        // The handler keeps `this`, so a ControlLink has to stay where it was created and must not
        // be copied.
        link.OnDataChange = [this] {
            shown = link.Field() ? link.Field()->DisplayText() : QStringLiteral("-");
        };
        // Connected last, so that the field name and the handler are in place when the link first
        // receives data.
        link.SetDataSource(&src);
    }
    // "bound" compares pointers: a link still holding a field object from before a re-open would
    // give 0 even though the name is the same. A link without a field gives 0 as well.
    QString State(TDataSet* ds) const {
        return QStringLiteral("bound %1 writable %2 shows %3")
            .arg(link.Field() && link.Field() == ds->FindField(QStringLiteral("NOM_EMPL")))
            .arg(link.CanModify())
            .arg(shown);
    }
};

const SequenceCase kCases[] = {
    {"post of an edit the filter text refuses takes the record out of the view",
     [](EngineTest& t) {
         t.qry->SetFilter(QStringLiteral("TIP_EMPL = 'A'"));
         t.qry->SetFiltered(true);
         t.qry->Open(); // 10, 30
         // Open left the cursor on 10, so that is the record changed to type B. Once posted it
         // fails the filter and the cursor lands on 30.
         t.qry->Edit();
         Set(t.qry, "TIP_EMPL", "B");
         t.qry->Post();
         // The search for the hidden 10 fails and a failed Locate does not move the cursor, so
         // "@30" holds whichever side of the sum is evaluated first.
         return ViewState(t.qry) +
                QStringLiteral(" locate %1").arg(t.qry->Locate(QStringLiteral("COD_EMPL"), 10));
     },
     "30 n1 @30 locate 0"},
    {"post of an append OnFilterRecord refuses takes the record out of the view",
     [](EngineTest& t) {
         t.qry->OnFilterRecord = [](TDataSet* ds, bool& accept) {
             accept = ds->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger() == 2;
         };
         t.qry->SetFiltered(true);
         t.qry->Open(); // 30, 123
         t.qry->Append();
         Set(t.qry, "COD_EMPL", 60);
         Set(t.qry, "NOM_EMPL", "Fede");
         Set(t.qry, "COD_EMPR", 1);
         t.qry->Post();
         QStringList walked;
         // The walk ends on the last visible record, which is why the state afterwards says @123.
         for (t.qry->First(); !t.qry->Eof(); t.qry->Next())
             walked << Text(t.qry, "COD_EMPL");
         // The log count is 1: employee 60 is hidden from the view but is still waiting to be sent
         // to the server.
         return ViewState(t.qry) + " walk " + walked.join(',') +
                QStringLiteral(" log %1").arg(t.qry->ChangeCount());
     },
     "30,123 n2 @123 walk 30,123 log 1"},
    {"a refused change answered Cancel returns values the filter refuses",
     [](EngineTest& t) {
         // The trigger makes the server refuse any update of employee 20, which is what brings the
         // reconcile handler into play.
         t.server->Exec(QStringLiteral("CREATE TRIGGER no_a BEFORE UPDATE ON EMPL WHEN OLD.COD_EMPL = 20 "
                                       "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
         t.qry->Open();
         t.qry->Next(); // 20, type B
         t.qry->Edit();
         Set(t.qry, "TIP_EMPL", "A");
         t.qry->Post();
         // Set after the post, when 20 already carries type A and so passes. The Cancel answer
         // gives it back type B, and the view must drop it without a new filter call.
         t.qry->SetFilter(QStringLiteral("TIP_EMPL = 'A'"));
         t.qry->SetFiltered(true);
         const QString before = View(t.qry);
         Reconcile(t.qry, raCancel);
         // A limit of -1 lets the update run on however many records are refused.
         t.qry->ApplyUpdates(-1);
         return before + " -> " + View(t.qry);
     },
     "10,20,30 -> 10,30"},
    {"EnableControls after a close and re-open while frozen rebinds the controls",
     [](EngineTest& t) {
         ControlLink control(t.qry);
         t.qry->Open();
         // While frozen, the control gets no notice that its field was destroyed and replaced or
         // that the cursor moved to 20. EnableControls has to deliver both at once.
         t.qry->DisableControls();
         t.qry->Close();
         t.qry->Open(); // default fields made again
         t.qry->Next();
         t.qry->EnableControls();
         return control.State(t.qry);
     },
     "bound 1 writable 1 shows Berta"},
    {"EnableControls after a close while frozen leaves the controls inactive",
     [](EngineTest& t) {
         ControlLink control(t.qry);
         t.qry->Open();
         t.qry->DisableControls();
         t.qry->Close();
         // The dataset is closed by now, so there is no field to bind: the handler writes "-" and
         // typing is refused.
         t.qry->EnableControls();
         return control.State(t.qry) + QStringLiteral(" active %1").arg(control.link.Active());
     },
     "bound 0 writable 0 shows - active 0"},
    {"CancelUpdates puts deleted records back in their places",
     [](EngineTest& t) {
         t.qry->Open(); // 10, 20, 30, 50, 123
         // Employee 30 is edited and then deleted, so cancelling has to undo both steps: the
         // record returns with "carlos", not with the edited "Carlos".
         EditName(t.qry, 30, QStringLiteral("Carlos"));
         DeleteCode(t.qry, 10);
         DeleteCode(t.qry, 30);
         const QString before = View(t.qry);
         t.qry->CancelUpdates();
         t.qry->Locate(QStringLiteral("COD_EMPL"), 30);
         return before + " -> " + View(t.qry) + " " + Text(t.qry, "NOM_EMPL");
     },
     "20,50,123 -> 10,20,30,50,123 carlos"},
    {"deletes refused and answered Cancel come back in their places",
     [](EngineTest& t) {
         t.server->Exec(QStringLiteral(
             "CREATE TRIGGER no_delete BEFORE DELETE ON EMPL BEGIN SELECT RAISE(ABORT, 'no'); END;"));
         t.qry->Open();
         // Two neighbours at the start of the view are removed, so both must find their old place
         // again, not just be appended at the end.
         DeleteCode(t.qry, 10);
         DeleteCode(t.qry, 20);
         Reconcile(t.qry, raCancel);
         const int errors = t.qry->ApplyUpdates(-1);
         return QStringLiteral("%1 errors ").arg(errors) + View(t.qry) +
                QStringLiteral(" log %1").arg(t.qry->ChangeCount());
     },
     "2 errors 10,20,30,50,123 log 0"},
    {"an applied delete and a refused one answered Cancel",
     [](EngineTest& t) {
         t.server->Exec(
             QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON EMPL WHEN OLD.COD_EMPL = 30 "
                            "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
         t.qry->Open();
         DeleteCode(t.qry, 30);
         // The delete of 30 is refused and the delete of 20 goes through. Once applied, 20 is out
         // of the change log, so the CancelUpdates below must not bring it back.
         DeleteCode(t.qry, 20);
         Reconcile(t.qry, raCancel);
         t.qry->ApplyUpdates(-1);
         t.qry->CancelUpdates();
         return View(t.qry) + QStringLiteral(" log %1").arg(t.qry->ChangeCount());
     },
     "10,30,50,123 log 0"},
    {"UndoLastChange undoes the last change, whichever record it touched",
     [](EngineTest& t) {
         t.qry->Open();
         EditName(t.qry, 10, QStringLiteral("Ana X"));
         EditName(t.qry, 20, QStringLiteral("Berta X"));
         EditName(t.qry, 20, QStringLiteral("Berta Y"));
         DeleteCode(t.qry, 10);
         QStringList steps;
         // Called only after an undo. The first undo restores 10, so row 0 is Ana and row 1 is
         // Berta in each step.
         auto names = [&] {
             QString ana, berta;
             t.qry->WithRecord(0, [&] { ana = Text(t.qry, "NOM_EMPL"); });
             t.qry->WithRecord(1, [&] { berta = Text(t.qry, "NOM_EMPL"); });
             return QStringLiteral("%1/%2/%3").arg(ana, berta).arg(t.qry->ChangeCount());
         };
         // The steps run backwards: the delete of 10, "Berta Y", "Berta X", "Ana X". The count is
         // of changed records, not of changes, so it stays at 2 while Berta still has one of her
         // two edits. The loop ends when nothing is left to undo.
         while (t.qry->UndoLastChange(true))
             steps << names();
         return steps.join(QStringLiteral(" | "));
     },
     "Ana X/Berta Y/2 | Ana X/Berta X/2 | Ana X/Berta/1 | Ana/Berta/0"},
    {"UndoLastChange of an insert, then of the edit before it",
     [](EngineTest& t) {
         t.qry->Open();
         EditName(t.qry, 50, QStringLiteral("Elena X"));
         t.qry->Append();
         Set(t.qry, "COD_EMPL", 60);
         Set(t.qry, "NOM_EMPL", "Fede");
         t.qry->Post();
         t.qry->UndoLastChange(true);
         const QString first = View(t.qry) + QStringLiteral(" log %1").arg(t.qry->ChangeCount());
         // Passing true moves the cursor to the record that was undone, so the name read next is
         // that of employee 50.
         t.qry->UndoLastChange(true);
         return first + " / " + Text(t.qry, "NOM_EMPL") + QStringLiteral(" log %1").arg(t.qry->ChangeCount());
     },
     "10,20,30,50,123 log 1 / Elena log 0"},
    {"CompareBookmarks: a null bookmark sorts after every record",
     [](EngineTest& t) {
         t.qry->Open();
         const TBookmark first = t.qry->GetBookmark();
         t.qry->Last();
         const TBookmark last = t.qry->GetBookmark();
         // A default-constructed bookmark is the null one. The five results show that it sorts
         // after a real one from either side and equals itself.
         const TBookmark none;
         return QStringLiteral("%1 %2 %3 %4 %5")
             .arg(t.qry->CompareBookmarks(first, last))
             .arg(t.qry->CompareBookmarks(last, none))
             .arg(t.qry->CompareBookmarks(none, first))
             .arg(t.qry->CompareBookmarks(none, none))
             .arg(t.qry->CompareBookmarks(last, last));
     },
     "-1 -1 1 0 0"},
    {"CompareBookmarks: two deleted records never compare equal",
     [](EngineTest& t) {
         t.qry->Open();
         const TBookmark a = t.qry->GetBookmark();
         t.qry->Next();
         const TBookmark b = t.qry->GetBookmark();
         t.qry->Last();
         const TBookmark live = t.qry->GetBookmark();
         t.qry->First();
         // After the first delete the cursor stands on the next record, 20, so the second call
         // removes the record of `b`.
         t.qry->Delete();
         t.qry->Delete();
         // Compared in both directions, because an ordering is usable for sorting only if swapping
         // the arguments flips the sign.
         const int ab = t.qry->CompareBookmarks(a, b), ba = t.qry->CompareBookmarks(b, a);
         return QStringLiteral("valid %1 distinct %2 antisymmetric %3 after live %4 before null %5")
             .arg(t.qry->BookmarkValid(a))
             .arg(ab != 0)
             .arg(ab == -ba)
             .arg(t.qry->CompareBookmarks(live, a))
             .arg(t.qry->CompareBookmarks(a, TBookmark()));
     },
     "valid 0 distinct 1 antisymmetric 1 after live -1 before null -1"},
    {"no usable bookmark on an unposted new record",
     [](EngineTest& t) {
         t.qry->Open();
         t.qry->Next();
         t.qry->Insert();
         TBookmark bm = t.qry->GetBookmark();
         const QString during =
             QStringLiteral("null %1 valid %2").arg(bm.IsNull()).arg(t.qry->BookmarkValid(bm));
         Set(t.qry, "COD_EMPL", 15);
         Set(t.qry, "NOM_EMPL", "Quince");
         t.qry->Post();
         bm = t.qry->GetBookmark();
         // Moves away from the new record first, so that arriving at 15 is the work of
         // GotoBookmark.
         t.qry->First();
         t.qry->GotoBookmark(bm);
         return during + QStringLiteral(" posted valid %1 @%2")
                             .arg(t.qry->BookmarkValid(bm))
                             .arg(Text(t.qry, "COD_EMPL"));
     },
     "null 1 valid 0 posted valid 1 @15"},
    {"date-times before the zero date travel through the test server unchanged",
     [](EngineTest& t) {
         // Day zero of a TDateTime is 1899-12-30, and before it the time fraction counts away from
         // zero: 1899-12-29 06:00 is -1.25, not -0.75. Mixing up the two would shift the times of
         // these rows.
         t.server->Exec(QStringLiteral("CREATE TABLE HITO (ID INTEGER PRIMARY KEY, CUANDO DATETIME);"
                                       "INSERT INTO HITO VALUES (1, '1899-12-29 06:00:00');"
                                       "INSERT INTO HITO VALUES (2, '1800-03-01 18:30:00');"));
         t.server->AddProvider(QStringLiteral("DtsPHito"), QStringLiteral("SELECT * FROM HITO ORDER BY ID"),
                               QStringLiteral("ID"), QStringLiteral("HITO"));
         TClientDataSet* hito = t.MakeDataSet(QStringLiteral("CdsHito"), QStringLiteral("DtsPHito"));
         hito->Open();
         QStringList seen;
         for (hito->First(); !hito->Eof(); hito->Next())
             seen << hito->FieldByName(QStringLiteral("CUANDO"))
                         ->AsDateTime()
                         .ToQDateTime()
                         .toString(Qt::ISODate);
         hito->Append();
         Set(hito, "ID", 3);
         Set(hito, "CUANDO", TDateTime::FromQDateTime(QDateTime(QDate(1899, 12, 28), QTime(23, 0))));
         hito->Post();
         hito->ApplyUpdates(0);
         // Joining with an empty text makes SQLite return the stored characters instead of a
         // converted date. That is why this value has a blank between date and time, while the two
         // read through the field have a T.
         seen << t.server->Scalar(QStringLiteral("SELECT CUANDO || '' FROM HITO WHERE ID = 3")).AsString();
         return seen.join(QLatin1Char(' '));
     },
     "1899-12-29T06:00:00 1800-03-01T18:30:00 1899-12-28 23:00:00"},
};

class SequenceCases : public EngineTest, public ::testing::WithParamInterface<SequenceCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Comes after the base SetUp, which must have created the table. Type B and company 1 keep
        // employee 50 out of the filters used in the cases.
        server->Exec(QStringLiteral("INSERT INTO EMPL VALUES (50, 'Elena', 'B', 1500, NULL, 1);"));
    }
};

TEST_P(SequenceCases, EndAsExpected) {
    EXPECT_EQ(GetParam().run(*this).toStdString(), std::string(GetParam().expected));
}

// Test names may hold only letters, digits and underscores, so the sentences in the table cannot
// be used and the index is taken: the first row is case0. Inserting a row renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Engine, SequenceCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

} // namespace
