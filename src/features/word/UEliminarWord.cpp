/*
 * Lets the user mark several kept Word merges and deletes their records, along with those of their
 * files that lie in the user's merge folder. The work has two stages: the dialog only records the
 * answer in gBoEliminoPlantilla and closes, and EliminarSeleccionadas does the deletion when it is
 * called. That method reads the list selection and CdsCWord, so CargarCombinaciones must have run
 * and the form must still exist.
 */
#include "features/word/UEliminarWord.h"

#include "features/word/UCrearWord.h"
#include "framework/controls/QsLsCod.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFrmEliminarWord::TFrmEliminarWord(QWidget* AOwner, IAppServer* pServidor)
    : TForm(AOwner, QStringLiteral("FrmEliminarWord")), FServidor(pServidor) {
    SetCaption(QStringLiteral("Tervix - ") + Application().Title());
    CdsCWord = new SClientDataSet(this);
    CdsCWord->setObjectName(QStringLiteral("CdsCWord"));
    auto* v = new QVBoxLayout(this);
    LblTitulo = new TLabel(this, QStringLiteral("LblTitulo"),
                           QStringLiteral("Seleccione los documentos a Eliminar :"));
    QLC = new TQsListCodigo(this, QStringLiteral("QLC"));
    QLC->SetMultiSelect(true);
    BtnAceptar = new TSpeedButton(this, QStringLiteral("BtnAceptar"));
    BtnAceptar->SetCaption(QStringLiteral("&Aceptar"));
    BtnCancelar = new TSpeedButton(this, QStringLiteral("BtnCancelar"));
    BtnCancelar->SetCaption(QStringLiteral("&Cancelar"));
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(BtnAceptar);
    pie->addWidget(BtnCancelar);
    v->addWidget(LblTitulo);
    v->addWidget(QLC);
    v->addLayout(pie);
    BtnAceptar->OnClick = [this](QObject* s) { BtnAceptarClick(s); };
    QLC->OnDblClick = [this](QObject* s) { BtnAceptarClick(s); };
    BtnCancelar->OnClick = [this](QObject* s) { BtnCancelarClick(s); };
}

TFrmEliminarWord::~TFrmEliminarWord() = default;

void TFrmEliminarWord::CargarCombinaciones(const QString& pStNombProg) {
    FPrograma = pStNombProg;
    CWord::AbrirCombinaciones(*CdsCWord, FServidor, pStNombProg);
    CWord::LlenarLista(*CdsCWord, *QLC);
}

// Closes with mrOk even when the user answers "No"; only gBoEliminoPlantilla tells the two answers
// apart.
void TFrmEliminarWord::BtnAceptarClick(QObject*) {
    gBoEliminoPlantilla =
        Dialogs().MessageBox(
            QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
            Application().Title(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    SetModalResult(mrOk);
}

void TFrmEliminarWord::BtnCancelarClick(QObject*) {
    gBoEliminoPlantilla = false;
    SetModalResult(mrCancel);
}

// Returns true if at least one record was deleted, whether or not its files were removed. It asks
// for no confirmation and does not look at gBoEliminoPlantilla.
bool TFrmEliminarWord::EliminarSeleccionadas() {
    // The canonical form resolves links and ".." parts, so different spellings of the same folder
    // compare equal.
    const QString carpeta = QDir(TFrmCrearWord::CarpetaCombinaciones()).canonicalPath();
    QStringList conservados;
    bool alguna = false;
    for (const QString& codigo : QLC->CodigosSeleccionados()) {
        if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(codigo.toInt())))
            continue;
        for (const char* columna : {"RUT_PLAN", "RUT_DATA"}) {
            const QString ruta = Trim(CdsCWord->FieldByName(QString::fromLatin1(columna))->AsString());
            if (ruta.isEmpty() || !QFileInfo::exists(ruta))
                continue;
            const QFileInfo info(ruta);
            // Only files directly in the folder match; one in a subfolder is kept and reported.
            // canonicalPath is empty for a path that does not exist, so the empty check stops a
            // missing folder from matching anything.
            if (!carpeta.isEmpty() && info.canonicalPath() == carpeta)
                QFile::remove(ruta);
            else
                conservados << ruta;
        }
        // The record goes even if its files were kept or were already gone.
        CdsCWord->Delete();
        alguna = true;
    }
    // Kept files are gathered over the whole loop, so the user gets one warning instead of one per
    // file.
    if (!conservados.isEmpty())
        Dialogs().MessageDlg(
            QStringLiteral("Los siguientes archivos no están en la carpeta de combinaciones del "
                           "usuario y no fueron eliminados:\r") +
                conservados.join(QLatin1Char('\r')),
            TMsgDlgType::mtWarning, mbOK);
    return alguna;
}
