#include "module/UNmEncar_Componentes.h"

#include <QHeaderView>
#include <QMouseEvent>

// ---- TBotonLupa

TBotonLupa::TBotonLupa(QWidget* parent, const QString& name)
    : TSpeedButton(parent, name), FSQL(std::make_unique<TStringList>()) {
    SetCaption(QStringLiteral("..."));
    SetHint(QStringLiteral("Lupa"));
    setFocusPolicy(Qt::NoFocus);
}

// ---- TBotonNivel

TBotonNivel::TBotonNivel(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetCaption(QStringLiteral("Niveles"));
    SetHint(QStringLiteral("Niveles del Árbol"));
    setFocusPolicy(Qt::NoFocus);
}

// ---- TArbolNiveles

TArbolNiveles::TArbolNiveles(QWidget* parent, const QString& name) : QTreeWidget(parent) {
    setObjectName(name);
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setMinimumHeight(120);
}

qint32 TArbolNiveles::RmtNivelEnfocado() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TArbolNiveles::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    FireGuarded(OnDblClick, this);
}

// ---- TEnlacesInfo

TEnlacesInfo::TEnlacesInfo(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

void TEnlacesInfo::Desenganchar() {
    for (const TEnlace& e : FEnlaces)
        if (e.ObjetoLabel) {
            e.ObjetoLabel->unsetCursor();
            e.ObjetoLabel->setToolTip(QString());
        }
    FEnlaces.clear();
}

void TEnlacesInfo::AsignarEventosMouseDown(const QList<TLabel*>& labels, const Variant& targets) {
    Desenganchar();
    if (!targets.IsArray() || targets.HighBound() != labels.size() - 1)
        return;
    const VariantList paths = targets.Elements();
    for (int i = 0; i < labels.size(); ++i) {
        TLabel* label = labels[i];
        // Only plain labels are links; a control of another class keeps its own behaviour.
        if (!label || label->metaObject() != &TLabel::staticMetaObject)
            continue;
        FEnlaces.append({label, paths[i].AsString()});
    }
    for (const TEnlace& e : FEnlaces) {
        if (e.Path.trimmed().isEmpty())
            continue;
        e.ObjetoLabel->setCursor(Qt::PointingHandCursor);
        e.ObjetoLabel->setToolTip(e.Path);
    }
}

void TEnlacesInfo::CrearLlavesInformacion(const QString& pStringCampos, const QString& pStringLlaves,
                                          TLabel* PLblInfo) {
    if (!PLblInfo || PLblInfo->metaObject() != &TLabel::staticMetaObject)
        return;
    const QStringList campos = pStringCampos.split(u';');
    const QStringList llaves = pStringLlaves.split(u';');
    QString linea;
    for (int i = 0; i < campos.size() && i < llaves.size(); ++i) {
        if (campos[i].isEmpty() && llaves[i].isEmpty())
            continue;
        linea += campos[i] + u',' + llaves[i] + u';';
    }
    if (!linea.isEmpty())
        FLlaves.append({PLblInfo, linea});
}

QString TEnlacesInfo::LlavesDe(const TLabel* label) const {
    for (const auto& [l, linea] : FLlaves)
        if (l == label)
            return linea;
    return {};
}
