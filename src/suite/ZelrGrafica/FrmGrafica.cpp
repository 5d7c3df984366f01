/*
 * Draws a chart from a private copy of the form's selection and stores its settings, not its data.
 * A change in any of the three combos leads to a full redraw, which groups the rows, builds a new
 * chart and replaces the old one. The combos are the only record of the current choice: drawing
 * and saving both read the column names and the kind from their item data. A kept graph is loaded
 * by setting those combos and remembering its number, which decides whether a later save updates
 * that graph or inserts a new one.
 */
#include "suite/ZelrGrafica/FrmGrafica.h"

#include "platform/core/SysUtils.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

QString Texto(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

const QString kTitulo = QStringLiteral("Gráficas");
const QString kCantidad = QStringLiteral("Cantidad de registros");

// A value as the session writes numbers: thousands grouped, decimals only when there are any.
QString TextoValor(double v) {
    // At most two decimals are shown: 1234.5 has its thousands grouped and one decimal, 1200 has
    // none.
    return FormatFloat(QStringLiteral("#,##0.##"), v);
}

} // namespace

TFrmGrafica::TFrmGrafica(IAppServer* servidor, const QString& programa, const QString& usuario,
                         const TZelSeleccion& s, const TZelServicios* servicios)
    : QWidget(nullptr, Qt::Window), FServidor(servidor), FPrograma(programa), FUsuario(usuario) {
    // Copied too, since the window calls these services long after the export has returned.
    // Without them every function pointer stays null, and each use tests for that.
    if (servicios)
        FServicios = *servicios;
    // The selection is copied: the form frees its buffers when the call returns.
    for (int c = 0; c < s.Columnas; ++c)
        FColumnas.append({Texto(s.Nombres[c]), Texto(s.Titulos[c]), s.Numericas[c] != 0});
    FFilas = s.Filas;
    // Both lists get one entry per cell, so the same index, row * columns + column, serves text
    // and value.
    for (int i = 0; i < s.Filas * s.Columnas; ++i) {
        FTextos.append(Texto(s.Textos[i]));
        FValores.append(s.Valores[i]);
    }

    setObjectName(QStringLiteral("FrmGrafica"));
    // The window has no parent and frees itself on closing, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitulo + QStringLiteral(" - ") + FPrograma);
    CmbCategoria = new QComboBox(this);
    CmbCategoria->setObjectName(QStringLiteral("CmbCategoria"));
    CmbValor = new QComboBox(this);
    CmbValor->setObjectName(QStringLiteral("CmbValor"));
    // Counting the rows of each category needs no number column.
    CmbValor->addItem(kCantidad, QString());
    // The user sees the titles, while the field names travel as item data. Each column is added to
    // the category combo, so an index there is also an index into FColumnas; the choice of the
    // first text column below relies on it.
    for (const Columna& c : FColumnas) {
        CmbCategoria->addItem(c.titulo, c.nombre);
        if (c.numerica)
            CmbValor->addItem(c.titulo, c.nombre);
    }
    CmbTipo = new QComboBox(this);
    CmbTipo->setObjectName(QStringLiteral("CmbTipo"));
    CmbTipo->addItem(QStringLiteral("Barras"), QStringLiteral("B"));
    CmbTipo->addItem(QStringLiteral("Líneas"), QStringLiteral("L"));
    CmbTipo->addItem(QStringLiteral("Torta"), QStringLiteral("T"));
    ChvGrafica = new QChartView(this);
    ChvGrafica->setObjectName(QStringLiteral("ChvGrafica"));
    ChvGrafica->setRenderHint(QPainter::Antialiasing);
    ChvGrafica->setMinimumSize(520, 320);
    EdtNombre = new QLineEdit(this);
    EdtNombre->setObjectName(QStringLiteral("EdtNombre"));
    EdtNombre->setMaxLength(50);
    BtnGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    BtnGuardar->setObjectName(QStringLiteral("BtnGuardar"));
    BtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));

    auto* opciones = new QFormLayout;
    opciones->addRow(QStringLiteral("Categoría:"), CmbCategoria);
    opciones->addRow(QStringLiteral("Valor (suma):"), CmbValor);
    opciones->addRow(QStringLiteral("Tipo:"), CmbTipo);
    auto* pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Nombre:"), this));
    pie->addWidget(EdtNombre, 1);
    pie->addWidget(BtnGuardar);
    pie->addWidget(BtnCerrar);
    auto* l = new QVBoxLayout(this);
    l->addLayout(opciones);
    l->addWidget(ChvGrafica, 1);
    l->addLayout(pie);

    // The first text column is the likely category.
    for (int i = 0; i < FColumnas.size(); ++i)
        if (!FColumnas[i].numerica) {
            // With number columns only, this is not reached and the combo stays on its first item.
            CmbCategoria->setCurrentIndex(i);
            break;
        }
    // Connected after the combos are filled and preset, so that building the window draws once, at
    // the end, and not at each added item.
    for (QComboBox* c : {CmbCategoria, CmbValor, CmbTipo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Dibujar(); });
    connect(BtnGuardar, &QPushButton::clicked, this, [this] { Guardar(); });
    connect(BtnCerrar, &QPushButton::clicked, this, &QWidget::close);
    resize(760, 560);
    Dibujar();
}

// Answers -1 for a name that no column has. The empty data of the row count item ends up there as
// well, which is how Dibujar recognises it.
int TFrmGrafica::IndiceColumna(const QString& nombre) const {
    for (int i = 0; i < FColumnas.size(); ++i)
        if (FColumnas[i].nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Without a message service nothing is shown and the answer counts as yes.
int TFrmGrafica::Mensaje(const QString& texto, int banderas) const {
    if (!FServicios.Mensaje)
        return ZEL_IDYES;
    return FServicios.Mensaje(FServicios.Contexto, reinterpret_cast<const char16_t*>(texto.utf16()),
                              reinterpret_cast<const char16_t*>(kTitulo.utf16()), banderas);
}

bool TFrmGrafica::Cargar(const TGraficaGuardada& g) {
    // Both columns are checked before anything is changed, so a refused graph leaves the window as
    // it was. An empty value name means the row count and needs no column.
    for (const QString& col : {g.Categoria, g.Valor})
        if (!col.isEmpty() && IndiceColumna(col) < 0) {
            Mensaje(QStringLiteral("La gráfica \"%1\" usa la columna %2, que no está en la selección.")
                        .arg(g.Nombre, col),
                    ZEL_MB_OK | ZEL_MB_ICONERROR);
            return false;
        }
    FNumero = g.Numero;
    EdtNombre->setText(g.Nombre);
    // Each setCurrentIndex would otherwise redraw with a mix of old and new choices; one Dibujar
    // follows when all three are set.
    const QSignalBlocker b1(CmbCategoria), b2(CmbValor), b3(CmbTipo);
    // The stored name may differ in case from the selection's, and findData compares exactly, so
    // the column's own spelling is looked up.
    CmbCategoria->setCurrentIndex(CmbCategoria->findData(FColumnas[IndiceColumna(g.Categoria)].nombre));
    CmbValor->setCurrentIndex(
        g.Valor.isEmpty() ? 0 : CmbValor->findData(FColumnas[IndiceColumna(g.Valor)].nombre));
    // An unknown kind gives -1 from findData and is shown as the first item, bars.
    CmbTipo->setCurrentIndex(std::max(0, CmbTipo->findData(g.Tipo)));
    Dibujar();
    return true;
}

void TFrmGrafica::Dibujar() {
    auto* chart = new QChart;
    const int cat = IndiceColumna(CmbCategoria->currentData().toString());
    const int val = IndiceColumna(CmbValor->currentData().toString()); // -1: the row count
    if (cat < 0) {
        chart->setTitle(QStringLiteral("La selección no tiene columnas para graficar."));
        ChvGrafica->setChart(chart);
        return;
    }
    // Rows of the same category add up, in the order the category first appears.
    QStringList categorias;
    QList<double> sumas;
    const int n = int(FColumnas.size());
    for (int r = 0; r < FFilas; ++r) {
        // For rows North 10, South 5, North 7 the sums become North 17 and South 5; counting rows
        // adds 1.0 each time and gives 2 and 1.
        const double v = val < 0 ? 1.0 : FValores[r * n + val];
        // A null number is left out before its category is looked up, so a category with only
        // nulls does not appear in the chart at all.
        if (std::isnan(v))
            continue;
        const QString c = FTextos[r * n + cat];
        // The two lists grow together: sumas[i] belongs to categorias[i].
        const qsizetype i = categorias.indexOf(c);
        if (i < 0) {
            categorias.append(c);
            sumas.append(v);
        } else {
            sumas[i] += v;
        }
    }
    const QString titulo = val < 0 ? kCantidad : FColumnas[val].titulo;
    chart->setTitle(titulo + QStringLiteral(" por ") + FColumnas[cat].titulo);
    const QString tipo = CmbTipo->currentData().toString();
    if (tipo == QLatin1String("T")) {
        auto* serie = new QPieSeries;
        serie->setName(titulo);
        // Beyond 20 slices the labels are hidden on all of them.
        for (int i = 0; i < categorias.size(); ++i)
            serie->append(categorias[i], sumas[i])->setLabelVisible(categorias.size() <= 20);
        chart->addSeries(serie);
    } else {
        auto* ejeX = new QBarCategoryAxis;
        ejeX->append(categorias);
        // The value axis labels its ticks itself, in the session's number format.
        auto* ejeY = new QCategoryAxis;
        ejeY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // A series can be attached only to axes that its chart already holds, and only once the
        // chart holds the series too; hence axes first, then addSeries, then attachAxis.
        chart->addAxis(ejeX, Qt::AlignBottom);
        chart->addAxis(ejeY, Qt::AlignLeft);
        QAbstractSeries* serie = nullptr;
        if (tipo == QLatin1String("L")) {
            auto* linea = new QLineSeries;
            // The category axis places its categories at 0, 1, 2 and so on, so the position in the
            // list serves as x.
            for (int i = 0; i < sumas.size(); ++i)
                linea->append(i, sumas[i]);
            serie = linea;
        } else {
            auto* barras = new QBarSeries;
            auto* set = new QBarSet(titulo);
            for (double s : sumas)
                set->append(s);
            barras->append(set);
            serie = barras;
        }
        serie->setName(titulo);
        chart->addSeries(serie);
        serie->attachAxis(ejeX);
        serie->attachAxis(ejeY);
        // With no sums there is no minimum or maximum to read, and the axis keeps its default
        // range.
        if (!sumas.isEmpty()) {
            const auto [lo, hi] = std::minmax_element(sumas.begin(), sumas.end());
            // Zero is kept in the range: sums from 5 to 17 give 0 to 17, sums from -4 to -2 give
            // -4 to 0.
            ejeY->setRange(std::min(0.0, *lo), std::max(0.0, *hi));
            ejeY->applyNiceNumbers();
        }
        // Comes after applyNiceNumbers, which changes the limits and the number of ticks that the
        // labels are worked out from.
        EtiquetarEje(ejeY);
    }
    // The view hands its former chart back to the caller on setChart, so it is deleted here, after
    // the new one is in place.
    QChart* viejo = ChvGrafica->chart();
    ChvGrafica->setChart(chart);
    delete viejo;
}

void TFrmGrafica::EtiquetarEje(QCategoryAxis* eje) {
    // At least two ticks, so the division below is never by zero. A range of 0 to 20 with 5 ticks
    // has a step of 5 and the labels 0, 5, 10, 15, 20.
    const int marcas = std::max(2, eje->tickCount());
    const double desde = eje->min(), paso = (eje->max() - eje->min()) / (marcas - 1);
    eje->setStartValue(desde);
    for (int i = 0; i < marcas; ++i) {
        // The last tick is the axis end itself, free of the step's rounding.
        const double v = i == marcas - 1 ? eje->max() : desde + i * paso;
        // Rounding can leave a trace where zero belongs, as in -0.3 + 3 * 0.1, about 5.6e-17.
        // Anything under a billionth of the step is labelled as plain zero.
        eje->append(TextoValor(std::abs(v) < paso * 1e-9 ? 0.0 : v), v);
    }
}

// Escape with a modifier such as Shift is not taken. After true the caller must not pass the key
// on.
bool CerrarConEscape(QWidget* w, QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    w->close();
    return true;
}

void TFrmGrafica::keyPressEvent(QKeyEvent* event) {
    if (!CerrarConEscape(this, event))
        QWidget::keyPressEvent(event);
}

void TFrmGrafica::Guardar() {
    const QString nombre = EdtNombre->text().trimmed();
    if (nombre.isEmpty()) {
        Mensaje(QStringLiteral("Escriba el nombre de la gráfica."), ZEL_MB_OK | ZEL_MB_ICONERROR);
        return;
    }
    if (CmbCategoria->currentIndex() < 0) {
        Mensaje(QStringLiteral("La selección no tiene columnas para graficar."),
                ZEL_MB_OK | ZEL_MB_ICONERROR);
        return;
    }
    TGraficaGuardada g{FNumero, nombre, CmbCategoria->currentData().toString(),
                       CmbValor->currentData().toString(), CmbTipo->currentData().toString()};
    try {
        const TDGraficas datos = TDGraficas::Vigente(FServicios, FServidor, FPrograma);
        // A new graph has number 0. The number from Insertar is kept, so saving again updates the
        // same graph; if the insert throws, it stays 0 and the next attempt inserts again.
        if (FNumero > 0)
            datos.Actualizar(g, true);
        else
            FNumero = datos.Insertar(g, FUsuario);
    } catch (const std::exception& e) {
        Mensaje(QStringLiteral("No fue posible guardar la gráfica: ") + QString::fromUtf8(e.what()),
                ZEL_MB_OK | ZEL_MB_ICONERROR);
        return;
    }
    // Reached only once the graph is stored, so the form rebuilds its menu from what the server
    // now has.
    if (FServicios.Cambio)
        FServicios.Cambio(FServicios.Contexto);
    Mensaje(QStringLiteral("La gráfica \"%1\" quedó guardada con el número %2.").arg(nombre).arg(FNumero),
            ZEL_MB_OK | ZEL_MB_ICONINFORMATION);
}
