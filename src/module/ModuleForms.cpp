#include "module/ModuleForms.h"

#include "framework/controls/DLLUFORM.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/Ugnnorma.h"
#include "framework/tree/DGnArbol.h"
#include "module/DNmEncar.h"
#include "module/UNmEncar.h"
#include "module/UNmFunc.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <ranges>

std::vector<TCreationStep> ModuleCreationSteps() {
    // Each class takes its place here as it joins the module, e.g.
    //   {QStringLiteral("TDtmNmEncar"), [] { return new TDtmNmEncar(nullptr); }},
    return {
        {QStringLiteral("TDtmGnLibre"), [] { return new TDtmGnLibre(nullptr); }},
        {QStringLiteral("TDtmGnArbol"), [] { return new TDtmGnArbol(nullptr); }},
        {QStringLiteral("TDtmNmEncar"),
         [] {
             auto* dtm = new TDtmNmEncar(nullptr);
             // The field rules of the record (employee, contract, dates and hours) are on for the
             // session; the data module's own tests install them where they need them.
             dtm->EnlazarReglasCampos();
             return dtm;
         }},
        {QStringLiteral("TFrmNmEncar"), [] { return CreateForm<TFrmNmEncar>(nullptr, DtmNmEncar); }, true},
        {QStringLiteral("TFrmFunciones"), [] { return CreateForm<TFrmFunciones>(nullptr, DtmNmEncar); }},
        {QStringLiteral("TCaptura"), [] { return CreateForm<TCaptura>(); }},
    };
}

QWidget* CreateMasterForm(QWidget* owner) {
    return CreateForm<TfrmFormaMaestro>(owner);
}

namespace {

QWidget* PlaceholderForm(QWidget* owner, const QString& name, const QString& caption, const QString& text) {
    auto* form = new QWidget(owner, Qt::Window);
    form->setObjectName(name);
    form->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(form);
    auto* label = new QLabel(text, form);
    label->setObjectName(QStringLiteral("lblCargando"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    form->resize(640, 480);
    return form;
}

} // namespace

QWidget* CreatePlaceholderMainForm() {
    return PlaceholderForm(nullptr, QStringLiteral("FrmNmEncar"), QStringLiteral("Encargos"),
                           QStringLiteral("El módulo de encargos está cargando sus formas."));
}

QWidget* CreatePlaceholderMasterForm(QWidget* owner) {
    return PlaceholderForm(owner, QStringLiteral("frmFormaMaestro"), QStringLiteral("Forma maestra"),
                           QStringLiteral("La forma maestra está cargando sus componentes."));
}

TModuleObjects::~TModuleObjects() {
    // At the end of the process the objects may outlive the application; only free them while
    // it still exists.
    if (QCoreApplication::instance())
        Free();
}

void TModuleObjects::Create(const std::vector<TCreationStep>& steps) {
    if (IsCreated())
        return;
    try {
        for (const TCreationStep& step : steps) {
            if (!step.create)
                continue;
            QObject* object = step.create();
            if (!object)
                continue;
            if (object->objectName().isEmpty())
                object->setObjectName(step.className.mid(1));
            FMade.push_back({step.className, object});
            if (step.mainForm)
                FMainForm = qobject_cast<QWidget*>(object);
        }
    } catch (...) {
        Free();
        throw;
    }
}

void TModuleObjects::Free() {
    // Take the list first, so a form that reaches the unload again while it closes finds it empty.
    std::vector<TMade> made;
    made.swap(FMade);
    FMainForm = nullptr;
    for (TMade& m : made | std::views::reverse) {
        if (!m.object)
            continue;
        if (auto* form = qobject_cast<QWidget*>(m.object.data()))
            form->close();
        delete m.object.data();
    }
}

QObject* TModuleObjects::Find(const QString& className) const {
    for (const TMade& m : FMade)
        if (m.className.compare(className, Qt::CaseInsensitive) == 0)
            return m.object.data();
    return nullptr;
}

QStringList TModuleObjects::Names() const {
    QStringList names;
    for (const TMade& m : FMade)
        if (m.object)
            names << m.className;
    return names;
}

TModuleObjects& ModuleObjects() {
    static TModuleObjects objects;
    return objects;
}
