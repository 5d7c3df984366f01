/*
 * Writes chosen fields of a dataset to an .xlsx workbook with libxlsxwriter. ExportDataSet checks
 * the setup, settles the target name and has Escribir fill a temporary file, which replaces the
 * target once it is complete. Escribir gets each column's number format from FormatoCampo, which
 * turns the platform's display patterns into Excel codes, and then writes the heading and the
 * records from top to bottom. The row and column limits follow the version given to
 * SetExcelVersion.
 */
#include "features/excel/scExcelExport.h"

#include "features/export/UExportComun.h"
#include "framework/controls/UGnEspera.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Longest text a cell holds in the .xlsx format; memo texts are cut shorter, as they always were.
constexpr int kMaxTextoCelda = 32767;
constexpr int kMaxTextoMemo = 30000;

// Two decimals give ".00"; zero or less gives nothing, so that no bare point is left at the end of
// the pattern.
QString CerosDecimales(int n) {
    return n > 0 ? QStringLiteral(".") + QString(n, QLatin1Char('0')) : QString();
}

// The symbol is quoted so that Excel takes its letters as text and not as format codes. Quotes
// inside it are removed because they would end the literal early; a lone $ needs no quoting.
QString SimboloMoneda(const QString& s) {
    if (s.isEmpty() || s == QLatin1String("$"))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QString());
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Recognizes numbers that serve as identifiers, by field name or by label with or without the
// accent. FormatoCampo then leaves out the thousands separators and decimals that other fractional
// types get.
bool EsIdentificacion(const TField* f) {
    const QString n = UpperCase(f->FieldName());
    if (n == QLatin1String("COD_EMPL") || n == QLatin1String("COD_RESP") || n == QLatin1String("COD_FREP"))
        return true;
    const QString l = AnsiUpperCase(f->DisplayLabel());
    return l.contains(QStringLiteral("IDENTIFICACIÓN")) || l.contains(QStringLiteral("IDENTIFICACION"));
}

enum class Clase { Texto, Numero, Fecha, FechaHora, Booleano, Otro };

// Chooses how Escribir writes a cell. A time field counts as Fecha because its format already
// shows the time and needs no second variant; types not listed go out as text.
Clase ClaseDe(TFieldType t) {
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo:
        return Clase::Texto;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Clase::Numero;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        return Clase::Fecha;
    case TFieldType::ftDateTime:
        return Clase::FechaHora;
    case TFieldType::ftBoolean:
        return Clase::Booleano;
    default:
        return Clase::Otro;
    }
}

// Turns a library error code into an exception, so the export stops at the first cell that cannot
// be written.
void Verificar(lxw_error err) {
    if (err != LXW_NO_ERROR)
        throw Exception(QString::fromUtf8(lxw_strerror(err)));
}

} // namespace

TscExcelExport::TscExcelExport(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    // Any version from 12 up gets the large sheet limits, so 99 selects them by default.
    SetExcelVersion(99);
}

TscExcelExport::~TscExcelExport() = default;

RecRestriccionesExcel TscExcelExport::RestriccionesVersion(int version) {
    RecRestriccionesExcel r;
    if (version >= 12) {
        // The row limit includes the heading, which is why ExportDataSet allows one record fewer.
        r.MaxNumRows = 1048576;
        r.MaxNumCols = 16384;
        r.MaxStringLength = 99999;
    } else {
        r.MaxNumRows = 65536;
        r.MaxNumCols = 256;
        r.MaxStringLength = version == 9 ? 99999 : 910;
    }
    return r;
}

void TscExcelExport::SetExcelVersion(int version) {
    FIntExcelVersion = version;
    FRecExcelRestrictions = RestriccionesVersion(version);
}

QString TscExcelExport::LetraColumna(int n, int maxCols) {
    if (n > maxCols)
        throw EMaxColumnsReached(
            QStringLiteral("El número máximo de columnas (%1) ha sido alcanzado.").arg(maxCols));
    QString s;
    while (n > 0) {
        // The letters run from A to Z with no zero digit, hence the n - 1. For 28, 27 % 26 gives
        // B, n becomes 1 and gives A, so the result is AB; 16384 gives XFD. Zero gives an empty
        // text.
        s.prepend(QChar(u'A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return s;
}

QString TscExcelExport::NombreHoja(const QString& title) {
    QString s = title;
    // Characters that Excel refuses in a sheet name are replaced one for one: "Ventas 01/02"
    // becomes "Ventas 01_02".
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    // Excel allows 31 characters. The cut comes before the apostrophes are trimmed because it can
    // leave one at the end.
    s = s.left(31);
    // A leading or trailing apostrophe is refused as well.
    while (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    // A title that is empty, or made of apostrophes alone, still needs a valid sheet name.
    return s.isEmpty() ? QStringLiteral("Hoja1") : s;
}

QString TscExcelExport::FormatoNumeroExcel(const QString& pattern) {
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Excel knows only double quotes around literals, so 0.00' kg' becomes 0.00" kg". A
        // literal without its closing quote runs to the end of the pattern.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int fin = pattern.indexOf(c, i + 1);
            const QString lit = pattern.mid(i + 1, fin < 0 ? -1 : fin - i - 1);
            out += QLatin1Char('"') + QString(lit).remove(QLatin1Char('"')) + QLatin1Char('"');
            i = fin < 0 ? pattern.size() : fin;
        } else {
            out += c;
        }
    }
    return out;
}

QString TscExcelExport::FormatoFechaExcel(const QString& pattern, const TFormatSettings& fs) {
    // The pattern is translated one run of equal letters at a time. With / and : as separators,
    // dd/mm/yyyy hh:nn becomes dd/mm/yyyy hh:mm.
    QString p = pattern;
    bool ampm = false;
    const QString up = p.toUpper();
    int corte = up.indexOf(QLatin1String("AM/PM"));
    const int corte2 = up.indexOf(QLatin1String("AMPM"));
    // Takes whichever marker comes first. The marker and whatever follows it are cut off, and a
    // single AM/PM is put back at the end, so "hh:nn ampm" gives "hh:mm AM/PM".
    if (corte < 0 || (corte2 >= 0 && corte2 < corte))
        corte = corte2;
    if (corte >= 0) {
        p = Trim(p.left(corte));
        ampm = true;
    }
    // The listed characters can stand as they are; others get a backslash so that Excel shows them
    // and does not read them as codes.
    auto separador = [](QChar c) {
        return QStringLiteral("/:-. ,").contains(c) ? QString(c) : QStringLiteral("\\") + c;
    };
    QString out;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        const QChar l = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int fin = p.indexOf(c, i + 1);
            const QString lit = p.mid(i + 1, fin < 0 ? -1 : fin - i - 1);
            out += QLatin1Char('"') + QString(lit).remove(QLatin1Char('"')) + QLatin1Char('"');
            i = fin < 0 ? p.size() : fin;
            continue;
        }
        // Upper and lower case count as the same letter, so DD is read like dd.
        int run = 1;
        while (i + run < p.size() && p[i + run].toLower() == l)
            ++run;
        // Five d's stand for the short date setting and six or more for the long one. The setting
        // is itself a platform pattern, so it goes through the same translation.
        if (l == QLatin1Char('d') && run >= 5) {
            out += FormatoFechaExcel(run == 5 ? fs.ShortDateFormat : fs.LongDateFormat, fs);
        } else if (l == QLatin1Char('c')) {
            out += FormatoFechaExcel(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, fs);
        } else if (l == QLatin1Char('t')) {
            out += FormatoFechaExcel(run >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, fs);
            // At most two letters are consumed, so in ttt the third is read as a short time of its
            // own.
            run = std::min(run, 2);
        } else if (l == QLatin1Char('y') || l == QLatin1Char('m') || l == QLatin1Char('d') ||
                   l == QLatin1Char('h') || l == QLatin1Char('s')) {
            out += QString(run, l);
        } else if (l == QLatin1Char('n')) {
            // Excel writes minutes as m too, and tells them from months by the hours or seconds
            // next to them.
            out += QString(run, QLatin1Char('m'));
        } else if (l == QLatin1Char('z')) {
            // Milliseconds are zeros in Excel: ss.zzz becomes ss.000.
            out += QString(run, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            out += separador(fs.DateSeparator);
            // One separator is consumed per pass, so a doubled one is written twice.
            run = 1;
        } else if (c == QLatin1Char(':')) {
            out += separador(fs.TimeSeparator);
            run = 1;
        } else {
            for (int k = 0; k < run; ++k)
                out += separador(c);
        }
        i += run - 1;
    }
    if (ampm)
        out += QStringLiteral(" AM/PM");
    return out;
}

QString TscExcelExport::FormatoCampo(const TField* f, const TFormatSettings& fs, bool conHora) {
    const QString df = Trim(f->DisplayFormat());
    switch (f->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo:
        // The text format keeps codes such as 007 from turning into numbers when the cell is
        // edited later.
        return QStringLiteral("@");
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        if (!EsIdentificacion(f)) {
            // The currency flag wins over a display format. With $ and two decimals the code is "$
            // #,##0.00".
            if (f->Currency())
                return SimboloMoneda(fs.CurrencyString) + QStringLiteral(" #,##0") +
                       CerosDecimales(fs.CurrencyDecimals);
            if (!df.isEmpty())
                return FormatoNumeroExcel(df);
            return QStringLiteral("#,##0") + CerosDecimales(fs.CurrencyDecimals);
        }
        // Identifiers of a fractional type are formatted like integers: their display format if
        // they have one, else a plain 0.
        [[fallthrough]];
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
        return df.isEmpty() ? QStringLiteral("0") : FormatoNumeroExcel(df);
    case TFieldType::ftDate:
        return FormatoFechaExcel(df.isEmpty() ? fs.ShortDateFormat : df, fs);
    case TFieldType::ftTime:
        return FormatoFechaExcel(df.isEmpty() ? fs.ShortTimeFormat : df, fs);
    case TFieldType::ftDateTime:
        if (!df.isEmpty())
            return FormatoFechaExcel(df, fs);
        // Escribir asks for both variants of a date-time column, with and without the time, and
        // picks one per value.
        return FormatoFechaExcel(
            conHora ? fs.ShortDateFormat + QLatin1Char(' ') + fs.ShortTimeFormat : fs.ShortDateFormat, fs);
    default:
        // An empty code means that the cell gets no format of its own.
        return {};
    }
}

void TscExcelExport::ExportDataSet() {
    TDataSet* ds = FDataset.data();
    if (!ds)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    if (FCampos.Count() == 0)
        throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));
    if (!ds->Active() || ds->IsEmpty())
        throw Exception(QStringLiteral("La consulta no contiene registros para exportar."));
    for (int i = 0; i < FCampos.Count(); ++i) {
        const TField* f = ds->FindField(FCampos[i]);
        // Just the plain binary class is refused; memo fields are exported as text. An unknown
        // name passes this loop and is left to FieldByName further down.
        if (f && Trim(UpperCase(QString::fromLatin1(f->ClassName()))) == QLatin1String("TBLOBFIELD"))
            throw Exception(
                QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS "
                               "Excel.\rValide por favor."));
    }

    QString destino = Trim(FFileName);
    if (destino.isEmpty()) {
        destino = Dialogs().SaveFileName(QStringLiteral("Guardar Como"), {},
                                         QStringLiteral("Libro de Excel (*.xlsx)"));
        // An empty answer means that the user closed the dialog, so the export ends quietly.
        if (destino.isEmpty())
            return;
        // The extension is added to names from the dialog; a name set beforehand is used as it
        // stands.
        if (!destino.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            destino += QStringLiteral(".xlsx");
    }

    // Cleared on each run, or a cancellation of an earlier export would carry over into this one.
    FCancelado = false;
    TEsperaExportacion espera(qobject_cast<QWidget*>(parent()),
                              QStringLiteral("Exportando a Excel, espere por favor."),
                              [this] { Cancelar(); });
    try {
        // Its scope is the try block, so it has ended before the result is shown or the file
        // opened.
        TDatasetDesconectado desconectado(ds);
        QList<TField*> campos;
        for (int i = 0; i < FCampos.Count(); ++i)
            campos << ds->FieldByName(FCampos[i]);
        // Called for its check alone: it throws when there are more columns than the version
        // allows, and the letters are not used.
        LetraColumna(int(campos.size()), FRecExcelRestrictions.MaxNumCols);
        // One row is taken by the heading, which leaves 1048575 records from version 12 on and
        // 65535 before.
        if (ds->RecordCount() > FRecExcelRestrictions.MaxNumRows - 1)
            throw Exception(QStringLiteral(
                "Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel."));

        // The target is replaced after Escribir has closed the workbook. An exception on the way
        // skips that step, so a file already there is not overwritten by a partial one.
        TArchivoTemporal temporal(destino);
        Escribir(temporal.Nombre(), ds, campos);
        temporal.Reemplazar();
    } catch (const EAbort&) {
        // An abort goes on unchanged, without being turned into an error message.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Se produjo un error durante la exportación: ") + e.Message());
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Se produjo un error durante la exportación: ") +
                        QString::fromUtf8(e.what()));
    }
    espera.Cerrar();

    if (FShowExcelAfterExport) {
        // A handler, when set, takes the place of the desktop's default program. Failing to open
        // the file brings a warning and no error, because the export itself is done.
        const bool abierto = OnAbrirArchivo ? OnAbrirArchivo(destino)
                                            : QDesktopServices::openUrl(QUrl::fromLocalFile(destino));
        if (!abierto)
            Dialogs().MessageDlg(
                QStringLiteral("Se ha generado el archivo Excel ") + destino +
                    QStringLiteral(", pero no fue posible abrirlo con el programa predeterminado."),
                TMsgDlgType::mtWarning, mbOK);
    } else {
        Dialogs().MessageBox(
            QStringLiteral("Se ha generado el archivo Excel correctamente.\rValide por favor."), {},
            MB_ICONINFORMATION);
    }
}

void TscExcelExport::Escribir(const QString& archivo, TDataSet* ds, const QList<TField*>& campos) {
    const QByteArray nombre = archivo.toUtf8();
    lxw_workbook_options opciones{};
    // In this mode the library keeps just the current row in memory and writes it out when the
    // next one begins. Cells must therefore be written in ascending row order: the heading first,
    // then the records.
    opciones.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(nombre.constData(), &opciones);
    if (!wb)
        throw Exception(QStringLiteral("No fue posible crear el archivo ") + archivo + QLatin1Char('.'));
    // The workbook is freed by workbook_close, which also writes it; on a failure it is closed
    // (and the temporary file dropped by its owner).
    struct Cierre {
        lxw_workbook* wb;
        bool cerrado = false;
        ~Cierre() {
            if (!cerrado)
                workbook_close(wb);
        }
    } cierre{wb};

    const TFormatSettings& fs = FormatSettings();
    QString titulo = Trim(FWorkSheetTitle);
    if (titulo.isEmpty())
        titulo = QStringLiteral("Tervix - ") + ds->Name();
    const QByteArray hoja = NombreHoja(titulo).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, hoja.constData());
    if (!ws)
        throw Exception(QStringLiteral("No fue posible crear la hoja ") + QString::fromUtf8(hoja) +
                        QLatin1Char('.'));

    // Columns with the same code share one format object. The formats belong to the workbook and
    // are freed with it, so the map must not release them.
    std::map<QString, lxw_format*> formatos;
    auto formato = [&](const QString& codigo) -> lxw_format* {
        if (codigo.isEmpty())
            return nullptr;
        auto it = formatos.find(codigo);
        if (it != formatos.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, codigo.toUtf8().constData());
        formatos.emplace(codigo, f);
        return f;
    };

    // What depends on the column alone is worked out once here, so that the loop over the records
    // does not repeat it.
    struct Columna {
        TField* campo;
        Clase clase;
        bool memo;
        lxw_format* fmt;     // the column's format
        lxw_format* fmtHora; // date-time without display format: the value has a time part
        QString patron;      // date pattern of the platform, for dates the format cannot hold
        QString patronHora;
    };
    std::vector<Columna> cols;
    bool conCalculados = false;
    for (int c = 0; c < int(campos.size()); ++c) {
        TField* f = campos[c];
        Columna col{f,
                    ClaseDe(f->DataType()),
                    f->DataType() == TFieldType::ftMemo,
                    formato(FormatoCampo(f, fs, false)),
                    nullptr,
                    {},
                    {}};
        // With a display format both variants give the same code, and the cache returns the same
        // object.
        if (col.clase == Clase::FechaHora)
            col.fmtHora = formato(FormatoCampo(f, fs, true));
        if (col.clase == Clase::Fecha || col.clase == Clase::FechaHora) {
            const QString df = Trim(f->DisplayFormat());
            col.patron = !df.isEmpty()                         ? df
                         : f->DataType() == TFieldType::ftTime ? fs.ShortTimeFormat
                                                               : fs.ShortDateFormat;
            // Differs from patron just for a date-time field without display format, where the
            // time is appended.
            col.patronHora = df.isEmpty() && col.clase == Clase::FechaHora
                                 ? fs.ShortDateFormat + QLatin1Char(' ') + fs.ShortTimeFormat
                                 : col.patron;
        }
        // One calculated field is enough to send all the records through the slower path below,
        // which makes each record current.
        conCalculados = conCalculados || f->IsCalculated();
        cols.push_back(col);
        // Columns of narrower fields keep the default width. 255 is the widest column that Excel
        // accepts.
        if (f->Size() > 30)
            Verificar(
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(f->Size(), 255), nullptr));
        // The heading takes row 0, so record n goes to row n + 1.
        Verificar(
            worksheet_write_string(ws, 0, lxw_col_t(c), f->DisplayName().toUtf8().constData(), nullptr));
    }

    QByteArray texto;
    auto celda = [&](lxw_row_t r, lxw_col_t c, const Columna& col, const Variant& v) {
        if (v.IsEmptyOrNull()) {
            // An empty value still gets its column's format, so that something typed there later
            // shows like its neighbours.
            if (col.fmt)
                Verificar(worksheet_write_blank(ws, r, c, col.fmt));
            return;
        }
        switch (col.clase) {
        case Clase::Texto: {
            QString s = v.AsString();
            // The memo limit applies before trimming and the cell limit after it. The library
            // refuses a longer text, which would stop the export.
            if (col.memo)
                s.truncate(kMaxTextoMemo);
            s = Trim(s);
            s.truncate(kMaxTextoCelda);
            texto = s.toUtf8();
            Verificar(worksheet_write_string(ws, r, c, texto.constData(), col.fmt));
            break;
        }
        case Clase::Numero:
            Verificar(worksheet_write_number(ws, r, c, v.AsFloat(), col.fmt));
            break;
        case Clase::Fecha:
        case Clase::FechaHora: {
            const double d = v.AsDateTime().Val();
            // The whole part of the value counts days and the fraction is the time: 45000.5 shows
            // date and time, 45000.0 the date alone. The tolerance, under a tenth of a
            // millisecond, keeps rounding remainders from counting as a time.
            const bool hora = col.clase == Clase::FechaHora && std::fabs(d - std::trunc(d)) > 1e-9;
            lxw_format* fmt = hora && col.fmtHora ? col.fmtHora : col.fmt;
            // The platform's day 2 is 1 January 1900, which Excel numbers 1, so days 1 to 60 go
            // out one lower: 28 February 1900 is day 60 here and 59 there. From day 61, 1 March
            // 1900, both agree. A time alone lies below 1 and is left as it is.
            if (d < 0) {
                // The format counts days from 1900 on; earlier dates go as their text.
                texto = FormatDateTime(hora ? col.patronHora : col.patron, v.AsDateTime(), fs).toUtf8();
                Verificar(worksheet_write_string(ws, r, c, texto.constData(), nullptr));
            } else {
                // Serial numbers below 61 count the format's 29 February 1900, which never was.
                Verificar(worksheet_write_number(ws, r, c, d >= 1 && d < 61 ? d - 1 : d, fmt));
            }
            break;
        }
        case Clase::Booleano:
            Verificar(worksheet_write_boolean(ws, r, c, v.AsBoolean(), col.fmt));
            break;
        case Clase::Otro:
            // Cut to the cell limit but not trimmed, unlike the text fields.
            texto = v.AsString().left(kMaxTextoCelda).toUtf8();
            Verificar(worksheet_write_string(ws, r, c, texto.constData(), col.fmt));
            break;
        }
    };

    TRefrescoUI refresco;
    if (OnProgreso)
        OnProgreso(0);
    const int filas = ds->RowCount();
    for (int fila = 0; fila < filas; ++fila) {
        const lxw_row_t r = lxw_row_t(fila + 1);
        if (conCalculados) {
            // Calculated fields are read through their Value while the record is current; the
            // other branch reads stored values by row number.
            ds->WithRecord(fila, [&] {
                for (int c = 0; c < int(cols.size()); ++c)
                    celda(r, lxw_col_t(c), cols[std::size_t(c)], cols[std::size_t(c)].campo->Value());
            });
        } else {
            for (int c = 0; c < int(cols.size()); ++c)
                celda(r, lxw_col_t(c), cols[std::size_t(c)],
                      ds->RecordValue(fila, cols[std::size_t(c)].campo));
        }
        // Runs after each record with the progress handler and the cancel flag. An exception from
        // here or from a cell closes the workbook through cierre, and the caller then skips the
        // replacement.
        refresco.Fila(fila, OnProgreso, FCancelado);
    }
    // Set before the call because workbook_close frees the workbook even when it reports an error;
    // the guard must not close it again.
    cierre.cerrado = true;
    Verificar(workbook_close(wb));
}
