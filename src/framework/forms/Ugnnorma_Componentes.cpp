#include "framework/forms/Ugnnorma_Componentes.h"

// ---- TNotasMaestro

TNotasMaestro::TNotasMaestro(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetCaption(QStringLiteral("Notas"));
    setMinimumSize(28, 28);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// ---- TMenuPrincipal

TMenuPrincipal::TMenuPrincipal(QWidget* parent, TMenuItem* root) : QMenuBar(parent), FRoot(root) {
    setNativeMenuBar(false);
}

void TMenuPrincipal::Actualizar() {
    clear();
    for (int i = 0; i < FRoot->Count(); ++i)
        addAction(FRoot->Items(i));
}
