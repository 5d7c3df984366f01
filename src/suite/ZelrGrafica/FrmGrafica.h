#pragma once

// The chart window of the graph library: the user picks a category column and a number column
// of the selection (or the row count) and a kind of chart; the values of the rows that share a
// category are added up. The chart can be kept under a name as a graph of the program (GN_DGRAF).

#include "suite/ZelSeleccion.h"
#include "suite/ZelrGrafica/DGraficas.h"

#include <QWidget>

class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QLineEdit;
class QPushButton;

class QKeyEvent;

// Escape closes the library's windows, as it closes every dialog of the system: answers whether
// the key was Escape (and the window closed).
bool CerrarConEscape(QWidget* w, QKeyEvent* event);

class TFrmGrafica : public QWidget {
public:
    TFrmGrafica(IAppServer* servidor, const QString& programa, const QString& usuario,
                const TZelSeleccion& seleccion, const TZelServicios* servicios);

    // Takes the columns, kind, name and number of a kept graph; false (and a message) when the
    // selection lacks one of its columns.
    bool Cargar(const TGraficaGuardada& g);
    void Dibujar();
    void Guardar();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Labels the ticks of the value axis with the values they stand for.
    static void EtiquetarEje(QCategoryAxis* eje);
    struct Columna {
        QString nombre, titulo;
        bool numerica = false;
    };
    int IndiceColumna(const QString& nombre) const;
    int Mensaje(const QString& texto, int banderas) const;

    IAppServer* FServidor;
    QString FPrograma, FUsuario;
    TZelServicios FServicios{};
    QList<Columna> FColumnas;
    int FFilas = 0;
    QStringList FTextos;    // row-major
    QList<double> FValores; // row-major
    int FNumero = 0;        // the kept graph shown, 0 for a new one

    QComboBox *CmbCategoria, *CmbValor, *CmbTipo;
    QChartView* ChvGrafica;
    QLineEdit* EdtNombre;
    QPushButton *BtnGuardar, *BtnCerrar;
};
