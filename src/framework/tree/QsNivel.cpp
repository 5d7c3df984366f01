/*
 * Puts on a screen a button that runs the modal tree selector and copies its outcome into the
 * button's own fields. Both ways of running it read the trees, show the form and then set BtnOK,
 * which tells whether the stored records come from this run. A cancelled selection leaves the
 * previous ones in place.
 */
#include "framework/tree/QsNivel.h"

#include "framework/controls/SuiteGlyphs.h"
#include "framework/tree/UArbol.h"
#include "platform/ui/DialogService.h"
#include "remote/TDCOMConnection.h"

#include <QPainter>
#include <QPixmap>

#include <memory>

TQNivel::TQNivel(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    QIcon glyph = SuiteGlyph(QStringLiteral("QNivel"));
    if (glyph.isNull()) {
        // Three boxes joined as a small organisation chart.
        QPixmap px(20, 20);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setPen(QColor(0, 64, 128));
        p.setBrush(QColor(102, 153, 204));
        p.drawRect(7, 1, 6, 5);
        p.drawRect(1, 13, 6, 5);
        p.drawRect(13, 13, 6, 5);
        p.drawLine(10, 6, 10, 10);
        p.drawLine(4, 10, 16, 10);
        p.drawLine(4, 10, 4, 13);
        p.drawLine(16, 10, 16, 13);
        // Painting ends before the icon takes its copy, because an active painter still holds the
        // pixmap.
        p.end();
        glyph = QIcon(px);
    }
    SetGlyph(glyph);
    SetFlat(true);
    setFixedSize(28, 28);
}

void TQNivel::EjecutarFrmNiveles(qint16 pInEmpr, qint32 pInCodArbo, const QString& pStIdeArbo) {
    auto frm = std::make_unique<TFrmGnArbol>(parentWidget(), pInCodArbo, pStIdeArbo, pInEmpr, Servidor());
    // The trees are read before the form shows: a server error reaches the caller instead of
    // leaving an empty selector on the screen.
    frm->FormShow();
    BtnOK = frm->ShowModal() == mrOk;
    if (BtnOK)
        Niveles = frm->gArInNiveles;
}

void TQNivel::EjecutarFrmNiveles(qint16 pCodEmpr, qint32 pInCodArbo, bool pBoActArbo,
                                 const QString& pStIdeArbo) {
    IAppServer* server = Servidor();
    std::unique_ptr<TFrmGnArbol> frm;
    // The form built without a tree code lets the user choose the tree, so pInCodArbo plays no
    // part here.
    if (pBoActArbo)
        frm = std::make_unique<TFrmGnArbol>(parentWidget(), pStIdeArbo, pCodEmpr, server);
    else
        frm = std::make_unique<TFrmGnArbol>(parentWidget(), pInCodArbo, pStIdeArbo, pCodEmpr, server);
    frm->FormShow();
    BtnOK = frm->ShowModal() == mrOk;
    if (BtnOK) {
        Niveles = frm->gArInNiveles;
        Arbol = frm->gInCodArbo;
    }
}

IAppServer* TQNivel::Servidor() const {
    // A DataBaseName without a session falls back to AppServer, which is null until someone sets
    // it.
    return DataBaseName && DataBaseName->AppServer() ? DataBaseName->AppServer() : AppServer;
}
