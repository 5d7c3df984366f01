/*
 * Each test starts an SMTP peer on loopback, points company 1's mail settings at it and calls
 * EnviarCorreo through the client connection. The sender account reaches the server through
 * environment variables and a password file, while host, port, template and recipients come from
 * database rows. Tests then compare the call's result and error text with the messages the peer
 * received. SetUp must finish before Enviar is called, because it supplies both halves of that
 * configuration.
 */
#include "support/ServerFixture.h"
#include "support/TestPeers.h"

#include "server/db/DbUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// EnviarCorreo: the server sends a program's notification from its own account to the
// template's recipients, through a real SMTP server (aiosmtpd, STARTTLS and AUTH required).

namespace {

const double kPaula = 1032456789;

class CorreoTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before the database is used.
        if (IsSkipped())
            return;
        FPeer = std::make_unique<SmtpPeer>(
            SmtpPeer::Options{QStringLiteral("avisos@demo1.example"), QStringLiteral("clave-del-servidor")});
        ASSERT_EQ(FPeer->Error(), "");
        Clave("clave-del-servidor");
        qputenv("ZEL_MAIL_FROM", "avisos@demo1.example");
        qputenv("ZEL_MAIL_FROM_NAME", "Avisos de Nómina");
        qputenv("ZEL_MAIL_PASSWORD_FILE", FDir.filePath("clave").toUtf8());
        qputenv("ZEL_SMTP_CAFILE", FPeer->CaFile().toUtf8());
        Sql("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = 'N' WHERE COD_EMPR = 1",
            {{"P", int(FPeer->Port())}});
    }
    // Also runs after a skipped SetUp, when FPeer is still null; reset and qunsetenv both accept
    // that. The variables belong to the whole process and would otherwise leak into later tests.
    void TearDown() override {
        for (const char* v :
             {"ZEL_MAIL_FROM", "ZEL_MAIL_FROM_NAME", "ZEL_MAIL_PASSWORD_FILE", "ZEL_SMTP_CAFILE"})
            qunsetenv(v);
        FPeer.reset();
        ServerDbTest::TearDown();
    }
    // Replaces the password file, ending it with a newline that is not part of the password the
    // peer expects.
    void Clave(const QByteArray& clave) {
        QFile f(FDir.filePath("clave"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(clave + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void Sql(const QString& sql, const Db::TParams& p = {}) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql, p);
    }
    // The four values travel as one list inside a single parameter, not as four parameters. A
    // result of 0 means sent; 1 means refused, with the reason in error.
    TCallResult Enviar(const QString& texto, const QString& tipo = QStringLiteral("GE")) {
        return Conn().AS_Call(QStringLiteral("EnviarCorreo"),
                              {Variant(VariantList{texto, kPaula, QStringLiteral("2020-0011"), tipo})});
    }
    QString CorreoDePaula() {
        auto db = Server().OpenDb();
        return Db::Scalar(*db, "SELECT BOX_MAIL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789")
            .AsString()
            .trimmed();
    }

    QTemporaryDir FDir;
    std::unique_ptr<SmtpPeer> FPeer;
};

TEST_P(CorreoTest, TheNotificationGoesToTheTemplatesRecipientsFromTheServersAccount) {
    const QString texto =
        QStringLiteral("Se registró el encargo Total del empleado 1032456789.\r\nÁrea: Nómina");
    const TCallResult r = Enviar(texto);
    ASSERT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
    const auto m = FPeer->Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].value("subject").toString(), "Registro de un nuevo encargo");
    EXPECT_EQ(m[0].value("from").toString(), "Avisos de Nómina <avisos@demo1.example>");
    // Array equality includes order: the employee's own address comes first, then the two fixed
    // ones.
    EXPECT_EQ(m[0].value("rcpt_tos").toArray(),
              (QJsonArray{CorreoDePaula(), "talento.humano@demo1.example", "nomina@demo1.example"}));
    EXPECT_EQ(m[0].value("auth_user").toString(), "avisos@demo1.example");
    // Line endings are normalised on both sides and the received body is trimmed, so only the text
    // itself is compared.
    EXPECT_EQ(m[0].value("body").toString().replace("\r\n", "\n").trimmed(),
              QString(texto).replace("\r\n", "\n"));
    // The password must not show up in the server's log, even after a successful login.
    for (const QString& line : Server().LogLines())
        EXPECT_FALSE(line.contains("clave-del-servidor")) << line.toStdString();
}

TEST_P(CorreoTest, RefusalsComeBackAsTheErrorText) {
    struct Case {
        const char* name;
        // May be empty, as in the first case; calling an empty std::function throws, hence the
        // test in the loop.
        std::function<void()> before;
        QString tipo;
        QString errorStart;
    };
    // Changes made by one case stay in place for the next, so order matters. The last case still
    // runs with ZEL_MAIL_FROM unset yet expects the recipients message, which means missing
    // recipients must be reported ahead of a missing sender account.
    const Case cases[] = {
        {"no template of that mail type", {}, "XX", "No existe la plantilla de correo 'XX'"},
        {"a subject with a line break is never sent",
         [&] { Sql("UPDATE GN_INFNO SET ASU_NTOM = 'Asunto\r\nBcc: otro@x.example' WHERE COD_EMPR = 1"); },
         "GE", "Error enviando correo electrónico. \r\nEl asunto del correo contiene saltos de línea"},
        {"a wrong password", [&] { Clave("otra"); }, "GE", "Error enviando correo electrónico. \r\n"},
        {"an unreachable server",
         [&] {
             Sql("UPDATE GN_EMPRE SET PUE_RTOC = :P WHERE COD_EMPR = 1", {{"P", int(FreeLoopbackPort())}});
         },
         "GE", "Error enviando correo electrónico. \r\n"},
        {"no sender account on the server", [] { qunsetenv("ZEL_MAIL_FROM"); }, "GE",
         "La notificación no se envió: el servidor de aplicación no tiene cuenta de correo configurada"},
        {"no recipients",
         [&] {
             // Recipients come from both the employee's address and GN_CORNO, so both are emptied.
             Sql("UPDATE BI_EMPLE SET BOX_MAIL = NULL WHERE COD_EMPR = 1");
             Sql("DELETE FROM GN_CORNO");
         },
         "GE", "La notificación no tiene destinatarios"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        const TCallResult r = Enviar(QStringLiteral("texto"), c.tipo);
        EXPECT_EQ(r.result.AsInteger(), 1);
        // Only the start is compared, leaving the detail after the prefix free to vary.
        EXPECT_TRUE(r.error.startsWith(c.errorStart)) << r.error.toStdString();
    }
    // Checked once after the loop, so it covers every case: a refusal must not deliver anything.
    EXPECT_TRUE(FPeer->Messages().empty());
}

} // namespace

ZEL_SERVER_DB_TESTS(CorreoTest);
