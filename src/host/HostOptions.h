#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <vector>

// What zel-host was asked to do on its command line.
struct THostOptions {
    QString modulePath;          // the module library; default: ../lib/libZelNmEncar.so from the program
    QString connectionKind;      // load argument 2
    QString loginData;           // load argument 3
    QString server;              // load argument 4, HOST:PORT
    QString user;                // load argument 5 (asked for when empty)
    QString passwordFile;        // where load argument 6 is read from (asked for when empty)
    QString userType;            // load argument 7
    QString filter;              // load argument 8
    QString versionInfo;         // load argument 9, "version;date"
    QStringList moduleArguments; // the process arguments meant for the module (up to four)
};

inline constexpr char kDefaultServer[] = "127.0.0.1:47110";
// Company 1, a "C" user with every right; the login answer replaces it with the server's own.
inline constexpr char kDefaultUserType[] = "1CSSSSSSSSS";
inline constexpr char kDefaultVersionInfo[] = "1.0;2026-12-27";
inline constexpr char kModuleFileName[] = "libZelNmEncar.so";

// Rearranges the raw command line so the arguments meant for the module stand first, where the
// module reads them (the module sees the host's own process arguments): the leading arguments
// that are no option stay where they are, and --ac makes the fourth of them "AC" (filling the
// missing ones with empty texts). Without --ac the command line is left as it is.
std::vector<std::string> ArrangeProcessArguments(const std::vector<std::string>& argv);

// Whether Qt has a screen to show windows on: a display of the session, a platform chosen in the
// environment or with -platform on the command line.
bool HasDisplay(const std::vector<std::string>& argv);

// Reads the options from the process arguments (after QApplication took its own). Answers
// nothing and sets `error` to a Spanish message when they are wrong; `help` is set when the
// usage was asked for (its text in `error`).
std::optional<THostOptions> ParseHostOptions(const QStringList& arguments, const QString& programDir,
                                             QString* error, bool* help = nullptr);

// The nine arguments of the load function, in their order.
std::array<QString, 9> BuildLoadArguments(const THostOptions& options, const QString& user,
                                          const QString& password);

// The password kept in a file: its first line, without the line break. False with a Spanish
// message in `error` when the file cannot be read or holds no password.
bool ReadPasswordFile(const QString& path, QString* password, QString* error);
