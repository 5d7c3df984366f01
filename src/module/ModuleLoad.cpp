/*
 * Carries out the work behind the C exports: starting and ending a session, limiting the main
 * form's size, making bare master forms and reporting failures. LoadModule checks the thread,
 * installs the hooks, stores the session arguments and then creates the objects; UnloadModule
 * frees the forms before it forgets those arguments. Session objects live in ModuleObjects() and
 * bare forms in BareForms(), so a bare form can exist without a loaded session. Errors are raised
 * as exceptions for the exports to catch and pass to ReportExportFailure.
 */
#include "module/ModuleLoad.h"

#include "features/UGnAcerc.h"
#include "features/groupupdate/GnUpdateComando.h"
#include "framework/forms/Ugnnorma.h"
#include "framework/qbe/UQbeDialog.h"
#include "framework/translation/OxlemClientLibrary.h"
#include "module/ModuleComandos.h"
#include "module/ModuleForms.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// Height of the host frame's caption and width of its borders, kept free of the main form.
constexpr int kMargenAlto = 18;
constexpr int kMargenAncho = 2;

// Set by each CreateBareMasterForm call that passes the application check, before the form is
// made, so it keeps the new handle even when creation then fails.
quintptr gApplicationHandle = 0;

// Bare master forms of PFormCreate, freed at the unload (or when the library goes while the
// application still runs).
struct TBareForms {
    // QPointer turns null when a form is destroyed elsewhere, for example together with its owner
    // window, so Free can pass it over instead of deleting it twice.
    std::vector<QPointer<QWidget>> forms;
    void Free() {
        std::vector<QPointer<QWidget>> taken;
        // Emptying the shared list first means that a nested call during close() finds nothing
        // left to free.
        taken.swap(forms);
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            if (!*it)
                continue;
            (*it)->close();
            // The pointer is read again after close(): had closing destroyed the form, this would
            // be a delete of null, which does nothing.
            delete it->data();
        }
    }
    ~TBareForms() {
        // Widgets cannot be destroyed properly once the application object is gone, so in that
        // case the forms are left alone.
        if (QCoreApplication::instance())
            Free();
    }
};

TBareForms& BareForms() {
    static TBareForms forms;
    return forms;
}

// The cast also turns away a plain QCoreApplication, which cannot carry widgets. The thread check
// follows because Qt widgets may be used just from the application's thread.
void RequireApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        throw Exception(QStringLiteral("El módulo necesita la aplicación del programa anfitrión y no hay "
                                       "ninguna en este proceso."));
    if (QThread::currentThread() != app->thread())
        throw Exception(
            QStringLiteral("El módulo solo puede usarse desde el hilo de la interfaz del programa "
                           "anfitrión."));
}

// Keeps a limit within what Qt accepts as a maximum size. A height of 10 gives 10 - 18 = -8 and
// becomes 0. Callers subtract in 64 bits, so a very small int does not overflow before it gets
// here.
int Limit(qint64 value) {
    return int(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX));
}

} // namespace

WId LoadModule(const TLoadArguments& args) {
    RequireApplication();
    TModuleObjects& objects = ModuleObjects();
    if (objects.IsCreated()) {
        // Called once per session; a second call keeps the session that runs.
        qWarning("ZelLoadDll: el módulo ya está cargado; se conserva la sesión en curso.");
        QWidget* form = objects.MainForm();
        // The main form may have been destroyed while other objects remain; the answer is then 0,
        // although the module still counts as loaded.
        return form ? form->winId() : WId(0);
    }
    // The hooks go in before Create, so they are already in place while the forms are being built.
    InstallUiHooks();
    InstallQbeDialog();
    InstallTranslation();
    TfrmFormaMaestro::AboutDialogFactory() = CrearAcercaDe;
    InstalarActualizacionGrupo();
    InstalarComandosMaestro();
    // Has to precede Create, so that the creation steps can already find the session values.
    SessionArgs() = SessionArgsFromLoad(args);
    try {
        objects.Create(ModuleCreationSteps());
        QWidget* form = objects.MainForm();
        if (!form)
            throw Exception(QStringLiteral("El módulo no creó su forma principal."));
        Application().SetMainForm(form);
        return form->winId();
    } catch (...) {
        // Create frees its own objects when a step fails, and a second Free is harmless. This one
        // serves the failures after it, such as a missing main form, so that the next load starts
        // from nothing.
        objects.Free();
        ClearSessionArgs();
        throw;
    }
}

void UnloadModule() {
    // Session values are cleared last, so they are still there while the forms close.
    ModuleObjects().Free();
    BareForms().Free();
    Application().SetMainForm(nullptr);
    ClearSessionArgs();
}

bool ModuleLoaded() {
    return ModuleObjects().IsCreated();
}

void CambiarTamanoForma(int alto, int ancho) {
    if (QWidget* form = ModuleObjects().MainForm()) {
        // An Alto of 600 gives a maximum height of 582, and an Ancho of 800 a maximum width of
        // 798.
        form->setMaximumHeight(Limit(qint64(alto) - kMargenAlto));
        form->setMaximumWidth(Limit(qint64(ancho) - kMargenAncho));
    }
}

void CambiarAlturaForma(int alto) {
    if (QWidget* form = ModuleObjects().MainForm())
        form->setMaximumHeight(Limit(qint64(alto) - kMargenAlto));
}

int IntegerArgument(const QString& text) {
    bool ok = false;
    // Blanks around the number are accepted, so " 42 " gives 42. An empty text, "3.5", "0x10" or a
    // number beyond the range of int leaves ok false.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return value;
}

WId CreateBareMasterForm(quintptr applicationHandle) {
    RequireApplication();
    gApplicationHandle = applicationHandle;
    QWidget* owner = applicationHandle ? QWidget::find(WId(applicationHandle)) : nullptr;
    QWidget* form = CreateMasterForm(owner);
    if (!form)
        throw Exception(QStringLiteral("No se pudo crear la forma maestra."));
    // Registered before winId() is called, so the unload frees the form even if obtaining the id
    // fails.
    BareForms().forms.emplace_back(form);
    return form->winId();
}

quintptr ApplicationHandle() {
    return gApplicationHandle;
}

// An EAbort returns before the log and the handler, so it leaves no trace here. The outer catch
// drops a failure of the reporting itself, because Run relies on this function not to throw.
void ReportExportFailure(const char* exportName, const std::exception* e) noexcept {
    try {
        if (e && dynamic_cast<const EAbort*>(e))
            return;
        QString text;
        if (!e)
            text = QStringLiteral("Error desconocido");
        else if (auto* ex = dynamic_cast<const Exception*>(e))
            text = ex->Message();
        else
            text = QString::fromUtf8(e->what());
        qCritical("%s: %s", exportName, qUtf8Printable(text));
        // Before a form has set the handler there is no window of ours to show the error in; the
        // host learns of the failure from the export's answer.
        if (Application().OnException) {
            if (e)
                Application().HandleException(*e);
            else
                Application().HandleUnknownException();
        }
    } catch (...) {
    }
}
