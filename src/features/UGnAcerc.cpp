/*
 * Shows an about box with the program's identity, the client and server versions and the machine's
 * memory and disk figures. CrearAcercaDe builds the box and stores the session's values in it
 * through PGn_Acercade; the captions are written later, when the show event runs FormShow.
 * FormShow also takes a fresh machine reading through a replaceable reader function.
 * MostrarAcercaDe wraps the whole path for a master form and destroys the box afterwards.
 */
#include "features/UGnAcerc.h"

#include "framework/forms/Ugnnorma.h"
#include "framework/forms/Ugnnorma_Variables.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <memory>

namespace {

// "MemTotal:  16318340 kB" and the like, in bytes; -1 when the line is missing.
qint64 ValorMeminfo(const QByteArray& texto, const char* clave) {
    // MultilineOption makes ^ match at the start of each line; without it only a key on the first
    // line of the text would be found. The key goes into the pattern unescaped, so it must hold no
    // regular expression characters.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)\\s*kB").arg(QLatin1String(clave)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(texto));
    // The file counts in units of 1024 bytes: 16318340 kB becomes 16709980160 bytes.
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

// Stands in for a reading of -1, so that a missing value cannot be mistaken for a real zero.
const QString kNoDisponible = QStringLiteral("n/d");

} // namespace

TFrmGnAcerc::TFrmGnAcerc(QWidget* parent, const QString& name) : TForm(parent, name) {
    SetCaption(QStringLiteral("Acerca de TERVIX HCM"));

    auto* raiz = new QVBoxLayout(this);
    ImgProducto = new TLabel(this, QStringLiteral("ImgProducto"), QStringLiteral("TERVIX HCM"));
    ImgProducto->setAlignment(Qt::AlignCenter);
    ImgProducto->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold; color: navy;"));
    raiz->addWidget(ImgProducto);

    auto* rejilla = new QGridLayout;
    int fila = 0;
    // Adds one title and value row and moves fila on. It captures fila by reference, so the memory
    // rows below continue at the next free row. The value spans three columns because those memory
    // rows use columns 1 and 2 separately.
    auto linea = [&](const QString& titulo, const char* nombre, const QString& inicial = {}) {
        rejilla->addWidget(new TLabel(this, {}, titulo), fila, 0);
        auto* valor = new TLabel(this, QString::fromLatin1(nombre), inicial);
        // Lets the user select and copy a value, such as a version or the file path, with the
        // mouse.
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rejilla->addWidget(valor, fila, 1, 1, 3);
        ++fila;
        return valor;
    };
    // This initial caption is what stays on screen when no file name was given, since FormShow
    // then leaves the title alone.
    LTitulo = linea(QStringLiteral("Título:"), "LTitulo", QStringLiteral("TERVIX HCM"));
    LNombreArchivo = linea(QStringLiteral("Nombre del Archivo:"), "LNombreArchivo");
    LFechaCliente = linea(QStringLiteral("Fecha Archivo Cliente:"), "LFechaCliente");
    LFechaServidor = linea(QStringLiteral("Fecha Archivo Servidor:"), "LFechaServidor");
    LVersionCliente = linea(QStringLiteral("Versión Cliente:"), "LVersionCliente");
    LVersionServidor = linea(QStringLiteral("Versión Servidor:"), "LVersionServidor");

    rejilla->addWidget(new TLabel(this, {}, QStringLiteral("Memoria:")), fila, 0);
    rejilla->addWidget(new TLabel(this, {}, QStringLiteral("Memoria Sistema")), fila, 1);
    LMemoriaSistema = new TLabel(this, QStringLiteral("LMemoriaSistema"));
    rejilla->addWidget(LMemoriaSistema, fila, 2);
    ++fila;
    rejilla->addWidget(new TLabel(this, {}, QStringLiteral("Memoria Usada")), fila, 1);
    LMemoriaUsada = new TLabel(this, QStringLiteral("LMemoriaUsada"));
    rejilla->addWidget(LMemoriaUsada, fila, 2);
    ++fila;
    rejilla->addWidget(new TLabel(this, {}, QStringLiteral("Libre:")), fila, 1);
    LLibre = new TLabel(this, QStringLiteral("LLibre"));
    rejilla->addWidget(LLibre, fila, 2);
    raiz->addLayout(rejilla);

    LDerechos = new TLabel(this, QStringLiteral("LDerechos"));
    LDerechos->setWordWrap(true);
    raiz->addWidget(LDerechos);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BtnCerrar = new TSpeedButton(this, QStringLiteral("BtnCerrar"));
    BtnCerrar->SetCaption(QStringLiteral("&Cerrar"));
    BtnCerrar->SetFlat(false);
    BtnCerrar->OnClick = [this](QObject* s) { BtnCerrarClick(s); };
    botones->addWidget(BtnCerrar);
    raiz->addLayout(botones);

    // The value labels are filled at show time, so the strings may be stored at any moment between
    // construction and showing.
    OnShow = [this](QObject* s) { FormShow(s); };
}

TFrmGnAcerc::~TFrmGnAcerc() = default;

void TFrmGnAcerc::PGn_Acercade(const QString& pApplicationName, const QString& pFileName,
                               const QString& pFechaCliente, const QString& pVersionCliente,
                               const QString& pFechaServidor, const QString& pVersionServidor) {
    // Only stores the strings. Called on a box that is already visible, it changes nothing on
    // screen until the next show.
    FApplicationName = pApplicationName;
    FFileName = pFileName;
    FFechaCliente = pFechaCliente;
    FVersionCliente = pVersionCliente;
    FFechaServidor = pFechaServidor;
    FVersionServidor = pVersionServidor;
}

// "Modulo - Empleados" gives "Empleados", a name without a hyphen is used whole, and one that ends
// in a hyphen gives an empty title.
QString TFrmGnAcerc::TituloDeAplicacion(const QString& pApplicationName) {
    const qsizetype guion = pApplicationName.lastIndexOf(QLatin1Char('-'));
    return Trim(guion >= 0 ? pApplicationName.mid(guion + 1) : pApplicationName);
}

TFrmGnAcerc::TEstadoSistema TFrmGnAcerc::LeerEstadoSistema() {
    TEstadoSistema e;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    // /proc/meminfo is a Linux file. Where it cannot be opened, both memory fields keep their -1
    // and the disk is still read.
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray texto = meminfo.readAll();
        e.memoriaTotal = ValorMeminfo(texto, "MemTotal");
        const qint64 disponible = ValorMeminfo(texto, "MemAvailable");
        // The test for a positive total prevents a division by zero. With 16000 in total and 4000
        // available the load is 12000 * 100 / 16000 = 75; the integer division drops any fraction.
        if (e.memoriaTotal > 0 && disponible >= 0)
            e.cargaMemoria = int((e.memoriaTotal - disponible) * 100 / e.memoriaTotal);
    }
    // Measures the volume of the current working directory, which need not be the one that holds
    // the program.
    const QStorageInfo disco(QDir::currentPath());
    if (disco.isValid() && disco.isReady())
        e.discoLibre = disco.bytesAvailable();
    return e;
}

std::function<TFrmGnAcerc::TEstadoSistema()>& TFrmGnAcerc::LectorEstadoSistema() {
    // The static is created on the first call and returned by reference, so assigning to the
    // result replaces the reader for all boxes of the process until it is set back.
    static std::function<TEstadoSistema()> lector = &TFrmGnAcerc::LeerEstadoSistema;
    return lector;
}

void TFrmGnAcerc::FormShow(QObject* /*Sender*/) {
    // An empty std::function would throw when called, so a cleared reader falls back to the real
    // reading.
    const auto& lector = LectorEstadoSistema();
    const TEstadoSistema e = lector ? lector() : LeerEstadoSistema();
    // A reading the machine does not give shows as not available rather than a made-up number.
    LMemoriaSistema->SetCaption(
        e.memoriaTotal >= 0 ? FormatFloat(QStringLiteral("#,###\" KB\""), double(e.memoriaTotal) / 1024)
                            : kNoDisponible);
    LMemoriaUsada->SetCaption(e.cargaMemoria >= 0 ? Format(QStringLiteral("%d %%"), {Variant(e.cargaMemoria)})
                                                  : kNoDisponible);
    LLibre->SetCaption((e.discoLibre >= 0
                            ? FormatFloat(QStringLiteral("#,#"), double(e.discoLibre) / 1024 / 1024)
                            : kNoDisponible) +
                       QStringLiteral(" MB libres"));

    // The file name decides for the title as well: without it FApplicationName is ignored and the
    // running executable's own path is shown.
    if (!FFileName.isEmpty()) {
        LTitulo->SetCaption(TituloDeAplicacion(FApplicationName));
        LNombreArchivo->SetCaption(FFileName);
    } else {
        // The path as the file system spells it: on a case-sensitive system a lower-cased path
        // would name another file.
        LNombreArchivo->SetCaption(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    }
    LFechaCliente->SetCaption(FFechaCliente);
    LFechaServidor->SetCaption(FFechaServidor);
    LVersionCliente->SetCaption(FVersionCliente);
    LVersionServidor->SetCaption(FVersionServidor);
    LDerechos->SetCaption(
        QStringLiteral("© %1 TERVIX HCM. Todos los derechos reservados.").arg(YearOf(Date())));
}

void TFrmGnAcerc::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // tested. Other keys go on to the base form.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        BtnCerrarClick(BtnCerrar);
        return;
    }
    TForm::keyPressEvent(event);
}

void TFrmGnAcerc::BtnCerrarClick(QObject* /*Sender*/) {
    // The result is set before Close, so whatever runs during closing already finds mrOk.
    SetModalResult(mrOk);
    Close();
}

QDialog* CrearAcercaDe(QWidget* owner) {
    auto* frm = new TFrmGnAcerc(owner);
    // The cast gives null for a null owner and for a widget of another class; both server values
    // are then empty strings.
    auto* maestro = qobject_cast<TfrmFormaMaestro*>(owner);
    // All six arguments are strings, so a swapped pair would still compile. The order is title,
    // file, client date, client version, server date, server version.
    frm->PGn_Acercade(owner ? owner->windowTitle() : QString(), Sesion().gStNombProg,
                      SessionArgs().gStCliDate, SessionArgs().gStCliVersion,
                      maestro ? maestro->gStSvrDate : QString(),
                      maestro ? maestro->gStSvrVersion : QString());
    return frm;
}

void MostrarAcercaDe(TfrmFormaMaestro* form) {
    // The unique_ptr destroys the box when the function ends, even if ShowModal throws, so boxes
    // do not pile up under the master form.
    std::unique_ptr<QDialog> frm(CrearAcercaDe(form));
    Dialogs().ShowModal(frm.get());
}
