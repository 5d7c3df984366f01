/*
 * Checks a grid model, and the grid view on top of it, against the dataset they are bound to. The
 * tests change the dataset and compare the rows through ExpectMatchesDataSet, or act on the model
 * or view and look at the dataset, since the cursor and the current row have to follow each other
 * both ways. Where Qt's model tester is present it watches the fixture's model during these
 * changes, and its complaints are collected by a message handler and turned into a failure in
 * TearDown.
 */
#include "UiTestSupport.h"

#include "platform/ui/DBGrid.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

// The model tester comes with Qt's test library; the build links it for this program.
#if __has_include(<QAbstractItemModelTester>)
#include <QAbstractItemModelTester>
#define ZEL_HAVE_MODEL_TESTER 1
#endif

namespace {

// Fails the test on any complaint of Qt's model tester.
struct ModelTesterMessages {
    // Static because Qt takes a plain function pointer as message handler, which cannot carry an
    // object. The constructor empties the list so that one test does not inherit the complaints of
    // another.
    static inline QStringList failures;
    static inline QtMessageHandler previous = nullptr;
    // Keeps only warnings and worse from the model tester's category. Other messages go on to the
    // handler that was installed before, so normal logging is not lost.
    static void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg && ctx.category &&
            QByteArray(ctx.category).startsWith("qt.modeltest"))
            failures << msg;
        else if (previous)
            previous(type, ctx, msg);
    }
    ModelTesterMessages() {
        failures.clear();
        previous = qInstallMessageHandler(&Handler);
    }
    ~ModelTesterMessages() { qInstallMessageHandler(previous); }
};

struct DBGridTest : ::testing::Test {
    InstalledScriptedDialogs dialogs;
    CaughtExceptions caught;
    People people{{"Ana", "Beto", "Carla", "Dora", "Eli"}};
    // Declared before the model and the tester, so it is listening before they exist and is
    // removed only after they are destroyed.
    ModelTesterMessages messages;
    TDBGridModel model;
#ifdef ZEL_HAVE_MODEL_TESTER
    std::unique_ptr<QAbstractItemModelTester> tester;
#endif

    void SetUp() override {
        // The model gets its data before the tester is attached, so the tester starts on a filled
        // model and then follows its change signals.
        model.SetDataSource(people.src);
#ifdef ZEL_HAVE_MODEL_TESTER
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
#endif
    }
    void TearDown() override {
        for (const auto& i : caught.items)
            ADD_FAILURE() << "unexpected error: " << i.message.toStdString();
        caught.items.clear();
#ifdef ZEL_HAVE_MODEL_TESTER
        // The tester goes first, so it can add nothing more once the failures are read.
        tester.reset();
#endif
        EXPECT_TRUE(ModelTesterMessages::failures.isEmpty())
            << ModelTesterMessages::failures.join('\n').toStdString();
    }

    // The model's rows hold what the dataset holds, row by row, and its current row is the cursor's.
    void ExpectMatchesDataSet(const QStringList& names) {
        ASSERT_EQ(model.rowCount(), names.size());
        // The column is looked up by field because hidden fields and explicit columns shift the
        // positions.
        const int nameColumn = model.ColumnOf(people.F("NOMBRE"));
        for (int r = 0; r < names.size(); ++r)
            EXPECT_EQ(model.data(model.index(r, nameColumn)).toString(), names[r]) << "row " << r;
        // RecNo counts from 1 and rows from 0: on the third record RecNo is 3 and the current row
        // must be 2.
        EXPECT_EQ(model.CurrentRow(), people.ds->RecNo() - 1);
    }
};

} // namespace

TEST_F(DBGridTest, ColumnsAreTheVisibleFieldsWithTheirLabels) {
    people.F("NOMBRE")->SetDisplayLabel("Nombre");
    people.F("ACTIVO")->SetVisible(false);
    // Tells the model that labels and visibility have changed. Of the three fields ACTIVO is now
    // hidden, which leaves two columns.
    model.ColumnsChanged();
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "CODIGO");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Nombre");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "3");
    EXPECT_EQ(model.data(model.index(2, 0), TDBGridModel::RecNoRole).toInt(), 3);
    ExpectMatchesDataSet({"Ana", "Beto", "Carla", "Dora", "Eli"});

    // The first explicit column replaces the columns taken from the fields, so the count drops
    // from 2 to 1, and ClearColumns brings the field columns back. The colour number holds red in
    // its lowest byte, then green, then blue; here each part comes out as 233, a light grey.
    model.AddColumn("NOMBRE", "Empleado").Color =
        QColor(15329769 & 0xFF, (15329769 >> 8) & 0xFF, 15329769 >> 16);
    ASSERT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Empleado");
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    model.ClearColumns();
    EXPECT_EQ(model.columnCount(), 2);
}

TEST_F(DBGridTest, RowsFollowInsertsDeletesScrollsAndCancels) {
    QList<int> currents;
    // The connection ends with this object. It is declared after the list, so it is destroyed
    // first and the lambda cannot write to a list that is gone.
    QObject context;
    QObject::connect(&model, &TDBGridModel::currentRowChanged, &context, [&](int r) { currents << r; });

    people.ds->Next();
    people.ds->Next();
    ExpectMatchesDataSet({"Ana", "Beto", "Carla", "Dora", "Eli"});
    EXPECT_EQ(currents.last(), 2);

    people.ds->Insert(); // before Carla
    // The new record takes row 2, where the cursor stood, and pushes Carla to row 3. It counts as
    // a row before it is posted.
    ExpectMatchesDataSet({"Ana", "Beto", "", "Carla", "Dora", "Eli"});
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), "*");
    people.F("NOMBRE")->SetAsString("Berta");
    // The model shows the value of the record being edited, not just posted ones. With all three
    // fields visible, NOMBRE is column 1.
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Berta");
    people.ds->Post();
    ExpectMatchesDataSet({"Ana", "Beto", "Berta", "Carla", "Dora", "Eli"});

    people.ds->Append();
    ExpectMatchesDataSet({"Ana", "Beto", "Berta", "Carla", "Dora", "Eli", ""});
    people.ds->Cancel();
    ExpectMatchesDataSet({"Ana", "Beto", "Berta", "Carla", "Dora", "Eli"});

    people.ds->First();
    people.ds->Delete();
    ExpectMatchesDataSet({"Beto", "Berta", "Carla", "Dora", "Eli"});
    people.ds->Last();
    people.ds->Delete();
    ExpectMatchesDataSet({"Beto", "Berta", "Carla", "Dora"});

    people.ds->Edit();
    EXPECT_EQ(model.headerData(model.CurrentRow(), Qt::Vertical).toString(), "I");
    people.F("NOMBRE")->SetAsString("Dolores");
    people.ds->Post();
    ExpectMatchesDataSet({"Beto", "Berta", "Carla", "Dolores"});

    people.ds->SetFilter("CODIGO > 2");
    // Beto has code 2 and Berta was inserted without a code, so neither passes "CODIGO > 2". Carla
    // with 3 and Dolores with 4 remain.
    people.ds->SetFiltered(true);
    ExpectMatchesDataSet({"Carla", "Dolores"});
    people.ds->SetFiltered(false);
    // The move and the deletion of Beto happen while the controls are cut off, so the model has to
    // catch up with both when EnableControls is called.
    people.ds->DisableControls();
    people.ds->First();
    people.ds->Delete();
    people.ds->EnableControls();
    ExpectMatchesDataSet({"Berta", "Carla", "Dolores"});

    people.ds->Close();
    // A closed dataset gives an empty model with current row -1, and the same model has to fill
    // again when the dataset is created anew.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
    people.ds->CreateDataSet();
    people.Add(1, "Fabio", "S");
    ExpectMatchesDataSet({"Fabio"});
}

TEST_F(DBGridTest, SettingACellEditsTheRecordAndMovingPostsIt) {
    const QModelIndex cell = model.index(3, 1);
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEditable);
    // The cursor is on record 1 here. Writing to row 3 first has to move it to record 4 and then
    // start the edit, or the name would go to Ana.
    EXPECT_TRUE(model.setData(cell, "Diana"));
    EXPECT_EQ(people.ds->RecNo(), 4);
    EXPECT_EQ(people.ds->State(), dsEdit);
    // Leaving the row posts the pending edit before the cursor moves.
    model.SetCurrentRow(0);
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(people.ds->RecNo(), 1);
    ExpectMatchesDataSet({"Ana", "Beto", "Carla", "Diana", "Eli"});

    // Without auto-edit a browsing grid cannot be edited.
    people.src->SetAutoEdit(false);
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
    // The index from the start of the test can still be used, because no row was inserted or
    // removed since.
    EXPECT_FALSE(model.setData(cell, "x"));
}

TEST_F(DBGridTest, TheGridFollowsTheCursorAndARefusedPostKeepsItOnTheRecord) {
    // The grid brings its own model, so two models, this one and the fixture's, follow the same
    // data source in this test.
    TDBGrid grid(nullptr, "DBGFrm");
    grid.SetDataSource(people.src);
    grid.resize(400, 300);
    grid.show();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    people.ds->Last();
    EXPECT_EQ(grid.currentIndex().row(), 4);

    grid.setCurrentIndex(grid.GridModel()->index(1, 0));
    EXPECT_EQ(people.ds->RecNo(), 2);

    // Refuses to post an empty name, so clearing NOMBRE in record 2 makes the next change of row
    // fail.
    people.ds->BeforePost = [](TDataSet* ds) {
        if (ds->FieldByName("NOMBRE")->AsString().isEmpty())
            throw EDatabaseError("Falta el nombre");
    };
    people.ds->Edit();
    people.F("NOMBRE")->Clear();
    // The view is asked for row 3, but the move needs a post and the post throws. The error goes
    // to the handler, the cursor stays on record 2, still in edit, and the view has to return to
    // row 1 so that both agree.
    grid.setCurrentIndex(grid.GridModel()->index(3, 0));
    ASSERT_EQ(caught.items.size(), 1u);
    EXPECT_EQ(caught.items[0].message, "Falta el nombre");
    caught.items.clear();
    EXPECT_EQ(people.ds->State(), dsEdit);
    EXPECT_EQ(people.ds->RecNo(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    people.ds->Cancel();

    // Down at the last row appends; Up from the untouched new record cancels it.
    people.ds->Last();
    SendKey(&grid, Qt::Key_Down);
    EXPECT_EQ(people.ds->State(), dsInsert);
    EXPECT_EQ(grid.GridModel()->rowCount(), 6);
    EXPECT_EQ(grid.currentIndex().row(), 5);
    // The new record has no name, so posting it would be refused by BeforePost. It is cancelled
    // instead, and no error reaches the handler.
    SendKey(&grid, Qt::Key_Up);
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(grid.GridModel()->rowCount(), 5);

    // A key handler that clears the key swallows it.
    grid.OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    people.ds->Last();
    SendKey(&grid, Qt::Key_Down);
    EXPECT_EQ(people.ds->State(), dsBrowse);
}
