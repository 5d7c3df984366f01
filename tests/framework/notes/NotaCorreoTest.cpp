/*
 * Posts notes flagged for mail in the notes form and checks what a local SMTP server received, or
 * which message the user saw when sending failed. Each test starts a peer, writes its port and the
 * mailboxes to the database with Buzones, and then lets Nota fill in and post the example note.
 * The results are read back from three places: the peer's messages, the dialog history and the
 * GN_NOTAS table. Buzones has to run before Nota, since the settings come from the database at the
 * time of the post.
 */
#include "framework/data/USClientDataSet.h"
#include "framework/notes/UNotaCorreo.h"
#include "framework/notes/UNotas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/core/SysUtils.h"
#include "remote/TDCOMConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"
#include "support/TestPeers.h"

#include <QDialog>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// A note flagged for mail goes from the user's mailbox to the alternate user's through a real
// SMTP server (aiosmtpd, STARTTLS required) that reads the message back with Python's email
// package; the notes form runs against the real application server.

namespace {

const QString kForma = QStringLiteral("FRMCORREO");

// The mail's line ends are brought to a single form first, so the body can be compared line by
// line.
QStringList Lineas(const QJsonObject& m) {
    QString body = m.value("body").toString();
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return body.split(QLatin1Char('\n'));
}

// The body of the notes' worked example: a due date, priority "Media", lines 1 and 3, text "abc".
QStringList CuerpoEsperado(const QString& fecha, bool conArchivo) {
    // Fields left empty leave no line: of the five description lines only 1 and 3 are set, so "3:
    // tercera" follows "1: primera" directly. The empty first entry is a blank line at the top of
    // the body, and the empty last one is the line end after the text.
    QStringList l{"", "Fecha: " + fecha, "Prioridad: Media", "", "1: primera", "3: tercera", "Texto: ", "abc",
                  ""};
    // With a file, the line end after the text is followed by a blank line, the file's name
    // without its directory and its description, with no line end at the close.
    if (conArchivo)
        l << ""
          << "Archivo: anexo.txt"
          << "Acta firmada";
    return l;
}

class NotaCorreoTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so it has to be asked for
        // here before a server is used that may not be there.
        if (IsSkipped())
            return;
        conn = std::make_unique<TDCOMConnection>(nullptr, QStringLiteral("DCOMCnction"));
        conn->SetComputerName(QStringLiteral("127.0.0.1:%1").arg(Server().Port()));
        // The login result 0 means success; without a session the notes form could not reach its
        // providers.
        ASSERT_EQ(ServerFixture::Login(*conn->AppServer(), QStringLiteral("DEMO"), QStringLiteral("demo"))
                      .result.AsInteger(),
                  0);
        owner = std::make_unique<QWidget>();
        // The form gets its mail sender from this factory, so the real SMTP sender has to be
        // installed before a note is posted.
        NotaCorreoFactory() = [] { return std::make_unique<TNotaCorreoSmtp>(); };
    }
    // The variables belong to the whole process and would leak into later tests. The owner widget
    // goes before the connection and the connection before the server, each before what it may
    // still use; after a skipped SetUp the pointers are empty and the resets do nothing.
    void TearDown() override {
        qunsetenv("ZEL_SMTP_CAFILE");
        qunsetenv("ZEL_GNFUNCI_KEY");
        owner.reset();
        conn.reset();
        ServerDbTest::TearDown();
    }
    void Sql(const QString& sql, const Db::TParams& p = {}) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql, p);
    }
    // The default company's mail settings, the sender's and the alternate user's mailboxes.
    void Buzones(const SmtpPeer& peer, const QString& etls, const QString& gmai, const QString& clave) {
        // The peer's own CA file is handed over through the environment, so that its certificate
        // can be checked in STARTTLS.
        qputenv("ZEL_SMTP_CAFILE", peer.CaFile().toUtf8());
        Sql("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = :E, USA_GMAI = :G, "
            "VER_TLSS = 0 "
            "WHERE EMP_DEFA = 'S'",
            {{"P", int(peer.Port())}, {"E", etls}, {"G", gmai}});
        Sql("UPDATE GN_USUAR SET NOM_USUA = 'Usuario Demostración', USU_MBOX = 'demo@demo1.example', "
            "PAS_MBOX = :C "
            "WHERE COD_USUA = 'DEMO'",
            {{"C", clave}});
        // One mailbox field holds two addresses divided by a comma, which have to become two
        // recipients of one message.
        Sql("UPDATE GN_USUAR SET USU_MBOX = 'digita@demo1.example, jefe@demo1.example' WHERE COD_USUA = "
            "'DIGITA'");
    }
    // Posts the worked example's note in the notes form (and, with `archivo`, posts it again with
    // a file attached); returns the due date's text.
    QString Nota(const QString& archivo = {}) {
        const TDateTime vence = TDateTime::FromQDate(QDate(2027, 1, 15));
        TFrmNotas f(owner.get());
        // The callback is queued before the form is shown, because PGenerarNotas returns only
        // after the form has closed. Its references to the date and the path therefore stay valid
        // while it runs.
        dialogs.QueueModal(mrOk, [&](QDialog* d) {
            auto* form = qobject_cast<TFrmNotas*>(d);
            SClientDataSet* q = form->QryGnNotas;
            q->Append();
            q->FieldByName("TEM_NOTA")->SetAsString("Revisión del encargo");
            q->FieldByName("USU_ALTE")->SetAsString("DIGITA");
            // Marking the note as an alert fills in the alert's fields, with the mail flag as "N",
            // so this comes before the priority and the flag are set.
            q->FieldByName("ALE_NOTA")->SetAsString("S");
            q->FieldByName("FEC_ALER")->SetAsDateTime(vence);
            q->FieldByName("PRI_ALER")->SetAsString("1");
            q->FieldByName("DES_NOT1")->SetAsString("primera");
            q->FieldByName("DES_NOT3")->SetAsString("tercera");
            q->FieldByName("LIT_NOTA")->SetAsString("abc");
            q->FieldByName("COR_ALER")->SetAsString("S");
            // The first post saves and mails the note while it has no file yet.
            q->Post();
            if (!archivo.isEmpty()) {
                form->QryGnNfile->Append();
                form->QryGnNfile->FieldByName("RUT_FILE")->SetAsString(archivo);
                form->QryGnNfile->FieldByName("DES_FILE")->SetAsString("Acta firmada");
                form->QryGnNfile->Post();
                // Changes nothing in the note: the second post is there to mail it again, now with
                // the file attached.
                q->Edit();
                q->Post();
            }
        });
        f.PGenerarNotas(owner.get(), conn.get(), QStringLiteral("DEMO"), kForma, QStringLiteral("Prueba"),
                        QString(), QString(), QString());
        // Uses the same date text as the message body, so the comparison does not depend on the
        // date format in force.
        return DateToStr(vence);
    }
    // The texts of the message boxes shown (the notes form itself is the one modal dialog).
    QStringList Mensajes() const {
        QStringList t;
        for (const auto& s : dialogs.History())
            if (s.kind != ScriptedDialogs::Kind::Modal)
                t << s.text;
        return t;
    }
    // Counts on the server, so a note that was posted in the form but not applied is left out.
    int Notas() {
        auto db = Server().OpenDb();
        return int(Db::Scalar(*db, "SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FRMCORREO'").AsInteger());
    }

    // Declared first and so destroyed last, which keeps the scripted dialogs in place while the
    // other members go.
    InstalledScriptedDialogs dialogs;
    std::unique_ptr<TDCOMConnection> conn;
    std::unique_ptr<QWidget> owner;
};

TEST_P(NotaCorreoTest, TheNoteGoesFromTheUsersMailboxWithItsBodyAndFiles) {
    // The password has a letter outside ASCII, so the login succeeds only if both ends encode it
    // alike.
    SmtpPeer peer({QStringLiteral("demo@demo1.example"), QStringLiteral("clave-buzón")});
    ASSERT_EQ(peer.Error(), "");
    Buzones(peer, "N", "N", QStringLiteral("clave-buzón"));
    QTemporaryDir dir;
    // The block closes the file, so its content is on disk before the mail sender reads it.
    const QString anexo = dir.filePath("anexo.txt");
    {
        QFile f(anexo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenido del anexo");
    }
    const QString fecha = Nota(anexo);
    EXPECT_EQ(Mensajes(), QStringList());
    const auto m = peer.Messages();
    ASSERT_EQ(m.size(), 2u) << "mailed on every post of the note";
    EXPECT_EQ(m[0].value("subject").toString(), "Revisión del encargo");
    EXPECT_EQ(m[0].value("from").toString(), "Usuario Demostración <demo@demo1.example>");
    EXPECT_EQ(m[0].value("rcpt_tos").toArray(), (QJsonArray{"digita@demo1.example", "jefe@demo1.example"}));
    EXPECT_EQ(m[0].value("auth_user").toString(), "demo@demo1.example");
    EXPECT_TRUE(m[0].value("tls").toBool());
    // The first message was sent before the file was added and has the plain body; only the second
    // names and carries the file.
    EXPECT_EQ(Lineas(m[0]), CuerpoEsperado(fecha, false));
    EXPECT_EQ(Lineas(m[1]), CuerpoEsperado(fecha, true));
    const QJsonArray adjuntos = m[1].value("attachments").toArray();
    ASSERT_EQ(adjuntos.size(), 1);
    EXPECT_EQ(adjuntos[0].toObject().value("filename").toString(), "anexo.txt");
    EXPECT_EQ(adjuntos[0].toObject().value("content").toString(), "contenido del anexo");
    EXPECT_EQ(Notas(), 1);
}

TEST_P(NotaCorreoTest, SaslWithoutAuthenticationAndAProtectedPassword) {
    {
        // USA_ETLS and USA_GMAI "S": STARTTLS, no login at all.
        SmtpPeer peer({});
        ASSERT_EQ(peer.Error(), "");
        Buzones(peer, "S", "S", QStringLiteral("no-se-usa"));
        Nota();
        ASSERT_EQ(peer.Messages().size(), 1u) << Mensajes().join(" | ").toStdString();
        // A password is stored, yet no login may be tried when both settings are "S".
        EXPECT_TRUE(peer.Messages()[0].value("auth_user").isNull());
    }
    // A password stored in protected form, made with the suite's general functions.
    qputenv("ZEL_GNFUNCI_KEY", "clave-de-la-instalacion");
    HMODULE lib = LoadLibrary(QStringLiteral("ZelGnFunci.dll"));
    ASSERT_TRUE(lib) << LibraryErrorText().toStdString();
    using TFuncion = int (*)(const char*, char*, int);
    char cifrada[512], empacada[512];
    ASSERT_GT(GetProcAddress<TFuncion>(lib, "Encriptar")("s3creta-ñ", cifrada, sizeof cifrada), 0);
    // The stored form is the encrypted text with a backquote in front, packed as a whole.
    ASSERT_GT(GetProcAddress<TFuncion>(lib, "Empacar")((QByteArray("`") + cifrada).constData(), empacada,
                                                       sizeof empacada),
              0);
    // The peer knows the plain password only, so an accepted login shows that the stored form was
    // turned back into it.
    SmtpPeer peer({QStringLiteral("demo@demo1.example"), QStringLiteral("s3creta-ñ")});
    ASSERT_EQ(peer.Error(), "");
    Buzones(peer, "S", "N", QString::fromUtf8(empacada));
    Nota();
    ASSERT_EQ(peer.Messages().size(), 1u) << Mensajes().join(" | ").toStdString();
    EXPECT_EQ(peer.Messages()[0].value("auth_user").toString(), "demo@demo1.example");
}

TEST_P(NotaCorreoTest, FailuresAreShownAndTheNoteStaysSaved) {
    // The last argument makes a server that does not offer STARTTLS, which the sender has to
    // refuse rather than go on in plain text.
    SmtpPeer sinTls({QStringLiteral("demo@demo1.example"), QStringLiteral("x"), false});
    ASSERT_EQ(sinTls.Error(), "");
    struct Case {
        const char* name;
        quint16 port;
        QString shownStart;
    };
    const Case cases[] = {
        {"unreachable server", FreeLoopbackPort(), "Imposible conectar con el servidor \"127.0.0.1\"\r"},
        {"a server without STARTTLS is refused", sinTls.Port(),
         "Imposible conectar con el servidor \"127.0.0.1\"\r"},
    };
    int notas = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.ClearHistory();
        Buzones(sinTls, "N", "N", QStringLiteral("x"));
        // Buzones has just written the peer's port, so the case's own port has to be written after
        // it.
        Sql("UPDATE GN_EMPRE SET PUE_RTOC = :P WHERE EMP_DEFA = 'S'", {{"P", int(c.port)}});
        Nota();
        const QStringList m = Mensajes();
        ASSERT_EQ(m.size(), 1);
        EXPECT_TRUE(m[0].startsWith(c.shownStart)) << m[0].toStdString();
        // Each case leaves one more note on the server, 1 after the first and 2 after the second,
        // although its mail was not sent.
        EXPECT_EQ(Notas(), ++notas);
    }
    EXPECT_TRUE(sinTls.Messages().empty());

    // Without a default company the post itself fails with the settings' message, and the note is
    // not applied to the server.
    Sql("UPDATE GN_EMPRE SET EMP_DEFA = 'N'");
    // The exception is raised by the post inside the dialog's callback and passes through
    // PGenerarNotas up to this point.
    try {
        Nota();
        ADD_FAILURE() << "the post must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No se encontró información para envío de correos en el Maestro de Empresas");
    }
    EXPECT_EQ(Notas(), notas);
}

} // namespace

ZEL_SERVER_DB_TESTS(NotaCorreoTest);
