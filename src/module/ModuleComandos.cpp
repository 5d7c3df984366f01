/*
 * Fills the master form's static command slots with lambdas and can empty them again. A typical
 * command receives the form it was called on, builds the feature's own form for it on the spot and
 * passes on the form's server together with values read from Sesion(). Creating or opening a
 * dynamic report goes through DesdePrimerRegistro, which moves the form's dataset and puts it
 * back; the Word commands go through ConPrefijo, which rewords their errors. The slots have to be
 * installed before a form uses them.
 */
#include "module/ModuleComandos.h"

#include "features/deps/UDlgDependInfo.h"
#include "features/dynrep/UDReport.h"
#include "features/dynrep/UEditarDRepo.h"
#include "features/dynrep/UEliminarDRepo.h"
#include "features/export/UGnExcex.h"
#include "features/flags/UDlgBrenflags.h"
#include "features/word/UCrearWord.h"
#include "features/word/UEditarWord.h"
#include "features/word/UEliminarWord.h"
#include "framework/forms/Ugnnorma.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"

#include <memory>

namespace {

const QString kCreacion =
    QStringLiteral("Se produjo un error durante la creación de la combinación de correspondencia: ");
// Shared by wordAbrir and wordEditar. The text ends in a colon and a space because ConPrefijo
// appends the error message directly.
const QString kApertura =
    QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: ");
const QString kEliminacion =
    QStringLiteral("Se produjo un error durante la eliminación de la combinación de correspondencia: ");

// The cast narrows Tag to 16 bits, so the number has to lie within -32768..32767; 70000 would
// arrive as 4464.
qint16 Empresa() {
    return qint16(Application().Tag);
}

// Runs `paso` from the first record of the selection; the position and the controls come back
// afterwards, also when it fails.
template <typename F> void DesdePrimerRegistro(TDataSet* ds, F&& paso) {
    // With no dataset, or a closed one, there is no position to keep, but the step still runs.
    if (!ds || !ds->Active()) {
        paso();
        return;
    }
    const TBookmark marca = ds->GetBookmark();
    ds->DisableControls();
    // The step may have removed the marked record, hence the check before going back. Controls are
    // enabled last, so they do not follow the cursor on its way back.
    auto restaurar = [&] {
        if (ds->BookmarkValid(marca))
            ds->GotoBookmark(marca);
        ds->EnableControls();
    };
    try {
        // First() stands inside the try as well, so a failure while moving also gives the controls
        // back.
        ds->First();
        paso();
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

// The dynamic-report generator prepared for the form's selection.
std::unique_ptr<TFrmUDRepor> Generador(TfrmFormaMaestro* forma) {
    auto frm = std::make_unique<TFrmUDRepor>(forma);
    const TSesion& s = Sesion();
    frm->IniciarReporteDinamico(forma->Servidor(), Empresa(), s.gStNombProg, s.gStCodiUsua, forma->Caption(),
                                s.gBoAuditor, forma->MasterDataSet());
    return frm;
}

// The Word-merge creator prepared for the form's selection (not shown).
std::unique_ptr<TFrmCrearWord> Creador(TfrmFormaMaestro* forma) {
    auto frm = std::make_unique<TFrmCrearWord>(forma, forma->Servidor());
    const TSesion& s = Sesion();
    frm->gSmCodiEmpr = Empresa();
    frm->gStCodiUsua = s.gStCodiUsua;
    frm->gStNombProg = s.gStNombProg;
    frm->gBoUsuaAudi = s.gBoAuditor;
    frm->gStForma = forma->objectName();
    frm->gQrPrinc = forma->MasterDataSet();
    frm->gBoCreoReporte = false;
    frm->gBoGeneroReporte = false;
    // Comes after the assignments above, so the creator already has its company, user, program and
    // dataset when it opens the merges.
    frm->AbrirCombinaciones();
    return frm;
}

// A failure of the Word merge with the command's text in front (a silent abort stays silent).
template <typename F> auto ConPrefijo(const QString& prefijo, F&& paso) {
    try {
        return paso();
    } catch (const EAbort&) {
        // Handlers are tried in order, so an abort leaves here before the next handler could turn
        // it into an error with a text.
        throw;
    } catch (const Exception& e) {
        // The new object is a plain Exception: a caller further out can no longer catch the
        // original derived type. Exceptions outside the Exception family pass through without the
        // prefix.
        throw Exception(prefijo + e.Message());
    }
}

} // namespace

// The lambdas capture nothing and read Sesion() and Application() when a command runs. That is why
// LoadModule can install them before it stores the session arguments.
void InstalarComandosMaestro() {
    TFrmCliAncestro::LinkedLibrariesDialogFactory() = [](QWidget* owner) -> QDialog* {
        return new TDlgDependInfo(owner);
    };
    TfrmFormaMaestro::TComandosSalida& c = TfrmFormaMaestro::ComandosSalida();
    c.brenflags = [](QWidget* owner) -> QDialog* {
        // An owner that is no master form gives null here, and the dialog is then built with a
        // null server.
        auto* forma = qobject_cast<TfrmFormaMaestro*>(owner);
        return new TDlgBrenflags(owner, Sesion().gSlVariablesBrenf, forma ? forma->Servidor() : nullptr);
    };

    c.reporteNuevo = [](TfrmFormaMaestro* forma) {
        TDataSet* ds = forma->MasterDataSet();
        bool creo = false;
        // DesdePrimerRegistro returns nothing, so the result leaves through `creo`. The generator
        // lives inside the step and is destroyed before the dataset returns to its old record.
        DesdePrimerRegistro(ds, [&] {
            std::unique_ptr<TFrmUDRepor> frm = Generador(forma);
            frm->CargarCampos(ds);
            frm->ShowModal();
            creo = frm->CreoReporte();
        });
        return creo;
    };
    c.reporteAbrir = [](TfrmFormaMaestro* forma, int rmt) {
        // The generator is a temporary that dies at the end of this statement, so it does not
        // outlive the call that opens the report.
        DesdePrimerRegistro(forma->MasterDataSet(), [&] { Generador(forma)->AbrirReporteDinamico(rmt); });
    };
    c.reporteEditar = [](TfrmFormaMaestro* forma) {
        TFrmEditarDRepo frm(forma);
        const TSesion& s = Sesion();
        return frm.EditarReporteDinamico(forma->Servidor(), forma->MasterDataSet(), Empresa(), s.gStNombProg,
                                         s.gStCodiUsua, forma->Caption()) == mrOk;
    };
    c.reporteEliminar = [](TfrmFormaMaestro* forma) {
        TFrmEliminarDRepo frm(forma);
        bool elimino = false;
        // `elimino` starts as false and is the command's answer, so it stays false unless the call
        // sets it.
        frm.EliminarReporteDinamico(forma->Servidor(), Sesion().gStNombProg, forma->Caption(), elimino);
        return elimino;
    };

    c.exportarExcel = [](TfrmFormaMaestro* forma, TDataSet* ds) {
        TFrmExcelex frm(forma);
        frm.PStGn_CamposExp(ds, Sesion().gStTipoUsua);
    };
    c.exportarAccess = [](TfrmFormaMaestro* forma, TDataSet* ds) {
        TFrmExcelex frm(forma);
        frm.AccessExport(ds, Sesion().gStTipoUsua);
    };

    c.wordNuevo = [](TfrmFormaMaestro* forma) {
        return ConPrefijo(kCreacion, [&] {
            std::unique_ptr<TFrmCrearWord> frm = Creador(forma);
            frm->CargarCampos();
            frm->ShowModal();
            return frm->gBoCreoReporte;
        });
    };
    c.wordAbrir = [](TfrmFormaMaestro* forma, int rmt) {
        ConPrefijo(kApertura, [&] { Creador(forma)->EjecutarCombinacion(rmt); });
    };
    c.wordEliminar = [](TfrmFormaMaestro* forma) {
        return ConPrefijo(kEliminacion, [&] {
            TFrmEliminarWord frm(forma, forma->Servidor());
            frm.CargarCombinaciones(Sesion().gStNombProg);
            frm.ShowModal();
            // Deletion happens after the dialog has closed, and just when its flag is set;
            // otherwise the && stops and the answer is false.
            return frm.gBoEliminoPlantilla && frm.EliminarSeleccionadas();
        });
    };
    c.wordEditar = [](TfrmFormaMaestro* forma) {
        return ConPrefijo(kApertura, [&] {
            TFrmEditarWord frm(forma, forma->Servidor());
            frm.CargarCombinaciones(Sesion().gStNombProg);
            frm.ShowModal();
            // Closing the dialog answers true whatever the user did in it; a failure leaves as an
            // exception instead.
            return true;
        });
    };
}

void DesinstalarComandosMaestro() {
    TFrmCliAncestro::LinkedLibrariesDialogFactory() = nullptr;
    // Assigning a fresh struct resets the whole set at once, so a command added to it later needs
    // no line here.
    TfrmFormaMaestro::ComandosSalida() = TfrmFormaMaestro::TComandosSalida{};
}
