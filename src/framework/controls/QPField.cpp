/*
 * Sets up the lookup button with its own empty lists and a magnifying glass painted in code,
 * stores query parameters by name, and resolves which server its lookups go to.
 */
#include "framework/controls/QPField.h"

#include "remote/TDCOMConnection.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

// The icon is painted on the first call and shared by later ones; QPixmap needs the application
// object, so that first call must come after it exists.
QIcon QPFieldGlyph() {
    static const QIcon icon = [] {
        auto draw = [](const QColor& glass, const QColor& lens, const QColor& handle) {
            QPixmap pm(20, 20);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // The handle goes first so the ring covers its inner end: (12.5, 12.5) lies about 6.4
            // from the centre, just inside the ring's outer edge at 5.5 + 1 = 6.5.
            p.setPen(QPen(handle, 3.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 17.5));
            p.setPen(QPen(glass, 2.0));
            p.setBrush(lens);
            p.drawEllipse(QPointF(8.0, 8.0), 5.5, 5.5);
            return pm;
        };
        QIcon i;
        i.addPixmap(draw(QColor(47, 124, 187), QColor(220, 236, 250), QColor(90, 60, 30)), QIcon::Normal);
        i.addPixmap(draw(QColor(150, 150, 150), QColor(235, 235, 235), QColor(150, 150, 150)),
                    QIcon::Disabled);
        return i;
    }();
    return icon;
}

TQPField::TQPField(QWidget* parent, const QString& name)
    : TSpeedButton(parent, name), FVariables(std::make_unique<TStringList>()),
      FValores(std::make_unique<TStringList>()), FSQL(std::make_unique<TStringList>()),
      FDestino(std::make_unique<TStringList>()), FTitulos(std::make_unique<TStringList>()),
      FTitulo(QStringLiteral(" Lista de Valores ")) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    SetGlyph(QPFieldGlyph());
    resize(24, 21);
}

TQPField::~TQPField() = default;

void TQPField::SetParam(const QString& name, const Variant& value) {
    // A known name is overwritten in place, so setting it before each lookup adds no second
    // parameter.
    TParam* p = FParams.FindParam(name);
    if (!p)
        p = FParams.CreateParam(TFieldType::ftUnknown, name);
    p->SetValue(value);
}

IAppServer* TQPField::RemoteServer() const {
    // A server set on the button wins over the connection's; with neither, the result is null.
    if (FRemoteServer)
        return FRemoteServer;
    return Servidor ? Servidor->AppServer() : nullptr;
}
