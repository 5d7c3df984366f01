#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>
#include <QString>
#include <QStringList>

class TDataSet;
class Variant;

// ---- Links to related programs of the suite (shared by the grid titles and the info labels)

// Starts programs and opens web addresses for the links. Tests install their own recorder.
class TLanzadorVinculos {
public:
    virtual ~TLanzadorVinculos() = default;
    // Starts `program` with `arguments`, detached and without a shell.
    virtual bool IniciarPrograma(const QString& program, const QStringList& arguments);
    // Opens a web address in the user's browser.
    virtual bool AbrirDireccion(const QString& address);
};
TLanzadorVinculos& LanzadorVinculos();
// Installs a launcher (not owned); nullptr restores the default one.
void SetLanzadorVinculos(TLanzadorVinculos* lanzador);

// The reversible encoding of a link's "Q=" parameter: every character becomes a group of three
// decimal digits (its code plus a fixed offset) in a fixed order that depends on the length.
// Characters whose code does not fit in three digits are refused with an exception.
QString CodificarParametro(const QString& pParametro);
// The inverse: groups of three digits, back in their order, up to the terminator group.
// A text that is not made of such groups is refused with an exception.
QString DecodificarParametro(const QString& pCodificado);

// The web address of a link: the "Q=" parameter of `pDestino` is unscrambled, the leading
// digits of its third "&" item become the company code, the condition is appended in double
// quotes and the parameter is scrambled again. Raises when the parameter has fewer than three
// items or when the address has no "Q=".
QString DireccionVinculo(const QString& pDestino, qint64 pEmpresa, const QString& pCondicion);
// Starts the program of a command-line target with the condition as its last argument.
void IniciarProgramaVinculo(const QString& pDestino, const QString& pCondicion);
// The company of a link: the dataset's COD_EMPR when it has one, else the session company.
qint64 EmpresaVinculo(const TDataSet* ds);
// SQL text of a value in single quotes, inner quotes doubled.
QString TextoSqlEntreComillas(const QString& valor);

// A colour given as the suite's integer colour (blue, green and red bytes, red lowest).
QColor ColorEntero(qint64 valor);

// ---- The data grid

class TTituloVinculos;

// The data grid of the suite: rows in two alternating colours by record number, the current row
// in a focus colour, columns of a few fixed colours always in their own colour; column titles
// may be links to related programs (a right click on a linked title opens it).
class TTervixDBgrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TTervixDBgrid(QWidget* parent = nullptr, const QString& name = {});
    ~TTervixDBgrid() override;

    QColor ColorFilaA() const { return FColorA; } // rows with an odd record number
    QColor ColorFilaB() const { return FColorB; } // rows with an even record number
    QColor ColorFoco() const { return FColorF; }  // the current row
    void SetColorFilaA(const QColor& c);
    void SetColorFilaB(const QColor& c);
    void SetColorFoco(const QColor& c);

    // "A", "B", "F" set that colour; "G" resets: with pBoDefault both rows take the info
    // background (no alternation), without it the three default colours return.
    void EstablecerColores(bool pBoDefault, QChar pChItem, const QColor& pColor = {});

    // Links the titles of `campos` to the targets of `destinos` (an array, same positions);
    // nothing changes when the array's high bound is not the last index of `campos`.
    void CrearVinculos(const QStringList& campos, const Variant& destinos);
    bool Vincular() const { return FVincular; }
    const QStringList& Campos() const { return FCampos; }
    const QStringList& Paths() const { return FPaths; }

    // Opens the link of the title under `pos` (header coordinates), when there is one.
    void AbrirVinculo(const QPoint& pos);
    // The condition of a column's field for the current record ("" when its text is empty).
    QString CondicionColumna(int column) const;
    // Every title back to black bold.
    void RestaurarTitulos();
    // The column whose title shows as a link (-1 when none).
    int TituloResaltado() const { return FResaltado; }

    // Colours of a row as painted: the row rule, then the platform's handler.
    void CellColors(int row, int column, bool current, QColor& background, QColor& text) override;
    // Whether a colour is one of the fixed column colours.
    static bool ColorFijo(const QColor& c);

    QWidget* VisorTitulos() const; // the title row's viewport (mouse events arrive there)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PuedeVincular(int column) const;
    void Resaltar(int column);
    void AplicarFoco();

    QColor FColorA;
    QColor FColorB;
    QColor FColorF;
    QStringList FCampos;
    QStringList FPaths;
    bool FVincular = false;
    int FResaltado = -1;
    TTituloVinculos* FTitulos = nullptr;
};
