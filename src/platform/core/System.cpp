/*
 * Answers questions about the machine, its user, its IPv4 addresses and the time through POSIX
 * calls and Qt. Lookups that fail give an empty or fallback value instead of throwing. The wall
 * clock is the only shared state that changes: a replaceable function behind a mutex, which
 * CurrentDateTime copies out and then calls, and which TScopedClock swaps for the length of a
 * scope.
 */
#include "platform/core/System.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

QMutex& ClockMutex() {
    static QMutex m;
    return m;
}

// An empty function means the system clock. Callers hold ClockMutex while they use the reference.
TClock& ClockSlot() {
    static TClock clock;
    return clock;
}

QString Ipv4Text(const sockaddr* sa) {
    char buf[INET_ADDRSTRLEN] = {};
    // The cast holds only for AF_INET addresses, so callers check the family first.
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf))
        return QString();
    return QString::fromLatin1(buf);
}

} // namespace

QString HostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf) != 0)
        return QString();
    // gethostname may leave a truncated name without its terminator.
    buf[HOST_NAME_MAX] = '\0';
    return QString::fromLocal8Bit(buf);
}

QString ComputerName() {
    const QString host = HostName();
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    return dot > 0 ? host.left(dot) : host;
}

QString UserName() {
    passwd pw{};
    passwd* result = nullptr;
    char buf[4096];
    // A missing account entry also returns 0, with result left null, so both are tested. pw_name
    // points into buf and is converted before buf goes away.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    const QByteArray env = qgetenv("USER");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QString::fromLocal8Bit(qgetenv("LOGNAME"));
}

QStringList LocalIPv4Addresses() {
    QStringList external, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP))
            continue;
        const QString text = Ipv4Text(it->ifa_addr);
        if (text.isEmpty())
            continue;
        QStringList& target = (it->ifa_flags & IFF_LOOPBACK) ? loopback : external;
        if (!target.contains(text))
            target.append(text);
    }
    freeifaddrs(list);
    return external + loopback;
}

QString LocalIPv4Address() {
    const QStringList all = LocalIPv4Addresses();
    for (const QString& a : all)
        if (!a.startsWith(QLatin1String("127.")))
            return a;
    return QStringLiteral("127.0.0.1");
}

QString ResolveIPv4(const QString& hostName) {
    if (hostName.trimmed().isEmpty())
        return QString();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may repeat the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(hostName.trimmed().toUtf8().constData(), nullptr, &hints, &res) != 0 || !res)
        return QString();
    QString text;
    for (addrinfo* it = res; it && text.isEmpty(); it = it->ai_next)
        if (it->ai_family == AF_INET)
            text = Ipv4Text(it->ai_addr);
    freeaddrinfo(res);
    return text;
}

quint64 GetTickCount64() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Start above zero so that a first reading of 0 never looks like "unset".
    return static_cast<quint64>(timer.elapsed()) + 1;
}

quint32 GetTickCount() {
    // The low 32 bits wrap after about 49.7 days; unsigned subtraction of two readings still gives
    // the right interval across one wrap.
    return static_cast<quint32>(GetTickCount64() & 0xFFFFFFFFu);
}

void SetClock(TClock clock) {
    QMutexLocker lock(&ClockMutex());
    ClockSlot() = std::move(clock);
}

TClock CurrentClock() {
    QMutexLocker lock(&ClockMutex());
    return ClockSlot();
}

QDateTime CurrentDateTime() {
    // The copy is called with the mutex released, so a clock may itself call SetClock or
    // CurrentClock without a deadlock.
    TClock clock = CurrentClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// FPrevious is read before the new clock goes in. Scopes must end in reverse order of creation, or
// a stale clock is put back.
TScopedClock::TScopedClock(TClock clock) : FPrevious(CurrentClock()) {
    SetClock(std::move(clock));
}

TScopedClock::TScopedClock(const QDateTime& fixed) : TScopedClock(TClock([fixed] { return fixed; })) {}

TScopedClock::~TScopedClock() {
    SetClock(std::move(FPrevious));
}
