// The error limit of an apply and the client's command text that names the table an apply of the
// generic provider goes to, over the real server on each database.
#include "support/ServerFixture.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "server/db/DbUtil.h"

#include <gtest/gtest.h>

namespace {

using TValues = QList<QPair<QString, Variant>>;

const QString kForm = QStringLiteral("FrmLimite");

TDeltaRow Insert(int number, const QString& topic) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukInsert;
    r.newValues = {{QStringLiteral("FOR_NOTA"), kForm},
                   {QStringLiteral("RMT_NOTA"), number},
                   {QStringLiteral("TEM_NOTA"), topic}};
    return r;
}
TDeltaRow Modify(int number, const QString& topic) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukModify;
    r.oldValues = {{QStringLiteral("FOR_NOTA"), kForm}, {QStringLiteral("RMT_NOTA"), number}};
    r.newValues = {{QStringLiteral("TEM_NOTA"), topic}};
    return r;
}
TDeltaRow Delete(int number) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukDelete;
    r.oldValues = {{QStringLiteral("FOR_NOTA"), kForm}, {QStringLiteral("RMT_NOTA"), number}};
    return r;
}

class ApplyLimitTest : public ServerDbTest {
protected:
    // The note numbers of the form, in order.
    QList<int> Notes(const QString& form = kForm) {
        auto db = Server().OpenDb();
        QList<int> out;
        for (const auto& row : Db::Query(
                 *db, QStringLiteral("SELECT RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F ORDER BY RMT_NOTA"),
                 {{QStringLiteral("F"), form}}))
            out.append(row[0].AsInteger());
        return out;
    }
    std::unique_ptr<TClientDataSet> Temporal(const QString& sql, const QString& form) {
        auto ds = std::make_unique<TClientDataSet>(nullptr);
        ds->setObjectName(QStringLiteral("CdsTemporal"));
        ds->SetProviderName(QStringLiteral("DtsPTemporal"));
        ds->SetRemoteServer(&Conn());
        ds->SetCommandText(sql);
        ds->ParamByName(QStringLiteral("P_FOR"))->SetAsString(form);
        return ds;
    }
};

TEST_P(ApplyLimitTest, MoreRefusedRowsThanTheLimitRollTheWholeApplyBack) {
    ASSERT_EQ(Conn()
                  .AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {Insert(1, QStringLiteral("Existente"))})
                  .applied,
              1);
    // Refused: row 1 (the key exists), row 3 (no such note), row 4 (no such note).
    const std::vector<TDeltaRow> delta{Insert(2, QStringLiteral("Dos")),
                                       Insert(1, QStringLiteral("Repetida")),
                                       Insert(3, QStringLiteral("Tres")),
                                       Modify(9, QStringLiteral("Nueve")),
                                       Delete(8),
                                       Insert(4, QStringLiteral("Cuatro"))};
    struct Case {
        int maxErrors;
        int applied;
        QList<int> refused;
        QList<int> notes; // afterwards
    };
    const Case cases[] = {
        {-1, 3, {1, 3, 4}, {1, 2, 3, 4}}, // no limit: what can be applied is
        {0, 0, {1}, {1}},                 // the first refusal ends it
        {1, 0, {1, 3}, {1}},              // the second refusal passes the limit: rows 4 and 5 never run
        {2, 0, {1, 3, 4}, {1}},
        {3, 3, {1, 3, 4}, {1, 2, 3, 4}}, // within the limit: the good rows stay
        {10, 3, {1, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxErrors);
        const TApplyResult r = Conn().AS_ApplyUpdatesMax(QStringLiteral("DtsPGnNotas"), delta, c.maxErrors);
        EXPECT_EQ(r.applied, c.applied);
        QList<int> refused;
        for (const TApplyError& e : r.errors)
            refused.append(e.row);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(Notes(), c.notes);
        auto db = Server().OpenDb();
        Db::Exec(*db, QStringLiteral("DELETE FROM GN_NOTAS WHERE FOR_NOTA = :F AND RMT_NOTA > 1"),
                 {{QStringLiteral("F"), kForm}});
    }
    // With no refusal a limit of 0 applies everything; a limit on a plain apply is none.
    EXPECT_EQ(Conn()
                  .AS_ApplyUpdatesMax(QStringLiteral("DtsPGnNotas"),
                                      {Insert(5, QStringLiteral("Cinco")), Modify(1, QStringLiteral("Otra"))},
                                      0)
                  .applied,
              2);
    EXPECT_EQ(Notes(), (QList<int>{1, 5}));
}

TEST_P(ApplyLimitTest, ClientDataSetKeepsItsLogWhenTheLimitIsPassed) {
    auto ds = Temporal(QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = "
                                      ":P_FOR ORDER BY RMT_NOTA"),
                       kForm);
    ds->Open();
    auto add = [&](int number) {
        ds->Append();
        ds->FieldByName(QStringLiteral("FOR_NOTA"))->SetAsString(kForm);
        ds->FieldByName(QStringLiteral("RMT_NOTA"))->SetAsInteger(number);
        ds->FieldByName(QStringLiteral("TEM_NOTA"))->SetAsString(QStringLiteral("Nota"));
        ds->Post();
    };
    add(1);
    add(2);
    add(1); // the same key twice: the second insert is refused
    EXPECT_EQ(ds->ApplyUpdates(0), 1);
    EXPECT_EQ(ds->ChangeCount(), 3);
    EXPECT_TRUE(Notes().isEmpty());

    EXPECT_EQ(ds->ApplyUpdates(-1), 1);
    EXPECT_EQ(ds->ChangeCount(), 1); // only the refused row is left
    EXPECT_EQ(Notes(), (QList<int>{1, 2}));
}

TEST_P(ApplyLimitTest, GenericProviderAppliesIntoTheTableOfTheDatasetsText) {
    const QString form = QStringLiteral("FrmTextos");
    TDeltaRow file;
    file.kind = TUpdateKind::ukInsert;
    file.newValues = {{QStringLiteral("FOR_NOTA"), form},
                      {QStringLiteral("RMT_NOTA"), 1},
                      {QStringLiteral("RUT_FILE"), QStringLiteral("a.txt")}};
    ASSERT_EQ(Conn().AS_ApplyUpdates(QStringLiteral("DtsPGnNfile"), {file}).applied, 1);
    TDeltaRow note = Insert(1, QStringLiteral("Nota"));
    note.newValues[0].second = form;
    ASSERT_EQ(Conn().AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {note}).applied, 1);

    // The files' text is read last and holds every field of the notes' text, so a guess from the
    // texts read would send the notes' change to the files.
    auto notes =
        Temporal(QStringLiteral("SELECT FOR_NOTA, RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :P_FOR"), form);
    auto files = Temporal(
        QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, RUT_FILE FROM GN_NFILE WHERE FOR_NOTA = :P_FOR"), form);
    notes->Open();
    files->Open();
    auto renumber = [](TClientDataSet& ds, int number) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("RMT_NOTA"))->SetAsInteger(number);
        ds.Post();
        return ds.ApplyUpdates(-1);
    };
    auto db = Server().OpenDb();
    auto number = [&](const char* table) {
        return Db::Scalar(
                   *db,
                   QStringLiteral("SELECT RMT_NOTA FROM %1 WHERE FOR_NOTA = :F").arg(QLatin1String(table)),
                   {{QStringLiteral("F"), form}})
            .AsInteger();
    };
    EXPECT_EQ(renumber(*notes, 5), 0);
    EXPECT_EQ(number("GN_NOTAS"), 5);
    EXPECT_EQ(number("GN_NFILE"), 1);
    EXPECT_EQ(renumber(*files, 7), 0);
    EXPECT_EQ(number("GN_NFILE"), 7);
    EXPECT_EQ(number("GN_NOTAS"), 5);

    // A text that names no single table, a server table or no query sends nothing anywhere.
    const std::vector<TDeltaRow> change{Modify(1, QStringLiteral("X"))};
    for (const char* text :
         {"SELECT N.FOR_NOTA, N.RMT_NOTA FROM GN_NOTAS N JOIN GN_NFILE F ON F.FOR_NOTA = N.FOR_NOTA",
          "SELECT * FROM GN_USUAR", "DELETE FROM GN_NOTAS"})
        EXPECT_THROW(Conn().AS_ApplyUpdatesEx(QStringLiteral("DtsPTemporal"), change, -1,
                                              Variant(QString::fromLatin1(text))),
                     Exception)
            << text;
}

ZEL_SERVER_DB_TESTS(ApplyLimitTest);

} // namespace
