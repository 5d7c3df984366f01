#pragma once

#include "platform/ui/Controls.h"

#include <QMenuBar>

class TDCOMConnection;

// Small components of the master form that stand in for the suite's own controls until their
// units join the framework: the notes button and the main menu bar over menu items. Each keeps
// the names and the properties the master form and its descendants use, so the full component
// can take its place.

// The notes button of the form: carries the form title that messages use, and the user, form
// and connection the notes are kept under.
class TNotasMaestro : public TSpeedButton {
    Q_OBJECT
public:
    explicit TNotasMaestro(QWidget* parent = nullptr, const QString& name = {});

    QString TituloForma;
    QString Usuario;
    QString Forma;
    TDCOMConnection* Servidor = nullptr;
    // Whether notes exist for the current record (none are kept yet).
    bool ExistenNotas() const { return false; }
};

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
