/*
 * Prepares and runs Word mail merges from the records of gQrPrinc: the user picks fields, the form
 * writes them to a tab-separated data file, opens a template in the word processor and may store
 * the definition in GN_CWORD. The usual path is CargarCampos, Generar, Plantilla, Guardar; the
 * last two buttons stay disabled until the data file step has finished. EjecutarCombinacion takes
 * the other route: it reads a stored definition, rewrites its data file and opens its template.
 * CdsCWord holds the definitions of the current program, while CdsTemporal only serves the query
 * for the next number.
 */
#include "features/word/UCrearWord.h"

#include "features/UINFOP50.h"
#include "features/export/UExportComun.h"
#include "features/export/UGnExcex.h"
#include "features/word/DocxEnBlanco.h"
#include "framework/controls/QsLsCod.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kPrefijoArchivo = QStringLiteral(
    "Error Creando el Archivo de Datos. Verifique que el Directorio Exista y que el Nombre del Archivo "
    "este Correcto.\r\r");
// Widths of the kept columns.
constexpr int kMaxCamGene = 255;
// Limits checked by GuardarReporte before it stores anything; the path limit applies to each of
// the two paths separately, folder included.
constexpr int kMaxRuta = 150;

bool Pregunta(const QString& texto) {
    return Dialogs().MessageBox(texto, Application().Title(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// An empty folder stays empty: adding a slash would turn "no folder" into the root directory.
QString ConBarra(QString carpeta) {
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta;
}

// A value as one cell of the data file: tabs and line breaks inside it would shift the columns
// and the records of the merge, so they become blanks.
QString Celda(QString s) {
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return s;
}

} // namespace

namespace CWord {

// Closes the dataset first, because server, provider and parameters are set for the next opening.
// Filters are removed so that row counts and Locate see all the definitions of the program.
void AbrirCombinaciones(SClientDataSet& ds, IAppServer* servidor, const QString& programa) {
    ds.Close();
    ds.SetRemoteServer(servidor);
    ds.SetProviderName(QStringLiteral("DtsPCWord"));
    ds.SetFilter(QString());
    ds.SetFiltered(false);
    // The provider runs "SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR" itself.
    ds.SetCommandText(QString());
    ds.Params().Clear();
    ds.Params().CreateParam(TFieldType::ftString, QStringLiteral("FORCWOR"))->SetAsString(programa);
    ds.Open();
}

// Reads by row number, so the dataset's current record need not be moved. The dataset must be
// open. Each item shows the trimmed name and carries RMT_CWOR as its code, the number that
// EjecutarCombinacion expects.
void LlenarLista(SClientDataSet& ds, TQsListCodigo& lista) {
    lista.Clear();
    for (int fila = 0; fila < ds.RowCount(); ++fila)
        lista.AddItem(Trim(ds.RecordValue(fila, ds.FieldByName(QStringLiteral("NOM_CWOR"))).AsString()),
                      ds.RecordValue(fila, ds.FieldByName(QStringLiteral("RMT_CWOR"))).AsString());
}

} // namespace CWord

// Builds the controls in code and attaches the handlers once all the buttons exist. The datasets
// are children of the form, so Qt deletes them with it. The field lists start empty: neither the
// constructor nor FormShow fills them, so CargarCampos has to be called.
TFrmCrearWord::TFrmCrearWord(QWidget* AOwner, IAppServer* pServidor)
    : TForm(AOwner, QStringLiteral("FrmCrearWord")), FServidor(pServidor) {
    SetCaption(QStringLiteral("Tervix - ") + Application().Title());
    CdsCWord = new SClientDataSet(this);
    CdsCWord->setObjectName(QStringLiteral("CdsCWord"));
    CdsTemporal = new SClientDataSet(this);
    CdsTemporal->setObjectName(QStringLiteral("CdsTemporal"));
    // Bound once here, as only the command text changes later. CdsCWord gets its server and
    // provider each time AbrirCombinaciones runs.
    CdsTemporal->SetRemoteServer(pServidor);
    CdsTemporal->SetProviderName(QStringLiteral("DtsPTemporal"));

    auto* grid = new QGridLayout(this);
    auto boton = [this](const QString& nombre, const QString& texto) {
        auto* b = new TSpeedButton(this, nombre);
        b->SetCaption(texto);
        return b;
    };
    QLCDisp = new TQsListCodigo(this, QStringLiteral("QLCDisp"));
    QLCSele = new TQsListCodigo(this, QStringLiteral("QLCSele"));
    QLCDisp->SetMultiSelect(true);
    QLCSele->SetMultiSelect(true);
    BtnSeleccionar = boton(QStringLiteral("BtnSeleccionar"), QStringLiteral(">"));
    BtnSeleccionarTodos = boton(QStringLiteral("BtnSeleccionarTodos"), QStringLiteral(">>"));
    BtnDisponer = boton(QStringLiteral("BtnDisponer"), QStringLiteral("<"));
    BtnDisponerTodos = boton(QStringLiteral("BtnDisponerTodos"), QStringLiteral("<<"));
    auto* flechas = new QVBoxLayout;
    for (auto* b : {BtnSeleccionar, BtnSeleccionarTodos, BtnDisponer, BtnDisponerTodos})
        flechas->addWidget(b);
    grid->addWidget(new TLabel(this, QStringLiteral("LblDisp"), QStringLiteral("Campos Disponibles")), 0, 0);
    grid->addWidget(new TLabel(this, QStringLiteral("LblSele"), QStringLiteral("Campos Seleccionados")), 0,
                    2);
    grid->addWidget(QLCDisp, 1, 0);
    grid->addLayout(flechas, 1, 1);
    grid->addWidget(QLCSele, 1, 2);

    EdtNomRepo = new QLineEdit(this);
    EdtNomRepo->setObjectName(QStringLiteral("EdtNomRepo"));
    grid->addWidget(new TLabel(this, QStringLiteral("LblNombre"), QStringLiteral("Nombre :")), 2, 0);
    grid->addWidget(EdtNomRepo, 2, 1, 1, 2);
    // Builds one row for a file: a label holding the folder, an edit holding the name and a button
    // that picks the folder. The references let one lambda fill the members of both rows.
    auto archivo = [&](int fila, const QString& sufijo, TLabel*& carpeta, QLineEdit*& nombre,
                       TSpeedButton*& sb, const QString& nombreBoton) {
        carpeta = new TLabel(this, QStringLiteral("LblDire") + sufijo);
        nombre = new QLineEdit(this);
        nombre->setObjectName(QStringLiteral("EdtFile") + sufijo);
        sb = boton(nombreBoton, QStringLiteral("..."));
        grid->addWidget(carpeta, fila, 0);
        grid->addWidget(nombre, fila, 1);
        grid->addWidget(sb, fila, 2);
        // The click handler runs long after this lambda has returned, so it keeps its own copy of
        // the label pointer.
        TLabel* lbl = carpeta;
        sb->OnClick = [this, lbl](QObject*) {
            // A cancelled dialog returns an empty text, and the folder then stays as it was.
            // ConBarra adds the final slash, since the path is later made by plain joining of
            // label and edit.
            const QString elegida = QFileDialog::getExistingDirectory(this, {}, lbl->Caption());
            if (!elegida.isEmpty())
                lbl->SetCaption(ConBarra(elegida));
        };
    };
    archivo(3, QStringLiteral("Datos"), LblDireDatos, EdtFileDatos, SBFileData, QStringLiteral("SBFileData"));
    archivo(4, QStringLiteral("Plantilla"), LblDirePlantilla, EdtFilePlantilla, SBFilePlantilla,
            QStringLiteral("SBFilePlantilla"));

    BtnGenerar = boton(QStringLiteral("BtnGenerar"), QStringLiteral("&Generar"));
    BtnPlantilla = boton(QStringLiteral("BtnPlantilla"), QStringLiteral("&Plantilla"));
    BtnGuardar = boton(QStringLiteral("BtnGuardar"), QStringLiteral("&Guardar"));
    BtnCerrar = boton(QStringLiteral("BtnCerrar"), QStringLiteral("&Cerrar"));
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    for (auto* b : {BtnGenerar, BtnPlantilla, BtnGuardar, BtnCerrar})
        pie->addWidget(b);
    grid->addLayout(pie, 5, 0, 1, 3);
    // There is no data file yet to attach a template to or to save; BtnGenerarClick enables the
    // buttons.
    HabilitarBotones(false);

    BtnSeleccionar->OnClick = [this](QObject*) { SeleccionarCampo(false); };
    BtnSeleccionarTodos->OnClick = [this](QObject*) { SeleccionarCampo(true); };
    BtnDisponer->OnClick = [this](QObject*) { DisponerCampo(false); };
    BtnDisponerTodos->OnClick = [this](QObject*) { DisponerCampo(true); };
    QLCDisp->OnDblClick = [this](QObject*) { SeleccionarCampo(false); };
    QLCSele->OnDblClick = [this](QObject*) { DisponerCampo(false); };
    BtnGenerar->OnClick = [this](QObject* s) { BtnGenerarClick(s); };
    BtnPlantilla->OnClick = [this](QObject* s) { BtnPlantillaClick(s); };
    BtnGuardar->OnClick = [this](QObject*) { GuardarReporte(); };
    BtnCerrar->OnClick = [this](QObject*) { SetModalResult(mrCancel); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

TFrmCrearWord::~TFrmCrearWord() = default;

// Uses the home folder when the system reports no desktop. mkpath also succeeds when the folder
// already exists. The result ends in a slash, or is empty when the folder can't be created.
QString TFrmCrearWord::CarpetaCombinaciones() {
    QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (escritorio.isEmpty())
        escritorio = QDir::homePath();
    const QString carpeta = ConBarra(escritorio) + QStringLiteral("Tervix Combinacion Word/");
    return QDir().mkpath(carpeta) ? carpeta : QString();
}

// ZEL_WORD_PROCESSOR replaces the default command; unset or blank means the default. splitCommand
// respects quotes, so a program path with blanks must be quoted in the variable. The default gives
// two parts, "libreoffice" and "--writer", and the caller appends the document.
QStringList TFrmCrearWord::ProcesadorTexto() {
    const QString ajuste = qEnvironmentVariable("ZEL_WORD_PROCESSOR").trimmed();
    QStringList partes =
        QProcess::splitCommand(ajuste.isEmpty() ? QStringLiteral("libreoffice --writer") : ajuste);
    return partes;
}

// Off at the start and after saving, on after the data file step.
void TFrmCrearWord::HabilitarBotones(bool on) {
    BtnPlantilla->SetEnabled(on);
    BtnGuardar->SetEnabled(on);
}

// No separator is inserted here: the label's text must already end in a slash, as
// CarpetaCombinaciones and ConBarra provide.
QString TFrmCrearWord::RutaDatos() const {
    return Trim(LblDireDatos->Caption() + EdtFileDatos->text());
}

QString TFrmCrearWord::RutaPlantilla() const {
    return Trim(LblDirePlantilla->Caption() + EdtFilePlantilla->text());
}

// Restricts CdsCWord to the current program. It runs again before each use, so definitions stored
// meanwhile by others are seen.
void TFrmCrearWord::AbrirCombinaciones() {
    CWord::AbrirCombinaciones(*CdsCWord, FServidor, gStNombProg);
}

// Suggests a free number, used only for the proposed names; the stored number comes from
// MaximoForma at saving time. It runs at each showing and replaces names typed earlier.
void TFrmCrearWord::FormShow(QObject*) {
    const QString carpeta = CarpetaCombinaciones();
    LblDireDatos->SetCaption(carpeta);
    LblDirePlantilla->SetCaption(carpeta);
    AbrirCombinaciones();
    // Starts after the row count and moves up past numbers in use. With the stored numbers 1, 2
    // and 4, n starts at 4, finds it taken and stops at 5.
    int n = CdsCWord->RecordCount() + 1;
    while (CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(n)))
        ++n;
    // Two is the minimum width: 5 becomes "05" and 100 stays "100". The file names use this form,
    // while the title shows the plain number.
    const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    EdtNomRepo->setText(QStringLiteral("Combinación Word %1").arg(n));
    EdtFileDatos->setText(QStringLiteral("CW_Data") + nn + QLatin1Char('_') + gStForma +
                          QStringLiteral(".txt"));
    EdtFilePlantilla->setText(QStringLiteral("CW_Plan") + nn + QLatin1Char('_') + gStForma +
                              QStringLiteral(".docx"));
}

// Offers the fields of gQrPrinc, with the display label as text and the field name as code. Both
// lists are cleared first, so without a dataset they stay empty and an earlier selection is lost.
void TFrmCrearWord::CargarCampos() {
    QLCDisp->Clear();
    QLCSele->Clear();
    if (!gQrPrinc)
        return;
    const QStringList auditoria{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
    for (TField* f : gQrPrinc->Fields()) {
        const QString n = Trim(f->FieldName()).toUpper();
        // CAS_CONT is left out for everybody, the four audit fields only when gBoUsuaAudi is off.
        // The name is upper-cased first, so the case used by the dataset doesn't matter.
        if (n == QLatin1String("CAS_CONT") || (!gBoUsuaAudi && auditoria.contains(n)))
            continue;
        QLCDisp->AddItem(f->DisplayLabel(), f->FieldName());
    }
}

void TFrmCrearWord::SeleccionarCampo(bool todos) {
    TFrmExcelex::Mover(QLCDisp, QLCSele, todos);
}

// Moves the marked rows, or all of them, back to the available list. It works in three passes:
// collect the row numbers, copy the items while those numbers still hold, then delete.
void TFrmCrearWord::DisponerCampo(bool todos) {
    QList<int> filas;
    for (int i = 0; i < QLCSele->Count(); ++i)
        if (todos || QLCSele->Selected(i))
            filas << i;
    for (int i : filas) {
        const QString c = QLCSele->Codigo(i);
        // Fields the form added for the merge only are not offered again.
        if (c == QLatin1String("DtfNmbEmpleado") || c == QLatin1String("DtfApeEmpleado") ||
            c.startsWith(QLatin1Char('&')))
            continue;
        QLCDisp->AddItem(QLCSele->item(i)->text(), c);
    }
    // Deletes from the bottom up, as each deletion shifts the rows below it. With rows 1 and 3,
    // deleting 1 first would move row 3 to 2, and the wrong item would go.
    for (auto it = filas.rbegin(); it != filas.rend(); ++it)
        QLCSele->DeleteItem(*it);
}

// Gives the codes in list order, such as "COD,NOM", the form stored in CAM_GENE. GenerarListas
// splits it again, so a code must not contain a comma.
QString TFrmCrearWord::ListaCamposGenerados() const {
    QStringList c;
    for (int i = 0; i < QLCSele->Count(); ++i)
        c << Trim(QLCSele->Codigo(i));
    return c.join(QLatin1Char(','));
}

// Checks run from the selection to the data to the path, and each stops with its own message
// before a file is touched. The dataset must be open before it is asked whether it is empty.
void TFrmCrearWord::BtnGenerarClick(QObject*) {
    TWaitCursor espera;
    if (QLCSele->Count() == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningun Campo."));
    if (!gQrPrinc || !gQrPrinc->Active())
        throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
    if (gQrPrinc->IsEmpty())
        throw Exception(QStringLiteral(
            "El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    if (RutaDatos().isEmpty())
        throw Exception(QStringLiteral("No Hay Definido Archivo de Datos."));
    // Titles and codes are taken from the same rows in the same order, so column i of the header
    // belongs to column i of the data.
    QStringList titulos;
    for (int i = 0; i < QLCSele->Count(); ++i)
        titulos << QLCSele->item(i)->text();
    GenerarArchivoPlano(RutaDatos(), QLCSele->Codigos().ToStringList(), titulos);
    // Reached only when GenerarArchivoPlano returns without an exception.
    gBoGeneroReporte = true;
    HabilitarBotones(true);
}

void TFrmCrearWord::BtnPlantillaClick(QObject*) {
    // Only the file name is tested, because the folder label alone would make the joined path
    // non-empty.
    if (!Trim(EdtFilePlantilla->text()).isEmpty())
        AbrirAplicacionWord(RutaPlantilla());
}

// Writes a header line and one line per record, each cell followed by a tab, the last one too:
// titles A and B give "A", tab, "B", tab, CR LF. The whole text is built in memory before the
// target is touched, so an exception while reading records leaves an existing file as it was.
void TFrmCrearWord::GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos,
                                        const QStringList& pStlTitulos) {
    TDataSet* ds = gQrPrinc;
    if (!ds)
        throw Exception(QStringLiteral("No Ha Sido Asignado SQL Interno."));
    ds->DisableControls();
    // Turns the bound controls on again however the method ends, including the early return and
    // exceptions. It is declared before Fin and so destroyed after it, which keeps the return to
    // the first record hidden from the controls.
    struct Controles {
        TDataSet* ds;
        ~Controles() { ds->EnableControls(); }
    } controles{ds};

    if (QFileInfo::exists(pStArchivo)) {
        // Answering no keeps the existing file and returns normally, so the callers carry on with
        // the file as it stands.
        if (!Pregunta(QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?")))
            return;
        // Opened only to find out early whether the file can be reached; nothing is read from it.
        // The QFile closes it at the end of the block.
        QFile previo(pStArchivo);
        if (!previo.open(QIODevice::ReadOnly))
            throw Exception(kPrefijoArchivo + previo.errorString());
    }
    // The UTF-8 byte order mark, by which a reader can recognise the encoding and show accented
    // letters correctly.
    QByteArray texto("\xEF\xBB\xBF");
    QString linea;
    for (const QString& t : pStlTitulos)
        linea += Celda(t) + QLatin1Char('\t');
    texto += linea.toUtf8() + "\r\n";

    {
        // The inner block ends the progress window before the file is written.
        TFrmInfoP50 progreso(qobject_cast<QWidget*>(parent()));
        progreso.Inicializar(ds->RecordCount(), true);
        ds->First();
        // Closes the progress display and returns the dataset to its first record even when a
        // field raises an exception. A destructor must not let an exception out, as that would end
        // the program, so a failing First is swallowed.
        struct Fin {
            TFrmInfoP50& p;
            TDataSet* ds;
            ~Fin() {
                p.Finalizar();
                try {
                    ds->First();
                } catch (...) {
                }
            }
        } fin{progreso, ds};
        while (!ds->Eof() && progreso.ContinuarProceso()) {
            progreso.NombreItemActual(QStringLiteral("Generando Registros..."));
            progreso.MensajeDelProceso(QStringLiteral("Combinación con Word"));
            linea.clear();
            // Bounded by both lists, so unequal lengths can't read past the shorter one.
            for (int i = 0; i < pStlTitulos.size() && i < pStlCodigos.size(); ++i)
                linea += Celda(ds->FieldByName(pStlCodigos[i])->AsString()) + QLatin1Char('\t');
            texto += linea.toUtf8() + "\r\n";
            // Without this step the loop would stay on the same record until the user stopped it.
            ds->Next();
            progreso.ItemActualTerminado();
        }
    }
    // Writes under a temporary name and swaps it in at the end, so a failed write doesn't leave a
    // half-written data file in the target's place. Errors are raised again with the common prefix
    // that asks the user to check folder and name.
    try {
        TArchivoTemporal temporal(pStArchivo);
        QFile f(temporal.Nombre());
        // A short write counts as failure, and flush brings out errors that buffering would hide
        // until later.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size() ||
            !f.flush())
            throw EInOutError(f.errorString());
        // Closed before the replacement, because Windows refuses to rename a file that is still
        // open.
        f.close();
        temporal.Reemplazar();
    } catch (const Exception& e) {
        throw Exception(kPrefijoArchivo + e.Message());
    }
}

// Rebuilds the code and title lists from a stored field list. Blank pieces and fields the query no
// longer has are dropped from both lists together, so they stay parallel: "A,,X" without a field X
// gives just A. Titles are the labels of today, not those at the time of saving.
void TFrmCrearWord::GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos,
                                  const QString& pStListaCampos) const {
    pStlCodigos.clear();
    pStlTitulos.clear();
    for (const QString& pieza : pStListaCampos.split(QLatin1Char(','))) {
        const QString nombre = Trim(pieza);
        if (nombre.isEmpty())
            continue;
        const TField* f = gQrPrinc ? gQrPrinc->FindField(nombre) : nullptr;
        if (!f)
            continue;
        pStlCodigos << nombre;
        pStlTitulos << f->DisplayLabel();
    }
}

// Creates a blank template on first use and leaves an existing one untouched. The process is
// detached, so the method returns at once and the word processor outlives the application.
void TFrmCrearWord::AbrirAplicacionWord(const QString& pStArchivoPlantilla) {
    if (!QFileInfo::exists(pStArchivoPlantilla))
        EscribirDocxEnBlanco(pStArchivoPlantilla);
    QStringList args = ProcesadorTexto();
    // An empty command leaves no program to start, and the test below then shows the message
    // without trying.
    const QString programa = args.isEmpty() ? QString() : args.takeFirst();
    args << pStArchivoPlantilla;
    // Started on its own, without a shell: the path is one argument whatever it holds.
    if (programa.isEmpty() || !QProcess::startDetached(programa, args))
        Dialogs().MessageBox(
            QStringLiteral(
                "No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado."),
            Application().Title(), MB_ICONERROR);
}

// Gives the next free number of a program: a highest number of 7 gives 8. MAX over no rows still
// returns one row holding null, which becomes 1. The number is not reserved until the record is
// posted.
int TFrmCrearWord::MaximoForma(const QString& pStForma) {
    CdsTemporal->Close();
    CdsTemporal->SetCommandText(
        QStringLiteral(" SELECT MAX(RMT_CWOR) AS MAXIMO  FROM GN_CWORD  WHERE FOR_CWOR = :FORCWOR "));
    CdsTemporal->ParamByName(QStringLiteral("FORCWOR"))->SetAsString(pStForma);
    CdsTemporal->Open();
    const TField* f = CdsTemporal->Fields()[0];
    const int n = f->IsNull() ? 1 : f->AsInteger() + 1;
    CdsTemporal->Close();
    return n;
}

// Stores the current selection and the two paths as a new definition. All checks come before the
// append, so a refused save adds no record. Declining the question changes nothing, not even
// gBoCreoReporte.
void TFrmCrearWord::GuardarReporte() {
    if (!Pregunta(QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?")))
        return;
    try {
        if (!QFileInfo::exists(RutaDatos()))
            throw Exception(QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
        if (!QFileInfo::exists(RutaPlantilla()))
            throw Exception(QStringLiteral("Archivo de Plantilla de Word no Existe o no ha sido Creado."));
        const QString campos = ListaCamposGenerados();
        // The kept columns are fixed in width: a longer value would come back cut.
        if (campos.size() > kMaxCamGene)
            throw Exception(
                QStringLiteral("La lista de campos seleccionados excede %1 caracteres.").arg(kMaxCamGene));
        if (RutaDatos().size() > kMaxRuta || RutaPlantilla().size() > kMaxRuta)
            throw Exception(QStringLiteral("La ruta de los archivos excede %1 caracteres.").arg(kMaxRuta));
        // The time stamp comes from the server, so the clocks of the workstations don't matter. A
        // failed call is reported in the result's error text and is turned into an exception here.
        const TCallResult hora = FServidor->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
        if (!hora.error.isEmpty())
            throw Exception(hora.error);
        // Reopens the set for gStNombProg, the value also written to FOR_CWOR, so that the new row
        // belongs to the rows shown.
        AbrirCombinaciones();
        CdsCWord->Append();
        try {
            CdsCWord->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
            CdsCWord->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(gStCodiUsua);
            CdsCWord->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(hora.result.AsDateTime());
            CdsCWord->FieldByName(QStringLiteral("FOR_CWOR"))->SetAsString(gStNombProg);
            // MaximoForma runs its query on CdsTemporal, so the record being inserted in CdsCWord
            // is not disturbed.
            CdsCWord->FieldByName(QStringLiteral("RMT_CWOR"))->SetAsInteger(MaximoForma(gStNombProg));
            CdsCWord->FieldByName(QStringLiteral("NOM_CWOR"))->SetAsString(Trim(EdtNomRepo->text()));
            CdsCWord->FieldByName(QStringLiteral("RUT_PLAN"))->SetAsString(RutaPlantilla());
            CdsCWord->FieldByName(QStringLiteral("RUT_DATA"))->SetAsString(RutaDatos());
            CdsCWord->FieldByName(QStringLiteral("CAM_GENE"))->SetAsString(campos);
            CdsCWord->Post();
        } catch (...) {
            // If the failure left the record unposted, it is cancelled so that the dataset doesn't
            // stay in insert state for the next use. The error is then passed on.
            if (CdsCWord->State() == dsInsert)
                CdsCWord->Cancel();
            throw;
        }
    } catch (const EAbort&) {
        gBoCreoReporte = false;
        throw;
    } catch (const Exception& e) {
        gBoCreoReporte = false;
        throw Exception(QStringLiteral("Ocurrió un error al momento de guardar la plantilla: ") +
                        e.Message());
    }
    // Only a completed save gets here. The selection is emptied and the buttons are disabled, so
    // the next definition has to start with a new data file.
    gBoCreoReporte = true;
    QLCSele->Clear();
    HabilitarBotones(false);
}

// Runs a stored definition by its number within the current program. Template, data file and
// records are checked first, and each missing piece has its own message, so nothing is written for
// a definition that can't run.
void TFrmCrearWord::EjecutarCombinacion(int pInRmt) {
    AbrirCombinaciones();
    if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(pInRmt)))
        throw Exception(QStringLiteral("La combinación %1 no existe.").arg(pInRmt));
    const QString plantilla = Trim(CdsCWord->FieldByName(QStringLiteral("RUT_PLAN"))->AsString());
    const QString datos = Trim(CdsCWord->FieldByName(QStringLiteral("RUT_DATA"))->AsString());
    if (!QFileInfo::exists(plantilla))
        throw Exception(QStringLiteral("Archivo de Plantilla de Word ") + plantilla +
                        QStringLiteral(" no Encontrato."));
    if (!QFileInfo::exists(datos))
        throw Exception(QStringLiteral("Archivo de Datos para Combinación ") + datos +
                        QStringLiteral(" no Encontrato."));
    if (!gQrPrinc || !gQrPrinc->Active() || gQrPrinc->IsEmpty())
        throw Exception(QStringLiteral(
            "El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    QStringList codigos, titulos;
    // CAM_GENE must be read while CdsCWord still stands on the record that Locate found.
    GenerarListas(codigos, titulos, CdsCWord->FieldByName(QStringLiteral("CAM_GENE"))->AsString());
    // The data file is known to exist at this point, so the user is asked before it is
    // overwritten. Its path stays the stored one, and the template is opened afterwards, when the
    // new records are in place.
    GenerarArchivoPlano(datos, codigos, titulos);
    AbrirAplicacionWord(plantilla);
}
