#include "framework/forms/Ugnnorma_Componentes.h"

// ---- TMenuPrincipal

TMenuPrincipal::TMenuPrincipal(QWidget* parent, TMenuItem* root) : QMenuBar(parent), FRoot(root) {
    setNativeMenuBar(false);
}

void TMenuPrincipal::Actualizar() {
    clear();
    for (int i = 0; i < FRoot->Count(); ++i)
        addAction(FRoot->Items(i));
}
