/*
 * Lets the user pick dataset fields from two lists and hands the picked names to the Excel or the
 * Access exporter. Both entry points follow the same path: store the user type, fill the available
 * list, show the dialog modally and, on mrOk, pass the codes and the dataset to the exporter
 * before starting it. Each list line pairs a display label with a field name as its code, and
 * Mover keeps the two together. The user type must be stored before the lists are filled, because
 * the filter reads it.
 */
#include "features/export/UGnExcex.h"

#include "features/excel/scExcelExport.h"
#include "features/jet/UQAccessExport.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFrmExcelex::TFrmExcelex(QWidget* parent, const QString& name) : TForm(parent, name) {
    resize(520, 360);
    auto* grid = new QGridLayout(this);
    LblDatos = new TLabel(this, QStringLiteral("LblDatos"), QStringLiteral("Datos Disponibles"));
    LblSeleccion = new TLabel(this, QStringLiteral("LblSeleccion"), QStringLiteral("Datos Seleccionados"));
    LstCdgDatos = new TQsListCodigo(this, QStringLiteral("LstCdgDatos"));
    LstCdgSeleccion = new TQsListCodigo(this, QStringLiteral("LstCdgSeleccion"));
    LstCdgDatos->SetMultiSelect(true);
    LstCdgSeleccion->SetMultiSelect(true);

    // Builds one captioned button with its hint; the form is passed as parent, so the pointers
    // kept in the members need no delete here.
    auto boton = [this](const QString& nombre, const QString& texto, const QString& pista) {
        auto* b = new TSpeedButton(this, nombre);
        b->SetCaption(texto);
        b->SetHint(pista);
        return b;
    };
    SpdBttnAsociaUno =
        boton(QStringLiteral("SpdBttnAsociaUno"), QStringLiteral(">"), QStringLiteral("Seleccionar"));
    SpdBttnAsociaTodo =
        boton(QStringLiteral("SpdBttnAsociaTodo"), QStringLiteral(">>"), QStringLiteral("Seleccionar todos"));
    SpdBttnDisponerUno =
        boton(QStringLiteral("SpdBttnDisponerUno"), QStringLiteral("<"), QStringLiteral("Quitar"));
    SpdBttnDisponerTodo =
        boton(QStringLiteral("SpdBttnDisponerTodo"), QStringLiteral("<<"), QStringLiteral("Quitar todos"));
    BtnAceptar = boton(QStringLiteral("BtnAceptar"), QStringLiteral("&Aceptar"), {});
    BtnCerrar = boton(QStringLiteral("BtnCerrar"), QStringLiteral("&Cerrar"), {});

    auto* flechas = new QVBoxLayout;
    flechas->addStretch();
    for (auto* b : {SpdBttnAsociaUno, SpdBttnAsociaTodo, SpdBttnDisponerUno, SpdBttnDisponerTodo})
        flechas->addWidget(b);
    flechas->addStretch();
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(BtnAceptar);
    pie->addWidget(BtnCerrar);

    grid->addWidget(LblDatos, 0, 0);
    grid->addWidget(LblSeleccion, 0, 2);
    grid->addWidget(LstCdgDatos, 1, 0);
    grid->addLayout(flechas, 1, 1);
    grid->addWidget(LstCdgSeleccion, 1, 2);
    grid->addLayout(pie, 2, 0, 1, 3);

    SpdBttnAsociaUno->OnClick = [this](QObject* s) { SpdBttnAsociaUnoClick(s); };
    SpdBttnAsociaTodo->OnClick = [this](QObject* s) { SpdBttnAsociaTodoClick(s); };
    SpdBttnDisponerUno->OnClick = [this](QObject* s) { SpdBttnDisponerUnoClick(s); };
    SpdBttnDisponerTodo->OnClick = [this](QObject* s) { SpdBttnDisponerTodoClick(s); };
    // A double click takes the same path as the single-move buttons, so it moves the whole
    // selection of that list, not just the line under the mouse.
    LstCdgDatos->OnDblClick = [this](QObject* s) { SpdBttnAsociaUnoClick(s); };
    LstCdgSeleccion->OnDblClick = [this](QObject* s) { SpdBttnDisponerUnoClick(s); };
    // Setting the modal result is what ends ShowModal; the callers go on to export for mrOk and
    // return for the rest.
    BtnAceptar->OnClick = [this](QObject*) { SetModalResult(mrOk); };
    BtnCerrar->OnClick = [this](QObject*) { SetModalResult(mrCancel); };

    scExcelExport1 = new TscExcelExport(this, QStringLiteral("scExcelExport1"));
    scExcelExport1->SetShowExcelAfterExport(true);
    QAccessExport1 = new TQAccessExport(this, QStringLiteral("QAccessExport1"));
}

TFrmExcelex::~TFrmExcelex() = default;

// Both lists are emptied first, so a choice from an earlier call on the same form does not carry
// over. A field is offered when it passes the four filters in the loop.
void TFrmExcelex::LlenarDisponibles(TDataSet* ds, bool paraAccess) {
    LstCdgDatos->Clear();
    LstCdgSeleccion->Clear();
    // For these two user types the three ACT_ columns are left out; other types see them if they
    // are visible. Names are compared in upper case, so "act_hora" is caught too.
    const bool sinAuditoria = FUsuario == QLatin1String("C") || FUsuario == QLatin1String("D");
    for (TField* f : ds->Fields()) {
        if (!f->Visible())
            continue;
        const QString nombre = UpperCase(f->FieldName());
        if (sinAuditoria && (nombre == QLatin1String("ACT_USUA") || nombre == QLatin1String("ACT_HORA") ||
                             nombre == QLatin1String("ACT_ESTA")))
            continue;
        // The class name is compared as a whole, so a field whose ClassName gives a different
        // name, even that of a derived class, stays on offer.
        if (Trim(UpperCase(QString::fromLatin1(f->ClassName()))) == QLatin1String("TBLOBFIELD"))
            continue;
        // The Access list takes stored columns alone: calculated or lookup fields are skipped
        // there but remain available for Excel.
        if (paraAccess && f->FieldKind() != fkData)
            continue;
        LstCdgDatos->AddItem(f->DisplayLabel(), f->FieldName());
    }
}

void TFrmExcelex::Mover(TQsListCodigo* de, TQsListCodigo* a, bool todos) {
    // The rows are noted before anything changes, so the copying and the deleting work on the same
    // set.
    QList<int> filas;
    for (int i = 0; i < de->Count(); ++i)
        if (todos || de->Selected(i))
            filas << i;
    for (int i : filas)
        a->AddItem(de->item(i)->text(), de->Codigo(i));
    // Deleted from the bottom up, because each deletion shifts the lines below it. With rows 1 and
    // 3 chosen, removing 1 first would turn 3 into 2, and the next deletion would hit the wrong
    // line.
    for (auto it = filas.rbegin(); it != filas.rend(); ++it)
        de->DeleteItem(*it);
}

void TFrmExcelex::SpdBttnAsociaUnoClick(QObject*) {
    Mover(LstCdgDatos, LstCdgSeleccion, false);
}

void TFrmExcelex::SpdBttnAsociaTodoClick(QObject*) {
    Mover(LstCdgDatos, LstCdgSeleccion, true);
}

// A returned field goes to the end of the available list, not back to its place in the dataset's
// order.
void TFrmExcelex::SpdBttnDisponerUnoClick(QObject*) {
    Mover(LstCdgSeleccion, LstCdgDatos, false);
}

void TFrmExcelex::SpdBttnDisponerTodoClick(QObject*) {
    Mover(LstCdgSeleccion, LstCdgDatos, true);
}

void TFrmExcelex::PStGn_CamposExp(TDataSet* FDataset, const QString& pStTipoUsuario) {
    FUsuario = pStTipoUsuario;
    SetCaption(QStringLiteral("Tervix HCM - Exportar Excel"));
    LlenarDisponibles(FDataset, false);
    if (ShowModal() != mrOk)
        return;
    // The codes are field names in the order of the selected list, that is, the order in which
    // they were moved there. They are set after the dialog is accepted, so a cancel leaves the
    // exporter's earlier settings alone.
    scExcelExport1->SetCampos(LstCdgSeleccion->Codigos().ToStringList());
    scExcelExport1->SetDataset(FDataset);
    scExcelExport1->ExportDataSet();
}

// Differs from PStGn_CamposExp in the caption, in the exporter and in the true flag, which narrows
// the list to stored fields.
void TFrmExcelex::AccessExport(TDataSet* FDataset, const QString& pStTipoUsuario) {
    FUsuario = pStTipoUsuario;
    SetCaption(QStringLiteral("Tervix HCM - Exportar MS Access"));
    LlenarDisponibles(FDataset, true);
    if (ShowModal() != mrOk)
        return;
    QAccessExport1->SetCampos(LstCdgSeleccion->Codigos().ToStringList());
    QAccessExport1->SetDataset(FDataset);
    QAccessExport1->ExportarDataSet();
}
