/*
 * Loads the module library, finds its four entry points and drives them in order: Load, Start, any
 * resizing, then Stop. FStarted ties the calls together, so resizing and stopping do nothing
 * unless a start succeeded. Stop leaves the library loaded, so Start can run again, and failures
 * go to the reporter given at construction.
 */
#include "host/ModuleLoader.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>

void ShowHostMessage(const QString& title, const QString& text) {
    // A message box needs a QApplication, and on the offscreen platform nobody could close it, so
    // the text goes to standard error.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title, text);
}

TModuleLoader::TModuleLoader(THostReporter reporter) : FReporter(std::move(reporter)) {}

// Without an application object the module's unload is skipped, since widgets cannot outlive it in
// working order.
TModuleLoader::~TModuleLoader() {
    // The library stays mapped: code of Qt's (meta types, event filters) may still point into it.
    if (QCoreApplication::instance())
        Stop();
}

void TModuleLoader::Report(const QString& text) const {
    if (FReporter)
        FReporter(Title(), text);
}

bool TModuleLoader::Load(const QString& fileName) {
    // A second call succeeds without looking at fileName; the first library stays in use.
    if (IsLoaded())
        return true;
    // QLibrary may try other prefixes and suffixes for a name it cannot find; this check insists
    // on the exact file.
    if (!QFileInfo(fileName).isFile()) {
        Report(QStringLiteral("No se encontró la librería del módulo:\n%1").arg(fileName));
        return false;
    }
    FLibrary.setFileName(fileName);
    // Symbols missing from the library show up now, with the loader's message, not later as a crash.
    FLibrary.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!FLibrary.load()) {
        Report(QStringLiteral("No se pudo cargar la librería del módulo %1:\n%2")
                   .arg(fileName, FLibrary.errorString()));
        return false;
    }
    QStringList missing;
    // Gathers every missing name, so one message can list them all.
    auto find = [&](const char* name) {
        QFunctionPointer f = FLibrary.resolve(name);
        if (!f)
            missing << QLatin1String(name);
        return f;
    };
    // The casts are unchecked: these types must match the signatures the library exports.
    auto loadW = reinterpret_cast<TZelLoadDllW>(find("ZelLoadDllW"));
    auto unload = reinterpret_cast<TZelUnLoadDll>(find("ZelUnLoadDll"));
    auto cambiarTamano = reinterpret_cast<TCambiarTamano>(find("CambiarTamano"));
    auto cambiarAltura = reinterpret_cast<TCambiarAltura>(find("CambiarAltura"));
    if (!missing.isEmpty()) {
        Report((missing.size() == 1
                    ? QStringLiteral("La librería %1 no es el módulo: le falta la función %2.")
                    : QStringLiteral("La librería %1 no es el módulo: le faltan las funciones %2."))
                   .arg(fileName, missing.join(QStringLiteral(", "))));
        // Nothing of it ran, so it can go.
        FLibrary.unload();
        return false;
    }
    // Stored after all four were found, so a rejected library leaves the members untouched.
    FLoadW = loadW;
    FUnload = unload;
    FCambiarTamano = cambiarTamano;
    FCambiarAltura = cambiarAltura;
    return true;
}

quintptr TModuleLoader::Start(const std::array<QString, 9>& arguments) {
    if (!IsLoaded()) {
        Report(QStringLiteral("No hay ninguna librería del módulo cargada."));
        return 0;
    }
    // These strings own the UTF-16 buffers whose pointers go to the module, so they must live
    // until the call returns.
    std::array<std::u16string, 9> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = arguments[i].toStdU16String();
    const quintptr window =
        FLoadW(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
               texts[5].c_str(), texts[6].c_str(), texts[7].c_str(), texts[8].c_str());
    // The module keeps its own copy of the password; ours goes now.
    std::fill(texts[5].begin(), texts[5].end(), u'\0');
    // FStarted is not set on this path, so a failed first start is not followed by FUnload.
    if (!window) {
        Report(QStringLiteral("El módulo no pudo iniciarse. Los detalles están en la salida de errores del "
                              "programa."));
        return 0;
    }
    FStarted = true;
    return window;
}

// Height comes before width, the order THostWindow::SyncSize uses.
void TModuleLoader::Resize(int alto, int ancho) {
    if (FStarted)
        FCambiarTamano(alto, ancho);
}

void TModuleLoader::ResizeHeight(int alto) {
    if (FStarted)
        FCambiarAltura(alto);
}

void TModuleLoader::Stop() {
    if (!FStarted)
        return;
    // Cleared before the unload, so a resize or stop arriving while windows are being freed
    // returns at once.
    FStarted = false;
    FUnload();
}
