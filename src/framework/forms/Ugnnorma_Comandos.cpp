/*
 * Runs the master form's output commands over MasterDataSet() and keeps their menus in step with
 * the stored entries. The report, Word and export handlers first call ValidarDtsState, then look
 * up a function in ComandosSalida() or do the work here. CrearMenusComandos must come before
 * ConstruirMenuReportes and ConstruirMenuWord, which do nothing while their parent item is null
 * and share CdsTemporal for their queries. Text and XML exports walk the open dataset and write a
 * file, while the Excel export can first build a second query from the master's condition, order
 * and parameters.
 */
#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "framework/forms/Ugnnorma.h"

#include "framework/tree/DGnArbol.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/NotAvailable.h"
#include <algorithm>

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <memory>

// The master form's commands over its selection: the dynamic-report and Word-merge menus with
// their kept entries, the Excel and Access exports, the text and XML exports and the flags
// dialog. The dialogs belong to the output features, which the module installs in
// ComandosSalida(); a command with none installed says it is not available.

namespace {

const QString kSinRegistros = QStringLiteral("No ha seleccionado registros para Exportar.");
// Shared object name of the kept entries and their separator. ConstruirEntradasMenu finds what it
// must remove by this name, so a fixed item must never carry it.
const QString kEntrada = QStringLiteral("MnuEntradaGuardada");

// Appends at the end of the parent, so the order of the calls is the order in the menu.
TMenuItem* Nuevo(TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent click) {
    auto* item = new TMenuItem(parent, QString::fromLatin1(name), caption);
    item->OnClick = std::move(click);
    parent->Add(item);
    return item;
}

// The selection from its first record on, with the position and the controls restored after.
template <typename F> void RecorrerSeleccion(TDataSet* ds, F&& paso) {
    // Taken before First() moves the cursor, since it marks the record the user was on.
    const TBookmark marca = ds->GetBookmark();
    ds->DisableControls();
    try {
        for (ds->First(); !ds->Eof(); ds->Next())
            paso();
    } catch (...) {
        // A bookmark that is no longer valid is skipped, which leaves the cursor where the walk
        // stopped. The controls are enabled again on both the normal and the failing path.
        if (ds->BookmarkValid(marca))
            ds->GotoBookmark(marca);
        ds->EnableControls();
        throw;
    }
    if (ds->BookmarkValid(marca))
        ds->GotoBookmark(marca);
    ds->EnableControls();
}

// The fields a text export writes: data fields only, and the audit columns for auditors only.
QList<TField*> CamposExportables(TDataSet* ds, bool auditor) {
    QList<TField*> out;
    for (TField* f : ds->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        // Trimmed and upper-cased so that the audit names match however the field name is written.
        const QString n = f->FieldName().trimmed().toUpper();
        if (!auditor && (n == QLatin1String("ACT_USUA") || n == QLatin1String("ACT_HORA") ||
                         n == QLatin1String("ACT_ESTA")))
            continue;
        out << f;
    }
    return out;
}

// The file the user names in the save dialog, with the default extension added; empty when the
// dialog was cancelled.
QString ArchivoDestino(const QString& extension, const QString& filtro) {
    // With extension "txt", "ventas" becomes "ventas.txt", but "ventas.2024" stays as it is
    // because "2024" already counts as a suffix. The emptiness test keeps a cancelled dialog from
    // turning into ".txt".
    QString archivo = Dialogs().SaveFileName(QStringLiteral("Guardar como"), QString(), filtro);
    if (!archivo.isEmpty() && QFileInfo(archivo).suffix().isEmpty())
        archivo += QLatin1Char('.') + extension;
    return archivo;
}

// Puts the finished file in place. QSaveFile writes to a temporary file, and commit() also fails
// when an earlier write did, so the write calls are not checked one by one. Without this call the
// target keeps its old content.
void Escribir(QSaveFile& file) {
    if (!file.commit())
        throw Exception(QStringLiteral("No fue posible escribir el archivo ") + file.fileName() +
                        QStringLiteral(": ") + file.errorString());
}

// Returns the same file so that the call can be chained. The mode has no Text flag, so line ends
// reach the disk exactly as written.
QSaveFile& Abrir(QSaveFile& file) {
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("No fue posible escribir el archivo ") + file.fileName() +
                        QStringLiteral(": ") + file.errorString());
    return file;
}

// The client dataset's data-packet type of a field (fieldtype, and SUBTYPE when it has one).
QPair<QString, QString> TipoPaquete(const TField* f) {
    // Has to agree with ValorPaquete: a memo is declared bin.hex here and written as hexadecimal
    // digits there. Change a type in both places.
    switch (f->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return {QStringLiteral("string"), {}};
    case TFieldType::ftSmallint:
        return {QStringLiteral("i2"), {}};
    case TFieldType::ftInteger:
        return {QStringLiteral("i4"), {}};
    case TFieldType::ftLargeint:
        return {QStringLiteral("i8"), {}};
    case TFieldType::ftFloat:
        return {QStringLiteral("r8"), {}};
    case TFieldType::ftCurrency:
        return {QStringLiteral("r8"), QStringLiteral("Money")};
    case TFieldType::ftBCD:
        return {QStringLiteral("fixed"), {}};
    case TFieldType::ftDate:
        return {QStringLiteral("date"), {}};
    case TFieldType::ftTime:
        return {QStringLiteral("time"), {}};
    case TFieldType::ftDateTime:
        return {QStringLiteral("dateTime"), {}};
    case TFieldType::ftBoolean:
        return {QStringLiteral("boolean"), {}};
    case TFieldType::ftMemo:
        return {QStringLiteral("bin.hex"), QStringLiteral("Text")};
    default:
        return {QStringLiteral("bin.hex"), QStringLiteral("Binary")};
    }
}

// A value in the data packet's own notation (dates yyyymmdd, times hh:nn:ss with milliseconds).
QString ValorPaquete(const TField* f) {
    // For 5 March 2024 at 14:07:09 and 45 ms, a date gives "20240305", a time "14:07:09045" and a
    // date-time "20240305T14:07:09045". The milliseconds are three digits with no point before
    // them.
    switch (f->DataType()) {
    case TFieldType::ftDate:
        return f->AsDateTime().ToQDate().toString(QStringLiteral("yyyyMMdd"));
    case TFieldType::ftTime:
        return f->AsDateTime().ToQDateTime().time().toString(QStringLiteral("hh:mm:sszzz"));
    case TFieldType::ftDateTime:
        return f->AsDateTime().ToQDateTime().toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    case TFieldType::ftBoolean:
        return f->AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TFieldType::ftMemo:
        // The hexadecimal digits are those of the UTF-8 bytes, so "Añ" becomes "41c3b1".
        return QString::fromLatin1(f->AsString().toUtf8().toHex());
    case TFieldType::ftBlob:
        return QString::fromLatin1(f->AsBytes().toHex());
    default:
        return f->AsString();
    }
}

} // namespace

// One table for the whole process, created on the first call and returned by reference so that
// commands can be assigned into it. The handlers read it at each click, so a command installed
// after the form was created still takes effect.
TfrmFormaMaestro::TComandosSalida& TfrmFormaMaestro::ComandosSalida() {
    static TComandosSalida comandos;
    return comandos;
}

// ---------------------------------------------------------------------------------------------
// Menus

void TfrmFormaMaestro::CrearMenusComandos() {
    // The items are created together and only once, so this one pointer stands for all of them.
    // Later calls only refresh the enabled states below.
    if (!MnuExportarExcel) {
        MnuExportarExcel = Nuevo(Exportar1, "MnuExportarExcel", QStringLiteral("&Exportar a Excel"),
                                 [this](QObject* s) { SpBExcelClick(s); });
        MnuExportarAccess = Nuevo(Exportar1, "MnuExportarAccess", QStringLiteral("Exportar a MS Acces&s"),
                                  [this](QObject* s) { spAccessExportClick(s); });
        // "Herramientas": the run-time items go in front of the form description's.
        const auto delante = [this](int i, const char* name, const QString& caption, TNotifyEvent click) {
            auto* item = new TMenuItem(Correo1, QString::fromLatin1(name), caption);
            item->OnClick = std::move(click);
            Correo1->Insert(i, item);
            return item;
        };
        // The positions 0 to 7 are inserted in rising order, each right after the one before. An
        // item added in the middle means renumbering those that follow.
        MnuCorreo =
            delante(0, "MnuCorreo", QStringLiteral("&Correo"), [this](QObject* s) { SpdBttnCorreoClick(s); });
        delante(1, "MnuSeparadorCorreo", QStringLiteral("-"), {});
        MnuReportes = delante(2, "MnuReportes", QStringLiteral("&Reportes"), {});
        MnuGraficas = delante(3, "MnuGraficas", QStringLiteral("&Graficas"), {});
        MnuWord = delante(4, "MnuWord", QStringLiteral("Combinación con &Word"), {});
        delante(5, "MnuSeparadorSumatoria", QStringLiteral("-"), {});
        MnuSumatoria = delante(6, "MnuSumatoria", QStringLiteral("&Sumatoria Columna"),
                               [this](QObject* s) { SumatoriaColumnaClick(s); });
        MnuCalculadora =
            delante(7, "MnuCalculadora", QStringLiteral("Calculadora"), [this](QObject* s) { zzz1Click(s); });
        Nuevo(MnuReportes, "MnuReportesInsertar", QStringLiteral("&Insertar"),
              [this](QObject* s) { SpdBttnReportesClick(s); });
        Nuevo(MnuReportes, "MnuReportesEliminar", QStringLiteral("&Eliminar"),
              [this](QObject* s) { EliminarReportesDinamicos1Click(s); });
        Nuevo(MnuReportes, "MnuReportesEditar", QStringLiteral("E&ditar"),
              [this](QObject* s) { EditarReporteDinamicos1Click(s); });
        Nuevo(MnuGraficas, "MnuGraficasInsertar", QStringLiteral("&Insertar"),
              [this](QObject* s) { SpdBttnGraphClick(s); });
        Nuevo(MnuGraficas, "MnuGraficasEliminar", QStringLiteral("&Eliminar"),
              [this](QObject* s) { Eliminar2Click(s); });
        Nuevo(MnuGraficas, "MnuGraficasEditar", QStringLiteral("E&ditar"),
              [this](QObject* s) { EditarGraficaDinamicaClick(s); });
        Nuevo(MnuWord, "MnuWordInsertar", QStringLiteral("&Insertar"),
              [this](QObject* s) { SpBAyudaClick(s); });
        Nuevo(MnuWord, "MnuWordEliminar", QStringLiteral("&Eliminar"),
              [this](QObject* s) { EliminarCombinacionWord1Click(s); });
        Nuevo(MnuWord, "MnuWordEditar", QStringLiteral("E&ditar"),
              [this](QObject* s) { EditarCombinacionWord1Click(s); });
        // Called once the whole tree is in place, and only on the call that creates it.
        MnuBarra->Actualizar();
    }
    // Each item takes the state its button has after the rights.
    MnuExportarExcel->SetEnabled(SpExportaExcel->isEnabled());
    MnuExportarAccess->SetEnabled(spAccessExport->isEnabled());
    MnuCorreo->SetEnabled(SpdBttnCorreo->isEnabled());
    MnuReportes->SetEnabled(SpdBttnReportes->isEnabled());
    MnuGraficas->SetEnabled(SpdBttnGraph->isEnabled());
    // The column sum and calculator items are not in this list, so their enabled state is left
    // alone.
    MnuWord->SetEnabled(SpBAyuda->isEnabled());
}

// Reverses the caption made in ConstruirEntradasMenu: "&12 Ventas por zona" is cut at the first
// blank to "&12", loses the ampersand and gives 12. A caption that does not begin with a number,
// such as "Insertar" or "-", gives -1.
int TfrmFormaMaestro::NumeroEntradaMenu(const QString& caption) {
    QString t = caption.trimmed();
    const qsizetype blanco = t.indexOf(u' ');
    if (blanco >= 0)
        t = t.left(blanco);
    t.remove(u'&');
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Replaces the kept entries of one menu with the rows that `sql` returns for the current program.
// The rows are copied to a list first, so the query is closed again before any item is created.
// The fixed items stay, because they have other object names.
void TfrmFormaMaestro::ConstruirEntradasMenu(TMenuItem* menu, SClientDataSet* cds, const QString& sql,
                                             const QString& param, const QString& numero,
                                             const QString& nombre, const TNotifyEvent& click) {
    for (TMenuItem* viejo : menu->findChildren<TMenuItem*>(kEntrada, Qt::FindDirectChildrenOnly)) {
        menu->Remove(viejo);
        // Remove takes the item out of the menu at once, while deleteLater frees it only back in
        // the event loop, so code still running with a pointer to it is not cut off.
        viejo->deleteLater();
    }
    // Runs before the query, after it and when it fails, so the shared dataset is handed back
    // closed and without a text.
    auto limpiar = [cds] {
        cds->Close();
        cds->SetCommandText(QString());
    };
    limpiar();
    cds->SetCommandText(sql);
    cds->ParamByName(param)->SetAsString(Sesion().gStNombProg);
    // Pairs sort by number first and by name on a tie. The numbers compare as integers, so 2 comes
    // before 10.
    QList<QPair<int, QString>> entradas;
    try {
        cds->Open();
        for (cds->First(); !cds->Eof(); cds->Next())
            entradas.append(
                {cds->FieldByName(numero)->AsInteger(), cds->FieldByName(nombre)->AsString().trimmed()});
    } catch (...) {
        limpiar();
        throw;
    }
    limpiar();
    // By number on every engine (the query has no order).
    std::sort(entradas.begin(), entradas.end());
    // Without entries there is no separator either, and the menu ends at its fixed items.
    if (entradas.isEmpty())
        return;
    // The separator has the entries' object name too, so the next rebuild removes it with them.
    menu->Add(new TMenuItem(menu, kEntrada, QStringLiteral("-")));
    for (const auto& [rmt, nom] : entradas) {
        // The number and the blank after it are what NumeroEntradaMenu reads back, so this format
        // and that method change together. The name is filled in last, so a "%1" inside a name is
        // kept as text.
        auto* item = new TMenuItem(menu, kEntrada, QStringLiteral("&%1 %2").arg(rmt).arg(nom));
        item->setData(rmt);
        item->OnClick = click;
        menu->Add(item);
    }
}

void TfrmFormaMaestro::ConstruirMenuReportes() {
    if (!MnuReportes)
        return;
    ConstruirEntradasMenu(
        MnuReportes, CdsTemporal,
        QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) "),
        QStringLiteral("P_FOR_DREP"), QStringLiteral("RMT_DREP"), QStringLiteral("NOM_DREP"),
        [this](QObject* s) { ClickReporteDinamico(s); });
}

void TfrmFormaMaestro::ConstruirMenuWord() {
    if (!MnuWord)
        return;
    // The program name is compared as it stands, whereas the report query puts both sides in upper
    // case.
    ConstruirEntradasMenu(MnuWord, CdsTemporal,
                          QStringLiteral(" SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR "),
                          QStringLiteral("P_FOR_CWOR"), QStringLiteral("RMT_CWOR"),
                          QStringLiteral("NOM_CWOR"), [this](QObject* s) { ClickCombinacionWord(s); });
}

// ---------------------------------------------------------------------------------------------
// Dynamic reports and Word merge

namespace {

// A menu command of the output features after the pending-changes check; "not available" without
// one. Answers whether the command reports a change of the kept entries.
bool Correr(TDataSet* ds, const std::function<bool(TfrmFormaMaestro*)>& comando, TfrmFormaMaestro* forma,
            const QString& nombre) {
    // Comes first, so an exception from the check leaves before the command or the message is
    // reached.
    TFrmCliAncestro::ValidarDtsState(ds);
    if (!comando) {
        ShowNotAvailable(nombre);
        return false;
    }
    // Only this path can answer true, so the callers leave their menu alone when the command is
    // not installed.
    return comando(forma);
}

// A kept entry of a menu: the record number read back from its caption.
void CorrerEntrada(TDataSet* ds, const std::function<void(TfrmFormaMaestro*, int)>& comando,
                   TfrmFormaMaestro* forma, QObject* Sender, const QString& nombre) {
    TFrmCliAncestro::ValidarDtsState(ds);
    // A sender that is not a menu item ends the call silently, as there is no caption to read a
    // number from.
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    if (!comando) {
        ShowNotAvailable(nombre);
        return;
    }
    // The number goes on unchecked, so the command receives -1 for a caption without one.
    comando(forma, TfrmFormaMaestro::NumeroEntradaMenu(item->Caption()));
}

} // namespace

void TfrmFormaMaestro::SpdBttnReportesClick(QObject*) {
    // The entries are read from the database again only when the command reports a change. The
    // edit and delete handlers, and those for Word, follow the same pattern.
    if (Correr(MasterDataSet(), ComandosSalida().reporteNuevo, this, SpdBttnReportes->Hint()))
        ConstruirMenuReportes();
}

void TfrmFormaMaestro::ClickReporteDinamico(QObject* Sender) {
    // Opening an entry returns no answer, so the menu is not rebuilt.
    CorrerEntrada(MasterDataSet(), ComandosSalida().reporteAbrir, this, Sender, SpdBttnReportes->Hint());
}

void TfrmFormaMaestro::EditarReporteDinamicos1Click(QObject*) {
    if (Correr(MasterDataSet(), ComandosSalida().reporteEditar, this,
               QStringLiteral("Editar Reportes Dinámicos")))
        ConstruirMenuReportes();
}

void TfrmFormaMaestro::EliminarReportesDinamicos1Click(QObject*) {
    if (Correr(MasterDataSet(), ComandosSalida().reporteEliminar, this,
               QStringLiteral("Eliminar Reportes Dinámicos")))
        ConstruirMenuReportes();
}

void TfrmFormaMaestro::SpBAyudaClick(QObject*) {
    if (Correr(MasterDataSet(), ComandosSalida().wordNuevo, this, SpBAyuda->Hint()))
        ConstruirMenuWord();
}

void TfrmFormaMaestro::ClickCombinacionWord(QObject* Sender) {
    CorrerEntrada(MasterDataSet(), ComandosSalida().wordAbrir, this, Sender, SpBAyuda->Hint());
}

void TfrmFormaMaestro::EditarCombinacionWord1Click(QObject*) {
    if (Correr(MasterDataSet(), ComandosSalida().wordEditar, this,
               QStringLiteral("Editar Combinación con Word")))
        ConstruirMenuWord();
}

void TfrmFormaMaestro::EliminarCombinacionWord1Click(QObject*) {
    if (Correr(MasterDataSet(), ComandosSalida().wordEliminar, this,
               QStringLiteral("Eliminar Combinación con Word")))
        ConstruirMenuWord();
}

// ---------------------------------------------------------------------------------------------
// Exports

namespace {

// The master's condition (without its WHERE) and its ORDER BY list.
struct TCondicionMaestro {
    QString condicion, orden;
};

// Comments are stripped first so that a WHERE or ORDER BY inside one is not taken for a clause.
// Only the SQL text is read. A dataset that is not a TClientDataSet gives two empty strings.
TCondicionMaestro CondicionMaestro(TDataSet* maestro) {
    auto* cds = qobject_cast<TClientDataSet*>(maestro);
    if (!cds)
        return {};
    const QString texto = SqlClauses::StripComments(cds->CommandText());
    return {SqlClauses::WhereCondition(texto), SqlClauses::OrderByList(texto)};
}

// `texto` restricted to the master's selection: its condition added (in parentheses when it has
// an OR, so neither condition widens the other) and the master's order.
QString ConCondicionMaestro(const QString& texto, const TCondicionMaestro& m, const QString& extra = {}) {
    QString out = SqlClauses::InsertCondition(texto, m.condicion);
    if (!extra.isEmpty())
        out = SqlClauses::InsertCondition(out, extra);
    // Set last, once the conditions are in. An empty list leaves the text's own order untouched.
    if (!m.orden.isEmpty())
        out = SqlClauses::SetOrderBy(out, m.orden);
    return out;
}

// The parameters of `ds` take the type and value of the master's parameter of the same name, or
// else of the one at the same position.
void ParametrosDelMaestro(TClientDataSet* ds, TDataSet* maestro) {
    // The callers run this after setting the final text and before Open. Say `ds` has P_A and P_X
    // and the master has P_B and P_A: P_A is matched by name, and P_X, at position 1 with no
    // namesake, takes the master's position 1, which is P_A again. A parameter with no match
    // either way is left as it was.
    auto* m = qobject_cast<TClientDataSet*>(maestro);
    if (!m)
        return;
    int i = 0;
    for (const auto& p : ds->Params()) {
        const TParam* origen = m->Params().FindParam(p->Name());
        if (!origen && i < m->Params().Count())
            origen = m->Params()[i];
        if (origen) {
            p->SetDataType(origen->DataType());
            p->SetValue(origen->Value());
        }
        ++i;
    }
}

// ConsultaExportacionExcel creates fields with these names and later recognises them to delete
// them. It spells out the prefix "DtfNmbNiv" itself, so a change here is needed there too.
const QString kNivel = QStringLiteral("DtfNmbNiv%1");
const QString kCodigosNivel = QStringLiteral("DtfCodNiveles");

} // namespace

// Chooses the dataset to export, then hands it to the installed command as it is or through
// ConsultaExportacionExcel when gStSqlExcel has a text. The choice between the standard export and
// the details is offered only when gDatasetsToExport has items.
void TfrmFormaMaestro::SpBExcelClick(QObject*) {
    TDataSet* maestro = MasterDataSet();
    ValidarDtsState(maestro);
    const auto& comando = ComandosSalida().exportarExcel;
    if (!comando) {
        ShowNotAvailable(SpExportaExcel->Hint());
        return;
    }
    TDataSet* ds = maestro;
    if (gDatasetsToExport && gDatasetsToExport->Count() > 0) {
        const int opcion =
            InputOptionSelect(QStringLiteral("Exportar a Excel"),
                              gDatasetsToExport->Titulos({QStringLiteral("Exportación estándar")}), 0);
        if (opcion < 0)
            return;
        // Option 0 is the standard export, so the details are shifted by one: option 2 is
        // Items(1).
        if (opcion > 0) {
            TQDatasetToExportItem* item = gDatasetsToExport->Items(opcion - 1);
            TClientDataSet* detalle = item->DataSet();
            if (!detalle)
                throw Exception(
                    QStringLiteral("Debe establecer un dataset de detalle válido para exportar."));
            detalle->Close();
            // Starts again from the initial SQL on each export, so the master's condition added
            // below does not pile up from one run to the next.
            detalle->SetCommandText(item->SQLInicial());
            if (item->OnBeforeExport)
                item->OnBeforeExport(detalle);
            // The text is read back from the dataset, so changes that OnBeforeExport made to it
            // are kept and then restricted to the master's selection.
            detalle->SetCommandText(ConCondicionMaestro(detalle->CommandText(), CondicionMaestro(maestro)));
            ParametrosDelMaestro(detalle, maestro);
            detalle->Open();
            ds = detalle;
        }
    }
    if (!ds)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    if (!ds->Active() || ds->IsEmpty())
        throw Exception(kSinRegistros);
    if (gStSqlExcel.trimmed().isEmpty()) {
        comando(this, ds);
        return;
    }
    try {
        // Receives `ds` and not the master: after a detail was chosen, the condition, parameters
        // and labels come from that detail.
        comando(this, ConsultaExportacionExcel(ds));
    } catch (const EAbort&) {
        // An abort leaves unchanged, so it is not reported as an export error.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error al Exportar a Excel: ") + e.Message());
    }
}

// Opens the gStSqlExcel query with the selection of `maestro` and gives its columns the labels and
// formats shown there. It opens twice, first without rows to check the columns, then for the data.
// The dataset comes back open and still belongs to the form, so the caller must not delete it.
TClientDataSet* TfrmFormaMaestro::ConsultaExportacionExcel(TDataSet* maestro) {
    const QString programa = Sesion().gStNombProg;
    TClientDataSet* cds = nullptr;
    // CdsTmpExpExcel is left out because an earlier call may have given it this same name below.
    // With several matches the last one is used.
    for (TClientDataSet* c : findChildren<TClientDataSet*>())
        if (c != CdsTmpExpExcel && c->objectName().compare(programa, Qt::CaseInsensitive) == 0)
            cds = c;
    if (!cds) {
        cds = CdsTmpExpExcel;
        cds->setObjectName(programa);
    }
    cds->Close();
    // The level fields of an earlier export go: this query may bring other levels.
    for (TField* f : QList<TField*>(cds->Fields().begin(), cds->Fields().end()))
        if (f->FieldKind() == fkCalculated &&
            (f->FieldName().startsWith(QLatin1String("DtfNmbNiv")) || f->FieldName() == kCodigosNivel))
            delete f;
    // No handler may run while the structure query is open, as the level fields are gone. It is
    // set again further down only if all seven levels are present.
    cds->OnCalcFields = nullptr;

    const TCondicionMaestro m = CondicionMaestro(maestro);
    const QString texto = ConCondicionMaestro(gStSqlExcel, m);
    // The structure first: no rows are read until it matches the master's.
    cds->SetCommandText(ConCondicionMaestro(gStSqlExcel, m, QStringLiteral("1=0")));
    ParametrosDelMaestro(cds, maestro);
    cds->Open();
    for (const TField* f : cds->Fields())
        if (f->FieldKind() == fkData && f->DataType() == TFieldType::ftBlob)
            throw Exception(
                QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a "
                               "MS Excel.") +
                QLatin1Char('\r') + QStringLiteral("Valide por favor."));
    QStringList datos;
    // The check goes one way: each exported column must exist in the master, but the master may
    // have more. It also means that the lookup of `origen` in the last loop finds a field for
    // these columns.
    for (const TField* f : cds->Fields())
        if (f->FieldKind() == fkData) {
            if (!maestro->FindField(f->FieldName()))
                throw Exception(
                    QStringLiteral("La estructura de Dataset de exportación no es igual al Dataset "
                                   "principal. Valide por favor."));
            datos << f->FieldName();
        }
    int niveles = 0;
    // Closed before the calculated fields are added.
    cds->Close();
    // With COD_NIV1 to COD_NIV3 in the query, DtfNmbNiv1 to DtfNmbNiv3 are created and `niveles`
    // ends at 3, so no calculation is attached. That needs all seven, and DtfCodNiveles comes only
    // with the seventh.
    for (int n = 1; n <= 7; ++n)
        if (datos.contains(QStringLiteral("COD_NIV%1").arg(n), Qt::CaseInsensitive)) {
            ++niveles;
            NewField<TStringField>(cds, kNivel.arg(n), 90, fkCalculated)
                ->SetDisplayLabel(QStringLiteral("Nombre Nivel %1").arg(n));
            if (n == 7)
                NewField<TStringField>(cds, kCodigosNivel, 20, fkCalculated)
                    ->SetDisplayLabel(QStringLiteral("Códigos de Nivel"));
        }
    if (niveles == 7)
        cds->OnCalcFields = [this](TDataSet* d) { ExpExcelOnCalcFields(d); };

    // The same text without the 1=0 condition. The parameters are filled again because the command
    // text was replaced.
    cds->SetCommandText(texto);
    ParametrosDelMaestro(cds, maestro);
    cds->Open();
    if (cds->IsEmpty())
        throw Exception(QStringLiteral("No se han encontrado registros para exportar."));
    for (TField* f : cds->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        const TField* origen = maestro->FindField(f->FieldName());
        f->SetDisplayLabel(origen->DisplayLabel());
        f->SetVisible(origen->Visible());
        f->SetDisplayFormat(origen->DisplayFormat());
        f->SetCurrency(origen->Currency());
    }
    return cds;
}

// Fills the level names of the current record through DtmGnArbol. The module is checked here, so
// its absence matters only to a query with all seven levels. A query without RMT_NIVE passes 0.
void TfrmFormaMaestro::ExpExcelOnCalcFields(TDataSet* DataSet) {
    if (!DtmGnArbol)
        throw Exception(
            QStringLiteral("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor."));
    const TField* rmt = DataSet->FindField(QStringLiteral("RMT_NIVE"));
    DtmGnArbol->CalcNomNiveles(Servidor(), DataSet, rmt ? rmt->AsInteger() : 0, qint16(Application().Tag));
}

void TfrmFormaMaestro::spAccessExportClick(QObject*) {
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    const auto& comando = ComandosSalida().exportarAccess;
    if (!comando) {
        ShowNotAvailable(spAccessExport->Hint());
        return;
    }
    // At least one record is required here, while the text and XML exports accept an open dataset
    // that is empty.
    if (!ds || !ds->Active() || ds->IsEmpty())
        throw Exception(kSinRegistros);
    comando(this, ds);
}

// Writes what the user sees, since DisplayText applies each field's format. The values "A", "" and
// "C" become A, two tabs and C, ended by CR LF. There is no heading line, and an empty dataset
// gives a file with a single line end.
void TfrmFormaMaestro::Texto1Click(QObject*) {
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    if (!ds || !ds->Active())
        throw Exception(kSinRegistros);
    const QString archivo = ArchivoDestino(QStringLiteral("txt"), QStringLiteral("Texto (*.txt)"));
    if (archivo.isEmpty())
        return;
    const QList<TField*> campos = CamposExportables(ds, Sesion().gBoAuditor);
    QStringList lineas;
    RecorrerSeleccion(ds, [&] {
        QStringList valores;
        for (TField* f : campos)
            valores << f->DisplayText();
        // Every value but the first follows a tab, empty ones too: the columns stay in place.
        lineas << valores.join(u'\t');
    });
    // Opened only after the rows have been collected, so a failure during the walk happens before
    // any file is touched.
    QSaveFile file(archivo);
    Abrir(file).write((lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    Escribir(file);
}

void TfrmFormaMaestro::MnuIExportXMLClick(QObject*) {
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    if (!ds || !ds->Active())
        throw Exception(kSinRegistros);
    const QString archivo = ArchivoDestino(QStringLiteral("xml"), QStringLiteral("Archivos XML (*.xml)"));
    if (archivo.isEmpty())
        return;
    QList<TField*> campos;
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkData)
            campos << f;
    // Here the file is open during the walk. If a row throws, the file is destroyed without a
    // commit and an existing target stays as it was.
    QSaveFile file(archivo);
    QXmlStreamWriter xml(&Abrir(file));
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (TField* f : campos) {
        const auto [tipo, subtipo] = TipoPaquete(f);
        // Attributes written after an empty element belong to it until the next element starts, so
        // the FIELD line needs no closing call. ROW works the same way.
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), f->FieldName());
        xml.writeAttribute(QStringLiteral("fieldtype"), tipo);
        if (!subtipo.isEmpty())
            xml.writeAttribute(QStringLiteral("SUBTYPE"), subtipo);
        if (tipo == QLatin1String("string"))
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(f->Size()));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    RecorrerSeleccion(ds, [&] {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        // A null field leaves its attribute out, which tells it apart from an empty string,
        // written as an empty attribute.
        for (TField* f : campos)
            if (!f->IsNull())
                xml.writeAttribute(f->FieldName(), ValorPaquete(f));
    });
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    xml.writeEndDocument();
    Escribir(file);
}

// ---------------------------------------------------------------------------------------------
// Flags

void TfrmFormaMaestro::MnuIGnBrenfClick(QObject*) {
    if (Sesion().gSlVariablesBrenf.isEmpty())
        return;
    const TDialogFactory& factory = ComandosSalida().brenflags;
    if (!factory) {
        ShowNotAvailable(QStringLiteral("BrenFlags"));
        return;
    }
    // The factory may return null, and then nothing is shown. The dialog is deleted when the
    // handler ends.
    std::unique_ptr<QDialog> dlg(factory(this));
    if (dlg)
        Dialogs().ShowModal(dlg.get());
}
