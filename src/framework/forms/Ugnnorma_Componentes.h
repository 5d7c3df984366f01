#pragma once

#include "platform/ui/Controls.h"

#include <QMenuBar>

// Small components of the master form: the main menu bar over menu items.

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
