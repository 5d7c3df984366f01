#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

// Helpers for tests that talk to real outside servers started by the test.

// A free TCP port on the loopback address (bound once and released).
quint16 FreeLoopbackPort();

// Runs a program to its end; true when it exited with 0. `out` receives its standard output.
bool RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                QByteArray* out = nullptr);

// A certificate authority and a server certificate for 127.0.0.1 and localhost, made with the
// openssl command in a folder of the caller's: ca.crt, srv.crt, srv.key. Empty on success,
// otherwise what failed.
std::string MakeTestCertificates(const QString& dir);

// The SMTP server of the tests (tests/support/smtp_peer.py over aiosmtpd): STARTTLS required,
// AUTH when a user is given; every message received is kept as JSON, parsed by Python's email
// package.
class SmtpPeer {
public:
    struct Options {
        QString user, password; // empty user: no authentication
        bool tls = true;        // false: no STARTTLS offered
    };
    explicit SmtpPeer(Options options);
    ~SmtpPeer();

    std::string Error() const { return FError; }
    quint16 Port() const { return FPort; }
    QString CaFile() const { return FDir.filePath(QStringLiteral("ca.crt")); }
    // Messages received so far, in order.
    std::vector<QJsonObject> Messages() const;

private:
    std::string FError;
    QTemporaryDir FDir;
    quint16 FPort = 0;
    QProcess FProcess;
};
