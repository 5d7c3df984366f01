/*
 * Derives, writes and checks the salted password hashes used by the login. Hash and Verify share
 * Derive, so both get the same bytes from the same password, salt and count. Verify takes the
 * count from the stored text, and IterationsOf exposes it so that the login can renew weaker
 * hashes.
 */
#include "server/Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace Passwords {
namespace {
// Verify refuses a stored hash of another length, so changing this value invalidates the existing
// ones.
constexpr int kKeyBytes = 32;
// Must stay a multiple of 4, because Hash fills the salt as 32-bit words, four of them for 16
// bytes.
constexpr int kSaltBytes = 16;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}
} // namespace

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole length, without leaving at the first one, so the
    // time does not show how many leading bytes match.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString Hash(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    // Base 64 has no '$', so splitting at it always gives back four parts.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(password, salt, iterations).toBase64()));
}

bool Verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    return ConstantTimeEquals(Derive(password, salt, iterations), expected);
}

int IterationsOf(const QString& stored) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return 0;
    bool ok = false;
    const int n = parts[1].toInt(&ok);
    return ok && n > 0 ? n : 0;
}

void DummyVerify(const QString& password, int iterations) {
    // The salt is fixed because the result is thrown away; only the time spent matters.
    static const QByteArray salt(kSaltBytes, 'x');
    (void)Derive(password, salt, iterations);
}

} // namespace Passwords
