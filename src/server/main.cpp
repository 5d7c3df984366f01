// zel-appserver: the application server (named data providers and remote methods over SQLite or
// PostgreSQL), and its maintenance commands.

#include "remote/RemoteListener.h"
#include "server/ServerContext.h"
#include "server/Users.h"
#include "server/db/DbConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr quint16 kDefaultPort = 47110;
// Both ends of the socket pair that carries a signal into the event loop: OnSignal writes to [1]
// and the notifier in RunServer reads [0]. They are global because a signal handler receives no
// context of its own, and stay -1 until RunServer opens them.
int gSignalFds[2] = {-1, -1};

// Runs in signal context, where locks, allocation and Qt calls are ruled out; write() is among the
// calls POSIX allows there. The byte's value carries no meaning: it wakes the notifier, which does
// the real work in the event loop.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalFds[1], &c, 1);
}

std::mutex gLogMutex;
// Also handed to RemoteListener as its log function. The text is built before the lock and only
// the write is serialised, which keeps lines from different threads whole; the flush makes each
// one visible at once.
void Log(const QString& line) {
    const QByteArray text =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + line + u'\n')
            .toUtf8();
    std::lock_guard<std::mutex> lock(gLogMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

// AppDataLocation depends on the application name, so main sets that name before any command can
// get here. Only the address is composed; no folder is created.
QString DefaultDbUrl() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QStringLiteral("sqlite:") + QDir(dir).filePath(QStringLiteral("zel-appserver.db"));
}

// The address for the log: a PostgreSQL password never appears.
QString ShownUrl(const QString& url) {
    if (!IsPostgresUrl(url))
        return url;
    // With user app and password x, the part app:x@ is shown as app:***@; an address without a
    // password gets no stars.
    QUrl u(url);
    if (!u.password().isEmpty())
        u.setPassword(QStringLiteral("***"));
    return u.toString();
}

// A password from standard input: without echo when it is a terminal.
QString ReadPassword(const char* prompt) {
    // Piped input gets no prompt and no terminal calls, so the commands also work from a script.
    // The prompt goes to stderr, which leaves stdout free.
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &old);
        // Only the ECHO bit is cleared, in a copy; old keeps the original settings, which must be
        // put back after the read or the shell would stay silent afterwards.
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fputs("\n", stderr);
    }
    QString p = QString::fromStdString(line);
    // getline removes only the line feed; text piped with CRLF line ends would otherwise leave a
    // carriage return as part of the password.
    if (p.endsWith(u'\r'))
        p.chop(1);
    return p;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "zel-appserver: %s\n", text.toUtf8().constData());
    return 1;
}

// The database address of the command line. A PostgreSQL password never comes this way (any
// user of the machine reads a process's arguments): libpq takes it from its password file
// (~/.pgpass or PGPASSFILE) or from PGPASSWORD.
QString DbUrl(const QCommandLineParser& p) {
    const QString url = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db")) : DefaultDbUrl();
    // Two forms are caught: user:password@ in the address, and a password= parameter anywhere in
    // its text. The exception reaches main, which prints it and exits with 1.
    if (IsPostgresUrl(url) && (!QUrl(url).password().isEmpty() || url.contains(QLatin1String("password="))))
        throw Exception(QStringLiteral(
            "la contraseña de PostgreSQL no va en --db: póngala en el archivo de contraseñas de libpq "
            "(~/.pgpass o PGPASSFILE) o en PGPASSWORD"));
    return url;
}

// Prepares database, listener and signal handling in that order, then blocks in the event loop.
// ctx is declared before the listener and so destroyed after it, as the listener's session factory
// holds a reference to ctx.
int RunServer(QCoreApplication& app, const QCommandLineParser& p) {
    TServerOptions opt;
    opt.dbUrl = DbUrl(p);
    opt.threadCount = p.value(QStringLiteral("threads")).toInt();
    opt.demoPassword = qEnvironmentVariable("ZEL_DEMO_PASSWORD");
    opt.demoData = p.isSet(QStringLiteral("demo"));
    // Without the option the default in TServerOptions stands. The option is in seconds and the
    // field in milliseconds: 30 becomes 30000, and a negative number becomes 0.
    if (p.isSet(QStringLiteral("statement-timeout")))
        opt.statementTimeoutMs = qMax(0, p.value(QStringLiteral("statement-timeout")).toInt()) * 1000;
    TServerContext ctx(opt);
    if (ctx.EnsureDatabase())
        Log(opt.demoData
                ? QStringLiteral("Base de datos nueva con el esquema y los datos de demostración: %1")
                      .arg(ShownUrl(opt.dbUrl))
                : QStringLiteral("Base de datos nueva con el esquema y sin usuarios: %1 (cree uno con "
                                 "zel-appserver user add, o empiece con --demo)")
                      .arg(ShownUrl(opt.dbUrl)));
    else if (opt.demoData)
        Log(QStringLiteral("La base de datos ya existía: --demo no le agrega datos."));

    TListenerOptions lo;
    QString listen = p.isSet(QStringLiteral("listen")) ? p.value(QStringLiteral("listen"))
                                                       : QStringLiteral("127.0.0.1:%1").arg(kDefaultPort);
    // The last colon splits host from port, so an IPv6 host may contain colons: [::1]:47110 gives
    // port 47110 and host [::1], whose brackets are removed below. A colon at position 0 means an
    // empty host and is refused.
    const qsizetype colon = listen.lastIndexOf(u':');
    bool ok = colon > 0;
    // toInt resets ok, so a port that is empty or not a number fails the same check as a missing
    // colon. Port 0 passes; the start message prints listener.Port(), not this value.
    const int port = ok ? listen.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port < 0 || port > 65535)
        return Fail(QStringLiteral("dirección de escucha inválida \"%1\" (use HOST:PUERTO)").arg(listen));
    lo.host = listen.left(colon);
    if (lo.host.startsWith(u'[') && lo.host.endsWith(u']'))
        lo.host = lo.host.mid(1, lo.host.size() - 2);
    lo.port = quint16(port);
    // Each request gets a log line only at the debug level (--log-level debug or ZEL_LOG_LEVEL).
    const QString nivel = p.isSet(QStringLiteral("log-level")) ? p.value(QStringLiteral("log-level"))
                                                               : qEnvironmentVariable("ZEL_LOG_LEVEL");
    lo.logRequests = nivel.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0;
    lo.idleSessionMs = qMax(0, p.value(QStringLiteral("idle-timeout")).toInt()) * 1000;
    if (p.isSet(QStringLiteral("max-connections")))
        lo.maxConnections = qMax(1, p.value(QStringLiteral("max-connections")).toInt());
    lo.tlsCertFile = p.value(QStringLiteral("tls-cert"));
    lo.tlsKeyFile = p.value(QStringLiteral("tls-key"));
    // True only when exactly one of the two is given; both empty means plain connections.
    if (lo.tlsCertFile.isEmpty() != lo.tlsKeyFile.isEmpty())
        return Fail(QStringLiteral("--tls-cert y --tls-key van juntos"));

    RemoteListener listener([&ctx] { return ctx.NewSession(); }, lo, Log);
    listener.Start();
    Log(QStringLiteral("zel-appserver %1 escuchando en %2:%3%4, base de datos %5")
            .arg(TServerContext::ServerVersion(), lo.host)
            .arg(listener.Port())
            .arg(lo.tlsCertFile.isEmpty() ? QString() : QStringLiteral(" (TLS)"), ShownUrl(opt.dbUrl)));

    // SIGTERM and SIGINT: stop accepting, let requests in progress finish, close the sessions.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0)
        return Fail(QStringLiteral("no se pudo preparar la atención de señales"));
    // Installed only after the socket pair exists, because OnSignal writes to it. Until then both
    // signals keep their default action and end the process at once.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    QSocketNotifier notifier(gSignalFds[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        // Takes out the byte that woke the notifier, which is then disabled so that a second
        // signal during the stop does not start another one.
        [[maybe_unused]] const ssize_t n = ::read(gSignalFds[0], &c, 1);
        Log(QStringLiteral("Deteniendo el servidor: se terminan las solicitudes en curso."));
        notifier.setEnabled(false);
        listener.Stop();
        app.quit();
    });
    app.exec();
    // Covers an event loop that ended in another way than by a signal. After a signal this is a
    // second call, so Stop has to accept being called again.
    listener.Stop();
    Log(QStringLiteral("Servidor detenido."));
    return 0;
}

int RunSeed(const QCommandLineParser& p) {
    bool ok = false;
    const int rows = p.value(QStringLiteral("rows")).toInt(&ok);
    if (!ok || rows < 1)
        return Fail(QStringLiteral("seed necesita --rows N (N mayor que 0)"));
    TServerOptions opt;
    opt.dbUrl = DbUrl(p);
    TServerContext ctx(opt);
    // QMap iterates in key order, so the report is sorted by name; it goes to stdout, with names
    // padded to ten characters.
    const QMap<QString, int> inserted = ctx.Seed(rows);
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it)
        std::printf("%-10s %d\n", it.key().toUtf8().constData(), it.value());
    return 0;
}

int RunUser(const QCommandLineParser& p, const QStringList& args) {
    // args still holds the command word, so a valid call has three elements: the action is at 1
    // and the user at 2.
    if (args.size() != 3 || (args[1] != QLatin1String("add") && args[1] != QLatin1String("passwd")))
        return Fail(QStringLiteral(
            "uso: zel-appserver user add|passwd [--db URL] USUARIO (la contraseña se lee de la "
            "entrada estándar)"));
    TServerOptions opt;
    opt.dbUrl = DbUrl(p);
    TServerContext ctx(opt);
    // Creates the database when there is none yet, so the first user can be added before the
    // server has ever run.
    ctx.EnsureDatabase();
    auto db = ctx.OpenDb();
    if (args[1] == QLatin1String("add")) {
        TNewUser u;
        u.code = args[2];
        u.name = p.value(QStringLiteral("name"));
        // Type and rights are replaced only when given, so that TNewUser's own defaults survive
        // otherwise.
        if (p.isSet(QStringLiteral("type")))
            u.type = p.value(QStringLiteral("type")).toUpper();
        if (p.isSet(QStringLiteral("rights")))
            u.rights = p.value(QStringLiteral("rights")).toUpper();
        // Empty parts are skipped and spaces trimmed: "1, 2," gives 1 and 2. Without the option
        // nothing is appended, which the help text describes as all companies.
        for (const QString& c : p.value(QStringLiteral("companies")).split(u',', Qt::SkipEmptyParts))
            u.companies.append(c.trimmed().toInt());
        const QString pw = ReadPassword("Contraseña: ");
        AddUser(*db, u, pw);
        std::fprintf(stderr, "Usuario %s creado.\n", u.code.toUpper().toUtf8().constData());
    } else {
        const QString pw = ReadPassword("Contraseña nueva: ");
        SetUserPassword(*db, args[2], pw);
        std::fprintf(stderr, "Contraseña de %s cambiada.\n", args[2].toUpper().toUtf8().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zel-appserver"));
    QCoreApplication::setApplicationVersion(TServerContext::ServerVersion());

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Servidor de aplicaciones.\n"
        "  zel-appserver [--db URL] [--listen HOST:PUERTO] [--tls-cert F --tls-key F] [--demo]\n"
        "  zel-appserver seed --rows N [--db URL]\n"
        "  zel-appserver user add|passwd [--db URL] [--name N --type C|D|A --rights SSSSSSSSS --companies "
        "1,2] "
        "USUARIO\n"
        "URL: sqlite:RUTA (por omisión un archivo en la carpeta de datos del usuario) o "
        "postgresql://USUARIO@HOST:PUERTO/BASE[?schema=S&client=ROL] (contraseña en ~/.pgpass o "
        "PGPASSWORD; USUARIO es dueño de las tablas y no superusuario; los clientes trabajan con el rol "
        "ROL, por omisión USUARIO_client)"));
    p.addHelpOption();
    p.addVersionOption();
    // The options carry no default value, so an absent one reads as empty text and toInt gives 0.
    // The commands test isSet where that must not replace a default held elsewhere.
    p.addOption({QStringLiteral("db"), QStringLiteral("Base de datos."), QStringLiteral("URL")});
    p.addOption({QStringLiteral("listen"), QStringLiteral("Dirección de escucha (127.0.0.1:47110)."),
                 QStringLiteral("HOST:PUERTO")});
    p.addOption({QStringLiteral("tls-cert"), QStringLiteral("Certificado TLS (PEM)."), QStringLiteral("F")});
    p.addOption({QStringLiteral("log-level"),
                 QStringLiteral("Nivel del registro: info (por omisión) o debug (una línea por solicitud)."),
                 QStringLiteral("NIVEL")});
    p.addOption({QStringLiteral("tls-key"), QStringLiteral("Llave privada TLS (PEM)."), QStringLiteral("F")});
    p.addOption({QStringLiteral("demo"),
                 QStringLiteral("Una base de datos nueva recibe los datos de demostración (empresas y los "
                                "usuarios DEMO, DIGITA y AUDITOR).")});
    p.addOption({QStringLiteral("statement-timeout"),
                 QStringLiteral("Segundos que puede durar una sentencia de una sesión (60; 0: sin límite)."),
                 QStringLiteral("S")});
    p.addOption({QStringLiteral("idle-timeout"),
                 QStringLiteral("Segundos sin solicitudes tras los que se cierra una sesión (0: nunca)."),
                 QStringLiteral("S")});
    p.addOption({QStringLiteral("max-connections"), QStringLiteral("Conexiones atendidas a la vez (256)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("threads"),
                 QStringLiteral("Hilos que se anuncian a los procesos del cliente."), QStringLiteral("N")});
    p.addOption({QStringLiteral("rows"), QStringLiteral("seed: filas de las tablas principales."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("name"), QStringLiteral("user add: nombre."), QStringLiteral("NOMBRE")});
    p.addOption({QStringLiteral("type"), QStringLiteral("user add: tipo C, D o A."), QStringLiteral("T")});
    p.addOption(
        {QStringLiteral("rights"), QStringLiteral("user add: nueve permisos S/N."), QStringLiteral("P")});
    p.addOption({QStringLiteral("companies"), QStringLiteral("user add: empresas (todas por omisión)."),
                 QStringLiteral("1,2")});
    p.addPositionalArgument(QStringLiteral("orden"), QStringLiteral("seed | user add|passwd USUARIO"));
    // Ends the process here for --help, --version or an unknown option, before any command touches
    // the database.
    p.process(app);
    const QStringList args = p.positionalArguments();
    // Errors thrown by a command end here as one line on stderr and exit status 1. Exception has
    // its own handler because its text comes from Message().
    try {
        if (args.isEmpty())
            return RunServer(app, p);
        if (args[0] == QLatin1String("seed"))
            return RunSeed(p);
        if (args[0] == QLatin1String("user"))
            return RunUser(p, args);
        return Fail(QStringLiteral("orden desconocida \"%1\"").arg(args[0]));
    } catch (const Exception& e) {
        return Fail(e.Message());
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}
