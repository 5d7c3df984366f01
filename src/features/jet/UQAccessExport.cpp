/*
 * Writes chosen dataset fields to a one-table Access file, with the CREATE TABLE text as the link
 * between its two halves. The field types produce that text, the writer parses it, and the parsed
 * columns then decide which fields are read and how their values are converted. The dataset and
 * the field list must be set before the export starts. The cancel flag is shared between the wait
 * form's button and the row loop.
 */
#include "features/jet/UQAccessExport.h"

#include "features/export/UExportComun.h"
#include "features/jet/JetWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QWidget>

#include <algorithm>

namespace {

// Jet text columns hold at most 255 characters; longer strings go to a memo column.
constexpr int kMaxVarchar = 255;

} // namespace

TQAccessExport::TQAccessExport(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TQAccessExport::~TQAccessExport() = default;

// An empty result is how a field is left out, so null and non-data fields are accepted here
// without an error.
QString TQAccessExport::DefinicionColumna(const TField* f) {
    if (!f || f->FieldKind() != fkData)
        return {};
    const QString n = f->FieldName();
    switch (f->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        // Size 10 gives VARCHAR (10), size 300 gives MEMO and size 0 gives VARCHAR (255).
        if (f->Size() > kMaxVarchar)
            return n + QStringLiteral(" MEMO");
        // A text of no declared size takes the widest text column.
        return n + QStringLiteral(" VARCHAR (") + QString::number(f->Size() > 0 ? f->Size() : kMaxVarchar) +
               QLatin1Char(')');
    case TFieldType::ftSmallint:
        return n + QStringLiteral(" SMALLINT");
    case TFieldType::ftInteger:
        return n + QStringLiteral(" INTEGER");
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftLargeint:
        return n + QStringLiteral(" DOUBLE");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return n + QStringLiteral(" DATETIME");
    case TFieldType::ftBlob:
        return n + QStringLiteral(" LONGBINARY");
    case TFieldType::ftMemo:
        return n + QStringLiteral(" MEMO");
    default:
        return {};
    }
}

// Fields without a definition add nothing, not even a comma: a text A of size 10, a boolean B and
// an integer C give "(A VARCHAR (10),C INTEGER)".
QString TQAccessExport::SentenciaCreateTable() const {
    QStringList defs;
    const TDataSet* ds = FDataset.data();
    for (int i = 0; ds && i < FCampos.Count(); ++i) {
        const QString def = DefinicionColumna(ds->FindField(FCampos[i]));
        if (!def.isEmpty())
            defs << def;
    }
    return QStringLiteral("CREATE TABLE ") + (ds ? ds->Name() : QString()) + QStringLiteral(" (") +
           Trim(defs.join(QLatin1Char(','))).remove(QLatin1Char('"')) + QLatin1Char(')');
}

void TQAccessExport::ExportarDataSet() {
    TDataSet* ds = FDataset.data();
    if (!ds)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    if (FCampos.Count() == 0)
        throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));

    QString destino =
        Dialogs().SaveFileName(QStringLiteral("Guardar Como"), {},
                               QStringLiteral("Base de Datos Microsoft Access 2007 - 2013 (*.accdb);;"
                                              "Base de Datos Microsoft Access 2002-2003 (*.mdb)"));
    if (destino.isEmpty())
        return;
    // "datos" becomes "datos.accdb", while "datos.MDB" stays as typed.
    if (!destino.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive) &&
        !destino.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        destino += QStringLiteral(".accdb");

    // Cleared before the wait form exists, because a flag left by an earlier cancelled run would
    // stop this one.
    FCancelado = false;
    TEsperaExportacion espera(qobject_cast<QWidget*>(parent()),
                              QStringLiteral("Exportando MS Access, espere por favor."),
                              [this] { Cancelar(); });
    // Creating the file reaches the caller as it is; so does everything after it (the same
    // message), and the temporary file goes away on any failure.
    TArchivoTemporal temporal(destino);
    // Declared after the temporary file and so destroyed before it: on an exception the writer
    // goes first, then the file is removed.
    jet::TJetWriter base(temporal.Nombre());
    {
        // The inner block gives the dataset back to its controls before the file is closed and
        // renamed.
        TDatasetDesconectado desconectado(ds, true, true);
        const QString sentencia = SentenciaCreateTable();
        // Only an empty column list ends this way; a last text column ends in "(10))".
        if (sentencia.endsWith(QLatin1String(" ()")))
            throw Exception(
                QStringLiteral("Ninguno de los campos seleccionados puede exportarse a MS Access."));
        base.CrearTablaSql(sentencia);

        struct Col {
            TField* campo;
            bool fecha;
            bool flotante;
        };
        std::vector<Col> cols;
        // Taken from the parsed columns, not from the field list, so that position c in each row
        // matches column c even when fields were left out.
        for (const jet::Columna& c : base.Columnas()) {
            TField* f = ds->FieldByName(c.nombre);
            cols.push_back({f, c.tipo == jet::TipoColumna::FechaHora, c.tipo == jet::TipoColumna::Doble});
        }
        TRefrescoUI refresco;
        if (OnProgreso)
            OnProgreso(0);
        std::vector<Variant> valores(cols.size());
        const int filas = ds->RowCount();
        for (int fila = 0; fila < filas; ++fila) {
            for (std::size_t c = 0; c < cols.size(); ++c) {
                Variant v = ds->RecordValue(fila, cols[c].campo);
                if (cols[c].fecha) {
                    // A missing date and the zero date stay empty.
                    if (!v.IsEmptyOrNull() && v.AsDateTime().Val() > 0)
                        v = v.AsDateTime();
                    else
                        v = Variant::Null();
                } else if (cols[c].flotante && !v.IsEmptyOrNull()) {
                    v = v.AsFloat();
                }
                valores[c] = std::move(v);
            }
            base.AgregarFila(valores);
            // A cancel leaves from here by exception, skipping the close and the replacement
            // below, so the target is untouched.
            refresco.Fila(fila, OnProgreso, FCancelado);
        }
    }
    // Must come before the rename, since the catalogue and definition pages are written only on
    // closing.
    base.Cerrar();
    temporal.Reemplazar();
}
