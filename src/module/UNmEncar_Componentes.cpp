#include "module/UNmEncar_Componentes.h"

#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Form.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

// ---- TBotonLupa

TBotonLupa::TBotonLupa(QWidget* parent, const QString& name)
    : TSpeedButton(parent, name), FSQL(std::make_unique<TStringList>()) {
    SetCaption(QStringLiteral("..."));
    SetHint(QStringLiteral("Lupa"));
    setFocusPolicy(Qt::NoFocus);
}

// ---- TBotonFecha

TBotonFecha::TBotonFecha(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetCaption(QStringLiteral("Fecha"));
    SetHint(QStringLiteral("Calendario"));
    setFocusPolicy(Qt::NoFocus);
}

void TBotonFecha::Click() {
    TSpeedButton::Click();
    TDataSource* source = FDataSource.data();
    TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    TField* field = ds->FindField(DataField);
    if (!field || field->ReadOnly())
        return;

    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("FrmCalendario"));
    dialog.setWindowTitle(field->DisplayLabel());
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("Calendario"));
    calendar->setGridVisible(true);
    if (!field->IsNull())
        calendar->setSelectedDate(field->AsDateTime().ToQDate());
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (Dialogs().ShowModal(&dialog) != QDialog::Accepted)
        return;
    if (ds->State() != dsEdit && ds->State() != dsInsert) {
        source->Edit();
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            return;
    }
    field->SetAsDateTime(TDateTime::FromQDate(calendar->selectedDate()));
}

// ---- TBotonNivel

TBotonNivel::TBotonNivel(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetCaption(QStringLiteral("Niveles"));
    SetHint(QStringLiteral("Niveles del Árbol"));
    setFocusPolicy(Qt::NoFocus);
}

// ---- TDBCodigoCombo

TDBCodigoCombo::TDBCodigoCombo(QWidget* parent, const QString& name) : TDBComboBox(parent, name) {
    SetStyle(csDropDownList);
}

void TDBCodigoCombo::SetCodigos(const QStringList& codigos) {
    FCodigos = codigos;
    DataChange();
}

void TDBCodigoCombo::SetOpciones(const QStringList& items, const QStringList& codigos) {
    FCodigos = codigos;
    SetItems(items);
}

QString TDBCodigoCombo::CodigoActual() const {
    return FCodigos.value(currentIndex());
}

void TDBCodigoCombo::DataChange() {
    if (FLink.KeepsPendingText())
        return;
    FLink.Loaded();
    TField* f = FLink.Field();
    const QString code = f && !f->IsNull() ? f->AsString().trimmed() : QString();
    int index = -1;
    for (int i = 0; i < FCodigos.size() && !code.isEmpty(); ++i)
        if (FCodigos[i].trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ShowIndex(index);
}

void TDBCodigoCombo::UpdateData() {
    TField* f = FLink.Field();
    if (!f)
        return;
    const int index = currentIndex();
    if (index < 0 || index >= FCodigos.size())
        f->Clear();
    else
        f->SetAsString(FCodigos[index]);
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
