/*
 * Sets up two light controls: a button showing "..." with an empty SQL list for its owner to fill,
 * and a one-column tree that passes double clicks on to a handler.
 */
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
    // Qt's own handling runs first, so expanding or collapsing is done before OnDblClick runs.
    QTreeWidget::mouseDoubleClickEvent(event);
    FireGuarded(OnDblClick, this);
}
