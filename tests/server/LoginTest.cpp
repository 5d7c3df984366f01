/*
 * Each test logs in over a connection of its own and checks what the answer carries and what the
 * session may do afterwards. Connect with an empty user gives a connection that has not logged in,
 * and Login then sends the credentials on it. Where a test needs other users' data, it first
 * changes the tables through a separate database connection, and the login that follows picks the
 * change up. Refusals are checked twice: in the answer itself, and by a later call that must still
 * fail.
 */
#include "support/ServerFixture.h"

#include "server/db/DbUtil.h"

#include <gtest/gtest.h>

namespace {

class LoginTest : public ServerDbTest {};

TEST_P(LoginTest, DemoUserGetsTheSixteenValues) {
    auto c = Server().Connect(QString());
    // The user goes in lower case here and in upper case elsewhere; both must find the same user.
    const TCallResult r = ServerFixture::Login(*c, QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    // Fatal, because the checks below index the list up to 15.
    ASSERT_EQ(r.out.size(), 16);
    EXPECT_EQ(r.out[0].AsString(), IsPg() ? QStringLiteral("PG") : QStringLiteral("SQLITE"));
    EXPECT_FALSE(r.out[1].AsString().isEmpty());
    EXPECT_FALSE(r.out[2].AsString().isEmpty());
    EXPECT_EQ(r.out[3].AsString(), QString());
    EXPECT_FALSE(r.out[4].AsBoolean());
    EXPECT_TRUE(r.out[6].AsBoolean());
    // Codes and names are two comma-separated lists in the same order: company 1 is the first name
    // in the next value, company 2 the second.
    EXPECT_EQ(r.out[7].AsString(), QStringLiteral("1,2"));
    EXPECT_EQ(r.out[8].AsString(),
              QStringLiteral("COMPAÑIA DE DEMOSTRACION UNO S.A.,SERVICIOS DE DEMOSTRACION DOS LTDA"));
    EXPECT_EQ(r.out[9].AsString(), QStringLiteral("1.0.0"));
    EXPECT_FALSE(r.out[10].AsString().isEmpty());
    // Company prefix, type letter and the nine rights at the place the client reads them.
    EXPECT_EQ(r.out[11].AsString(), QStringLiteral("1CSSSSSSSSS"));
    EXPECT_EQ(r.out[13].AsString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_GE(r.out[14].AsInteger(), 1);
    // The value has to arrive as a Boolean, not just as something that reads as false.
    EXPECT_EQ(r.out[15].VarType(), TVarType::Boolean);
    EXPECT_FALSE(r.out[15].AsBoolean());
}

TEST_P(LoginTest, UserTypesAndRightsComeFromTheUsersRows) {
    struct Case {
        const char* user;
        const char* password;
        int prefix;
        const char* typeText;
    };
    // The text is the company prefix the call passes in, the type letter and nine rights: DIGITA
    // with prefix 2 gives 2, D and SSSSSSNSN. Both calls pass "C" as their last argument, yet D
    // and A come back, so the letter is taken from the stored user and not from the request.
    const Case cases[] = {
        {"DIGITA", "digita", 2, "2DSSSSSSNSN"},
        {"AUDITOR", "auditor", 1, "1ANNNNSSNNN"},
    };
    for (const Case& k : cases) {
        auto c = Server().Connect(QString());
        const TCallResult r =
            ServerFixture::Login(*c, QString::fromLatin1(k.user), QString::fromLatin1(k.password),
                                 QStringLiteral("QNmEncar"), k.prefix, QStringLiteral("C"));
        ASSERT_EQ(r.result.AsInteger(), 0) << k.user;
        EXPECT_EQ(r.out[11].AsString(), QString::fromLatin1(k.typeText)) << k.user;
    }
}

TEST_P(LoginTest, ProgramRightsReplaceTheUsersOwn) {
    auto db = Server().OpenDb();
    // The row covers DEMO in QNmEncar only. A login to that program must show NNNSSNNNN in place
    // of the user's nine S, with the leading 1C unchanged, while QBiEmple has no row and falls
    // back to the user's own rights.
    Db::Exec(*db,
             QStringLiteral("INSERT INTO GN_UPROG (COD_USUA, COD_PROG, PER_USUA) VALUES ('DEMO', 'QNmEncar', "
                            "'NNNSSNNNN')"));
    auto c = Server().Connect(QString());
    EXPECT_EQ(ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo")).out[11].AsString(),
              QStringLiteral("1CNNNSSNNNN"));
    EXPECT_EQ(
        ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("QBiEmple"))
            .out[11]
            .AsString(),
        QStringLiteral("1CSSSSSSSSS"));
}

TEST_P(LoginTest, WrongPasswordAndUnknownUserAreRefusedAlike) {
    auto c = Server().Connect(QString());
    // A wrong password, an unknown user and an empty password share one text, so the answer does
    // not tell whether the user exists.
    for (const auto& [user, password] :
         {std::pair{"DEMO", "wrong"}, std::pair{"NOBODY", "demo"}, std::pair{"DEMO", ""}}) {
        const TCallResult r =
            ServerFixture::Login(*c, QString::fromLatin1(user), QString::fromLatin1(password));
        EXPECT_EQ(r.result.AsInteger(), 1) << user;
        EXPECT_EQ(r.error, QStringLiteral("Usuario o contraseña incorrectos.")) << user;
    }
    // A refused login leaves the session closed.
    EXPECT_THROW(
        c->AS_GetRecords(QStringLiteral("DtsGnEmpre"), {{QStringLiteral("PSM_COD_EMPR"), 1}}, Variant()),
        Exception);
}

TEST_P(LoginTest, InactiveUserGetsTheRefusalFlagAndNoSession) {
    auto db = Server().OpenDb();
    Db::Exec(*db, QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'I' WHERE COD_USUA = 'DIGITA'"));
    auto c = Server().Connect(QString());
    const TCallResult r = ServerFixture::Login(*c, QStringLiteral("DIGITA"), QStringLiteral("digita"));
    // This refusal comes with result 0: the flag in value 4 and the text in value 3 carry it. A
    // caller that looked at the result alone would take the user for logged in, though the session
    // stays closed.
    ASSERT_EQ(r.result.AsInteger(), 0);
    EXPECT_TRUE(r.out[4].AsBoolean());
    EXPECT_EQ(
        r.out[3].AsString(),
        QStringLiteral("El usuario DIGITA está inactivo. Comuníquese con el administrador del sistema."));
    EXPECT_THROW(c->AS_Call(QStringLiteral("BuscarFechaServidor"), {}), Exception);
}

TEST_P(LoginTest, NothingButSetAppserverAndProgramLoginBeforeLogin) {
    auto c = Server().Connect(QString());
    EXPECT_NO_THROW(
        c->AS_Call(QStringLiteral("Set_Appserver"), {QStringLiteral("SOCKET"), QStringLiteral("srv")}));
    const QString expected =
        QStringLiteral("Sesión no iniciada: antes de iniciar sesión con ProgramLogin el servidor "
                       "solo atiende Set_Appserver y ProgramLogin.");
    // Gives an empty text when nothing is thrown, so a call that gets through before the login
    // fails the comparison instead of passing unnoticed.
    auto faultOf = [](auto&& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(
        faultOf([&] { c->AS_Call(QStringLiteral("EjecutarSQL"), {QStringLiteral("DELETE FROM GN_NOTAS")}); }),
        expected);
    // A method that does not exist gets the same text as one that does, so the login is checked
    // before the name is looked up.
    EXPECT_EQ(faultOf([&] { c->AS_Call(QStringLiteral("NoSuchMethod"), {}); }), expected);
    EXPECT_EQ(faultOf([&] {
                  c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                                   Variant(QStringLiteral("SELECT * FROM GN_USUAR")));
              }),
              expected);
    TDeltaRow ins;
    ins.kind = TUpdateKind::ukInsert;
    ins.newValues = {{QStringLiteral("COD_PAIS"), 9}, {QStringLiteral("NOM_PAIS"), QStringLiteral("X")}};
    EXPECT_EQ(faultOf([&] { c->AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {ins}); }), expected);
    // The session stays usable: the login then opens it.
    ASSERT_EQ(ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo")).result.AsInteger(), 0);
    EXPECT_EQ(c->AS_Call(QStringLiteral("BuscarFechaServidor"), {}).result.VarType(), TVarType::Date);
}

TEST_P(LoginTest, PasswordsAreNeitherStoredNorLogged) {
    auto c = Server().Connect(QString());
    ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo-wrong-secret"));
    // This good login matters for the last check: without it the query on GN_USCLA would throw
    // merely because no session is open.
    ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo"));
    for (const QString& line : Server().LogLines())
        EXPECT_FALSE(line.contains(QStringLiteral("demo-wrong-secret"))) << line.toStdString();
    auto db = Server().OpenDb();
    const QString stored =
        Db::Scalar(*db, QStringLiteral("SELECT CLA_HASH FROM GN_USCLA WHERE COD_USUA = 'DEMO'")).AsString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("demo")));
    // The secrets' table is out of reach of client texts.
    EXPECT_THROW(c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                                  Variant(QStringLiteral("SELECT CLA_HASH FROM GN_USCLA"))),
                 Exception);
}

ZEL_SERVER_DB_TESTS(LoginTest);

} // namespace
