#pragma once

#include "platform/ui/Controls.h"

#include <QList>
#include <QMenuBar>
#include <QPointer>

class QMenu;
class QToolButton;

// Small components of the master form: the main menu bar over menu items and the row of command
// buttons.

// The form's main menu: a bar showing the items of a root menu item, rebuilt after the items
// change (run-time menus are inserted among them).
class TMenuPrincipal : public QMenuBar {
    Q_OBJECT
public:
    TMenuPrincipal(QWidget* parent, TMenuItem* root);
    TMenuItem* Items() const { return FRoot; }
    void Actualizar();

private:
    TMenuItem* FRoot;
};

// The command buttons in a row that takes the width its layout gives it. The buttons that do not
// fit leave the row and are listed, in their order, in the drop-down menu of a "»" button at the
// row's end; each entry runs its button's click. The buttons keep their objects, hints and
// handlers; a button its form hides stays out of the row and of the menu alike.
class TBarraComandos : public QWidget {
    Q_OBJECT
public:
    explicit TBarraComandos(QWidget* parent);

    // Adds a command at the row's end: `item` is the widget placed in the row (the button itself
    // or a bar holding it), `boton` the button whose click the menu entry runs.
    void Agregar(QWidget* item, TSpeedButton* boton);

    QToolButton* BotonMas() const { return FMas; }
    QMenu* MenuMas() const { return FMenu; }
    // The buttons now listed in the menu instead of the row.
    QList<TSpeedButton*> Desbordados() const;
    // Where a drop-down of `boton` opens (screen point): under the button when it is in the row,
    // under the "»" button when it is listed in the menu.
    QPoint PuntoDesplegable(TSpeedButton* boton) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntrada {
        QWidget* Soporte; // hidden when the command overflows, so the button's own flag stays the form's
        QWidget* Item;
        QPointer<TSpeedButton> Boton;
    };
    void Acomodar();
    void ReconstruirMenu();
    void ActualizarMenu();

    QList<TEntrada> FEntradas;
    QList<QPointer<TSpeedButton>> FDesbordados;
    QToolButton* FMas;
    QMenu* FMenu;
    bool FAcomodando = false;
};
