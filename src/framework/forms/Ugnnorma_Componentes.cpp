#include "framework/forms/Ugnnorma_Componentes.h"

// ---- TCmbCodigoEmpresa

TCmbCodigoEmpresa::TCmbCodigoEmpresa(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    setEditable(false);
    Connect(this, &QComboBox::activated, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
}

QStringList TCmbCodigoEmpresa::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TCmbCodigoEmpresa::SetItems(const QStringList& items) {
    const QSignalBlocker block(this);
    QComboBox::clear();
    addItems(items);
}

void TCmbCodigoEmpresa::SetItemIndex(int index) {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

QString TCmbCodigoEmpresa::CodigoActual() const {
    return FCodigos.value(currentIndex());
}

void TCmbCodigoEmpresa::Clear() {
    SetItems({});
    FCodigos.clear();
}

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
