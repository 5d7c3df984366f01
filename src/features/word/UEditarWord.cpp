/*
 * Lets the user rename a kept Word merge and change the paths of its data and template files.
 * CargarCombinaciones opens the merges of one program in CdsCWord and lists them. Picking a row
 * moves the data set to that merge and splits its two paths into a folder label and a file name
 * box. User edits pass through Cambio, which turns the update button on, and BtnActualizarClick
 * joins folder and name again and posts the record. The list code, matched against RMT_CWOR, is
 * what ties a list row to its record.
 */
#include "features/word/UEditarWord.h"

#include "features/word/UCrearWord.h"
#include "framework/controls/QsLsCod.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// Keeps the trailing slash, so that Carpeta(ruta) + Nombre(ruta) gives the path back unchanged:
// "/a/b/c.txt" splits into "/a/b/" and "c.txt". A path without a slash has an empty folder.
QString Carpeta(const QString& ruta) {
    const int barra = ruta.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QString() : ruta.left(barra + 1);
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text as the name.
QString Nombre(const QString& ruta) {
    return ruta.mid(ruta.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TFrmEditarWord::TFrmEditarWord(QWidget* AOwner, IAppServer* pServidor)
    : TForm(AOwner, QStringLiteral("FrmEditarWord")), FServidor(pServidor) {
    SetCaption(QStringLiteral("Tervix - ") + Application().Title());
    CdsCWord = new SClientDataSet(this);
    CdsCWord->setObjectName(QStringLiteral("CdsCWord"));
    auto* grid = new QGridLayout(this);
    LblTitulo =
        new TLabel(this, QStringLiteral("LblTitulo"), QStringLiteral("Seleccione el Documento a Editar :"));
    QLC = new TQsListCodigo(this, QStringLiteral("QLC"));
    grid->addWidget(LblTitulo, 0, 0, 1, 3);
    grid->addWidget(QLC, 1, 0, 1, 3);
    EdtNombre = new QLineEdit(this);
    EdtNombre->setObjectName(QStringLiteral("EdtNombre"));
    grid->addWidget(new TLabel(this, QStringLiteral("LblNombre"), QStringLiteral("Nuevo Nombre Reporte")), 2,
                    0);
    grid->addWidget(EdtNombre, 2, 1, 1, 2);
    // Builds one file block over two grid rows, the title at `fila` and the folder, name and
    // button at `fila` + 1. The calls with 3 and 5 therefore fill rows 3 to 6, which leaves row 7
    // for the buttons. The widget pointers are passed by reference because the block creates them
    // and stores them in the members.
    auto archivo = [&](int fila, const QString& titulo, const QString& sufijo, TLabel*& carpeta,
                       QLineEdit*& nombre, TSpeedButton*& sb, const QString& nombreBoton) {
        grid->addWidget(new TLabel(this, QStringLiteral("LblTit") + sufijo, titulo), fila, 0);
        carpeta = new TLabel(this, QStringLiteral("LblDire") + sufijo);
        nombre = new QLineEdit(this);
        nombre->setObjectName(QStringLiteral("EdtFile") + sufijo);
        sb = new TSpeedButton(this, nombreBoton);
        sb->SetCaption(QStringLiteral("..."));
        grid->addWidget(carpeta, fila + 1, 0);
        grid->addWidget(nombre, fila + 1, 1);
        grid->addWidget(sb, fila + 1, 2);
        // The click handler outlives this call, so it captures its own copy of the label pointer.
        TLabel* lbl = carpeta;
        sb->OnClick = [this, lbl](QObject*) {
            const QString elegida = QFileDialog::getExistingDirectory(this, {}, lbl->Caption());
            // A cancelled folder dialog returns an empty string, which leaves the folder and the
            // button state as they were.
            if (!elegida.isEmpty()) {
                // The caption must end in a slash because the update joins it directly to the file
                // name.
                lbl->SetCaption(elegida.endsWith(QLatin1Char('/')) ? elegida : elegida + QLatin1Char('/'));
                Cambio();
            }
        };
        // textEdited fires for typing only, not for setText, so loading a merge into the boxes
        // does not count as a change.
        QObject::connect(nombre, &QLineEdit::textEdited, this, [this] { Cambio(); });
    };
    archivo(3, QStringLiteral("Archivo de Datos"), QStringLiteral("Datos"), LblDireDatos, EdtFileDatos,
            SBFileData, QStringLiteral("SBFileData"));
    archivo(5, QStringLiteral("Archivo Plantilla"), QStringLiteral("Plantilla"), LblDirePlantilla,
            EdtFilePlantilla, SBFilePlantilla, QStringLiteral("SBFilePlantilla"));
    QObject::connect(EdtNombre, &QLineEdit::textEdited, this, [this] { Cambio(); });
    BtnActualizar = new TSpeedButton(this, QStringLiteral("BtnActualizar"));
    BtnActualizar->SetCaption(QStringLiteral("&Actualizar"));
    // Stays off until Cambio sees an edit.
    BtnActualizar->SetEnabled(false);
    BtnCancelar = new TSpeedButton(this, QStringLiteral("BtnCancelar"));
    BtnCancelar->SetCaption(QStringLiteral("&Cancelar"));
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(BtnActualizar);
    pie->addWidget(BtnCancelar);
    grid->addLayout(pie, 7, 0, 1, 3);
    QLC->OnClick = [this](QObject*) { QLCClick(QLC->ItemIndex()); };
    BtnActualizar->OnClick = [this](QObject* s) { BtnActualizarClick(s); };
    BtnCancelar->OnClick = [this](QObject*) { SetModalResult(mrCancel); };
}

TFrmEditarWord::~TFrmEditarWord() = default;

void TFrmEditarWord::CargarCombinaciones(const QString& pStNombProg) {
    CWord::AbrirCombinaciones(*CdsCWord, FServidor, pStNombProg);
    CWord::LlenarLista(*CdsCWord, *QLC);
    // Until this is set Cambio ignores edits, so the update button cannot come on before the list
    // has been loaded.
    gBoEnabled = true;
}

void TFrmEditarWord::Cambio() {
    if (gBoEnabled)
        BtnActualizar->SetEnabled(true);
}

// Locate also makes the found record current, and the field reads below depend on that. A negative
// row or a code with no record leaves the boxes untouched.
void TFrmEditarWord::QLCClick(int fila) {
    if (fila < 0 || !CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(QLC->Codigo(fila).toInt())))
        return;
    QLC->SetItemIndex(fila);
    EdtNombre->setText(Trim(CdsCWord->FieldByName(QStringLiteral("NOM_CWOR"))->AsString()));
    const QString datos = Trim(CdsCWord->FieldByName(QStringLiteral("RUT_DATA"))->AsString());
    const QString plantilla = Trim(CdsCWord->FieldByName(QStringLiteral("RUT_PLAN"))->AsString());
    LblDireDatos->SetCaption(Carpeta(datos));
    EdtFileDatos->setText(Nombre(datos));
    LblDirePlantilla->SetCaption(Carpeta(plantilla));
    EdtFilePlantilla->setText(Nombre(plantilla));
}

void TFrmEditarWord::BtnActualizarClick(QObject*) {
    // The destructor turns the button off on every way out: no row, a "No" answer, a validation
    // exception, a failed post or success. The next edit turns it on again.
    struct Apagar {
        TSpeedButton* b;
        ~Apagar() { b->SetEnabled(false); }
    } apagar{BtnActualizar};
    const int fila = QLC->ItemIndex();
    if (fila < 0)
        return;
    if (Dialogs().MessageBox(
            QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"),
            Application().Title(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (Trim(EdtNombre->text()).isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    if (Trim(EdtFileDatos->text()).isEmpty())
        throw Exception(QStringLiteral("Nombre Archivo de Datos Inválido."));
    if (Trim(EdtFilePlantilla->text()).isEmpty())
        throw Exception(QStringLiteral("Nombre Archivo de Plantilla de Word Inválido."));
    // Finds the record again by the code of the selected row, so the edit does not depend on where
    // the data set cursor was left.
    if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(QLC->Codigo(fila).toInt())))
        return;
    CdsCWord->Edit();
    try {
        CdsCWord->FieldByName(QStringLiteral("NOM_CWOR"))->SetAsString(EdtNombre->text());
        CdsCWord->FieldByName(QStringLiteral("RUT_DATA"))
            ->SetAsString(LblDireDatos->Caption() + EdtFileDatos->text());
        CdsCWord->FieldByName(QStringLiteral("RUT_PLAN"))
            ->SetAsString(LblDirePlantilla->Caption() + EdtFilePlantilla->text());
        CdsCWord->Post();
    } catch (...) {
        // An exception can leave the record in edit state. Cancel drops the half-made changes
        // before the exception goes on to the caller, and the state check skips it when the edit
        // has already ended.
        if (CdsCWord->State() == dsEdit)
            CdsCWord->Cancel();
        throw;
    }
    // Shows the new name in the list without reloading it. The form stays open, so another merge
    // can be edited next.
    QLC->item(fila)->setText(EdtNombre->text());
}
