// The assignment report: one section per assignment of the master dataset under the company's
// header, printed through the band report engine with preview and PDF output.

#include "module/DNmEncar_Reporte.h"

#include "features/report/BandReport.h"
#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace ReporteEncargos {

namespace {

using TTextos = std::initializer_list<std::pair<const char*, const char*>>;

// One report function and its code-to-text pairs. The initializer list does not own its pairs; it
// stays valid here because the table below is initialised in place with static lifetime. An entry
// filled later from a temporary list would be left dangling.
struct TFuncion {
    const char* nombre;
    TTextos textos;
};

// The names the report prints for each code; anything else prints empty.
const TFuncion kFunciones[] = {
    {"TipoEncargo",
     {{"C", "Comisión"},
      {"P", "Porcentaje Cargos"},
      {"D", "Diferencias de Cargos"},
      {"F", "Por Funciones"},
      {"T", "Total"},
      {"L", "Control de Tiempos"}}},
    {"SiNo", {{"S", "Si"}, {"N", "No"}}},
    {"SiNoAcento", {{"S", "Sí"}, {"N", "No"}}},
    {"EstadoSolicitud", {{"AP", "Aprobado"}, {"PE", "Pendiente"}, {"RE", "Rechazado"}}},
    {"GastosPersonal", {{"P", "Público"}, {"T", "Oficial"}}},
    {"EstadoEncargo", {{"A", "Activo"}, {"I", "Inactivo"}, {"R", "Revocado"}}},
};

// Report units (1/96 inch) of the landscape letter page between 10 mm margins: 980 wide, two
// columns of a label and its value. A value wraps inside its column; the rows of names (a code
// followed by a name) have two lines for it.
constexpr double kAncho = 980;
constexpr double kFila = 15;
// Label and value take 225 + 260 = 485 of the 490 units of a column, so 5 stay free before the
// next one; two columns fill the width of 980.
constexpr double kEtiqueta = 225, kValor = 260, kColumna = 490;

// Builds a text object with wrapping off, which suits the one-line titles and labels; the value
// memos turn it back on in `fila`.
TReportObject Memo(const QString& nombre, double left, double top, double width, double height,
                   const QString& texto, double puntos = 8, bool negrita = false) {
    TReportObject o;
    o.name = nombre;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = texto;
    o.font.sizePt = puntos;
    o.font.bold = negrita;
    o.wordWrap = false;
    return o;
}

// A rule is a memo without text, one unit high and filled black across the full width.
TReportObject Linea(const QString& nombre, double top) {
    TReportObject o = Memo(nombre, 0, top, kAncho, 1, {});
    o.fill = Qt::black;
    return o;
}

// Gives an expression such as [QryNmEncar."COD_CARG"], which is resolved at print time. The
// dataset name inside it has to match the one CrearReporteEncargos registers.
QString Campo(const char* campo) {
    return QStringLiteral("[QryNmEncar.\"%1\"]").arg(QLatin1String(campo));
}

// Gives a call such as [SiNo(QryNmEncar."IND_PLAN")]. The function name has to be one in
// kFunciones, because Funcion answers the call by looking it up there.
QString Llamada(const char* funcion, const char* campo) {
    return QStringLiteral("[%1(QryNmEncar.\"%2\")]").arg(QLatin1String(funcion), QLatin1String(campo));
}

} // namespace

// The function name matches in any case, but the code must match exactly after trimming: " AP "
// gives "Aprobado" and "ap" gives an empty text. When the name is unknown, `resultado` is left
// untouched.
bool Funcion(const QString& nombre, const VariantList& args, Variant& resultado) {
    for (const TFuncion& f : kFunciones) {
        if (nombre.compare(QLatin1String(f.nombre), Qt::CaseInsensitive) != 0)
            continue;
        // The argument count is tested first so that args[0] is never read from an empty list. A
        // missing or null argument becomes an empty code, which matches no pair.
        const QString codigo =
            args.isEmpty() || args[0].IsEmptyOrNull() ? QString() : args[0].AsString().trimmed();
        QString texto;
        for (const auto& [c, t] : f.textos)
            if (codigo == QLatin1String(c))
                texto = QString::fromUtf8(t);
        // An unlisted code still counts as handled: the result is an empty text with true, which
        // keeps it apart from an unknown function name.
        resultado = Variant(texto);
        return true;
    }
    return false;
}

// Built from the same table that Funcion searches, so a new entry in kFunciones is both declared
// and answered without further changes.
QStringList Declaraciones() {
    QStringList out;
    for (const TFuncion& f : kFunciones)
        out << QStringLiteral("Function %1(Codigo: String): String;").arg(QLatin1String(f.nombre));
    return out;
}

// Builds the layout only: `encargos` is read for its field labels, while the record values stay as
// bracketed expressions in the memo texts. The labels are therefore fixed when the definition is
// built.
TReportDefinition Definicion(const TDataSet& encargos) {
    TReportDefinition d;
    d.page.orientation = TReportOrientation::Landscape;
    d.dataSets = {QStringLiteral("QryNmEncar"), QStringLiteral("QryGnEmpre"), QStringLiteral("QryBiEmpleR")};
    // The texts below use all four names: gStDateFormat in the date memo and the other three in
    // the footer. Renaming one here means changing its expression too.
    for (const char* v : {"gStCodUsua", "gStDateFormat", "gStNomProg", "gSmCodEmpr"})
        d.variables.push_back({QString::fromLatin1(v), QStringLiteral(" Tervix"), {}});

    TReportBand cabecera;
    cabecera.type = TReportBandType::PageHeader;
    cabecera.name = QStringLiteral("PageHeader1");
    cabecera.height = 72;
    TReportObject logo;
    logo.type = TReportObjectType::Picture;
    logo.name = QStringLiteral("PicLogo");
    logo.width = 70;
    logo.height = 60;
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    logo.center = true;
    cabecera.objects.push_back(logo);
    // The centred lines span 80 to 820, between the logo, which ends at 70, and the page and date
    // memos, which start at 830.
    TReportObject empresa = Memo(QStringLiteral("MemEmpresa"), 80, 0, 740, 20,
                                 QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 12, true);
    empresa.hAlign = TReportHAlign::Center;
    cabecera.objects.push_back(empresa);
    TReportObject nit =
        Memo(QStringLiteral("MemNit"), 80, 20, 740, 16, QStringLiteral("NIT [QryGnEmpre.\"NIT_EMPR\"]"), 9);
    nit.hAlign = TReportHAlign::Center;
    cabecera.objects.push_back(nit);
    TReportObject titulo =
        Memo(QStringLiteral("MemTitulo"), 80, 40, 740, 20, QStringLiteral("Maestro de Encargos"), 11, true);
    titulo.hAlign = TReportHAlign::Center;
    cabecera.objects.push_back(titulo);
    TReportObject pagina =
        Memo(QStringLiteral("MemPagina"), 830, 0, 150, 16, QStringLiteral("Página [PAGE#]"));
    pagina.hAlign = TReportHAlign::Right;
    cabecera.objects.push_back(pagina);
    TReportObject fecha = Memo(QStringLiteral("MemFecha"), 830, 16, 150, 16,
                               QStringLiteral("[FormatDateTime(gStDateFormat, DATE)]"));
    fecha.hAlign = TReportHAlign::Right;
    cabecera.objects.push_back(fecha);
    cabecera.objects.push_back(Linea(QStringLiteral("LinCabecera"), 68));
    d.bands.push_back(std::move(cabecera));

    // One section per assignment: the employee who takes it on the left, the replaced one on the
    // right, then the periods and the states.
    TReportBand datos;
    datos.type = TReportBandType::MasterData;
    datos.name = QStringLiteral("MasterData1");
    datos.dataSet = QStringLiteral("QryNmEncar");
    TReportObject seccion =
        Memo(QStringLiteral("MemSeccion"), 0, 4, kAncho, 16, QStringLiteral("Encargo [LINE#]"), 9, true);
    seccion.fill = QColor(0xE9, 0xE9, 0xE9);
    datos.objects.push_back(seccion);
    // A column without a field in the dataset is labelled with its own name, so a missing field
    // does not stop the layout from being built.
    auto etiqueta = [&](const char* campo) {
        const TField* f = encargos.FindField(QString::fromLatin1(campo));
        return (f ? f->DisplayLabel() : QString::fromLatin1(campo)) + QLatin1Char(':');
    };
    // The next free line of each column.
    int lineas[2] = {0, 0};
    // Adds a label and its value at the column's next free line, then moves that column down by
    // `alto` lines. In column 1, COD_EMRE starts at 24 and takes two lines, so NRO_CONR starts at
    // 24 + 2 * 15 = 54. The order of the calls is the printed order.
    auto fila = [&](int columna, const char* campo, const QString& valor, int alto = 1) {
        const double left = columna * kColumna, top = 24 + lineas[columna] * kFila;
        lineas[columna] += alto;
        const QString nombre = QString::fromLatin1(campo);
        datos.objects.push_back(
            Memo(QStringLiteral("Lbl") + nombre, left, top, kEtiqueta, kFila, etiqueta(campo), 8, true));
        TReportObject memo =
            Memo(QStringLiteral("Mem") + nombre, left + kEtiqueta, top, kValor, alto * kFila, valor);
        // A text longer than its lines is cut at the memo's frame, never printed over the next
        // column or past the page.
        memo.wordWrap = true;
        datos.objects.push_back(std::move(memo));
    };
    fila(0, "TIP_ENCA", Llamada("TipoEncargo", "TIP_ENCA"));
    fila(0, "POR_ENCA", Campo("POR_ENCA"));
    fila(0, "COD_EMPL",
         Campo("COD_EMPL") + QLatin1Char(' ') + Campo("DtfNmbEmpleado") + QLatin1Char(' ') +
             Campo("DtfApeEmpleado"),
         2);
    fila(0, "NRO_CONT", Campo("NRO_CONT"));
    fila(0, "COD_CARG", Campo("COD_CARG") + QLatin1Char(' ') + Campo("DtfNmbCargo"), 2);
    fila(0, "SUE_BASI", Campo("SUE_BASI"));
    fila(0, "GAS_PERS", Llamada("GastosPersonal", "GAS_PERS"));
    fila(0, "IND_PLAN", Llamada("SiNo", "IND_PLAN"));
    fila(0, "TOM_UBER", Llamada("SiNoAcento", "TOM_UBER"));
    fila(0, "IND_ESTA", Llamada("EstadoEncargo", "IND_ESTA"));
    // The name comes from QryBiEmpleR, not from the assignment's own record, so it is right only
    // if that dataset follows each printed row; the OnMasterRecord handler does this.
    fila(1, "COD_EMRE",
         Campo("COD_EMRE") + QStringLiteral(" [QryBiEmpleR.\"NOM_EMPL\"] [QryBiEmpleR.\"APE_EMPL\"]"), 2);
    fila(1, "NRO_CONR", Campo("NRO_CONR"));
    fila(1, "COD_CARR", Campo("COD_CARR") + QLatin1Char(' ') + Campo("DtfNmbCargoR"), 2);
    fila(1, "SUE_BASR", Campo("SUE_BASR"));
    fila(1, "GAS_PERR", Llamada("GastosPersonal", "GAS_PERR"));
    fila(1, "FEC_IENC", Campo("FEC_IENC"));
    fila(1, "FEC_FENC", Campo("FEC_FENC"));
    fila(1, "FEC_INIC", Campo("FEC_INIC"));
    fila(1, "FEC_FINA", Campo("FEC_FINA"));
    fila(1, "EST_APRO", Llamada("EstadoSolicitud", "EST_APRO"));
    // Must follow the last `fila` call, since it uses the final line counts. Both columns now
    // reach 12 lines, giving 24 + 12 * 15 + 6 = 210.
    datos.height = 24 + std::max(lineas[0], lineas[1]) * kFila + 6;
    d.bands.push_back(std::move(datos));

    TReportBand pie;
    pie.type = TReportBandType::PageFooter;
    pie.name = QStringLiteral("PageFooter1");
    pie.height = 20;
    pie.objects.push_back(Linea(QStringLiteral("LinPie"), 0));
    pie.objects.push_back(
        Memo(QStringLiteral("MemVariables"), 0, 3, kAncho, 16,
             QStringLiteral("Usuario: [gStCodUsua]    Programa: [gStNomProg]    Empresa: [gSmCodEmpr]")));
    d.bands.push_back(std::move(pie));
    return d;
}

} // namespace ReporteEncargos

// Joins the layout to the module's live datasets and handlers, creating a new report on each call.
// QryNmEncar must already exist, as it is dereferenced for the labels. Two of the handlers capture
// this module, so the report must not run after the module is destroyed.
TBandReport* TDtmNmEncar::CrearReporteEncargos() {
    auto* r = new TBandReport(this, QStringLiteral("frxRNmEncar"));
    r->SetDataSet(QStringLiteral("QryNmEncar"), QryNmEncar);
    r->SetDataSet(QStringLiteral("QryGnEmpre"), QryGnEmpre);
    r->SetDataSet(QStringLiteral("QryBiEmpleR"), QryBiEmpleR);
    r->Assign(ReporteEncargos::Definicion(*QryNmEncar));
    // Declares the names to the report; the calls themselves are answered by the OnUserFunction
    // handler set next.
    for (const QString& f : ReporteEncargos::Declaraciones())
        r->AddFunction(f, QStringLiteral("Encargos"), {});
    r->OnUserFunction = ReporteEncargos::Funcion;
    r->OnGetValue = [this](const QString& nombre, Variant& valor) {
        return frxRNmEncarGetValue(nombre, valor);
    };
    // Each section names the replaced employee of its own assignment.
    r->OnMasterRecord = [this](TDataSet* maestro, int fila) {
        // The key is read from row `fila` rather than from the current record, so it does not
        // depend on the master's cursor. Company goes first and replaced employee second. This
        // acts on the module's own QryBiEmpleR, not on a copy made for the report.
        ReConsultarDs(QryBiEmpleR,
                      {maestro->RecordValue(fila, maestro->FieldByName(QStringLiteral("COD_EMPR"))),
                       maestro->RecordValue(fila, maestro->FieldByName(QStringLiteral("COD_EMRE")))});
    };
    return r;
}
