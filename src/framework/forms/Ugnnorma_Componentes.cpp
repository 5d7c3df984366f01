#include "framework/forms/Ugnnorma_Componentes.h"

// ---- TNotasMaestro

TNotasMaestro::TNotasMaestro(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetCaption(QStringLiteral("Notas"));
    setMinimumSize(28, 28);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// ---- audit trail

TPistaAuditoria::TPistaAuditoria(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

int TListaPistasAuditoria::IndexOf(const TDataSet* dataSet) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] && FItems[i]->DataSet() == dataSet)
            return int(i);
    return -1;
}

int TListaPistasAuditoria::Add(TDataSet* dataSet) {
    const int found = IndexOf(dataSet);
    if (found >= 0) {
        FItems[std::size_t(found)]->Usuario = FCodUsua;
        FItems[std::size_t(found)]->Enabled = true;
        return found;
    }
    auto* pista = new TPistaAuditoria(FOwner.data());
    pista->Usuario = FCodUsua;
    pista->Enabled = true;
    pista->SetDataSet(dataSet);
    FItems.emplace_back(pista);
    return int(FItems.size()) - 1;
}

void TListaPistasAuditoria::SetUsua(const QString& codUsua) {
    for (auto& p : FItems)
        if (p)
            p->Usuario = codUsua;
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
