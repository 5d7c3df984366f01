/*
 * These tests call the server's remote methods by name as a logged-in user and check the three
 * parts of each answer: the result, the error text and the output values. A refusal the method
 * itself decides comes back as a non-zero result with a text, while a method name the server does
 * not know raises an exception on the client. Effects on the data are read back through a separate
 * database connection, so they must be committed by the time the call has answered.
 */
#include "support/ServerFixture.h"

#include "server/db/DbUtil.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class MethodsTest : public ServerDbTest {
protected:
    TCallResult Call(const char* method, const VariantList& in) {
        return Conn().AS_Call(QString::fromLatin1(method), in);
    }
    // The statement is the first argument and its values follow, in the order the server is to
    // bind them.
    TCallResult Sql(const QString& sql, VariantList values = {}) {
        VariantList in{sql};
        in.append(values);
        return Call("EjecutarSQL", in);
    }
};

TEST_P(MethodsTest, EjecutarSqlBindsValuesInTheOrderOfFirstAppearance) {
    // Five parameter marks but three names, so three values: :INI takes NUEVO, :LANG takes 3 and
    // :EMP takes 1, and the later :EMP and :INI use the same values again. Company 1 matches;
    // company 2 would match only if its INI_EMPR were already NUEVO, so one row is changed.
    const TCallResult r =
        Sql(QStringLiteral("UPDATE GN_EMPRE SET INI_EMPR = :INI, COD_LANG = :LANG WHERE COD_EMPR = "
                           ":EMP OR (COD_EMPR = :EMP + 1 AND INI_EMPR = :INI)"),
            {QStringLiteral("NUEVO"), 3, 1});
    ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.out[0].AsInteger(), 1);
    auto db = Server().OpenDb();
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT INI_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).AsString(),
              QStringLiteral("NUEVO"));
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COD_LANG FROM GN_EMPRE WHERE COD_EMPR = 1")).AsInteger(),
              3);
}

TEST_P(MethodsTest, EjecutarSqlAnswersFailuresWithResultOneAndAText) {
    struct Case {
        QString sql;
        VariantList values;
        QString error; // empty: any text
    };
    // The statements fail at different points: an unknown table, a kind of statement that is not
    // admitted, a second statement after the semicolon, two parameters with one value, a table
    // clients may not modify, and a key that is already taken.
    const Case cases[] = {
        {QStringLiteral("UPDATE GN_NOEXISTE SET A = 1"), {}, {}},
        {QStringLiteral("CREATE TABLE X (A INTEGER)"),
         {},
         QStringLiteral(
             "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE.")},
        {QStringLiteral("DROP TABLE GN_NOTAS"),
         {},
         QStringLiteral(
             "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE.")},
        {QStringLiteral("ATTACH DATABASE '/tmp/x.db' AS X"),
         {},
         QStringLiteral(
             "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE.")},
        {QStringLiteral("DELETE FROM GN_NOTAS; DROP TABLE GN_EMPRE"),
         {},
         QStringLiteral("Solo se permite una sentencia SQL por solicitud.")},
        {QStringLiteral("UPDATE GN_EMPRE SET COD_LANG = :A WHERE COD_EMPR = :B"),
         {1},
         QStringLiteral("La sentencia tiene 2 parámetros y se recibieron 1 valores.")},
        {QStringLiteral("UPDATE GN_USUAR SET TIP_USUA = 'C'"),
         {},
         QStringLiteral(
             "La sentencia SQL no está permitida: la tabla GN_USUAR solo se modifica desde el servidor.")},
        {QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'DUPLICADO')"),
         {},
         QStringLiteral("El registro ya existe: la llave o un valor único está repetido.")},
    };
    for (const Case& c : cases) {
        const TCallResult r = Sql(c.sql, c.values);
        EXPECT_EQ(r.result.AsInteger(), 1) << c.sql.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << c.sql.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(r.error, c.error) << c.sql.toStdString();
        }
    }
    // An error text alone does not prove that nothing ran. GN_EMPRE is the table the second half
    // of the two-part text would have dropped, and X the one the CREATE would have made.
    auto db = Server().OpenDb();
    EXPECT_TRUE(db->TableNames().contains(QStringLiteral("GN_EMPRE")));
    EXPECT_FALSE(db->TableNames().contains(QStringLiteral("X")));
}

TEST_P(MethodsTest, GroupDeleteStatementsOfTheClientRunOnBothEngines) {
    auto db = Server().OpenDb();
    // Rows 1, 2 and 3 go in. The first delete takes row 1, the second takes those above 2, which
    // is row 3, and row 2 is left for the final count of 1.
    for (int i = 1; i <= 3; ++i)
        Db::Exec(*db,
                 QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TEM_NOTA) VALUES ('G', :N, 'T')"),
                 {{QStringLiteral("N"), i}});
    // One table: "DELETE" and the table on the next line, without FROM.
    TCallResult r = Sql(QStringLiteral("DELETE\r\nGN_NOTAS WHERE RMT_NOTA = :P_N"), {1});
    EXPECT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    // Several tables: the main one aliased MNTB and the keys matched in EXISTS.
    r = Sql(
        QStringLiteral(
            "DELETE FROM GN_NOTAS MNTB\r\nWHERE EXISTS(SELECT N.FOR_NOTA,N.RMT_NOTA\r\n             FROM "
            "GN_NOTAS N, GN_EMPRE E\r\n             WHERE N.RMT_NOTA > :P_DESDE AND E.COD_EMPR = 1\r\n\r\n"
            "AND MNTB.FOR_NOTA = N.FOR_NOTA\r\n\r\nAND MNTB.RMT_NOTA = N.RMT_NOTA)"),
        {2});
    EXPECT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    EXPECT_EQ(r.out[0].AsInteger(), 1);
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS")).AsInteger(), 1);
}

TEST_P(MethodsTest, ServerClockCompanyAndExit) {
    // Two seconds of slack on either side leave room for rounding of the time on its way.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const TCallResult now = Call("BuscarFechaServidor", {});
    ASSERT_EQ(now.result.VarType(), TVarType::Date);
    EXPECT_GE(now.result.AsDateTime().ToQDateTime(), before);
    EXPECT_LE(now.result.AsDateTime().ToQDateTime(), QDateTime::currentDateTime().addSecs(2));

    EXPECT_EQ(Call("AsignaEmpresa", {2}).result.AsInteger(), 0);
    // Company 0 is accepted although it is not among the user's companies; 77 is refused by name.
    EXPECT_EQ(Call("AsignaEmpresa", {0}).result.AsInteger(), 0);
    const TCallResult refused = Call("AsignaEmpresa", {77});
    EXPECT_EQ(refused.result.AsInteger(), 1);
    EXPECT_EQ(refused.error, QStringLiteral("El usuario DEMO no tiene acceso a la empresa 77."));

    EXPECT_EQ(Call("ActualizarSalidas", {QStringLiteral("QNmEncar")}).result.AsInteger(), 0);
    auto db = Server().OpenDb();
    const Db::TRows logins = Db::Query(
        *db, QStringLiteral("SELECT COD_PROG, DIR_IPLO, FEC_SALI FROM GN_INGRE WHERE COD_USUA = 'DEMO'"));
    // One row means the exit was stamped on the row of the login and not added as another.
    // FEC_SALI reading as a date shows that it has been filled in.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0][0].AsString(), QStringLiteral("QNmEncar"));
    EXPECT_EQ(logins[0][1].AsString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logins[0][2].VarType(), TVarType::Date);
}

TEST_P(MethodsTest, ProgramPathsNeedTheSessionsCredentials) {
    // The paths come back in the order of the codes, separated by commas. QNoHay is unknown and
    // leaves an empty place, hence the two commas together, so later paths keep their position;
    // qnmencar is found despite its case and answered as QNmEncar.
    const VariantList codes{QStringLiteral("QBiEmple"), QStringLiteral("QNoHay"), QStringLiteral("qnmencar")};
    TCallResult r = Call("BuscarPathProgramaArreglo", {Variant(codes), QStringLiteral("DEMO demo 1C"),
                                                       QStringLiteral("C"), QStringLiteral("DEMO")});
    ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    EXPECT_EQ(r.out[0].AsString(),
              QStringLiteral("zel-host --program QBiEmple,,zel-host --program QNmEncar"));
    // A wrong password, another user's valid credentials and a user with no password are refused
    // with one text. The second shows that valid credentials are not enough: they must be those of
    // the session's user.
    for (const char* creds : {"DEMO otra 1C", "DIGITA digita 1D", "DEMO"}) {
        r = Call("BuscarPathProgramaArreglo",
                 {Variant(codes), QString::fromLatin1(creds), QStringLiteral("C"), QStringLiteral("DEMO")});
        EXPECT_EQ(r.result.AsInteger(), 1) << creds;
        EXPECT_EQ(r.error, QStringLiteral("Las credenciales no corresponden al usuario de la sesión."))
            << creds;
    }
    for (const QString& line : Server().LogLines())
        EXPECT_FALSE(line.contains(QStringLiteral("otra"))) << line.toStdString();
}

TEST_P(MethodsTest, GenericMailAndDivisions) {
    TCallResult r = Call("Generic", {QStringLiteral("VersionServidor")});
    EXPECT_EQ(r.result.AsInteger(), 0);
    ASSERT_EQ(r.out.size(), 3);
    EXPECT_EQ(r.out[0].AsString(), QString());
    EXPECT_EQ(r.out[1].AsString(), QStringLiteral("1.0.0"));
    // An unknown function is an ordinary answer with result 1, and its text is in the first output
    // value, which a good call leaves empty. An unknown method, at the end of this test, throws
    // instead.
    r = Call("Generic", {QStringLiteral("NoExiste"), 1, 2});
    EXPECT_EQ(r.result.AsInteger(), 1);
    EXPECT_EQ(r.out[0].AsString(),
              QStringLiteral("La función remota \"NoExiste\" no existe en el servidor."));

    r = Call("EnviarCorreo", {QStringLiteral("texto"), 123.0, QStringLiteral("1"), QStringLiteral("GE")});
    EXPECT_NE(r.result.AsInteger(), 0);
    // Without the server's own mail account nothing is sent (CorreoTest sends through a real peer).
    EXPECT_EQ(r.error, QStringLiteral("La notificación no se envió: el servidor de aplicación no tiene "
                                      "cuenta de correo configurada (ZEL_MAIL_FROM)."));

    // The four codes go from country down to district, and each output names the level of the code
    // in its position. A country that is not there, 9 below, gives NO EXISTE as its name and not a
    // fault.
    r = Call("DiviPol", {1, 5, 1, 1});
    ASSERT_EQ(r.out.size(), 4);
    EXPECT_EQ(r.out[0].AsString(), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(r.out[1].AsString(), QStringLiteral("ANTIOQUIA"));
    EXPECT_EQ(r.out[2].AsString(), QStringLiteral("MEDELLIN"));
    EXPECT_EQ(r.out[3].AsString(), QStringLiteral("EL POBLADO"));
    EXPECT_EQ(Call("DiviPol", {9, 1, 1, 0}).out[0].AsString(), QStringLiteral("NO EXISTE"));

    EXPECT_THROW(Call("NoSuchMethod", {}), Exception);
}

TEST_P(MethodsTest, SeededCompaniesComeWithTreesAndAccessForTheUsers) {
    // Seeding adds one company to the two already there, with 31 tree nodes.
    const QMap<QString, int> inserted = Server().Context().Seed(50);
    EXPECT_EQ(inserted.value(QStringLiteral("GN_EMPRE")), 1);
    EXPECT_EQ(inserted.value(QStringLiteral("GN_ANIVE")), 31);
    // The list of companies is part of the login's answer, so a new login is made after the
    // seeding to see company 3.
    auto c = Server().Connect(QString());
    const TCallResult r = ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo"));
    EXPECT_EQ(r.out[7].AsString(), QStringLiteral("1,2,3"));
    // Every node but the root hangs from a node of the level above in the same tree.
    const TProviderRecords orphans = c->AS_GetRecords(
        QStringLiteral("DtsPTemporal"), {},
        Variant(QStringLiteral(
            "SELECT A.RMT_ANIV FROM GN_ANIVE A WHERE A.COD_EMPR = 3 AND A.RMT_ANTE <> 0 AND NOT "
            "EXISTS (SELECT 1 FROM GN_ANIVE P WHERE P.COD_EMPR = A.COD_EMPR AND P.RMT_ANIV = "
            "A.RMT_ANTE AND P.NUM_NIVE = A.NUM_NIVE - 1)")));
    // No rows is also what an empty tree would give; the count of 31 inserted nodes above is what
    // gives this check its meaning.
    EXPECT_TRUE(orphans.rows.empty());
}

ZEL_SERVER_DB_TESTS(MethodsTest);

} // namespace
