#include "support/ServerFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class DatesTest : public ServerDbTest {};

// New notes of form `form`, one per date-time, numbered from 1, the date-time as the alert date.
std::vector<TDeltaRow> NotesAt(const QString& form, const QList<QDateTime>& times) {
    std::vector<TDeltaRow> delta;
    for (int i = 0; i < times.size(); ++i) {
        TDeltaRow r;
        r.kind = TUpdateKind::ukInsert;
        r.newValues = {{QStringLiteral("FOR_NOTA"), form},
                       {QStringLiteral("RMT_NOTA"), i + 1},
                       {QStringLiteral("TEM_NOTA"), QStringLiteral("T")},
                       {QStringLiteral("FEC_ALER"), TDateTime::FromQDateTime(times[i])}};
        delta.push_back(r);
    }
    return delta;
}

TEST_P(DatesTest, DatesRoundTripAndCompareInOrder) {
    const QList<QDateTime> times{
        QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)),
        QDateTime(QDate(2025, 1, 1), QTime(9, 5, 7)), QDateTime(QDate(2025, 10, 2), QTime(12, 0, 0))};
    ASSERT_EQ(
        Conn().AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), NotesAt(QStringLiteral("D"), times)).applied,
        4);

    const TProviderRecords all = Conn().AS_GetRecords(
        QStringLiteral("DtsPTemporal"), {},
        Variant(QStringLiteral(
            "SELECT RMT_NOTA, FEC_ALER FROM GN_NOTAS WHERE FOR_NOTA = 'D' ORDER BY FEC_ALER DESC")));
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.fields[1].type, TFieldType::ftDateTime);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all.rows[i][0].AsInteger(), 4 - i);
        ASSERT_EQ(all.rows[i][1].VarType(), TVarType::Date);
        EXPECT_EQ(all.rows[i][1].AsDateTime().ToQDateTime(), times[3 - i]);
    }
    // BETWEEN with bound dates: the first day of the year, whole.
    const TProviderRecords day = Conn().AS_GetRecords(
        QStringLiteral("DtsPTemporal"),
        {{QStringLiteral("DESDE"), TDateTime::FromQDate(QDate(2025, 1, 1))},
         {QStringLiteral("HASTA"),
          TDateTime::FromQDateTime(QDateTime(QDate(2025, 1, 1), QTime(23, 59, 59)))}},
        Variant(QStringLiteral(
            "SELECT RMT_NOTA FROM GN_NOTAS WHERE FEC_ALER BETWEEN :DESDE AND :HASTA ORDER BY 1")));
    ASSERT_EQ(day.rows.size(), 2u);
    EXPECT_EQ(day.rows[0][0].AsInteger(), 2);
    EXPECT_EQ(day.rows[1][0].AsInteger(), 3);
    // A modification located by a date key value and a date set through EjecutarSQL.
    const TCallResult r =
        Conn().AS_Call(QStringLiteral("EjecutarSQL"),
                       {QStringLiteral("UPDATE GN_NOTAS SET FEC_NOTA = :F WHERE FEC_ALER < :F"),
                        TDateTime::FromQDateTime(QDateTime(QDate(2025, 1, 1), QTime(9, 5, 7)))});
    ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    EXPECT_EQ(r.out[0].AsInteger(), 2);
}

// Before the zero date the day part counts backwards and the time forwards (-1.25 is the day
// before at 06:00): written through an apply, read back through a provider, over the wire.
TEST_P(DatesTest, DateTimesBeforeTheZeroDateRoundTrip) {
    const QList<QDateTime> times{QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
                                 QDateTime(QDate(1800, 3, 1), QTime(18, 30, 15)),
                                 QDateTime(QDate(1899, 12, 30), QTime(23, 0))};
    ASSERT_EQ(
        Conn().AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), NotesAt(QStringLiteral("V"), times)).applied,
        3);
    const TProviderRecords all = Conn().AS_GetRecords(
        QStringLiteral("DtsPTemporal"), {},
        Variant(QStringLiteral(
            "SELECT RMT_NOTA, FEC_ALER FROM GN_NOTAS WHERE FOR_NOTA = 'V' ORDER BY RMT_NOTA")));
    ASSERT_EQ(all.rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(all.rows[i][1].AsDateTime().ToQDateTime(), times[i]) << i;
}

ZEL_SERVER_DB_TESTS(DatesTest);

} // namespace
