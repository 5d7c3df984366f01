#pragma once

#include "platform/core/Exceptions.h"

#include <QString>
#include <QStringList>

#include <vector>

// A mail message and its delivery over SMTP with libcurl. The connection is always encrypted:
// STARTTLS on the submission port (required: a server that does not offer it is refused) with
// the server's certificate and host name verified and TLS 1.2 as the lowest version. Header
// values with line breaks are refused, so no text of a caller can add headers or recipients.
// Failures raise ESmtpConexion when the server could not be reached, the encrypted channel not
// set up or the login was refused, and ESmtpEnvio for any other refusal of the message; the
// message is libcurl's reason.
ZEL_DECLARE_EXCEPTION(ESmtpConexion, Exception)
ZEL_DECLARE_EXCEPTION(ESmtpEnvio, Exception)

struct TSmtpMessage {
    QString fromName, fromAddress;
    QStringList to;          // addresses
    QString subject;         // UTF-8, encoded as RFC 2047 when not plain ASCII
    QString body;            // lines separated by CR LF, CR or LF; sent as UTF-8 text
    QStringList attachments; // file paths, attached under their file names
};

struct TSmtpServer {
    QString host;
    int port = 0; // 0: 587
    bool authenticate = true;
    QString user, password;
    // SASL mechanisms the client may use, in the names of libcurl ("CRAM-MD5", "DIGEST-MD5",
    // "PLAIN", "LOGIN", ...); empty: whatever the client prefers among those the server offers.
    QStringList mechanisms;
    QString caFile; // authorities to trust; empty: $ZEL_SMTP_CAFILE, else the system's
    int timeoutSeconds = 30;
};

class TSmtpMail {
public:
    // Sends the message; raises on any failure (connection, TLS, authentication, refusal).
    static void Send(const TSmtpServer& server, const TSmtpMessage& message);
    // An address list text ("a@x, b@y; c@z") split into addresses.
    static QStringList SplitAddresses(const QString& text);
    // "=?UTF-8?B?...?=" for non-ASCII text, the text itself otherwise.
    static QByteArray EncodeHeaderWord(const QString& text);
};
