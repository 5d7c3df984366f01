/*
 * Changes demo rows by SQL on the server, reads the assignment back through the data module, and
 * checks the two halves of a notification: the filled text from ArmarTextoNotificacion and the
 * delivery by NotificarEncargo. Each test must run its SQL before Abrir, because the record is
 * read from the dataset opened there. Dialogs are captured by FDialogs, so a refusal can be
 * checked as text.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Application.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"
#include "support/TestPeers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The notification of a new assignment: the company's template filled with the record's values
// and sent by the server, through the real data module, server and an SMTP server of the test.

namespace {

const int kSinIniciar = 3; // demo assignment of company 1 (Paula's)

class DNmEncarNotificacionTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one must return before it uses
        // the connection.
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        Application().Tag = 1;
    }
    void TearDown() override {
        // Environment variables belong to the whole process, so one left set would reach later
        // tests.
        for (const char* v : {"ZEL_MAIL_FROM", "ZEL_SMTP_CAFILE"})
            qunsetenv(v);
        // Reverse order of creation, and before the base tears down the connection the module was
        // given.
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }
    void Sql(const QString& sql, const Db::TParams& p = {}) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql, p);
    }
    // Opens the assignments and makes the demo assignment current.
    void Abrir() {
        // Reopening makes the dataset read rows changed by Sql. A failed ASSERT here leaves only
        // this helper, not the calling test.
        FDtm->QryNmEncar->Close();
        FDtm->QryNmEncar->Open();
        ASSERT_TRUE(FDtm->QryNmEncar->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"),
                                             Variant(VariantList{1, kSinIniciar})));
    }
    QString Texto(const char* campo) const {
        return FDtm->QryNmEncar->FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
};

TEST_P(DNmEncarNotificacionTest, PlaceholdersInAnyCaseAreFilledFromTheRecord) {
    // Values that exercise the formatting: 1234567.6 is rounded to 1234568 and grouped, 5 is
    // padded to 005, and 0 gives 000 rather than an empty text.
    Sql("UPDATE NM_ENCAR SET TIP_ENCA = 'L', SUE_BASI = 1234567.6, CON_FIJ1 = 5, CON_FIJ2 = 0, IND_PLAN = "
        "'S' "
        "WHERE COD_EMPR = 1 AND RMT_ENCA = 3");
    Abrir();
    // Taken from the settings, as is the date format, so the expected texts hold under any
    // regional configuration.
    const QString mil(FormatSettings().ThousandSeparator);
    const QString inicio = DateToStr(FDtm->QryNmEncar->FieldByName("FEC_INIC")->AsDateTime());
    struct Case {
        QString plantilla, esperado;
    };
    // The last case keeps an unknown name and an unclosed mark exactly as written.
    const Case cases[] = {
        {"<<tipenca>>", "Control de Tiempos"},
        {"<<TIPENCA>> / <<TipEnca>>", "Control de Tiempos / Control de Tiempos"},
        {"<<codempl>> y otra vez <<CODEMPL>>", Texto("COD_EMPL") + " y otra vez " + Texto("COD_EMPL")},
        {"<<suebasi>>|<<confij1>>|<<confij2>>", "1" + mil + "234" + mil + "568|005|000"},
        {"<<fecienc>>", inicio},
        {"<<indplan>> <<indesta>>", "SI Activo"},
        {"<<nrocont>>", Texto("NRO_CONT")},
        {"<<noexiste>> y <<otro", "<<noexiste>> y <<otro"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDtm->ArmarTextoNotificacion(c.plantilla).toStdString(), c.esperado.toStdString())
            << c.plantilla.toStdString();
}

TEST_P(DNmEncarNotificacionTest, TheFilledTemplateIsSentAndARefusalIsShown) {
    SmtpPeer peer({});
    ASSERT_EQ(peer.Error(), "");
    qputenv("ZEL_MAIL_FROM", "avisos@demo1.example");
    qputenv("ZEL_SMTP_CAFILE", peer.CaFile().toUtf8());
    // The port is bound as a parameter because it is known only once the peer is running.
    Sql("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P WHERE COD_EMPR = 1",
        {{"P", int(peer.Port())}});
    Sql("UPDATE GN_INFNO SET CUE_RPOM = 'Encargo <<TIPENCA>> de <<codempl>>' WHERE COD_EMPR = 1");
    Abrir();

    FDtm->NotificarEncargo(QStringLiteral("GE"));
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Last().text.toStdString();
    // Must stop the test on failure, since the next check indexes the first message.
    ASSERT_EQ(peer.Messages().size(), 1u);
    // TIP_ENCA keeps its demo value in this test, hence "Total".
    EXPECT_EQ(peer.Messages()[0].value("body").toString().trimmed().toStdString(),
              ("Encargo " + QString("Total") + " de " + Texto("COD_EMPL")).toStdString());

    // A mail type without a template: nothing is sent, nothing is shown.
    FDtm->NotificarEncargo(QStringLiteral("XX"));
    EXPECT_EQ(FDialogs.Count(), 0);
    EXPECT_EQ(peer.Messages().size(), 1u);

    // The server's refusal is shown under the form's title; nothing is raised.
    qunsetenv("ZEL_MAIL_FROM");
    // Same record and template as the successful send, so the missing sender account alone
    // explains the refusal.
    FDtm->NotificarEncargo(QStringLiteral("GE"));
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().caption, QStringLiteral("Maestro de Encargos"));
    EXPECT_TRUE(FDialogs.Last().text.startsWith(
        "La notificación no se envió: el servidor de aplicación no tiene cuenta de correo configurada"));
    EXPECT_EQ(peer.Messages().size(), 1u);
}

} // namespace

ZEL_SERVER_DB_TESTS(DNmEncarNotificacionTest);
