/*
 * Delivers one message over SMTP with libcurl in a single blocking call. Send first checks header
 * texts, addresses and host, then configures a libcurl handle in steps: server and encryption,
 * login, envelope, headers and MIME parts. Nothing is sent before curl_easy_perform, and the lists
 * and parts built for it must stay alive until it returns. EncodeHeaderWord and Mailbox shape the
 * header text, and libcurl's result code decides which exception is raised. Send expects addresses
 * already separated, as SplitAddresses returns them.
 */
#include "platform/core/SmtpMail.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace {

// libcurl's global setup must run before other use of the library. The static object in Send runs
// it once, on the first call, even when several threads arrive together.
struct TCurlInit {
    TCurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

bool HasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

void RefuseLineBreak(const QString& what, const QString& value) {
    if (HasLineBreak(value))
        throw ESmtpEnvio(QStringLiteral("%1 del correo contiene saltos de línea: no se envía.").arg(what));
}

// "Name <address>" with the name encoded when needed and quoted otherwise.
QByteArray Mailbox(const QString& name, const QString& address) {
    if (name.trimmed().isEmpty())
        return "<" + address.toUtf8() + ">";
    QByteArray word = TSmtpMail::EncodeHeaderWord(name.trimmed());
    // An encoded word inside quotes would be shown undecoded, so only plain names are quoted.
    // Backslashes are doubled first, or those added for the quotes would be doubled too: Ana "A"
    // becomes "Ana \"A\"".
    if (!word.startsWith("=?"))
        word = "\"" + word.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
    return word + " <" + address.toUtf8() + ">";
}

} // namespace

QByteArray TSmtpMail::EncodeHeaderWord(const QString& text) {
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 each (75 characters once encoded), cut only
    // between characters.
    QByteArray out;
    QByteArray chunk;
    const QByteArray utf8 = text.toUtf8();
    // Closes the current chunk as one encoded word. The line break plus blank folds the header,
    // and readers drop that gap between two encoded words, so the text joins up again.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < utf8.size();) {
        int len = 1;
        const uchar b = uchar(utf8[i]);
        // The first byte of a UTF-8 character tells its length: 0xC3 starts two bytes, 0xE2 three,
        // 0xF0 four.
        if (b >= 0xf0)
            len = 4;
        else if (b >= 0xe0)
            len = 3;
        else if (b >= 0xc0)
            len = 2;
        // 45 bytes give 60 base64 characters without padding; with the 12 of the frame a word has
        // 72, under the limit of 75. With 44 bytes held, a two-byte character starts the next
        // word.
        if (chunk.size() + len > 45)
            flush();
        chunk += utf8.mid(i, len);
        i += len;
    }
    flush();
    return out;
}

QStringList TSmtpMail::SplitAddresses(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        QString a = part.trimmed();
        const qsizetype lt = a.indexOf(QLatin1Char('<')), gt = a.lastIndexOf(QLatin1Char('>'));
        // "Ana <a@x>; b@y" gives "a@x" and "b@y"; text without a proper pair of angle brackets is
        // taken whole, and an empty pair is dropped.
        if (lt >= 0 && gt > lt)
            a = a.mid(lt + 1, gt - lt - 1).trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

void TSmtpMail::Send(const TSmtpServer& server, const TSmtpMessage& message) {
    static TCurlInit init;
    // These checks come before any libcurl work, so a refused message opens no connection.
    RefuseLineBreak(QStringLiteral("El asunto"), message.subject);
    RefuseLineBreak(QStringLiteral("El nombre del remitente"), message.fromName);
    RefuseLineBreak(QStringLiteral("La dirección del remitente"), message.fromAddress);
    for (const QString& a : message.to)
        RefuseLineBreak(QStringLiteral("La dirección del destinatario"), a);
    if (message.to.isEmpty())
        throw ESmtpEnvio(QStringLiteral("El correo no tiene destinatarios."));
    // The host is pasted into the URL below, where a slash would end the host part and give the
    // rest another meaning.
    if (HasLineBreak(server.host) || server.host.contains(QLatin1Char('/')) ||
        server.host.trimmed().isEmpty())
        throw ESmtpConexion(QStringLiteral("El servidor de correo \"%1\" no es válido.").arg(server.host));

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // Raised as the base type, so a handler for ESmtpConexion or ESmtpEnvio alone does not catch
    // it.
    if (!curl)
        throw Exception(QStringLiteral("No se pudo preparar el envío del correo."));
    CURL* c = curl.get();
    // Starts empty so that the error handling can tell whether libcurl wrote a detailed reason.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const QByteArray url = QStringLiteral("smtp://%1:%2")
                               .arg(server.host.trimmed())
                               .arg(server.port > 0 ? server.port : 587)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // The smtp scheme begins unencrypted; this level makes the transfer fail instead of going on
    // when encryption cannot be set up.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString ca = server.caFile.isEmpty() ? qEnvironmentVariable("ZEL_SMTP_CAFILE") : server.caFile;
    const QByteArray caBytes = ca.toUtf8();
    // With neither setting present the option is left alone, and libcurl keeps its default
    // authorities.
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caBytes.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds > 0 ? server.timeoutSeconds : 30));
    // The limit for the whole transfer is four times that for connecting: 10 seconds give 10 and
    // 40, and zero or less gives 30 and 120.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(server.timeoutSeconds > 0 ? 4 * server.timeoutSeconds : 120));
    // Keeps libcurl from using signals for its timeouts, which would disturb programs with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    QByteArray user, password, options;
    if (server.authenticate) {
        user = server.user.toUtf8();
        password = server.password.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        QStringList auth;
        // "PLAIN" and "LOGIN" become "AUTH=PLAIN;AUTH=LOGIN", the form libcurl parses. An empty
        // list sets no option, which leaves the choice to libcurl.
        for (const QString& m : server.mechanisms)
            auth << QStringLiteral("AUTH=") + m;
        options = auth.join(QLatin1Char(';')).toUtf8();
        if (!options.isEmpty())
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, options.constData());
    }

    const QByteArray from = "<" + message.fromAddress.trimmed().toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, curl_slist_free_all);
    QStringList toHeader;
    for (const QString& a : message.to) {
        const QByteArray r = "<" + a.trimmed().toUtf8() + ">";
        // curl_slist_append returns the head of the list. The old pointer is released first, so
        // that reset does not free the list it has just been handed back.
        rcpt.reset(curl_slist_append(rcpt.release(), r.constData()));
        toHeader << QStringLiteral("<%1>").arg(a.trimmed());
    }
    // This list decides who receives the mail; the To line built beside it is text for the reader.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    // The part after "@" completes the Message-ID, with "localhost" when there is none; the UUID
    // makes each identifier distinct.
    const QString domain = message.fromAddress.section(QLatin1Char('@'), 1).trimmed();
    const QList<QByteArray> lines = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + Mailbox(message.fromName, message.fromAddress.trimmed()),
        "To: " + toHeader.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + EncodeHeaderWord(message.subject),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
            (domain.isEmpty() ? QByteArray("localhost") : domain.toUtf8()) + ">",
    };
    for (const QByteArray& h : lines)
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
    QString body = message.body;
    // All breaks become LF before they become CR LF. Replacing LF directly would turn an existing
    // CR LF into CR CR LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bodyBytes = body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, bodyBytes.constData(), size_t(bodyBytes.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    std::vector<QByteArray> keep;
    for (const QString& path : message.attachments) {
        const QFileInfo info(path);
        // Checked here so that an unreadable attachment stops the message before anything is sent,
        // with the path in the error.
        if (!info.isFile() || !info.isReadable())
            throw ESmtpEnvio(QStringLiteral("No se puede leer el archivo adjunto \"%1\".").arg(path));
        curl_mimepart* part = curl_mime_addpart(mime.get());
        keep.push_back(info.absoluteFilePath().toUtf8());
        if (curl_mime_filedata(part, keep.back().constData()) != CURLE_OK)
            throw ESmtpEnvio(QStringLiteral("No se puede adjuntar el archivo \"%1\".").arg(path));
        keep.push_back(info.fileName().toUtf8());
        // Sets the name shown to the recipient to the bare file name, without the folder.
        curl_mime_filename(part, keep.back().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode rc = curl_easy_perform(c);
    // Overwrites the UTF-8 copy of the password made above once the transfer no longer needs it,
    // whether it succeeded or not.
    password.fill('\0');
    if (rc != CURLE_OK) {
        const QString reason =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        // Trouble with connection, encryption or login becomes ESmtpConexion, so callers can tell
        // it from a refused message. A timeout counts here even when it strikes during the
        // transfer.
        switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_LOGIN_DENIED:
        case CURLE_WEIRD_SERVER_REPLY:
            throw ESmtpConexion(reason.trimmed());
        default:
            throw ESmtpEnvio(reason.trimmed());
        }
    }
}
