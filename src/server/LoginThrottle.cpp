/*
 * Turns refused logins into growing waits and limits how many password checks run together.
 * Failures are counted per user and per address in one table, which Refused raises, DelayMs reads
 * and Accepted clears, while TCheck takes a place for its lifetime. One mutex guards both the
 * table and the place count.
 */
#include "server/LoginThrottle.h"

#include <QDateTime>

#include <algorithm>

namespace {
qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}
// Spellings that differ in case or outer spaces share one count; the prefix keeps users and
// addresses apart in the same table.
QString UserKey(const QString& user) {
    return QStringLiteral("U:") + user.trimmed().toUpper().left(64);
}
QString AddressKey(const QString& address) {
    return QStringLiteral("A:") + address.left(64);
}
constexpr int kMaxKeys = 10000;
} // namespace

TLoginThrottle::TLoginThrottle(int baseDelayMs, int concurrentChecks)
    : FBase(std::max(0, baseDelayMs)), FPlaces(std::max(1, concurrentChecks)) {}

// The caller must hold FMutex. With a base of 250 ms, failure 1 gives 250, failure 2 gives 500 and
// failure 6 reaches the ceiling of 8000; the shift limit keeps the 64-bit value from overflowing.
int TLoginThrottle::DelayOf(const QString& key, qint64 now) {
    const auto it = FFailures.constFind(key);
    if (it == FFailures.cend() || it->count == 0 || now - it->lastMs > kForgetMs)
        return 0;
    const int shift = std::min(it->count - 1, 16);
    return int(std::min<qint64>(qint64(FBase) << shift, kMaxDelayMs));
}

int TLoginThrottle::DelayMs(const QString& user, const QString& address) {
    if (FBase == 0)
        return 0;
    std::lock_guard lock(FMutex);
    const qint64 now = NowMs();
    return std::max(DelayOf(UserKey(user), now), address.isEmpty() ? 0 : DelayOf(AddressKey(address), now));
}

void TLoginThrottle::Refused(const QString& user, const QString& address) {
    std::lock_guard lock(FMutex);
    const qint64 now = NowMs();
    // The sweep drops keys quiet for over a minute (kForgetMs / 15).
    if (FFailures.size() > kMaxKeys) // the oldest failures go first
        for (auto it = FFailures.begin(); it != FFailures.end();)
            it = now - it->lastMs > kForgetMs / 15 ? FFailures.erase(it) : std::next(it);
    for (const QString& key : {UserKey(user), address.isEmpty() ? QString() : AddressKey(address)}) {
        if (key.isEmpty())
            continue;
        TFailures& f = FFailures[key];
        // A new entry has lastMs 0, so it passes here too and ends with count 1.
        if (now - f.lastMs > kForgetMs)
            f.count = 0;
        ++f.count;
        f.lastMs = now;
    }
}

void TLoginThrottle::Accepted(const QString& user, const QString& address) {
    std::lock_guard lock(FMutex);
    FFailures.remove(UserKey(user));
    if (!address.isEmpty())
        FFailures.remove(AddressKey(address));
}

TLoginThrottle::TCheck::TCheck(TLoginThrottle& t) : FThrottle(t) {
    std::unique_lock lock(t.FMutex);
    t.FFree.wait(lock, [&t] { return t.FPlaces > 0; });
    --t.FPlaces;
}

TLoginThrottle::TCheck::~TCheck() {
    {
        std::lock_guard lock(FThrottle.FMutex);
        ++FThrottle.FPlaces;
    }
    FThrottle.FFree.notify_one();
}
