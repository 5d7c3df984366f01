/*
 * Paints the suite's small toolbar icons from vector shapes instead of loading image files.
 * SuiteGlyph looks the name up in a table of drawing functions, prepares a transparent 16 by 16
 * pixmap with the common ink pen and brush, and lets the function found draw on it. A drawing
 * function therefore changes the pen or brush only where it differs from that default. The table
 * is built once, but each call paints a new icon.
 */
#include "framework/controls/SuiteGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>

namespace {

constexpr int kSize = 16;
const QColor kInk(0x20, 0x40, 0x80);

// x is the left edge in both directions: Triangle(p, 5, true) has its tip at (5, 8) and its base
// at x = 10.
void Triangle(QPainter& p, qreal x, bool left) {
    QPolygonF t;
    if (left)
        t << QPointF(x + 5, 3) << QPointF(x, 8) << QPointF(x + 5, 13);
    else
        t << QPointF(x, 3) << QPointF(x + 5, 8) << QPointF(x, 13);
    p.drawPolygon(t);
}

void Bar(QPainter& p, qreal x) {
    p.drawRect(QRectF(x, 3, 1.5, 10));
}

void DrawCalendar(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    p.setBrush(QColor(0x2F, 0x7C, 0xBB));
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    p.setBrush(kInk);
    // Twelve day marks: columns start at x = 3, 6, 9 and 12, rows at y = 7, 9.4 and 11.8, so the
    // last one ends at 13.2 by 13, inside the frame.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(3 + col * 3, 7 + row * 2.4, 1.2, 1.2));
}

using Painter = std::function<void(QPainter&)>;

// Keys must be lower case, because SuiteGlyph lowers the name before the lookup.
const QHash<QString, Painter>& Painters() {
    static const QHash<QString, Painter> painters = {
        {QStringLiteral("fecha"), DrawCalendar},
        {QStringLiteral("dbn_primero"),
         [](QPainter& p) {
             Bar(p, 3);
             Triangle(p, 5, true);
         }},
        {QStringLiteral("dbn_anterior"), [](QPainter& p) { Triangle(p, 5, true); }},
        {QStringLiteral("dbn_proximo"), [](QPainter& p) { Triangle(p, 6, false); }},
        {QStringLiteral("dbn_ultimo"),
         [](QPainter& p) {
             // The triangle spans x = 6 to 11, which leaves half a pixel before the bar.
             Triangle(p, 6, false);
             Bar(p, 11.5);
         }},
        {QStringLiteral("dbn_insertar"),
         [](QPainter& p) {
             p.drawRect(QRectF(7, 3, 2, 10));
             p.drawRect(QRectF(3, 7, 10, 2));
         }},
        {QStringLiteral("dbn_borrar"), [](QPainter& p) { p.drawRect(QRectF(3, 7, 10, 2)); }},
        {QStringLiteral("dbn_editar"),
         [](QPainter& p) {
             QPolygonF t;
             t << QPointF(8, 3) << QPointF(3, 12) << QPointF(13, 12);
             p.drawPolygon(t);
         }},
        {QStringLiteral("dbn_aplicar"),
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(3, 8);
             path.lineTo(7, 12);
             path.lineTo(13, 4);
             // Without this the default brush would fill the open tick as if its ends were joined.
             p.setBrush(Qt::NoBrush);
             p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2.2));
             p.drawPath(path);
         }},
        {QStringLiteral("dbn_cancelar"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(0xB0, 0x20, 0x20), 2.2));
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
         }},
        {QStringLiteral("dbn_refrescar"),
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             p.setPen(QPen(kInk, 1.8));
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
             // this runs from 60 to 340 degrees, and the arrowhead sits at the 60 degree end.
             p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
             p.setBrush(kInk);
             // An outline of 1.8 would thicken the small arrowhead.
             p.setPen(Qt::NoPen);
             QPolygonF t;
             t << QPointF(10, 1.5) << QPointF(13.5, 4.5) << QPointF(9, 6);
             p.drawPolygon(t);
         }},
    };
    return painters;
}

} // namespace

QIcon SuiteGlyph(const QString& name) {
    const auto it = Painters().constFind(name.toLower());
    // An unknown name gives a null icon rather than an error.
    if (it == Painters().constEnd())
        return {};
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the icon.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1));
        p.setBrush(kInk);
        it.value()(p);
    }
    return QIcon(pixmap);
}
