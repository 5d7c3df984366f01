#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Names of the machine and the user, and the clocks the programs read.

// The machine's host name (the short form, without the domain), as the platform reports it.
QString ComputerName();
// The login name of the user running the program.
QString UserName();
// Full host name (with domain when the resolver knows one).
QString HostName();
// IPv4 addresses of this machine's network interfaces, loopback last; empty when none.
QStringList LocalIPv4Addresses();
// First non-loopback IPv4 address of this machine, or "127.0.0.1".
QString LocalIPv4Address();
// IPv4 address of a host name through the resolver; empty when it does not resolve.
QString ResolveIPv4(const QString& hostName);

// Milliseconds since an arbitrary start, monotonic; wraps at 2^32 as the platform's does.
quint32 GetTickCount();
quint64 GetTickCount64();

// The wall clock that Now(), Date() and Time() read. Tests install a fixed or stepping clock and
// restore the real one with SetClock({}).
using TClock = std::function<QDateTime()>;
void SetClock(TClock clock);
QDateTime CurrentDateTime();

// Installs a clock for the life of the object and restores the one before it.
class TScopedClock {
public:
    explicit TScopedClock(TClock clock);
    explicit TScopedClock(const QDateTime& fixed);
    ~TScopedClock();
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

private:
    TClock FPrevious;
};
TClock CurrentClock();
