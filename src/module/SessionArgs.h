#pragma once

#include "framework/forms/Ugnnorma_Variables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The session values live in the master-form unit (TSessionArgs, SessionArgs(),
// ClearSessionArgs()); this unit makes them from the load function's arguments.

// The nine arguments of the load functions, in their order (the first one is not used).
using TLoadArguments = std::array<QString, 9>;

// The session values made from the load arguments: the arguments stored, the initial filter
// parsed, the version argument split and the fixed server identities set.
TSessionArgs SessionArgsFromLoad(const TLoadArguments& args);

// The initial filter: every piece of the filter argument and the one kept as the condition.
struct TFiltroInicial {
    QStringList piezas;
    QString filtro;
};

// Splits the filter argument into pieces: blank-separated words, and phrases between double
// quotes as one piece each. The condition is the last piece that begins with the word "AND".
TFiltroInicial ParseFiltroInicial(const QString& text);

// "version;date": the version before the first ";", the date after it up to a second ";".
struct TVersionCliente {
    QString version;
    QString fecha;
};
TVersionCliente SplitVersionCliente(const QString& text);

// Fixed identities of the application server, UTF-8 and UTF-16, for the exports that give them.
inline constexpr char kServerGUID[] = "{45A118D2-AAB9-4867-B9E3-5F29926A8275}";
inline constexpr char kServerName[] = "QNmEncar.QNmEncarDmr";
inline constexpr char kServerGUIDNet[] = "{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}";
inline constexpr char kServerNameNet[] = "QNmEncarBD.QNmEncar";
inline constexpr char16_t kServerGUIDNetW[] = u"{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}";
inline constexpr char16_t kServerNameNetW[] = u"QNmEncarBD.QNmEncar";
// The public-key token of the .NET-hosted server's assembly (a build setting).
const char* PublicKeyToken();
const char16_t* PublicKeyTokenW();

// The host process's own command-line argument `index` (0 is the program), empty when there is
// none. The module runs inside the host's process, so these are the host's arguments as its
// QApplication kept them; zel-host puts the arguments meant for the module first (its fourth
// is "AC" when started with --ac).
QString HostArgument(int index);
