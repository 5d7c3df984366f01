#include "support/ServerFixture.h"

#include "server/db/DbUtil.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using TValues = QList<QPair<QString, Variant>>;

TDeltaRow Insert(TValues values) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukInsert;
    r.newValues = std::move(values);
    return r;
}
TDeltaRow Modify(TValues old, TValues changed) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukModify;
    r.oldValues = std::move(old);
    r.newValues = std::move(changed);
    return r;
}
TDeltaRow Delete(TValues old) {
    TDeltaRow r;
    r.kind = TUpdateKind::ukDelete;
    r.oldValues = std::move(old);
    return r;
}

TValues Note(const QString& form, int number, const QString& topic) {
    return {{QStringLiteral("FOR_NOTA"), form},
            {QStringLiteral("RMT_NOTA"), number},
            {QStringLiteral("TEM_NOTA"), topic},
            {QStringLiteral("USU_NOTA"), QStringLiteral("DEMO")},
            {QStringLiteral("FEC_NOTA"),
             TDateTime::FromQDateTime(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 15)))},
            {QStringLiteral("LIT_NOTA"), QStringLiteral("Texto largo\r\ncon dos líneas")},
            {QStringLiteral("DTF_CALCULADO"), QStringLiteral("campo de otra tabla")}};
}

class ApplyTest : public ServerDbTest {
protected:
    TApplyResult Apply(const char* provider, std::vector<TDeltaRow> delta) {
        return Conn().AS_ApplyUpdates(QString::fromLatin1(provider), delta);
    }
    Db::TRows Notes() {
        auto db = Server().OpenDb();
        return Db::Query(
            *db, QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, LIT_NOTA FROM GN_NOTAS ORDER BY "
                                "FOR_NOTA, RMT_NOTA"));
    }
};

TEST_P(ApplyTest, InsertModifyDeleteThroughTheNotesProvider) {
    TApplyResult r =
        Apply("DtsPGnNotas", {Insert(Note(QStringLiteral("FrmNmEncar"), 1, QStringLiteral("Primera")))});
    EXPECT_EQ(r.applied, 1);
    EXPECT_TRUE(r.errors.isEmpty());
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0][3].AsString(), QStringLiteral("Texto largo\r\ncon dos líneas"));

    r = Apply("DtsPGnNotas", {Modify({{QStringLiteral("FOR_NOTA"), QStringLiteral("FrmNmEncar")},
                                      {QStringLiteral("RMT_NOTA"), 1},
                                      {QStringLiteral("TEM_NOTA"), QStringLiteral("Primera")}},
                                     {{QStringLiteral("TEM_NOTA"), QStringLiteral("Cambiada")}})});
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(Notes()[0][2].AsString(), QStringLiteral("Cambiada"));

    r = Apply("DtsPGnNotas", {Delete({{QStringLiteral("FOR_NOTA"), QStringLiteral("FrmNmEncar")},
                                      {QStringLiteral("RMT_NOTA"), 1}})});
    EXPECT_EQ(r.applied, 1);
    EXPECT_TRUE(Notes().empty());
}

TEST_P(ApplyTest, ChangeOfARowAnotherUserRemovedIsRefused) {
    Apply("DtsPGnNotas", {Insert(Note(QStringLiteral("F"), 1, QStringLiteral("Uno")))});
    auto other = Server().Connect();
    other->AS_ApplyUpdates(
        QStringLiteral("DtsPGnNotas"),
        {Delete({{QStringLiteral("FOR_NOTA"), QStringLiteral("F")}, {QStringLiteral("RMT_NOTA"), 1}})});
    const TValues key{{QStringLiteral("FOR_NOTA"), QStringLiteral("F")}, {QStringLiteral("RMT_NOTA"), 1}};
    for (const TDeltaRow& row :
         {Modify(key, {{QStringLiteral("TEM_NOTA"), QStringLiteral("Dos")}}), Delete(key)}) {
        const TApplyResult r = Apply("DtsPGnNotas", {row});
        EXPECT_EQ(r.applied, 0);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_EQ(r.errors[0].row, 0);
        EXPECT_EQ(r.errors[0].message,
                  QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    }
    EXPECT_TRUE(Notes().empty());
}

TEST_P(ApplyTest, ARefusedRowChangesNothingWhileTheOthersApply) {
    Apply("DtsPGnNotas", {Insert(Note(QStringLiteral("F"), 1, QStringLiteral("Existente")))});
    const TApplyResult r =
        Apply("DtsPGnNotas",
              {Insert(Note(QStringLiteral("F"), 2, QStringLiteral("Nueva"))),
               // The record number taken as highest plus one by two users at once: the second one collides.
               Insert(Note(QStringLiteral("F"), 1, QStringLiteral("Duplicada"))),
               Modify({{QStringLiteral("FOR_NOTA"), QStringLiteral("F")}, {QStringLiteral("RMT_NOTA"), 1}},
                      {{QStringLiteral("TEM_NOTA"), QStringLiteral("Editada")}}),
               Insert({{QStringLiteral("FOR_NOTA"), QStringLiteral("F")}, {QStringLiteral("RMT_NOTA"), 3}}),
               Insert(Note(QStringLiteral("F"), 4,
                           QStringLiteral("Un tema demasiado largo para los cincuenta caracteres "
                                          "del campo")))});
    EXPECT_EQ(r.applied, 2);
    ASSERT_EQ(r.errors.size(), 3);
    EXPECT_EQ(r.errors[0].row, 1);
    EXPECT_EQ(r.errors[0].message,
              QStringLiteral(
                  "El registro ya existe en la tabla GN_NOTAS: la llave o un valor único está repetido."));
    EXPECT_EQ(r.errors[1].row, 3);
    EXPECT_EQ(r.errors[1].message, QStringLiteral("El campo TEM_NOTA es obligatorio."));
    EXPECT_EQ(r.errors[2].row, 4);
    EXPECT_EQ(r.errors[2].message,
              QStringLiteral("El valor del campo TEM_NOTA excede la longitud máxima de 50 caracteres."));
    const Db::TRows rows = Notes();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2].AsString(), QStringLiteral("Editada"));
    EXPECT_EQ(rows[1][2].AsString(), QStringLiteral("Nueva"));
}

TEST_P(ApplyTest, GenericProviderResolvesIntoTheTableOfTheTextItRead) {
    // The audit trail's log dataset: an always-false query, then an insert with every column by position.
    const TProviderRecords shell = Conn().AS_GetRecords(
        QStringLiteral("DtsPTemporal"), {}, Variant(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0")));
    // Another text read in between through the same provider.
    Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                         Variant(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE")));
    TValues row;
    const VariantList values{QStringLiteral("E"),
                             QStringLiteral("DEMO"),
                             TDateTime::FromQDateTime(QDateTime(QDate(2025, 1, 31), QTime(17, 5, 0))),
                             QStringLiteral("NM_ENCAR"),
                             QStringLiteral("NOMBRE: Anterior = A, Actual = B"),
                             QStringLiteral("10.0.0.1"),
                             QStringLiteral("PC01"),
                             0.0,
                             Variant::Null()};
    for (int i = 0; i < shell.fields.size(); ++i)
        row.append({shell.fields[i].name, values[i]});
    const TApplyResult r = Conn().AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {Insert(row)});
    EXPECT_EQ(r.applied, 1);
    auto db = Server().OpenDb();
    const Db::TRows logged =
        Db::Query(*db, QStringLiteral("SELECT LOG_TIPO, LOG_TABL, LOG_FECH, RMT_LOGB FROM GN_LOGBO"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0][0].AsString(), QStringLiteral("E"));
    EXPECT_EQ(logged[0][1].AsString(), QStringLiteral("NM_ENCAR"));
    EXPECT_EQ(TDialect::DateTimeText(logged[0][2].AsDateTime()), QStringLiteral("2025-01-31 17:05:00"));
    EXPECT_FALSE(logged[0][3].IsNull());
}

TEST_P(ApplyTest, ServerOwnTablesAndJoinsAreNotWritable) {
    Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                         Variant(QStringLiteral("SELECT COD_USUA, NOM_USUA, PER_USUA FROM GN_USUAR")));
    const TValues key{{QStringLiteral("COD_USUA"), QStringLiteral("DEMO")}};
    EXPECT_THROW(
        Conn().AS_ApplyUpdates(QStringLiteral("DtsPTemporal"),
                               {Modify(key, {{QStringLiteral("PER_USUA"), QStringLiteral("SSSSSSSSS")}})}),
        Exception);
    EXPECT_THROW(Apply("DtsGnEmpre", {Delete({{QStringLiteral("COD_EMPR"), 1}})}), Exception);
    Conn().AS_GetRecords(
        QStringLiteral("DtsPTemporal"), {},
        Variant(QStringLiteral("SELECT A.COD_ARBO, N.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL N")));
    EXPECT_THROW(Conn().AS_ApplyUpdates(
                     QStringLiteral("DtsPTemporal"),
                     {Insert({{QStringLiteral("COD_ARBO"), 1}, {QStringLiteral("NOM_NIVE"), "X"}})}),
                 Exception);
}

ZEL_SERVER_DB_TESTS(ApplyTest);

} // namespace
