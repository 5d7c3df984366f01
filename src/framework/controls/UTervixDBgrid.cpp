/*
 * Paints a data grid by record and turns its column titles into links. Mouse events on the title
 * row pass through eventFilter, which highlights a linked title or opens it. Opening finds the
 * field's target, builds a condition from the current record, and then either starts a program or
 * rewrites the encoded parameter of a web address. Both ways out go through one replaceable
 * launcher.
 */
#include "framework/controls/UTervixDBgrid.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

// ---------------------------------------------------------------------------------------------
// Launcher

bool TLanzadorVinculos::IniciarPrograma(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool TLanzadorVinculos::AbrirDireccion(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}

namespace {

// Returns a reference to the pointer itself, so the same function serves for reading and for
// installing. Null stands for the default launcher.
TLanzadorVinculos*& LanzadorInstalado() {
    static TLanzadorVinculos* lanzador = nullptr;
    return lanzador;
}

// Every character is its code plus this offset: codes 0 to 898 give three digits (100..998).
constexpr int kDesplazamiento = 100;
// 898 + 100 = 998, which keeps the group 999 free for the terminator.
constexpr int kCodigoMaximo = 898;
// The group 999 ends a parameter.
constexpr int kTerminador = 999 - kDesplazamiento;

// The order of the groups for a length n: the even positions first, then the odd ones from the
// last back.
std::vector<int> Permutacion(int n) {
    std::vector<int> p;
    p.reserve(std::size_t(n));
    for (int i = 0; i < n; i += 2)
        p.push_back(i);
    // Starts at the highest odd index, which depends on the parity of n. Length 5 gives 0 2 4 3 1
    // and length 6 gives 0 2 4 5 3 1; lengths 0 and 1 skip this loop.
    for (int i = (n % 2 == 0 ? n - 1 : n - 2); i >= 1; i -= 2)
        p.push_back(i);
    return p;
}

} // namespace

TLanzadorVinculos& LanzadorVinculos() {
    static TLanzadorVinculos porDefecto;
    return LanzadorInstalado() ? *LanzadorInstalado() : porDefecto;
}

// The caller keeps the object alive while it is installed, and passes nullptr before destroying
// it.
void SetLanzadorVinculos(TLanzadorVinculos* lanzador) {
    LanzadorInstalado() = lanzador;
}

// ---------------------------------------------------------------------------------------------
// Link parameter

QString CodificarParametro(const QString& pParametro) {
    // Checks the whole text before encoding, so a refused one yields no partial result.
    const int n = int(pParametro.size());
    for (const QChar c : pParametro)
        if (c.unicode() > kCodigoMaximo)
            throw Exception(QStringLiteral("El parámetro del vínculo contiene caracteres no válidos."));
    const std::vector<int> p = Permutacion(n);
    QString out;
    out.reserve(n * 3);
    // "ABC" has the order 0 2 1, so the codes 65, 67 and 66 give "165167166".
    for (int j = 0; j < n; ++j)
        out += QString::number(pParametro.at(p[std::size_t(j)]).unicode() + kDesplazamiento);
    return out;
}

QString DecodificarParametro(const QString& pCodificado) {
    static const QRegularExpression digitos(QStringLiteral("^[0-9]*$"));
    // An empty text passes this check and decodes to an empty string.
    if (pCodificado.size() % 3 != 0 || !digitos.match(pCodificado).hasMatch())
        throw Exception(QStringLiteral("El parámetro del vínculo no es válido."));
    const int n = int(pCodificado.size() / 3);
    const std::vector<int> p = Permutacion(n);
    std::vector<int> codigos(std::size_t(n), 0);
    for (int j = 0; j < n; ++j) {
        const int grupo = pCodificado.mid(j * 3, 3).toInt();
        // A group below 100 would give a negative code; no character encodes to one.
        if (grupo < kDesplazamiento)
            throw Exception(QStringLiteral("El parámetro del vínculo no es válido."));
        // The permutation is used as the place to write to, which undoes the encoder's reading
        // order: in "165167166" the second group, 167, lands at index 2 and restores "ABC".
        codigos[std::size_t(p[std::size_t(j)])] = grupo - kDesplazamiento;
    }
    QString out;
    for (int c : codigos) {
        // Looked for only after the codes are back in text order, since the terminator ends the
        // text and not the sequence of groups. Whatever follows it is dropped.
        if (c == kTerminador)
            break;
        out += QChar(char16_t(c));
    }
    return out;
}

QString DireccionVinculo(const QString& pDestino, qint64 pEmpresa, const QString& pCondicion) {
    // The same position gives the parameter and the address kept before it.
    const qsizetype q = pDestino.indexOf(QStringLiteral("Q="), 0, Qt::CaseInsensitive);
    if (q < 0)
        throw Exception(QStringLiteral("La dirección del vínculo no tiene parámetro: %1").arg(pDestino));
    // Everything after "Q=" is taken as the parameter, so it has to be the last thing in the
    // address; a further "&name=value" would be refused as non-digits.
    QString parametro = DecodificarParametro(pDestino.mid(q + 2));
    QStringList items = parametro.split(QLatin1Char('&'));
    if (items.size() < 3)
        throw Exception(QStringLiteral("El parámetro del vínculo está incompleto: %1").arg(parametro));
    static const QRegularExpression inicio(QStringLiteral("^[0-9]+"));
    const QRegularExpressionMatch m = inicio.match(items[2]);
    // A third item that does not begin with a digit keeps its text.
    if (m.hasMatch())
        items[2].replace(m.captured(0), QString::number(pEmpresa));
    parametro = items.join(QLatin1Char('&')).trimmed();
    // With fewer than six "&" the condition becomes an item of its own; otherwise it joins the
    // last item after a space. For "A&B&12", company 7 and condition "AND X=1", the result is
    // A&B&7&"AND X=1".
    if (parametro.count(QLatin1Char('&')) < 6)
        parametro += QStringLiteral("&\"") + pCondicion + QLatin1Char('"');
    else
        parametro += QStringLiteral(" \"") + pCondicion + QLatin1Char('"');
    // The condition is encoded too, so record data with a character above code 898, such as the
    // euro sign (8364), makes this throw.
    return pDestino.left(q + 2) + CodificarParametro(parametro);
}

void IniciarProgramaVinculo(const QString& pDestino, const QString& pCondicion) {
    // The target is a command line; the condition goes as one more argument, never through a
    // shell, so quotes in the record's data cannot split it.
    QStringList partes = QProcess::splitCommand(pDestino);
    if (partes.isEmpty())
        return;
    // "ventas.exe /r" starts ventas.exe with two arguments, "/r" and the condition. An empty
    // condition is still passed as an argument.
    const QString programa = partes.takeFirst();
    partes << pCondicion;
    LanzadorVinculos().IniciarPrograma(programa, partes);
}

qint64 EmpresaVinculo(const TDataSet* ds) {
    if (ds) {
        // When the field exists its value decides, even if its text is not a number, which
        // toLongLong turns into 0.
        if (const TField* f = ds->FindField(QStringLiteral("COD_EMPR")))
            return f->AsString().trimmed().toLongLong();
    }
    return Application().Tag;
}

QString TextoSqlEntreComillas(const QString& valor) {
    QString v = valor;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // as well: L'Alt becomes 'L''Alt'.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// 255 is pure red and 16711680 pure blue; bits above the lowest 24 are ignored.
QColor ColorEntero(qint64 valor) {
    return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// Title row: linked titles in blue, bold and underlined, the others in black bold

class TTituloVinculos : public QHeaderView {
public:
    explicit TTituloVinculos(TTervixDBgrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
        setSectionsClickable(true);
        setHighlightSections(true);
        // Without tracking, moves arrive only while a button is held, and hovering would not
        // highlight a title.
        setMouseTracking(true);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        const bool enlace = logicalIndex == FGrid->TituloResaltado();
        // The base class's paintSection asks for its options through this method, so the colour
        // set here reaches the drawing.
        option->palette.setColor(QPalette::ButtonText, enlace ? QColor(Qt::blue) : QColor(Qt::black));
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // The painter goes on to the next section, so the font is undone afterwards. Titles are
        // bold only once CrearVinculos has linked something.
        painter->save();
        QFont f = font();
        f.setBold(FGrid->Vincular());
        f.setUnderline(logicalIndex == FGrid->TituloResaltado());
        painter->setFont(f);
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
    }

private:
    TTervixDBgrid* FGrid;
};

// ---------------------------------------------------------------------------------------------
// Grid

namespace {

// Read from the application palette at the time of the call; the grid stores the result and does
// not follow a later palette change.
QColor InfoFondo() {
    return QApplication::palette().color(QPalette::ToolTipBase);
}
QColor Resalte() {
    return QApplication::palette().color(QPalette::Highlight);
}

} // namespace

TTervixDBgrid::TTervixDBgrid(QWidget* parent, const QString& name) : TDBGrid(parent, name) {
    FTitulos = new TTituloVinculos(this);
    setHorizontalHeader(FTitulos);
    // A scroll area receives its mouse events on the viewport, so the filter goes there and not on
    // the header itself.
    FTitulos->viewport()->installEventFilter(this);
    SetEditing(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    FColorA = ColorEntero(16777215);
    FColorB = InfoFondo();
    FColorF = Resalte();
    AplicarFoco();
}

TTervixDBgrid::~TTervixDBgrid() = default;

void TTervixDBgrid::SetColorFilaA(const QColor& c) {
    FColorA = c;
    viewport()->update();
}

void TTervixDBgrid::SetColorFilaB(const QColor& c) {
    FColorB = c;
    viewport()->update();
}

void TTervixDBgrid::SetColorFoco(const QColor& c) {
    FColorF = c;
    AplicarFoco();
}

void TTervixDBgrid::AplicarFoco() {
    // The selected cell is painted by the style in the highlight colour: it takes the focus
    // colour too, so that the whole current row shows it.
    QPalette p = palette();
    // Set for both groups so that the selected cell keeps the focus colour when the window is no
    // longer active.
    p.setColor(QPalette::Active, QPalette::Highlight, FColorF);
    p.setColor(QPalette::Inactive, QPalette::Highlight, FColorF);
    setPalette(p);
    viewport()->update();
}

void TTervixDBgrid::EstablecerColores(bool pBoDefault, QChar pChItem, const QColor& pColor) {
    switch (pChItem.toUpper().unicode()) {
    case 'A':
        FColorA = pColor;
        break;
    case 'B':
        FColorB = pColor;
        break;
    case 'F':
        FColorF = pColor;
        break;
    case 'G':
        // This branch leaves the focus colour as it was.
        if (pBoDefault) {
            FColorA = InfoFondo();
            FColorB = InfoFondo();
        } else {
            FColorA = ColorEntero(16777215);
            FColorB = InfoFondo();
            FColorF = Resalte();
        }
        break;
    default:
        break;
    }
    AplicarFoco();
}

void TTervixDBgrid::CrearVinculos(const QStringList& campos, const Variant& destinos) {
    // The high bound is the last index, so three fields need a bound of 2.
    if (!destinos.IsArray() || campos.size() - 1 != destinos.HighBound())
        return;
    FVincular = true;
    for (int i = 0; i < campos.size(); ++i) {
        // The two lists run in parallel: AbrirVinculo uses a position in FCampos to read FPaths. A
        // second call appends, and for a repeated field name the earlier target is the one found.
        FCampos << campos.at(i);
        FPaths << destinos[i].AsString();
    }
    FTitulos->viewport()->update();
}

bool TTervixDBgrid::ColorFijo(const QColor& c) {
    // CellColors passes an invalid colour for a column that has none of its own.
    if (!c.isValid())
        return false;
    const QRgb v = c.rgb();
    // Light grey, the inactive-caption and scroll-bar system colours, grey.
    static const QRgb fijos[] = {ColorEntero(15329769).rgb(), qRgb(191, 205, 219), qRgb(200, 200, 200),
                                 ColorEntero(8421504).rgb()};
    for (QRgb f : fijos)
        if (v == f)
            return true;
    return false;
}

void TTervixDBgrid::CellColors(int row, int column, bool current, QColor& background, QColor& text) {
    const QModelIndex index = GridModel()->index(row, column);
    const QVariant c = GridModel()->data(index, Qt::BackgroundRole);
    const QColor columna = c.isValid() ? c.value<QColor>() : QColor();
    const bool fijo = ColorFijo(columna);
    const QPalette pal = QApplication::palette();
    if (current) {
        // A fixed column colour wins even on the current row, and then the text takes the normal
        // window colour so it stays readable on it. For other rows the text colour is left as the
        // caller gave it.
        background = fijo ? columna : FColorF;
        text = pal.color(fijo ? QPalette::WindowText : QPalette::HighlightedText);
    } else if (fijo) {
        background = columna;
    } else {
        // Parity comes from the record number and not from the row on screen, so record 1 has
        // colour A and record 2 colour B.
        const int recNo = GridModel()->data(index, TDBGridModel::RecNoRole).toInt();
        background = recNo % 2 != 0 ? FColorA : FColorB;
    }
    // Runs last, so the handler sees the colours already chosen.
    if (OnCellColors)
        Guarded([&] { OnCellColors(this, row, column, current, background, text); });
}

QWidget* TTervixDBgrid::VisorTitulos() const {
    return FTitulos->viewport();
}

bool TTervixDBgrid::PuedeVincular(int column) const {
    // logicalIndexAt answers -1 where there is no title, which the first test rejects.
    return column >= 0 && column < GridModel()->columnCount() && FVincular && isVisible();
}

void TTervixDBgrid::RestaurarTitulos() {
    FResaltado = -1;
    FTitulos->viewport()->update();
}

void TTervixDBgrid::Resaltar(int column) {
    // Clears the old highlight first, so moving to a title without a link leaves none. The repaint
    // is only queued and will see the column set below.
    RestaurarTitulos();
    const TField* f = GridModel()->Field(column);
    if (f && FCampos.contains(f->FieldName(), Qt::CaseInsensitive))
        FResaltado = column;
}

// For a string field NOMBRE showing Ana the result is AND UPPER(NOMBRE) = UPPER ('Ana'), which
// matches without regard to case. The leading AND means it is to be added to an existing
// condition.
QString TTervixDBgrid::CondicionColumna(int column) const {
    const TField* f = GridModel()->Field(column);
    if (!f)
        return {};
    const QString texto = f->DisplayText();
    if (texto.isEmpty())
        return {};
    // Values go quoted: a text in the record must not become part of the receiving SQL.
    if (f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftFixedChar)
        return QStringLiteral("AND UPPER(") + f->FieldName() + QStringLiteral(") = UPPER (") +
               TextoSqlEntreComillas(texto) + QLatin1Char(')');
    return QStringLiteral("AND ") + f->FieldName() + QLatin1Char('=') + texto;
}

void TTervixDBgrid::AbrirVinculo(const QPoint& pos) {
    const int column = FTitulos->logicalIndexAt(pos);
    if (!PuedeVincular(column))
        return;
    const TField* f = GridModel()->Field(column);
    if (!f)
        return;
    // The list search matches whole names, so COD does not find COD_EMPR. Escaping keeps special
    // characters in a field name literal.
    const int i = int(FCampos.indexOf(QRegularExpression(QRegularExpression::escape(f->FieldName()),
                                                         QRegularExpression::CaseInsensitiveOption)));
    if (i < 0)
        return;
    const QString destino = FPaths.at(i);
    const QString condicion = CondicionColumna(column);
    // The test ignores case and also covers HTTPS; a target without that text is treated as a
    // command line.
    if (!destino.toUpper().contains(QStringLiteral("HTTP"))) {
        IniciarProgramaVinculo(destino, condicion);
        return;
    }
    LanzadorVinculos().AbrirDireccion(DireccionVinculo(destino, EmpresaVinculo(DataSet()), condicion));
}

bool TTervixDBgrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTitulos->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const int column = FTitulos->logicalIndexAt(e->position().toPoint());
            if (PuedeVincular(column)) {
                // Called for unlinked columns too, since that is what removes the highlight from
                // the title just left.
                Resaltar(column);
            }
        } else if (event->type() == QEvent::Leave) {
            RestaurarTitulos();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // The buttons() test refuses the press when another mouse button is already down.
            if (e->button() == Qt::RightButton && e->buttons() == Qt::RightButton &&
                e->modifiers() == Qt::NoModifier) {
                const QPoint p = e->position().toPoint();
                Guarded([&] { AbrirVinculo(p); });
            }
        }
    }
    // The event goes on to the base class in each case, so the header's usual mouse handling still
    // takes place.
    return TDBGrid::eventFilter(watched, event);
}
