/*
 * Checks the SOAP client of the translation service through real HTTP exchanges on the loopback
 * address. A test scripts the stub's reply, calls the client, and then looks at the returned
 * values and at the request the stub recorded. The stub lives on the calling thread, so an
 * exchange can finish only if the client lets events run while it waits. Results follow one
 * pattern: an integer result, an output Variant and an error text. The last test adds the server
 * database and the form layer, going from stored configuration to a translated button.
 */
#include "framework/data/USClientDataSet.h"
#include "framework/forms/UCliAncestro.h"
#include "framework/translation/OxlemClientLibrary.h"
#include "framework/translation/SQWsOxlem.h"
#include "framework/translation/UQLngDefi.h"
#include "platform/ui/Controls.h"
#include "remote/RemoteConnection.h"
#include "support/ServerFixture.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// A translation service on loopback: records each request and answers with a scripted reply.
class StubService {
public:
    // The header values are kept as received apart from outer blanks, so soapAction still has its
    // quotation marks and the tests compare with them.
    struct Request {
        QByteArray path, soapAction, contentType, body;
    };
    // Status and reply are read when a request is complete, so a test can change them between two
    // calls on the same stub.
    int status = 200;
    QByteArray reply;    // the whole body
    bool silent = false; // never answers
    QList<Request> requests;

    StubService() {
        // Port 0 lets the system pick a free port, which Url() then reads back; tests therefore
        // don't compete for a fixed one.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/SQWsOxlem.svc/soap").arg(server.serverPort());
    }

    // The body of a GetEspecificactionByLenguage answer.
    static QByteArray Answer(const QString& doc, const QString& exitCode) {
        // The namespaces matter as much as the element names here: the result's fields are in a
        // different one from the result itself.
        QString xml =
            QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<GetEspecificactionByLenguageResponse xmlns=\"http://tempuri.org/\">"
                           "<GetEspecificactionByLenguageResult "
                           "xmlns:a=\"http://schemas.datacontract.org/2004/07/Lunaris.Oxlem.Common\">"
                           "<a:Especification>%1</a:Especification><a:ExitCode>%2</a:ExitCode>"
                           "</GetEspecificactionByLenguageResult></GetEspecificactionByLenguageResponse></"
                           "s:Body></s:Envelope>");
        // Escaping lets a document with angle brackets or quotes travel as plain element text.
        // Both values go into one arg call, so a "%2" inside the document isn't taken for the
        // second placeholder.
        return xml.arg(doc.toHtmlEscaped(), exitCode).toUtf8();
    }

    // The text of the first element named `local` in the last request.
    QString Sent(const QString& local) const {
        // Needs at least one recorded request, as last() may not be called on an empty list. The
        // comparison uses the local name, so the prefix the client chose doesn't matter.
        QXmlStreamReader r(requests.last().body);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == local)
                return r.readElementText();
        // A marker instead of an empty string, so that an element that was never sent can be told
        // from one sent empty.
        return QStringLiteral("<missing>");
    }

private:
    // Runs on each arrival of data, because a request can come in several pieces. The pieces
    // gather per socket until the blank line after the headers and the announced number of body
    // bytes are there. With headers ending at 200 and a Content-Length of 500, it waits for 704
    // bytes, the four extra being the blank line's own.
    void Read(QTcpSocket* s) {
        QByteArray& buf = buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request req;
        qsizetype length = 0;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        // The request line has the form "POST path HTTP/1.1", so the second word is the path.
        req.path = lines.value(0).split(' ').value(1);
        for (const QByteArray& raw : lines.mid(1)) {
            // Splitting at the line feed leaves a carriage return at the end, which trimming
            // removes. Names are put in lower case because HTTP header names may be written in any
            // case.
            const QByteArray line = raw.trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower(),
                             value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "soapaction")
                req.soapAction = value;
            else if (name == "content-type")
                req.contentType = value;
        }
        if (buf.size() < end + 4 + length)
            return;
        req.body = buf.mid(end + 4, length);
        // buf refers to this entry and is invalid from here on; the body has already been copied
        // out of it.
        buffers.remove(s);
        requests << req;
        // The request is recorded all the same, and the connection stays open, so the client can
        // only give up by its own time limit.
        if (silent)
            return;
        // The length counts the bytes of the UTF-8 reply, not characters. disconnectFromHost
        // closes after the pending data is written, so the reply isn't cut short.
        s->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                 "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        s->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers;
};

TEST(OxlemClient, EspecificacionSendsTheRequestAndReadsTheDocument) {
    StubService svc;
    const QString doc = R"({"texto": {"traducciones": [{"original": "Año", "traducido": "Year <1>"}]}})";
    svc.reply = StubService::Answer(doc, "0");
    TOxlemClientObject client(svc.Url());
    // Both outputs start with leftover values, so the checks show that a successful call replaces
    // the Variant and clears the error.
    Variant out = 5;
    QString error = "previo";
    // Numbers arrive as their decimal texts.
    ASSERT_EQ(client.Especificacion(Variant(VariantList{12, 7}), out, error), 0) << error.toStdString();
    EXPECT_EQ(error, "");
    ASSERT_TRUE(out.IsArray());
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0].AsString(), doc);
    ASSERT_EQ(svc.requests.size(), 1);
    EXPECT_EQ(svc.requests[0].path, "/SQWsOxlem.svc/soap");
    // The quotation marks are part of the SOAPAction header's value.
    EXPECT_EQ(svc.requests[0].soapAction, "\"http://tempuri.org/IQWsOxlem/GetEspecificactionByLenguage\"");
    EXPECT_EQ(svc.requests[0].contentType, "text/xml; charset=utf-8");
    EXPECT_EQ(svc.Sent("LangId"), "12");
    EXPECT_EQ(svc.Sent("ProgramId"), "7");

    // An empty document is an empty document.
    svc.reply = StubService::Answer(QString(), "0");
    // The same client is used again after the stub closed the first connection, this time with a
    // text as program.
    ASSERT_EQ(client.Especificacion(Variant(VariantList{1, "QNMENCAR"}), out, error), 0);
    EXPECT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0].AsString(), "");
    EXPECT_EQ(svc.Sent("ProgramId"), "QNMENCAR");
}

TEST(OxlemClient, FailuresComeBackAsResultOneAndNeverRaise) {
    struct Case {
        const char* what;
        int status;
        QByteArray reply;
        bool silent;
        QString error; // expected error text, or a part of it
    };
    // The first row arrives with HTTP 200 and a readable document, yet exit code 3 alone makes it
    // a failure. The fault comes with HTTP 500, and its faultstring must reach the caller instead
    // of a bare status. The texts in the last column are fragments, looked for inside the message.
    const QList<Case> cases = {
        {"exit code", 200, StubService::Answer("{}", "3"), false, "código de salida 3"},
        {"soap fault", 500,
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
         "<faultcode>s:Client</faultcode><faultstring>Idioma desconocido</faultstring></s:Fault></s:Body>"
         "</s:Envelope>",
         false, "Idioma desconocido"},
        {"bad xml", 200, "<s:Envelope><roto", false, "XML"},
        {"no envelope", 200, "<html/>", false, "sobre SOAP"},
        {"timeout", 200, {}, true, "no respondió"},
    };
    for (const Case& c : cases) {
        StubService svc;
        svc.status = c.status;
        svc.reply = c.reply;
        svc.silent = c.silent;
        TOxlemClientObject client(svc.Url());
        // The silent row lasts as long as this limit, so it is set here and not left to the
        // client's default.
        client.Timeout = 300;
        Variant out;
        QString error;
        EXPECT_EQ(client.Especificacion(Variant(VariantList{1, "P"}), out, error), 1) << c.what;
        EXPECT_TRUE(error.contains(c.error)) << c.what << ": " << error.toStdString();
        // After a failure the output is still an array with one empty element, so a caller can
        // read out[0] without looking at the result first. ASSERT stops the test here because the
        // next checks index into it.
        ASSERT_TRUE(out.IsArray()) << c.what;
        EXPECT_EQ(out.Count(), 1) << c.what;
        EXPECT_TRUE(out[0].IsEmpty()) << c.what;
    }

    // An unreachable service: the connection error's message.
    quint16 closedPort;
    {
        // Listening for a moment yields a port number that was free, and leaving the block closes
        // it again, so the stub isn't behind it and neither is the probe.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    TOxlemClientObject client(QStringLiteral("http://127.0.0.1:%1/SQWsOxlem.svc/soap").arg(closedPort));
    Variant out;
    QString error;
    EXPECT_EQ(client.Especificacion(Variant(VariantList{1, "P"}), out, error), 1);
    // Qt's text, in Spanish once the application installed Qt's translations.
    EXPECT_TRUE(error.contains("refused", Qt::CaseInsensitive) ||
                error.contains("rechazada", Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_EQ(out.Count(), 1);
    EXPECT_TRUE(out[0].IsEmpty());

    // No address at all is refused before anything is sent.
    TOxlemClientObject sinDireccion(QStringLiteral("  "));
    // An address of blanks counts as none.
    EXPECT_EQ(sinDireccion.Especificacion(Variant(VariantList{1, "P"}), out, error), 1);
    EXPECT_EQ(error, "No se ha configurado la dirección del servicio de traducción.");
}

TEST(OxlemClient, DiccionarioAndTraducirCarryVariantArrays) {
    StubService svc;
    // The answer carries three separate things: the operation's result 2, the array and an error
    // text. All three are expected to arrive, so a result other than 0 doesn't discard the data.
    // The types use the prefix x here while the client itself writes xs, since a prefix is a free
    // choice in XML.
    svc.reply = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                "<DiccionarioResponse xmlns=\"http://tempuri.org/\"><DiccionarioResult>2</DiccionarioResult>"
                "<pDataOUT xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" "
                "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xmlns:x=\"http://www.w3.org/2001/XMLSchema\">"
                "<b:anyType i:type=\"x:int\">42</b:anyType><b:anyType i:type=\"x:string\">uno</b:anyType>"
                "<b:anyType i:nil=\"true\"/><b:anyType i:type=\"x:boolean\">true</b:anyType></pDataOUT>"
                "<pStError>parcial</pStError></DiccionarioResponse></s:Body></s:Envelope>";
    TOxlemClientObject client(svc.Url());
    Variant out;
    QString error;
    EXPECT_EQ(client.Diccionario(Variant(VariantList{7, "dos", 1.5, Variant::Null()}), out, error), 2);
    EXPECT_EQ(error, "parcial");
    ASSERT_TRUE(out.IsArray());
    ASSERT_EQ(out.Count(), 4);
    EXPECT_EQ(out[0].AsInteger(), 42);
    EXPECT_EQ(out[1].AsString(), "uno");
    EXPECT_TRUE(out[2].IsNull());
    EXPECT_TRUE(out[3].AsBoolean());
    EXPECT_EQ(svc.requests.last().soapAction, "\"http://tempuri.org/IQWsOxlem/Diccionario\"");
    const QString body = QString::fromUtf8(svc.requests.last().body);
    // The pattern includes the start of the closing tag, so 7 must be the whole value and 70
    // wouldn't match.
    EXPECT_TRUE(body.contains(R"(i:type="xs:int">7<)")) << body.toStdString();
    EXPECT_TRUE(body.contains(R"(i:type="xs:string">dos<)"));
    EXPECT_TRUE(body.contains(R"(i:nil="true")"));

    // Traducir calls Translate; an answer of another operation is not taken for it.
    EXPECT_EQ(client.Traducir(Variant(VariantList{1}), out, error), 1);
    EXPECT_EQ(svc.requests.last().soapAction, "\"http://tempuri.org/IQWsOxlem/Translate\"");
    EXPECT_TRUE(error.contains("TranslateResponse")) << error.toStdString();
}

TEST(OxlemClient, GetIQWsOxlemBindsTheGivenCallerOrTheDevelopmentEndpoint) {
    THTTPRIO rio;
    GetIQWsOxlem(false, "http://servidor/SQWsOxlem.svc/soap", &rio);
    EXPECT_EQ(rio.Endpoint(), "http://servidor/SQWsOxlem.svc/soap");
    THTTPRIO wsdl;
    // With true the address is that of the WSDL: the service and port names are filled in, and the
    // expected endpoint has "/soap" in place of "?wsdl".
    GetIQWsOxlem(true, "http://servidor/SQWsOxlem.svc?wsdl", &wsdl);
    EXPECT_EQ(wsdl.Service, "SQWsOxlem");
    EXPECT_EQ(wsdl.Port, "BasicHttpBinding_IQWsOxlem");
    EXPECT_EQ(wsdl.Endpoint(), "http://servidor/SQWsOxlem.svc/soap");
    THTTPRIO dev;
    GetIQWsOxlem(false, QString(), &dev);
    // Without an address a built-in endpoint is used; only the end of its path is checked, so its
    // host may change.
    EXPECT_TRUE(dev.URL.endsWith("/SQWsOxlem.svc/soap"));
}

// The whole path of a session start: the company's language and the service address from the
// server, the document from the service, the shared component translating the form.
class TranslationSession : public ServerDbTest {};

TEST_P(TranslationSession, TheBaseFormTranslatesThroughTheService) {
    StubService svc;
    svc.reply = StubService::Answer(
        R"({"texto": {"traducciones": [{"original": "Salir", "traducido": "Exit"}]}})", "0");
    // Kept before InstallTranslation runs, so that the factory in place before this test can be
    // put back at the end.
    const TTranslationClientFactory previous = TranslationClientFactory();
    InstallTranslation();
    gListComponents = std::make_unique<TQListComponents>();
    auto* shared = new TQLngDefi(nullptr, QStringLiteral("QLngDefiTervix"));
    gListComponents->Add(shared);

    Variant out;
    QString error;
    // The first statement stores the stub's address for company 1; it is filled in at run time
    // because the port differs on each run. The second gives that company language 4, the LangId
    // expected in the request below.
    for (const QString& sql :
         {QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_SERV, WES_URLU) VALUES (1, 'EML', "
                         "'Traductor', '%1')")
              .arg(svc.Url()),
          QStringLiteral("UPDATE GN_EMPRE SET COD_LANG = 4 WHERE COD_EMPR = 1")})
        ASSERT_EQ(CallByName(Conn(), QStringLiteral("EjecutarSQL"), Variant(VariantList{sql}), out, error)
                      .AsInteger(),
                  0)
            << error.toStdString();

    TFrmCliAncestro form;
    form.setObjectName(QStringLiteral("FrmPrueba"));
    auto* boton = new TSpeedButton(&form, QStringLiteral("SpdBttnSalir"));
    boton->SetCaption(QStringLiteral("Salir"));
    SClientDataSet cds;
    cds.SetProviderName(QStringLiteral("DtsPTemporal"));
    cds.SetRemoteServer(&Conn());
    // Company 1 selects the rows stored above, and the program name is what the service should
    // receive as ProgramId.
    form.InicLanguage(&cds, qint16(1), QStringLiteral("QNMENCAR"));
    form.Traducir(static_cast<TForm*>(&form));
    EXPECT_EQ(boton->Caption(), "Exit");
    // Setting the language and translating must together ask the service exactly once.
    ASSERT_EQ(svc.requests.size(), 1);
    EXPECT_EQ(svc.Sent("LangId"), "4");
    EXPECT_EQ(svc.Sent("ProgramId"), "QNMENCAR");

    // The component list and the factory are global, so both are undone for the tests that run
    // afterwards in the same process.
    gListComponents.reset();
    SetTranslationClientFactory(previous);
}

ZEL_SERVER_DB_TESTS(TranslationSession);

} // namespace
