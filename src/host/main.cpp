// zel-host: loads the module library, logs the session in with the arguments of its command
// line and shows the module's window inside its own.

#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/LoginPrompt.h"
#include "host/ModuleLoader.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The module reads the process arguments itself (its fourth one is "AC" with --ac), so they
    // are put in place before QApplication keeps them.
    std::vector<std::string> arguments = ArrangeProcessArguments(std::vector<std::string>(argv, argv + argc));
    if (!HasDisplay(arguments)) {
        std::fputs(
            "zel-host: no hay pantalla. Inícielo desde una sesión gráfica (DISPLAY o WAYLAND_DISPLAY); "
            "para pruebas sin pantalla, QT_QPA_PLATFORM=offscreen.\n",
            stderr);
        return 1;
    }
    std::vector<char*> args;
    for (std::string& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    int count = int(arguments.size());

    QApplication app(count, args.data());
    SetUpHostApplication();

    QString error;
    bool help = false;
    const std::optional<THostOptions> options =
        ParseHostOptions(QApplication::arguments(), QApplication::applicationDirPath(), &error, &help);
    if (!options) {
        std::fprintf(help ? stdout : stderr, "%s\n", qUtf8Printable(error));
        return help ? 0 : 2;
    }

    TModuleLoader loader;
    THostWindow window(loader);
    window.OnGatherArguments = [&](std::array<QString, 9>& loadArguments) {
        QString user = options->user;
        QString password;
        QString problem;
        if (!options->passwordFile.isEmpty()) {
            if (!ReadPasswordFile(options->passwordFile, &password, &problem)) {
                ShowHostMessage(TModuleLoader::Title(), problem);
                return false;
            }
        }
        if (user.isEmpty() || password.isEmpty()) {
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
                ShowHostMessage(TModuleLoader::Title(),
                                QStringLiteral("Faltan el usuario o la contraseña y no hay pantalla para "
                                               "pedirlos: use --user y --password-file."));
                return false;
            }
            if (!AskCredentials(&window, user, password))
                return false;
        }
        loadArguments = BuildLoadArguments(*options, user, password);
        password.fill(QChar(u'\0'));
        return true;
    };
    window.show();

    if (loader.Load(options->modulePath)) {
        std::array<QString, 9> loadArguments;
        if (window.OnGatherArguments(loadArguments))
            window.OpenModule(loadArguments);
        loadArguments[5].fill(QChar(u'\0'));
    }
    const int status = app.exec();
    // A session that never started (unreachable server, refused login) is a failure for the
    // caller too.
    return status != 0 ? status : (window.SessionFailed() ? 1 : 0);
}
