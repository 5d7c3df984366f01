/*
 * Adds a user straight in the database, then logs in through a server connection to see that the
 * account and later password changes take effect. The same connection serves all the logins, so a
 * refused one must not spoil the next.
 */
#include "support/ServerFixture.h"

#include "server/Users.h"
#include "server/db/DbConnection.h"

#include <gtest/gtest.h>

namespace {

class UsersTest : public ServerDbTest {};

TEST_P(UsersTest, AddedUserLogsInAndAChangedPasswordReplacesTheOld) {
    auto db = Server().OpenDb();
    TNewUser u;
    u.code = QStringLiteral("nuevo");
    u.name = QStringLiteral("USUARIO NUEVO");
    u.type = QStringLiteral("D");
    u.rights = QStringLiteral("SSSSSNNNN");
    u.companies = {2};
    AddUser(*db, u, QStringLiteral("secreto1"));
    // A code already present is refused, even with identical data.
    EXPECT_THROW(AddUser(*db, u, QStringLiteral("secreto1")), Exception);

    auto c = Server().Connect(QString());
    TCallResult r = ServerFixture::Login(*c, QStringLiteral("NUEVO"), QStringLiteral("secreto1"),
                                         QStringLiteral("QNmEncar"), 2);
    ASSERT_EQ(r.result.AsInteger(), 0);
    EXPECT_EQ(r.out[7].AsString(), QStringLiteral("2"));
    // Company, type and rights run together: "2" + "D" + "SSSSSNNNN".
    EXPECT_EQ(r.out[11].AsString(), QStringLiteral("2DSSSSSNNNN"));

    SetUserPassword(*db, QStringLiteral("NUEVO"), QStringLiteral("secreto2"));
    // The old password must stop working, not just the new one start.
    EXPECT_EQ(
        ServerFixture::Login(*c, QStringLiteral("NUEVO"), QStringLiteral("secreto1")).result.AsInteger(), 1);
    EXPECT_EQ(
        ServerFixture::Login(*c, QStringLiteral("NUEVO"), QStringLiteral("secreto2")).result.AsInteger(), 0);
    EXPECT_THROW(SetUserPassword(*db, QStringLiteral("NADIE"), QStringLiteral("secreto2")), Exception);
    EXPECT_THROW(SetUserPassword(*db, QStringLiteral("NUEVO"), QStringLiteral("a b c d")), Exception);
}

ZEL_SERVER_DB_TESTS(UsersTest);

} // namespace
