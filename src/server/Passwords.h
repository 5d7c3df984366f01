#pragma once

#include <QByteArray>
#include <QString>

// Login passwords are kept only as a salted slow hash: PBKDF2-HMAC-SHA256 with a random salt per
// password, written "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in base 64), so the
// iteration count can be raised later without invalidating stored hashes.
namespace Passwords {

// Today's common recommendation for PBKDF2-HMAC-SHA256; a hash keeps the count it was made with,
// so older hashes still verify and are made again at the next good login.
constexpr int kDefaultIterations = 600000;

QString Hash(const QString& password, int iterations = kDefaultIterations);
// False also for a malformed stored text. Compares in constant time.
bool Verify(const QString& password, const QString& stored);
// Spends the same time as a Verify, for a user that does not exist.
void DummyVerify(const QString& password, int iterations = kDefaultIterations);
// The iteration count of a stored hash; 0 when the text is no hash of ours.
int IterationsOf(const QString& stored);
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace Passwords
