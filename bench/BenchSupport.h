#pragma once

// What several benchmarks measure the same way: the process's resident sizes and a PostgreSQL
// schema of their own.

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <cstddef>
#include <fstream>
#include <string>

namespace Bench {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline std::size_t StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoull(line.substr(prefix.size())) * 1024;
    return 0;
}

// Starts measuring the peak resident size afresh.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A new schema name and the address of `baseUrl` that works in it (the server creates it).
inline QString SchemaUrl(const QString& baseUrl, const char* prefix, QString& schema) {
    schema = QStringLiteral("%1_%2_%3")
                 .arg(QLatin1String(prefix))
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate() & 0xffff);
    QUrl u(baseUrl);
    QUrlQuery q(u);
    q.addQueryItem(QStringLiteral("schema"), schema);
    u.setQuery(q);
    return u.toString();
}

} // namespace Bench
