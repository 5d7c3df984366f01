#include "support/ServerFixture.h"

#include "AssignmentRows.h"

#include "platform/data/UnitBatch.h"
#include "remote/Protocol.h"
#include "server/db/DbUtil.h"

#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

// The save unit of the protocol: one server transaction over several requests, rolled back on
// request, on a lost connection and after its time limit; rows located "where changed"; the audit
// table takes inserts only; assignment numbers drawn inside the unit never collide.

namespace {

using AssignmentRows::Assignment;

class SaveUnitTest : public ServerDbTest {
protected:
    qint64 Count(const QString& sql) {
        auto db = Server().OpenDb();
        return Db::Scalar(*db, sql).AsInteger();
    }
    static TCallResult Call(RemoteConnection& c, const char* method, const VariantList& in = {}) {
        return c.AS_Call(QString::fromLatin1(method), in);
    }
    static void Sql(RemoteConnection& c, const QString& sql, const VariantList& values = {}) {
        VariantList in{sql};
        in.append(values);
        const TCallResult r = c.AS_Call(QStringLiteral("EjecutarSQL"), in);
        ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    }
    static TDeltaRow Note(int number, const QString& topic) {
        TDeltaRow r;
        r.kind = TUpdateKind::ukInsert;
        r.newValues = {{QStringLiteral("FOR_NOTA"), QStringLiteral("UNID")},
                       {QStringLiteral("RMT_NOTA"), number},
                       {QStringLiteral("TEM_NOTA"), topic}};
        return r;
    }
    const QString kNotes = QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'UNID'");
    const QString kRows = QStringLiteral("SELECT COUNT(*) FROM NM_CENCA WHERE NOM_CADE = 'UNIDAD'");
    const QString kInsertChain = QStringLiteral(
        "INSERT INTO NM_CENCA (COD_EMPR, SEC_CADE, NOM_CADE, COD_EMPL, NRO_CONT, FEC_INIC, FEC_FINA, "
        "ACT_ESTA) VALUES (1, :S, 'UNIDAD', 1, 'X', :F, :F, 'A')");
    const Variant kDay = TDateTime::FromQDate(QDate(2026, 9, 1));
};

TEST_P(SaveUnitTest, WritesOfSeveralRequestsCommitTogetherOrNotAtAll) {
    RemoteConnection& c = Conn();
    // Rolled back: neither the statement nor the apply stays; reads inside saw both.
    Call(c, Wire::kBeginUnit);
    Sql(c, kInsertChain, {900, kDay});
    EXPECT_EQ(c.AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {Note(1, QStringLiteral("a"))}).applied, 1);
    const TProviderRecords seen =
        c.AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                        QStringLiteral("SELECT COUNT(*) AS N FROM NM_CENCA WHERE NOM_CADE = 'UNIDAD'"));
    EXPECT_EQ(seen.rows.at(0).at(0).AsInteger(), 1);
    EXPECT_EQ(Count(kRows), 0) << "nothing is visible outside the unit before its commit";
    Call(c, Wire::kRollbackUnit);
    EXPECT_EQ(Count(kRows), 0);
    EXPECT_EQ(Count(kNotes), 0);

    // A refused row inside the unit undoes only itself; the commit keeps the rest.
    Call(c, Wire::kBeginUnit);
    Sql(c, kInsertChain, {901, kDay});
    EXPECT_EQ(c.AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {Note(2, QStringLiteral("b"))}).applied, 1);
    EXPECT_EQ(
        c.AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {Note(2, QStringLiteral("dup"))}).errors.size(), 1);
    Call(c, Wire::kCommitUnit);
    EXPECT_EQ(Count(kRows), 1);
    EXPECT_EQ(Count(kNotes), 1);

    // Misuse is a fault; a rollback without a unit is harmless.
    Call(c, Wire::kBeginUnit);
    EXPECT_THROW(Call(c, Wire::kBeginUnit), Exception);
    Call(c, Wire::kRollbackUnit);
    EXPECT_THROW(Call(c, Wire::kCommitUnit), Exception);
    EXPECT_EQ(Call(c, Wire::kRollbackUnit).result.AsInteger(), 0);
}

TEST_P(SaveUnitTest, ALostConnectionRollsTheUnitBackAndNothingRunsOutsideIt) {
    auto c = Server().Connect();
    Call(*c, Wire::kBeginUnit);
    Sql(*c, kInsertChain, {902, kDay});
    c->Disconnect();
    // The client remembers the lost unit: later requests are refused until its rollback.
    try {
        Sql(*c, kInsertChain, {903, kDay});
        FAIL() << "a request after the lost unit must not run on its own";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no se guardó nada"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Call(*c, Wire::kRollbackUnit).result.AsInteger(), 0);
    // The server rolled back when the connection ended.
    for (int i = 0; i < 50 && Count(kRows) != 0; ++i)
        QThread::msleep(20);
    EXPECT_EQ(Count(kRows), 0);
}

TEST_P(SaveUnitTest, AUnitPastItsTimeLimitIsRolledBackAndReleasesItsLocks) {
    Server().Context().SetUnitTimeoutMs(300);
    auto c = Server().Connect();
    Call(*c, Wire::kBeginUnit);
    Sql(*c, kInsertChain, {904, kDay});
    QThread::msleep(900);
    // Another session writes freely meanwhile (the unit's write lock is gone).
    auto other = Server().Connect();
    Sql(*other, kInsertChain, {905, kDay});
    try {
        Call(*c, Wire::kCommitUnit);
        FAIL() << "an expired unit does not commit";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("sin actividad"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Call(*c, Wire::kRollbackUnit).result.AsInteger(), 0);
    EXPECT_EQ(Count(kRows), 1);
    Sql(*c, kInsertChain, {906, kDay}); // the session works again after the rollback
    EXPECT_EQ(Count(kRows), 2);

    // A unit that has written nothing yet holds no lock and waits (the user may be answering a
    // question of the save before its writes).
    Call(*c, Wire::kBeginUnit);
    QThread::msleep(900);
    Sql(*c, kInsertChain, {907, kDay});
    Call(*c, Wire::kCommitUnit);
    EXPECT_EQ(Count(kRows), 3);
}

TEST_P(SaveUnitTest, AChangeOfARowAnotherUserChangedIsRefusedNotOverwritten) {
    auto a = Server().Connect();
    auto b = Server().Connect();
    a->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {Note(10, QStringLiteral("original"))});
    auto change = [](const QString& from, const QString& to) {
        TDeltaRow d;
        d.kind = TUpdateKind::ukModify;
        d.oldValues = {{QStringLiteral("FOR_NOTA"), QStringLiteral("UNID")},
                       {QStringLiteral("RMT_NOTA"), 10},
                       {QStringLiteral("TEM_NOTA"), from}};
        d.newValues = {{QStringLiteral("TEM_NOTA"), to}};
        return d;
    };
    // Both read "original"; the first save wins, the second finds the row changed.
    EXPECT_EQ(a->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {change("original", "de A")}).applied, 1);
    const TApplyResult second =
        b->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {change("original", "de B")});
    EXPECT_EQ(second.applied, 0);
    ASSERT_EQ(second.errors.size(), 1);
    EXPECT_EQ(second.errors[0].message,
              QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT TEM_NOTA FROM GN_NOTAS WHERE RMT_NOTA = 10")).AsString(),
              QStringLiteral("de A"));
    // A delete of what was read before the change is refused too; with what is there now it goes.
    TDeltaRow del = change("original", {});
    del.kind = TUpdateKind::ukDelete;
    del.newValues.clear();
    EXPECT_EQ(b->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {del}).errors.size(), 1);
    del.oldValues[2].second = QStringLiteral("de A");
    EXPECT_EQ(b->AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {del}).applied, 1);
}

TEST_P(SaveUnitTest, TheAuditTableTakesInsertsOnlyThroughAnApply) {
    const QString text = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
    TDeltaRow ins;
    ins.kind = TUpdateKind::ukInsert;
    ins.newValues = {{QStringLiteral("LOG_TIPO"), QStringLiteral("E")},
                     {QStringLiteral("LOG_USUA"), QStringLiteral("DEMO")},
                     {QStringLiteral("LOG_FECH"), kDay},
                     {QStringLiteral("LOG_TABL"), QStringLiteral("NM_ENCAR")}};
    const TApplyResult added = Conn().AS_ApplyUpdatesEx(QStringLiteral("DtsPTemporal"), {ins}, -1, text);
    ASSERT_EQ(added.applied, 1) << (added.errors.isEmpty() ? "" : added.errors[0].message.toStdString());
    const qint64 before = Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO"));
    TDeltaRow del;
    del.kind = TUpdateKind::ukDelete;
    del.oldValues = ins.newValues;
    TDeltaRow mod = del;
    mod.kind = TUpdateKind::ukModify;
    mod.newValues = {{QStringLiteral("LOG_USUA"), QStringLiteral("OTRO")}};
    for (const TDeltaRow& r : {del, mod}) {
        const TApplyResult res = Conn().AS_ApplyUpdatesEx(QStringLiteral("DtsPTemporal"), {r}, -1, text);
        EXPECT_EQ(res.applied, 0);
        ASSERT_EQ(res.errors.size(), 1);
        EXPECT_TRUE(res.errors[0].message.contains(QStringLiteral("solo admite registros nuevos")));
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO")), before);
}

// 32 clerks saving new assignments at once: each draws its number inside its own unit, so every
// save succeeds and no two share a number.
// The begin, the commit and a batch carry requests: one round trip each for the unit's first
// write, its last, and several in between.
TEST_P(SaveUnitTest, TheBeginTheCommitAndABatchCarryTheUnitsRequests) {
    RemoteConnection& c = Conn();
    auto carry = [&c](const char* carrier, const std::vector<UnitBatch::TItem>& items) {
        return c.AS_Call(QString::fromLatin1(carrier), {UnitBatch::EncodeItems(items)});
    };
    auto sql = [this](int sequence) {
        return UnitBatch::Call(QStringLiteral("EjecutarSQL"), {kInsertChain, sequence, kDay});
    };
    auto note = [](int n, const char* topic) {
        return UnitBatch::Apply(QStringLiteral("DtsPGnNotas"), {Note(n, QString::fromLatin1(topic))}, -1,
                                Variant::Null());
    };

    // The begin runs its statement inside the new unit; the commit's apply commits with it.
    TCallResult r = carry(Wire::kBeginUnit, {sql(910)});
    std::vector<UnitBatch::TAnswer> a = UnitBatch::DecodeAnswers(r.out);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_FALSE(a[0].Failed()) << a[0].FailureText().toStdString();
    EXPECT_EQ(a[0].call.out.value(0).AsInteger(), 1); // the statement's own answer: one row
    EXPECT_EQ(Count(kRows), 0) << "the unit is not committed yet";
    r = carry(Wire::kCommitUnit, {note(5, "c")});
    EXPECT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    EXPECT_EQ(UnitBatch::DecodeAnswers(r.out).at(0).applied.applied, 1);
    EXPECT_EQ(Count(kRows), 1);
    EXPECT_EQ(Count(kNotes), 1);
    EXPECT_THROW(Call(c, Wire::kCommitUnit), Exception) << "the carrying commit ended the unit";

    // A row the commit's apply refuses: nothing of the unit is saved, the refusal is answered.
    Call(c, Wire::kBeginUnit);
    Sql(c, kInsertChain, {911, kDay});
    r = carry(Wire::kCommitUnit, {note(6, "d"), note(5, "dup")});
    EXPECT_EQ(r.result.AsInteger(), 1);
    a = UnitBatch::DecodeAnswers(r.out);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_FALSE(a[0].Failed());
    ASSERT_EQ(a[1].applied.errors.size(), 1);
    EXPECT_EQ(r.error, a[1].applied.errors[0].message);
    EXPECT_EQ(Count(kRows), 1);
    EXPECT_EQ(Count(kNotes), 1);
    EXPECT_EQ(Call(c, Wire::kRollbackUnit).result.AsInteger(), 0);

    // A batch runs its items in order and stops after the first that fails.
    Call(c, Wire::kBeginUnit);
    r = carry(UnitBatch::kBatch, {sql(912),
                                  UnitBatch::Call(QStringLiteral("EjecutarSQL"),
                                                  {QStringLiteral("UPDATE NM_NOEXISTE SET A = 1")}),
                                  note(7, "e")});
    a = UnitBatch::DecodeAnswers(r.out);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(a[1].Failed());
    Call(c, Wire::kCommitUnit);
    EXPECT_EQ(Count(kRows), 2) << "what ran before the failure belongs to the unit";
    EXPECT_EQ(Count(kNotes), 1) << "nothing after the failure ran";

    // Items never end the unit nor carry items of their own; a malformed list is a fault.
    a = UnitBatch::DecodeAnswers(
        carry(UnitBatch::kBatch, {UnitBatch::Call(QStringLiteral("confirmartransaccion"), {})}).out);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a[0].fault.contains(QStringLiteral("no puede llevar"))) << a[0].fault.toStdString();
    for (const Variant& bad :
         {Variant(QStringLiteral("x")), Variant(VariantList{Variant(VariantList{QStringLiteral("call")})}),
          Variant(
              VariantList(UnitBatch::kMaxItems + 1,
                          Variant(VariantList{QStringLiteral("call"), QStringLiteral("BuscarFechaServidor"),
                                              Variant(VariantList{})})))})
        EXPECT_THROW(c.AS_Call(QString::fromLatin1(UnitBatch::kBatch), {bad}), Exception);
    EXPECT_THROW(c.AS_Call(QString::fromLatin1(Wire::kBeginUnit), {Variant(QStringLiteral("x"))}), Exception);
    EXPECT_THROW(Call(c, Wire::kCommitUnit), Exception) << "a malformed begin opens no unit";
}

TEST_P(SaveUnitTest, ConcurrentSavesDrawDifferentNumbersAndAllSucceed) {
    constexpr int kClerks = 32;
    std::atomic<int> failures{0};
    std::vector<int> numbers(kClerks, 0);
    std::vector<std::string> why(kClerks);
    auto save = [&](int i) {
        try {
            auto c = Server().Connect();
            Call(*c, Wire::kBeginUnit);
            const TCallResult n =
                Call(*c, "GenerarRMT", {1, QStringLiteral("NM_ENCAR"), QStringLiteral("RMT_ENCA")});
            if (n.result.AsInteger() != 0)
                throw Exception(n.error);
            numbers[std::size_t(i)] = n.out.at(0).AsInteger();
            const TApplyResult r =
                c->AS_ApplyUpdates(QStringLiteral("DtsPNmEncar"),
                                   {Assignment(numbers[std::size_t(i)], QDate(2027, 1, 1).addDays(7 * i))});
            if (r.applied != 1)
                throw Exception(r.errors.value(0).message);
            Call(*c, Wire::kCommitUnit);
        } catch (const Exception& e) {
            why[std::size_t(i)] = e.Message().toStdString();
            ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClerks; ++i)
        threads.emplace_back(save, i);
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kClerks; ++i)
        EXPECT_TRUE(why[std::size_t(i)].empty()) << i << ": " << why[std::size_t(i)];
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), std::size_t(kClerks));
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND FEC_INIC >= '2027-01-01'")),
              kClerks);
}

} // namespace

ZEL_SERVER_DB_TESTS(SaveUnitTest);
