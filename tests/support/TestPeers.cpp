/*
 * Runs outside programs for the tests and keeps an SMTP server process alive for as long as its
 * object exists. SmtpPeer makes certificates in its temporary folder, picks a port, starts the
 * Python script with both, and waits for its READY line. The script and the test then share the
 * `out` folder, from which Messages reads. Constructor failures don't throw; they are left in
 * FError, so a test checks Error() before using the peer.
 */
#include "support/TestPeers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

quint16 FreeLoopbackPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool RunProgram(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* out) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the program end of input; one that reads its standard input to the
    // end would otherwise keep waiting.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string MakeTestCertificates(const QString& d) {
    QFile ext(d + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return "cannot write in " + d.toStdString();
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // The order matters: the last command signs srv.csr from the second with the CA key and
    // certificate from the first. The first failure stops the chain.
    const bool ok =
        RunProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key",
                               "-out", d + "/ca.crt", "-days", "2", "-subj", "/CN=Zel Test CA"}) &&
        RunProgram("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/srv.key", "-out",
                               d + "/srv.csr", "-subj", "/CN=127.0.0.1"}) &&
        RunProgram("openssl",
                   {"x509", "-req", "-in", d + "/srv.csr", "-CA", d + "/ca.crt", "-CAkey", d + "/ca.key",
                    "-CAcreateserial", "-out", d + "/srv.crt", "-days", "2", "-extfile", d + "/ext.cnf"});
    return ok ? std::string() : std::string("openssl could not make the test certificates");
}

namespace {

// Debian's Python, where aiosmtpd is installed; another python3 on PATH may lack it.
QString Python() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

QString PeerScript() {
    // ZEL_SOURCE_DIR, when set, takes the place of the source folder fixed at compile time.
    const QString src = qEnvironmentVariable("ZEL_SOURCE_DIR");
    return QDir(src.isEmpty() ? QStringLiteral(ZEL_TESTS_DIR "/..") : src)
        .filePath(QStringLiteral("tests/support/smtp_peer.py"));
}

} // namespace

SmtpPeer::SmtpPeer(Options options) {
    FError = MakeTestCertificates(FDir.path());
    if (!FError.empty())
        return;
    QDir(FDir.path()).mkpath(QStringLiteral("out"));
    FPort = FreeLoopbackPort();
    QStringList args{PeerScript(),
                     "--port",
                     QString::number(FPort),
                     "--out",
                     FDir.filePath("out"),
                     "--cert",
                     FDir.filePath("srv.crt"),
                     "--key",
                     FDir.filePath("srv.key")};
    if (!options.user.isEmpty())
        args << "--auth" << options.user + ":" + options.password;
    if (!options.tls)
        args << "--no-tls";
    FProcess.start(Python(), args);
    if (!FProcess.waitForStarted(5000)) {
        FError = "the SMTP peer did not start";
        return;
    }
    QElapsedTimer t;
    t.start();
    // The wait ends on a full line, on the process's exit or after 15 seconds. The 200 ms slices
    // let the loop look at all three again.
    while (t.elapsed() < 15000 && !FProcess.canReadLine() && FProcess.state() == QProcess::Running)
        FProcess.waitForReadyRead(200);
    // With no line to read, readLine returns an empty array, so a timeout and an early exit both
    // end up here too.
    if (!FProcess.readLine().startsWith("READY"))
        FError = "the SMTP peer did not get ready (is python3-aiosmtpd installed?): " +
                 FProcess.readAllStandardError().toStdString();
}

SmtpPeer::~SmtpPeer() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000))
        FProcess.kill();
}

std::vector<QJsonObject> SmtpPeer::Messages() const {
    std::vector<QJsonObject> out;
    // Files are numbered from 1 and reading stops at the first one that can't be opened: with
    // 1.json, 2.json and 4.json, two messages are returned.
    for (int i = 1;; ++i) {
        QFile f(FDir.filePath(QStringLiteral("out/%1.json").arg(i)));
        if (!f.open(QIODevice::ReadOnly))
            break;
        out.push_back(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}
