#pragma once

#include <QByteArray>
#include <QString>

// Login passwords are kept only as a salted slow hash: PBKDF2-HMAC-SHA256 with a random salt per
// password, written "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in base 64), so the
// iteration count can be raised later without invalidating stored hashes.
namespace Passwords {

constexpr int kDefaultIterations = 120000;

QString Hash(const QString& password, int iterations = kDefaultIterations);
// False also for a malformed stored text. Compares in constant time.
bool Verify(const QString& password, const QString& stored);
// Spends the same time as a Verify, for a user that does not exist.
void DummyVerify(const QString& password);
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace Passwords
