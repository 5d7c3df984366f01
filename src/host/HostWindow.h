#pragma once

#include "host/ModuleLoader.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <array>
#include <functional>

class QAction;
class QLabel;

// The host's main window "Zel": embeds the module's main form in its central frame, keeps the
// form's size limits in step with the frame and stops the module when the user closes it.
class THostWindow : public QMainWindow {
public:
    explicit THostWindow(TModuleLoader& loader, THostReporter reporter = ShowHostMessage,
                         QWidget* parent = nullptr);
    ~THostWindow() override;

    // Starts the module with the nine session arguments and embeds its window. False (reported)
    // when it did not start or its window is not a widget of this process.
    bool OpenModule(const std::array<QString, 9>& arguments);
    // Closes the module (menu "Cerrar módulo"): its form is asked to close first, so unsaved
    // changes are saved, discarded or kept; false when the form stays open. Harmless when none
    // is open.
    bool CloseModule();
    // Stops the module without asking its form.
    void StopModule();
    // The last start of the module ended without a working session (it did not start, or its
    // form closed itself, as a refused login does) and no module is open: the host's exit
    // status tells it.
    bool SessionFailed() const { return FSessionFailed; }

    // The embedded main form of the module (nullptr when none).
    QWidget* ModuleWidget() const { return FModule.data(); }
    // The central frame the module is embedded in.
    QWidget* Frame() const { return FFrame; }

    // Gathers the session arguments again for "Abrir módulo" (asking for the password); false
    // when the user gave up.
    std::function<bool(std::array<QString, 9>& arguments)> OnGatherArguments;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reopen();
    void SyncSize();
    void ShowStatus(const QString& text);
    void UpdateActions();

    TModuleLoader& FLoader;
    THostReporter FReporter;
    QWidget* FFrame = nullptr;
    QLabel* FStatus = nullptr;
    QAction* FOpenAction = nullptr;
    QAction* FCloseAction = nullptr;
    QPointer<QWidget> FModule;
    QSize FSentSize;
    bool FSessionFailed = false;
    // Counts the stops: a window that goes after the host stopped the module on purpose is no
    // failed session.
    unsigned FStops = 0;
};

// Sets up the host's application object once it exists: its names and Qt's Spanish texts.
void SetUpHostApplication();
