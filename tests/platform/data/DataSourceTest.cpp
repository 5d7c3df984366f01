/*
 * Checks how changes in a dataset reach controls and how control text gets back. The dataset
 * informs a data source, which passes the notice to its own handler and to the links attached to
 * it; edits typed into a control wait in the link until the dataset posts.
 */
#include "EngineFixture.h"

// Data sources and data links: notifications, frozen controls, AutoEdit, pending control text.

namespace {
// Stands in for a control and writes down the notices it gets. The log is borrowed, so it must
// outlive the link.
struct RecordingLink : TDataLink {
    QStringList* log;
    explicit RecordingLink(QStringList* l) : log(l) {}
    void ActiveChanged() override { *log << QStringLiteral("active %1").arg(Active()); }
    void EditingChanged() override { *log << QStringLiteral("editing %1").arg(Editing()); }
    void DataSetChanged() override { *log << QStringLiteral("dataset"); }
    // A null field means that the whole record may have changed, logged as "-".
    void RecordChanged(TField* f) override {
        *log << QStringLiteral("record %1").arg(f ? f->FieldName() : "-");
    }
};
} // namespace

TEST_F(EngineTest, DataSourceNotifiesAndFreezes) {
    TDataSource src;
    src.SetDataSet(qry);
    RecordingLink link(&log);
    link.SetDataSource(&src);
    QStringList changes;
    src.OnDataChange = [&](TDataSource*, TField* f) {
        changes << (f ? f->FieldName() : QStringLiteral("-"));
    };
    qry->Open();
    EXPECT_TRUE(link.Active());
    qry->Next();
    qry->Edit();
    qry->FieldByName(QStringLiteral("NOM_EMPL"))->SetAsString(QStringLiteral("B"));
    // Open, Next and Edit gave three whole-record notices; the write named its field.
    EXPECT_EQ(changes, (QStringList{"-", "-", "-", "NOM_EMPL"}));
    EXPECT_TRUE(link.Editing());
    qry->Cancel();

    changes.clear();
    log.clear();
    qry->DisableControls();
    // The calls nest, so two EnableControls are needed to thaw.
    qry->DisableControls();
    EXPECT_TRUE(qry->ControlsDisabled());
    qry->Last();
    qry->Edit();
    qry->EnableControls();
    EXPECT_TRUE(changes.isEmpty()); // still frozen: one level left
    qry->EnableControls();
    qry->EnableControls(); // an extra one is ignored
    EXPECT_FALSE(qry->ControlsDisabled());
    EXPECT_EQ(log, (QStringList{"editing 1", "dataset"})); // the state changed while frozen
    // The move and the edit made while frozen arrive as a single notice.
    EXPECT_EQ(changes, QStringList{"-"});
    qry->Cancel();

    qry->Close();
    EXPECT_FALSE(link.Active());
}

TEST_F(EngineTest, AutoEditAndPendingControlText) {
    TDataSource src;
    src.SetDataSet(qry);
    TFieldDataLink link;
    link.SetFieldName(QStringLiteral("NOM_EMPL"));
    link.SetDataSource(&src);
    QString controlText;
    link.OnDataChange = [&] { controlText = link.Field() ? link.Field()->Text() : QString(); };
    link.OnUpdateData = [&] { link.Field()->SetText(controlText); };
    qry->Open();
    ASSERT_NE(link.Field(), nullptr);
    EXPECT_EQ(controlText, QStringLiteral("Ana"));

    src.SetAutoEdit(false);
    // With AutoEdit off, the link may not put the dataset into edit, and it reports that by
    // returning false.
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(qry->State(), dsBrowse);
    src.SetAutoEdit(true);
    EXPECT_TRUE(link.Edit());
    // The user types; the text is written when the dataset posts.
    controlText = QStringLiteral("Ana Tecleada");
    // Marks the control's text as pending, so that Post asks for it through OnUpdateData before
    // storing the record.
    link.Modified();
    qry->Post();
    EXPECT_EQ(qry->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Ana Tecleada"));
    EXPECT_EQ(qry->ChangeCount(), 1);
}
