// The master form's key rules, the date edits' checks, the help command and the calculator.

#include "framework/controls/UTervixDBgrid.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/Ugnnorma.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kAyudaNoEncontrada =
    QStringLiteral("No fue posible localizar el archivo de ayuda seleccionado");

// Watches the form's widgets: the date edits' keys and exits, the filter panel's mouse, Tab
// outside the grids and the grid's capitals. Installed on the application, so the form sees a
// key before the focused control does (as a form that previews its keys).
class TFiltroEventosMaestro : public QObject {
public:
    // Events for the whole program pass through here once the filter sits on qApp, which is why
    // eventFilter first narrows them down to widgets inside FForm.
    explicit TFiltroEventosMaestro(TfrmFormaMaestro* form) : FForm(form) { qApp->installEventFilter(this); }

protected:
    // Returning true swallows the event and returning false lets it reach its widget. Mouse moves
    // and focus losses are only observed, so they return false; a key is swallowed when a date
    // edit refuses it or a key rule has used it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::FocusOut && type != QEvent::MouseMove)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf is false for the form itself and for widgets in another window, so keys
        // typed in a separate dialog are left alone.
        if (!w || !FForm->isAncestorOf(w))
            return false;
        bool used = false;
        const bool fecha = w == FForm->EdtFecIfil || w == FForm->EdtFecFfil;
        if (type == QEvent::MouseMove) {
            if (w == FForm->PnlFecFilt || FForm->PnlFecFilt->isAncestorOf(w))
                Guarded([&] { FForm->PnlFecFiltMouseMove(w); });
            return false;
        }
        if (type == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            // Only the user's own moves: a message box taking the focus is not leaving the edit.
            if (fecha && !FSaliendo && FForm->PnlFecFilt->isVisible() &&
                (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
                 r == Qt::ShortcutFocusReason)) {
                // Focus changes made while EdtFecFiltExit runs come back here as further FocusOut
                // events. The flag must be set before the call, or those events would start the
                // same check again inside the first one.
                FSaliendo = true;
                Guarded([&] { FForm->EdtFecFiltExit(w); });
                FSaliendo = false;
            }
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, skip the check, and so do Ctrl and Alt
        // combinations. Otherwise the first character of the key's text decides.
        if (fecha && !key->text().isEmpty() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !TfrmFormaMaestro::EdtFecFiltKeyPress(key->text().at(0)))
            return true; // dropped silently
        // The grid rule goes first, and FormKeyPress runs only if it declines the key. used stays
        // false unless one of them returned true, so an unhandled key goes on to the focused
        // control.
        Guarded([&] { used = FForm->DBGFrmKeyPress(w, key) || FForm->FormKeyPress(w, key); });
        return used;
    }

private:
    TfrmFormaMaestro* FForm;
    bool FSaliendo = false;
};

// Inside a data grid (the grid or its cell editor).
bool EnGrilla(QWidget* w) {
    // The climb starts at w itself, so the grid counts as well as its children. A null w gives
    // false.
    for (; w; w = w->parentWidget())
        if (qobject_cast<TDBGrid*>(w))
            return true;
    return false;
}

// A folder or file path as the settings write it (with "\" between the names), for this system.
QString RutaLocal(const QString& ruta) {
    // Slashes are turned first so that the root test needs one spelling only. "C:\Tervix\Ayuda"
    // becomes "C:/Tervix/Ayuda", matches the root in any case, and "Ayuda" is handed to
    // CarpetaTervix. A path outside that root keeps its text apart from the slashes.
    QString r = QString(ruta).replace(u'\\', u'/');
    static const QString kRaiz = QStringLiteral("c:/tervix/");
    if (r.startsWith(kRaiz, Qt::CaseInsensitive))
        return TfrmFormaMaestro::CarpetaTervix(r.mid(kRaiz.size()));
    return r;
}

bool EsDireccionWeb(const QString& ruta) {
    return ruta.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           ruta.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

// The form's unique_ptr owns the filter. Destroying a QObject also removes it as an event filter,
// so no separate uninstall step is needed.
void TfrmFormaMaestro::InstalarFiltroEventosMaestro() {
    FFiltroEventos = std::make_unique<TFiltroEventosMaestro>(this);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TfrmFormaMaestro::FormKeyPress(QWidget* Focused, QKeyEvent* Key) {
    // Moves the focus itself and returns true, so the control never sees the Tab. Ctrl and Alt
    // combinations, and Tab inside a grid, return false and keep their own meaning.
    const int k = Key->key();
    if ((k != Qt::Key_Tab && k != Qt::Key_Backtab) ||
        (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || EnGrilla(Focused))
        return false;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both count as
    // backwards.
    const bool atras = k == Qt::Key_Backtab || (Key->modifiers() & Qt::ShiftModifier);
    // The next control that takes the focus by Tab, in the form's own order.
    QWidget* next = Focused;
    // The focus chain is a ring over the window, so the walk ends at Focused at the latest.
    // Hidden, disabled and non-Tab widgets are passed over, as are those outside the form and
    // those that hand their focus to a proxy.
    do {
        next = atras ? next->previousInFocusChain() : next->nextInFocusChain();
    } while (next && next != Focused &&
             !(next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
               isAncestorOf(next) && !next->focusProxy()));
    // With no other candidate the focus stays where it is, yet the key still counts as used.
    if (next && next != Focused)
        next->setFocus(atras ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

// Turns a typed a-z letter into its capital when the selected field has Tag 1. Other characters,
// including accented letters, return false and go through as typed.
bool TfrmFormaMaestro::DBGFrmKeyPress(QObject* Receiver, QKeyEvent* Key) {
    auto* w = qobject_cast<QWidget*>(Receiver);
    if (!w || !(w == DBGFrm || DBGFrm->isAncestorOf(w)) || Key->text().size() != 1)
        return false;
    const QChar c = Key->text().at(0);
    if (c < u'a' || c > u'z')
        return false;
    TField* field = DBGFrm->SelectedField();
    if (!field || field->Tag() != 1)
        return false;
    // The same key again, as its capital.
    QKeyEvent upper(Key->type(), Key->key(), Key->modifiers() | Qt::ShiftModifier, QString(c.toUpper()),
                    Key->isAutoRepeat(), ushort(Key->count()));
    // The new event passes through the application filter again. Its text is now a capital,
    // outside a-z, so this method declines it the second time and the letter reaches the editor
    // without a loop.
    QCoreApplication::sendEvent(Receiver, &upper);
    return true;
}

// Applies only while the insert right is "N": it cancels the keys that would step beyond the last
// row, by setting Key to 0.
void TfrmFormaMaestro::DBGFrmKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Sesion().gStPermInsertar != QLatin1String("N"))
        return;
    TDBGridModel* m = DBGFrm->GridModel();
    // Indexes are zero-based: with 5 columns, index 4 is the last. Tab matters only there, while
    // Down matters in any column.
    const bool ultimaColumna = DBGFrm->SelectedIndex() >= m->columnCount() - 1;
    if (Key != Qt::Key_Down && !(Key == Qt::Key_Tab && ultimaColumna))
        return;
    TDataSet* ds = DBGFrm->DataSet();
    // With no rows the limit is -1, so an empty grid also counts as being on its last row.
    if (ds && ds->Active() && m->CurrentRow() >= m->rowCount() - 1)
        Key = 0;
}

// ---------------------------------------------------------------------------------------------
// Help

QString TfrmFormaMaestro::CarpetaTervix(const QString& sub) {
    // The name is lowered because folder names can be case-sensitive: "Ayuda" and "AYUDA" both
    // lead to "tervix/ayuda" under the user's data folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tervix/") + sub.toLower());
}

QString TfrmFormaMaestro::ArchivoAyudaIni() {
    // The data module may not exist yet; the default version folder then stands in for its
    // setting.
    const QString carpeta =
        DtmGnLibre ? DtmGnLibre->gStCarpetaVersion : TDtmGnLibre::CarpetaVersionPorDefecto();
    return QDir(carpeta).filePath(QStringLiteral("help.ini"));
}

QString TfrmFormaMaestro::PaginaErrorAyuda() {
    return QDir(CarpetaTervix(QStringLiteral("kdblocal"))).filePath(QStringLiteral("errayuda.html"));
}

void TfrmFormaMaestro::Ayuda1Click(QObject*) {
    // "ERROR" doubles as the mark for a missing entry, and selects the local help folder below.
    const QString servidor =
        TIniFile(ArchivoAyudaIni())
            .ReadString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), QStringLiteral("ERROR"));
    const QString carpeta = servidor == QLatin1String("ERROR")
                                ? RutaLocal(QStringLiteral("C:\\Tervix\\Ayuda"))
                                : RutaLocal(servidor + QStringLiteral("\\Ayudas"));
    QString archivo;
    // archivo is filled inside the second callback. It stays empty when no row matches the
    // program's code or the row has no rtf_help field, which leads to the error page.
    ConsultaTemporal(
        QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "),
        [](TParams& params) {
            params.ParamByName(QStringLiteral("P_COD_PROG"))->SetAsString(Sesion().gStNombProg);
        },
        [&archivo](TClientDataSet& ds) {
            if (TField* f = ds.FindField(QStringLiteral("rtf_help")); f && !ds.IsEmpty())
                archivo = f->AsString().trimmed();
        });

    if (!archivo.isEmpty()) {
        const QString ruta = carpeta + u'/' + QString(archivo).replace(u'\\', u'/');
        // A web address that can't be opened falls through to the error page, while a local file
        // that exists but can't be opened raises an exception naming its path.
        if (EsDireccionWeb(ruta)) {
            if (LanzadorVinculos().AbrirDireccion(ruta))
                return;
        } else if (QFileInfo::exists(ruta)) {
            if (LanzadorVinculos().AbrirDireccion(QUrl::fromLocalFile(ruta).toString()))
                return;
            throw Exception(QStringLiteral("No fue posible abrir el archivo de ayuda ") + ruta);
        }
    }
    // The page the help viewer shows in place of a missing help file; the user is told as well.
    const QString pagina = PaginaErrorAyuda();
    // The folder must exist before the file can be created. If the page still can't be written,
    // the message below is shown all the same.
    QDir().mkpath(QFileInfo(pagina).absolutePath());
    QFile f(pagina);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("<html>\r\n<head><meta charset=\"utf-8\"/><title>Ayuda</title></head>\r\n"
                               "<body bgcolor=\"#cbdbea\">\r\n"
                               "<h1><font face=\"Arial\" size=\"3\"><b>%1</b></font></h1>\r\n"
                               "<p></p>\r\n</body>\r\n</html>\r\n")
                    .arg(kAyudaNoEncontrada)
                    .toUtf8());
    Dialogs().MessageBox(kAyudaNoEncontrada + u'.', Application().Title(), MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// Calculator

QStringList TfrmFormaMaestro::ProgramaCalculadora() {
    // The variable wins over the search and may carry arguments: "xcalc -rpn" gives the list
    // "xcalc", "-rpn". Its program is not looked up here, so a wrong name only shows when the
    // start fails.
    const QString propia = qEnvironmentVariable("ZEL_CALCULATOR").trimmed();
    if (!propia.isEmpty())
        return QProcess::splitCommand(propia);
    // The first name found on the search path is taken, so the order is the preference. An empty
    // list tells the caller that there is none.
    for (const char* p : {"gnome-calculator", "galculator", "kcalc", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(p));
        if (!found.isEmpty())
            return {found};
    }
    return {};
}

void TfrmFormaMaestro::zzz1Click(QObject*) {
    const QStringList programa = ProgramaCalculadora();
    if (programa.isEmpty())
        throw Exception(
            QStringLiteral("No se encontró una calculadora en este equipo. Indique el programa en la "
                           "variable ZEL_CALCULATOR."));
    // The first entry is the program and the rest are its arguments. The empty test above has to
    // come first, since first() needs an element.
    if (!LanzadorVinculos().IniciarPrograma(programa.first(), programa.mid(1)))
        throw Exception(QStringLiteral("No fue posible iniciar la calculadora: ") + programa.first());
}
