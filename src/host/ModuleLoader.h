#pragma once

#include "module/ModuleExports.h"

#include <QLibrary>
#include <QString>

#include <array>
#include <functional>

// Shows a message of the host to the user: a title and a Spanish text.
using THostReporter = std::function<void(const QString& title, const QString& text)>;

// The default reporter: a critical message box, or the error output when there is no screen to
// show it on (offscreen), so nothing waits for an answer nobody can give.
void ShowHostMessage(const QString& title, const QString& text);

// The module library as the host uses it: loaded by file name, its exports looked up, started
// with the nine session arguments and stopped. Every failure is told through the reporter.
class TModuleLoader {
public:
    explicit TModuleLoader(THostReporter reporter = ShowHostMessage);
    ~TModuleLoader();
    TModuleLoader(const TModuleLoader&) = delete;
    TModuleLoader& operator=(const TModuleLoader&) = delete;

    // Loads the library and finds the exports the host needs. False (and reported) when the file
    // is missing, is no loadable library, or lacks one of them.
    bool Load(const QString& fileName);
    bool IsLoaded() const { return FLoadW != nullptr; }
    QString FileName() const { return FLibrary.fileName(); }

    // Starts the module; answers the main form's window id, 0 (reported) when it did not start.
    quintptr Start(const std::array<QString, 9>& arguments);
    bool IsStarted() const { return FStarted; }
    // Size limits of the module's main form from the host's frame size.
    void Resize(int alto, int ancho);
    void ResizeHeight(int alto);
    // Stops the module (its forms are freed). Harmless when it is not started.
    void Stop();

    static QString Title() { return QStringLiteral("Zel"); }

private:
    void Report(const QString& text) const;

    THostReporter FReporter;
    QLibrary FLibrary;
    TZelLoadDllW FLoadW = nullptr;
    TZelUnLoadDll FUnload = nullptr;
    TCambiarTamano FCambiarTamano = nullptr;
    TCambiarAltura FCambiarAltura = nullptr;
    bool FStarted = false;
};
