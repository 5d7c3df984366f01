/*
 * Turns the host's command line into the nine texts the module is loaded with.
 * ArrangeProcessArguments works on the raw argument vector, while ParseHostOptions takes a Qt
 * string list, checks it and fills a THostOptions. BuildLoadArguments then joins those options
 * with a user and password that may come from elsewhere, such as ReadPasswordFile. The functions
 * share no state beyond the limit of four module arguments, and failures come back as Spanish text
 * through `error` for the caller to show.
 */
#include "host/HostOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Both the padding in ArrangeProcessArguments and the limit in ParseHostOptions use this count, so
// a padded command line still passes the later check.
constexpr int kModuleArguments = 4;

// An empty text is no option, so the empty fillers added for --ac still count as leading
// arguments. A negative number such as "-5" does count as one.
bool IsOption(const std::string& arg) {
    return !arg.empty() && arg.front() == '-';
}

} // namespace

// For example, {"zel-host", "x", "--ac"} becomes {"zel-host", "x", "", "", "AC", "--ac"}.
std::vector<std::string> ArrangeProcessArguments(const std::vector<std::string>& argv) {
    // The empty test must come first, because begin() + 1 is not valid on an empty vector.
    if (argv.empty() || std::find(argv.begin() + 1, argv.end(), std::string("--ac")) == argv.end())
        return argv;
    auto firstOption = std::find_if(argv.begin() + 1, argv.end(), IsOption);
    std::vector<std::string> lead(argv.begin() + 1, firstOption);
    // This grows the list but does not cut it: with five leading arguments the fifth stays, and
    // ParseHostOptions reports it as surplus.
    if (lead.size() < kModuleArguments)
        lead.resize(kModuleArguments);
    // A fourth argument given by the user is replaced.
    lead[kModuleArguments - 1] = "AC";
    std::vector<std::string> result{argv.front()};
    result.insert(result.end(), lead.begin(), lead.end());
    // The options are copied unchanged, --ac included, which is why ParseHostOptions has to
    // declare it.
    result.insert(result.end(), firstOption, argv.end());
    return result;
}

bool HasDisplay(const std::vector<std::string>& argv) {
    // A variable that is set but empty counts as absent.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return std::find(argv.begin(), argv.end(), std::string("-platform")) != argv.end();
}

std::optional<THostOptions> ParseHostOptions(const QStringList& arguments, const QString& programDir,
                                             QString* error, bool* help) {
    // Cleared first, so every early return below leaves a definite value; `help` may be null, but
    // `error` must not be when parsing fails.
    if (help)
        *help = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Carga el módulo de encargos y muestra su ventana."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption module(
        QStringLiteral("module"),
        QStringLiteral("Librería del módulo (por omisión ../lib/%1 junto al programa).")
            .arg(QLatin1String(kModuleFileName)),
        QStringLiteral("ARCHIVO"));
    // Options declared with a default need no fallback later: value() returns that default when
    // the option is absent.
    const QCommandLineOption connection(QStringLiteral("connection"),
                                        QStringLiteral("Tipo de conexión (por omisión DCOM)."),
                                        QStringLiteral("TIPO"), QStringLiteral("DCOM"));
    const QCommandLineOption loginData(
        QStringLiteral("login-data"),
        QStringLiteral("Dato de inicio de sesión que se pasa al servidor tal cual."),
        QStringLiteral("TEXTO"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Servidor de aplicaciones (por omisión %1).").arg(QLatin1String(kDefaultServer)),
        QStringLiteral("HOST:PUERTO"), QLatin1String(kDefaultServer));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Código del usuario (se pide si falta)."),
                                  QStringLiteral("USUARIO"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Archivo con la contraseña en su primera línea (se pide si falta)."),
        QStringLiteral("ARCHIVO"));
    const QCommandLineOption userType(
        QStringLiteral("user-type"),
        QStringLiteral("Tipo de usuario: empresa, letra C, D o A y nueve permisos S/N "
                       "(por omisión %1).")
            .arg(QLatin1String(kDefaultUserType)),
        QStringLiteral("TIPO"), QLatin1String(kDefaultUserType));
    const QCommandLineOption filter(QStringLiteral("filter"), QStringLiteral("Filtro inicial del módulo."),
                                    QStringLiteral("FILTRO"));
    const QCommandLineOption versionInfo(QStringLiteral("version-info"),
                                         QStringLiteral("Versión y fecha del cliente, \"versión;fecha\" (por "
                                                        "omisión %1).")
                                             .arg(QLatin1String(kDefaultVersionInfo)),
                                         QStringLiteral("TEXTO"), QLatin1String(kDefaultVersionInfo));
    // Declared so that the parser accepts it; its value is not read here, since the work is done
    // by ArrangeProcessArguments.
    const QCommandLineOption ac(
        QStringLiteral("ac"),
        QStringLiteral("Pone \"AC\" como cuarto argumento del proceso: el módulo registra "
                       "el movimiento de personal."));
    // Refused on purpose: a password on the command line is visible to every user of the computer.
    QCommandLineOption password(QStringLiteral("password"), QString(), QStringLiteral("CLAVE"));
    // Declaring the option lets the check below answer with advice instead of a plain
    // unknown-option error, and the flag keeps it out of the usage text.
    password.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({helpOption, module, connection, loginData, server, user, passwordFile, userType,
                       filter, versionInfo, ac, password});
    parser.addPositionalArgument(
        QStringLiteral("argumentos"),
        QStringLiteral("Hasta cuatro argumentos para el módulo, antes de las opciones "
                       "(el cuarto, \"AC\", registra el movimiento de personal)."),
        QStringLiteral("[ARG1 [ARG2 [ARG3 [ARG4]]]]"));

    // parse() just records a mistake, whereas process() would print it and end the program; here
    // the caller decides what to do.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Tested before the remaining checks, so --help works even with surplus arguments. The result
    // is empty as for an error, and `help` tells the two apart.
    if (parser.isSet(helpOption)) {
        if (help)
            *help = true;
        *error = parser.helpText();
        return std::nullopt;
    }
    if (parser.isSet(password)) {
        *error =
            QStringLiteral("La contraseña no se escribe en la línea de órdenes: use --password-file ARCHIVO "
                           "o escríbala cuando se le pida.");
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    // With "a b c d e" the message names just "e".
    if (positional.size() > kModuleArguments) {
        *error = QStringLiteral("Sobran argumentos: el módulo lee a lo sumo cuatro (%1).")
                     .arg(positional.mid(kModuleArguments).join(u' '));
        return std::nullopt;
    }
    // The module reads its arguments by position, so they must directly follow the program name.
    // For "zel-host a --user u b" the positional list is {a, b} but the slice is {a, --user}, and
    // the line is refused.
    if (arguments.mid(1, positional.size()) != positional) {
        *error = QStringLiteral("Los argumentos para el módulo van antes de las opciones.");
        return std::nullopt;
    }

    THostOptions o;
    // A program in /opt/zel/bin gets /opt/zel/lib/libZelNmEncar.so; a path given with --module is
    // taken as written.
    o.modulePath =
        parser.isSet(module)
            ? parser.value(module)
            : QDir::cleanPath(programDir + QStringLiteral("/../lib/") + QLatin1String(kModuleFileName));
    o.connectionKind = parser.value(connection);
    o.loginData = parser.value(loginData);
    o.server = parser.value(server);
    o.user = parser.value(user);
    o.passwordFile = parser.value(passwordFile);
    o.userType = parser.value(userType);
    o.filter = parser.value(filter);
    o.versionInfo = parser.value(versionInfo);
    o.moduleArguments = positional;
    return o;
}

// The order is a contract: TModuleLoader::Start passes these by index, and THostWindow::Reopen
// blanks index 5 as the password. The user is a separate parameter because options.user may be
// empty until it is asked for.
std::array<QString, 9> BuildLoadArguments(const THostOptions& options, const QString& user,
                                          const QString& password) {
    return {QStringLiteral("zel-host"),
            options.connectionKind,
            options.loginData,
            options.server,
            user,
            password,
            options.userType,
            options.filter,
            options.versionInfo};
}

bool ReadPasswordFile(const QString& path, QString* password, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("No se pudo leer el archivo de contraseña %1: %2").arg(path, file.errorString());
        return false;
    }
    // A failed read gives an empty line too, so it ends in the "no password" message below.
    QByteArray line = file.readLine();
    // Removes both characters of a Windows line ending: "abc\r\n" becomes "abc". Spaces are kept
    // as part of the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *error = QStringLiteral("El archivo de contraseña %1 no tiene ninguna contraseña.").arg(path);
        return false;
    }
    *password = QString::fromUtf8(line);
    // Overwrites the byte copy held here; the caller's QString keeps the text.
    line.fill('\0');
    return true;
}
