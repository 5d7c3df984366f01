/*
 * Lays out a row of command buttons in the width available and moves those that do not fit to a
 * drop-down menu; a small menu bar shows the top level of a menu tree. Adding a command, resizing,
 * and show, hide or layout events all lead to Acomodar, which places the row and stores the
 * overflow in FDesbordados. The menu follows that list by position. FAcomodando keeps the events
 * raised by the layout itself from starting another one.
 */
#include "framework/forms/Ugnnorma_Componentes.h"

#include "platform/ui/Application.h"

#include <QEvent>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

// ---- TMenuPrincipal

TMenuPrincipal::TMenuPrincipal(QWidget* parent, TMenuItem* root) : QMenuBar(parent), FRoot(root) {
    // Keeps the bar inside the window on platforms that have a global menu bar.
    setNativeMenuBar(false);
}

void TMenuPrincipal::Actualizar() {
    clear();
    for (int i = 0; i < FRoot->Count(); ++i)
        addAction(FRoot->Items(i));
}

// ---- TBarraComandos

namespace {
constexpr int kEspacio = 2;

// The size a command takes in the row: what it asks for, never under its minimum.
QSize Tamano(const QWidget* w) {
    return w->sizeHint().expandedTo(w->minimumSize());
}
} // namespace

TBarraComandos::TBarraComandos(QWidget* parent) : QWidget(parent) {
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("MnuComandosMas"));
    FMas = new QToolButton(this);
    FMas->setObjectName(QStringLiteral("SpbComandosMas"));
    FMas->setText(QStringLiteral("»"));
    FMas->setToolTip(QStringLiteral("Más comandos"));
    FMas->setAutoRaise(true);
    // Opening the menu does not take the focus from the control being edited.
    FMas->setFocusPolicy(Qt::NoFocus);
    FMas->setPopupMode(QToolButton::InstantPopup);
    FMas->setMenu(FMenu);
    FMas->hide();
    // The entries follow their buttons' state at the moment the menu opens.
    Connect(FMenu, &QMenu::aboutToShow, this, [this] { ActualizarMenu(); });
}

// Each item gets a holder widget, and overflow hides the holder, never the item. So isHidden() on
// the item or button still tells what the form decided, and Acomodar can bring the command back
// when there is room.
void TBarraComandos::Agregar(QWidget* item, TSpeedButton* boton) {
    auto* soporte = new QWidget(this);
    soporte->installEventFilter(this);
    item->setParent(soporte);
    item->move(0, 0);
    item->show();
    item->installEventFilter(this);
    if (boton != item) {
        boton->show();
        boton->installEventFilter(this);
    }
    FEntradas.push_back({soporte, item, boton});
    FMas->raise();
    Acomodar();
    updateGeometry();
}

QList<TSpeedButton*> TBarraComandos::Desbordados() const {
    QList<TSpeedButton*> lista;
    for (const QPointer<TSpeedButton>& b : FDesbordados)
        if (b)
            lista.push_back(b);
    return lista;
}

QPoint TBarraComandos::PuntoDesplegable(TSpeedButton* boton) const {
    // A button moved to the menu is not visible because its holder is hidden, so its drop-down
    // opens under the » button instead.
    const QWidget* bajo = boton && boton->isVisible() ? static_cast<const QWidget*>(boton) : FMas;
    return bajo->mapToGlobal(QPoint(0, bajo->height()));
}

// Two items 40 and 60 wide give 40 + 2 + 60 + 2 = 104, the same sum as in Acomodar, so at this
// width nothing overflows.
QSize TBarraComandos::sizeHint() const {
    int ancho = 0;
    int alto = FMas->sizeHint().height();
    for (const TEntrada& e : FEntradas) {
        if (!e.Boton || e.Boton->isHidden() || e.Item->isHidden())
            continue;
        const QSize s = Tamano(e.Item);
        ancho += s.width() + kEspacio;
        alto = std::max(alto, s.height());
    }
    return {ancho, alto};
}

QSize TBarraComandos::minimumSizeHint() const {
    return {FMas->sizeHint().width(), sizeHint().height()};
}

void TBarraComandos::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Acomodar();
}

bool TBarraComandos::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
        // A button shown, hidden or resized by its form (a caption or a glyph set): the row is
        // laid out again and the form's layout asked for the new width.
        if (!FAcomodando) {
            Acomodar();
            updateGeometry();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TBarraComandos::Acomodar() {
    if (FAcomodando)
        return;
    FAcomodando = true;
    const int alto = height();
    int total = 0;
    for (const TEntrada& e : FEntradas)
        if (e.Boton && !e.Boton->isHidden() && !e.Item->isHidden())
            total += Tamano(e.Item).width() + kEspacio;
    const bool desborda = total > width();
    // Room for » is set aside only on overflow. With width 100, three items of 40 and a » of 20,
    // the total is 126 and the limit 78: the first fits, the second would end at 82, so it and the
    // third go to the menu.
    const int limite = desborda ? width() - FMas->sizeHint().width() - kEspacio : width();
    QList<QPointer<TSpeedButton>> desbordados;
    int x = 0;
    for (const TEntrada& e : FEntradas) {
        const bool quiere = e.Boton && !e.Boton->isHidden() && !e.Item->isHidden();
        const QSize s = Tamano(e.Item);
        // Once one command overflows, those after it do too, so the menu keeps the row's order.
        if (quiere && desbordados.isEmpty() && x + s.width() <= limite) {
            const int y = std::max(0, (alto - s.height()) / 2);
            e.Soporte->setGeometry(x, y, s.width(), s.height());
            e.Item->setGeometry(0, 0, s.width(), s.height());
            e.Soporte->show();
            x += s.width() + kEspacio;
        } else {
            e.Soporte->hide();
            if (quiere)
                desbordados.push_back(e.Boton);
        }
    }
    if (desbordados.isEmpty()) {
        FMas->hide();
    } else {
        const QSize s = FMas->sizeHint();
        const int h = std::min(alto, std::max(s.height(), Tamano(FEntradas.front().Item).height()));
        FMas->setGeometry(x, std::max(0, (alto - h) / 2), s.width(), h);
        FMas->show();
        FMas->raise();
    }
    // Rebuilt only when the list changes, so an ordinary resize leaves the menu's actions in
    // place.
    if (desbordados != FDesbordados) {
        FDesbordados = desbordados;
        ReconstruirMenu();
    }
    FAcomodando = false;
}

void TBarraComandos::ReconstruirMenu() {
    FMenu->clear();
    for (const QPointer<TSpeedButton>& b : FDesbordados) {
        if (!b)
            continue;
        QAction* a = FMenu->addAction(b->icon(), b->Caption());
        a->setObjectName(b->objectName());
        // A click on the hidden button is what the clerk's click on the shown one would be:
        // its handler runs guarded as the button's own click does.
        Connect(a, &QAction::triggered, b.data(), [b] {
            if (b)
                b->click();
        });
    }
    ActualizarMenu();
}

void TBarraComandos::ActualizarMenu() {
    const QList<QAction*> acciones = FMenu->actions();
    // Entry i belongs to button i of the list. A button destroyed since the rebuild is skipped.
    for (int i = 0; i < acciones.size() && i < FDesbordados.size(); ++i) {
        TSpeedButton* b = FDesbordados[i];
        if (!b)
            continue;
        acciones[i]->setText(b->Caption());
        acciones[i]->setIcon(b->icon());
        acciones[i]->setToolTip(b->Hint());
        acciones[i]->setStatusTip(b->Hint());
        acciones[i]->setEnabled(b->isEnabled());
    }
}
