// Layout of the assignment form: the tabs of the record under the master form's grid, every edit
// bound to the master data source, and the grid's columns. Controls are created in reading order
// (left to right, top to bottom), which is also their tab order.

#include "module/UNmEncar.h"

#include "framework/data/USDataSource.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Width of an edit for `chars` characters of the form's font (with room for the frame).
int AnchoCaracteres(const QWidget* w, int chars) {
    // The width is measured in zeros of the widget's own font. With zeros 7 pixels wide, 10
    // characters give 7 * 11 + 12 = 89 pixels. It is an estimate: text made of wider letters fills
    // the edit sooner than text made of digits.
    const QFontMetrics fm(w->font());
    return fm.horizontalAdvance(QLatin1Char('0')) * (chars + 1) + 12;
}

// The layout is installed on `parent` at once, and a Qt widget holds only one layout, so call this
// once per widget. The 6-pixel margins suit pages and group boxes; holders that sit inside another
// layout, such as `cab` and `nomina`, set them back to zero.
QGridLayout* Rejilla(QWidget* parent) {
    auto* g = new QGridLayout(parent);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    return g;
}

// The box comes without a layout: the callers give it one with Rejilla, fill it, and then place it
// in the grid of the page it belongs to.
QGroupBox* Grupo(QWidget* parent, const QString& name, const QString& caption) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

// Several widgets side by side in one cell of a grid.
QWidget* EnLinea(QWidget* parent, const QList<QWidget*>& widgets, bool stretch = true) {
    // The widgets move from `parent` into a new holder, and the holder is what the caller puts in
    // the grid cell. The list gives the order on screen, while Tab follows the order of creation,
    // so callers create their edits in the same order as they list them here.
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    for (QWidget* w : widgets) {
        w->setParent(box);
        h->addWidget(w);
    }
    // The trailing stretch takes the spare width of the cell and keeps the widgets together at the
    // left. Without it the spare width would be shared out among the widgets and the gaps around
    // them.
    if (stretch)
        h->addStretch(1);
    return box;
}

// addTab hands the page over to the tab widget and appends it, so the tabs appear in the order of
// the calls. An & in the caption marks the letter that opens the tab with Alt, as in "&Empleado"
// for Alt+E.
QWidget* Pagina(QTabWidget* tabs, const QString& name, const QString& caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

QTabWidget* Pestanas(QWidget* parent, const QString& name) {
    auto* t = new QTabWidget(parent);
    t->setObjectName(name);
    t->setDocumentMode(false);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building blocks

TDBEdit* TFrmNmEncar::NuevoEdit(QWidget* parent, const QString& campo, int caracteres, bool soloLectura) {
    // The edit is bound to dtsFrm here, so the data source must exist before the first edit is
    // made. The object name keeps the case of the field: SEC_CADE gives DBEdtSEC_CADE and
    // DtfNmbCade gives DBEdtDtfNmbCade.
    auto* e = new TDBEdit(parent, QStringLiteral("DBEdt") + campo);
    e->SetDataSource(dtsFrm);
    e->SetDataField(campo);
    // Short fields get an exact width, so a code or a date keeps its size when the form is
    // resized. From 30 characters on, only half the measured width is required: with zeros 7
    // pixels wide, 30 characters measure 229 pixels and the minimum is 114, which lets long names
    // shrink on a narrow form.
    const int ancho = AnchoCaracteres(e, caracteres);
    if (caracteres >= 30)
        e->setMinimumWidth(ancho / 2);
    else
        e->setFixedWidth(ancho);
    // A read-only edit takes focus by mouse click, so its text can still be selected and copied,
    // but Tab passes over it. Keyboard entry therefore goes from one writable field to the next
    // without stopping at the names shown beside the codes.
    if (soloLectura) {
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        ActivarDbEdit(e, true, ColorInfo());
    }
    // The key is the field name in upper case, so DtfNmbCade is stored as DTFNMBCADE. NuevoLabel
    // uses the same form for FLabels, which lets CrearComponentes pair an edit and a label by key.
    FEdits.insert(campo.toUpper(), e);
    return e;
}

TLabel* TFrmNmEncar::NuevoLabel(QWidget* parent, const QString& campo, const QString& caption,
                                const QString& nombre) {
    // Without a `nombre` the label is called after its field, so POR_ENCA gives LblPOR_ENCA. A
    // given name changes only the object name: LblNRO_CORE is still registered in FLabels under
    // its field, NRO_CONR.
    auto* l = new TLabel(parent, nombre.isEmpty() ? QStringLiteral("Lbl") + campo : nombre, caption);
    // The buddy is the control that receives focus when the label's Alt letter is pressed. If the
    // edit has not been made yet the label stays without one here, and the closing pass of
    // CrearComponentes sets it; this is why callers may create label and edit in either order.
    if (TDBEdit* e = Edt(campo))
        l->setBuddy(e);
    FLabels.insert(campo.toUpper(), l);
    return l;
}

TDBRadioGroup* TFrmNmEncar::NuevoRadio(QWidget* parent, const QString& nombre, const QString& caption,
                                       const QString& campo, const QStringList& items,
                                       const QStringList& values, int columnas) {
    // `items` are the texts shown and `values` what the field stores, matched by position, so both
    // lists must have the same length and order. For TIP_ACTU, "Contratos" stores C and
    // "Novedades" stores N. Radio groups are not entered in FEdits; the form reaches them through
    // its own members.
    auto* r = new TDBRadioGroup(parent, nombre);
    r->SetCaption(caption);
    r->SetColumns(columnas);
    r->SetItems(items);
    r->SetValues(values);
    r->SetDataSource(dtsFrm);
    r->SetDataField(campo);
    return r;
}

TDBCheckBox* TFrmNmEncar::NuevoCheck(QWidget* parent, const QString& campo, const QString& caption) {
    // The field holds S when the box is ticked and N when it is not, so it has to be a text field
    // that accepts these two letters. Like the radio groups, check boxes are not entered in
    // FEdits.
    auto* c = new TDBCheckBox(parent, QStringLiteral("DBCB") + campo);
    c->SetCaption(caption);
    c->SetValueChecked(QStringLiteral("S"));
    c->SetValueUnchecked(QStringLiteral("N"));
    c->SetDataSource(dtsFrm);
    c->SetDataField(campo);
    return c;
}

TQPField* TFrmNmEncar::NuevaLupa(QWidget* parent, const QString& nombre, int tag) {
    // DCOMCnction is handed over at this point, so the connection member must be set before
    // CrearComponentes runs. What the lookup searches for and which fields it fills are not set
    // here. NoFocus keeps the button out of the Tab order and leaves the focus in the edit when it
    // is clicked.
    auto* b = new TQPField(parent, nombre);
    b->Tag = tag;
    b->SetHint(QStringLiteral("Lupa"));
    b->DataBaseName = QStringLiteral("DBTervix");
    b->Servidor = DCOMCnction;
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A view of an organisation tree: the tree data module fills it and takes its double clicks.
QTreeWidget* TFrmNmEncar::NuevoArbol(QWidget* parent, const QString& nombre) {
    // The view comes back empty, with one column that takes the whole width and no header. The
    // 120-pixel minimum keeps some nodes in sight when the form is small.
    auto* t = new QTreeWidget(parent);
    t->setObjectName(nombre);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->header()->setStretchLastSection(true);
    t->setMinimumHeight(120);
    return t;
}

// ---------------------------------------------------------------------------------------------
// The form

void TFrmNmEncar::CrearComponentes() {
    // The scroll box must already have its inner widget, and that widget must have no layout yet,
    // because the one made here becomes its only layout. For the same reason this method is meant
    // to run once for each form.
    QWidget* detalle = ScBFrm->widget();
    auto* v = new QVBoxLayout(detalle);
    v->setContentsMargins(2, 2, 2, 2);
    PageControl1 = Pestanas(detalle, QStringLiteral("PageControl1"));
    v->addWidget(PageControl1);

    // The five pages are created first and filled afterwards. This order is the one the user sees,
    // so moving a line here moves a tab; the numbers in the member names play no part in it.
    TabSheet1 = Pagina(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Información &General"));
    TabSheet2 = Pagina(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("&Empleado"));
    TabSheet3 = Pagina(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("Empleado a &Reemplazar"));
    TabSheet6 = Pagina(PageControl1, QStringLiteral("TabSheet6"), QStringLiteral("Adicionales"));
    TsDepeDestino = Pagina(PageControl1, QStringLiteral("TsDepeDestino"),
                           QStringLiteral("Dependencia destino del encargo"));
    // Each call fills one page and adds its edits and labels to FEdits and FLabels. The calls must
    // come before the buddy pass below, which can only join labels and edits that are already
    // registered.
    CrearPestanaGeneral(TabSheet1);
    CrearPestanaEmpleado(TabSheet2);
    CrearPestanaReemplazo(TabSheet3);
    CrearPestanaAdicionales(TabSheet6);
    CrearPestanaDestino(TsDepeDestino);

    QInfoAyuda1 = new TQInfoAyuda(this, QStringLiteral("QInfoAyuda1"));

    // A caption made before its edit takes it now: the caption's focus control is its field's edit.
    for (auto it = FLabels.cbegin(); it != FLabels.cend(); ++it)
        if (!it.value()->buddy())
            it.value()->setBuddy(Edt(it.key()));

    CrearColumnasGrilla();
}

// The page is a grid of four columns, and `row` moves down one band at a time. The chain takes row
// 0, the types row 1, the groups with amounts and dates row 2, the flags row 3, the letter and
// payroll date row 4, the hours row 5 and the inner tabs row 6. To insert a band, add its widgets
// and one ++row; the bands below move by themselves.
void TFrmNmEncar::CrearPestanaGeneral(QWidget* page) {
    auto* g = Rejilla(page);
    int row = 0;

    // Chain of assignments.
    auto* cadena = NuevoEdit(page, QStringLiteral("SEC_CADE"), 10);
    QPFSecCade = NuevaLupa(page, QStringLiteral("QPFSecCade"));
    // The name beside the code is a field of its own, DtfNmbCade, bound read-only. The same
    // pattern returns on the other pages: a code to type, a lookup button, and the name in a
    // read-only edit that Tab skips.
    auto* nmbCade = NuevoEdit(page, QStringLiteral("DtfNmbCade"), 45, true);
    LblSecCade = NuevoLabel(page, QStringLiteral("SEC_CADE"), QStringLiteral("Cadena de Encargo"),
                            QStringLiteral("LblSecCade"));
    g->addWidget(LblSecCade, row, 0);
    // The holder spans columns 1 to 3, so the long name does not widen column 1 for the bands
    // below.
    g->addWidget(EnLinea(page, {cadena, QPFSecCade, nmbCade}), row, 1, 1, 3);
    ++row;

    // Type and update type.
    DBRdoGrpTIP_ENCA = NuevoRadio(page, QStringLiteral("DBRdoGrpTIP_ENCA"),
                                  QStringLiteral(" Tipo de Encargo "), QStringLiteral("TIP_ENCA"), {}, {}, 3);
    // The group is created with empty item and value lists, so it has no choices when this method
    // ends; it is only bound to TIP_ENCA and set to three columns. It spans columns 0 to 2 and
    // leaves column 3 for RGTIP_ACTU.
    g->addWidget(DBRdoGrpTIP_ENCA, row, 0, 1, 3);
    RGTIP_ACTU =
        NuevoRadio(page, QStringLiteral("RGTIP_ACTU"), QStringLiteral(" Tipo Actualización "),
                   QStringLiteral("TIP_ACTU"), {QStringLiteral("Contratos"), QStringLiteral("Novedades")},
                   {QStringLiteral("C"), QStringLiteral("N")}, 1);
    g->addWidget(RGTIP_ACTU, row, 3);
    ++row;

    // Percentage or value; payment period; state.
    GrpPorcentaje = Grupo(page, QStringLiteral("GrpPorcentaje"), QStringLiteral(" Porcentaje / Valor "));
    {
        auto* pg = Rejilla(GrpPorcentaje);
        // The edit is made before its label, so NuevoLabel finds it and sets the buddy at once.
        // The place on screen comes from the addWidget coordinates, not from the order of
        // creation: the label still goes to column 0, left of the edit.
        auto* por = NuevoEdit(GrpPorcentaje, QStringLiteral("POR_ENCA"), 8);
        pg->addWidget(NuevoLabel(GrpPorcentaje, QStringLiteral("POR_ENCA"), QStringLiteral("Porcentaje")), 0,
                      0);
        pg->addWidget(por, 0, 1);
        auto* val = NuevoEdit(GrpPorcentaje, QStringLiteral("VAL_ENCA"), 14);
        pg->addWidget(NuevoLabel(GrpPorcentaje, QStringLiteral("VAL_ENCA"), QStringLiteral("Valor Mensual")),
                      1, 0);
        pg->addWidget(val, 1, 1);
    }
    GrpFechasPago = Grupo(page, QStringLiteral("GrpFechasPago"), QStringLiteral(" Fechas de Pago "));
    {
        auto* fg = Rejilla(GrpFechasPago);
        auto* ini = NuevoEdit(GrpFechasPago, QStringLiteral("FEC_INIC"), 11);
        // The date button is bound to the same data source and field as the edit beside it, so
        // both work on FEC_INIC of the current record and need no code to pass the date from one
        // to the other. If the field of one is changed, the other must follow.
        QsFecha1 = new TQsFecha(GrpFechasPago, QStringLiteral("QsFecha1"));
        QsFecha1->SetDataSource(dtsFrm);
        QsFecha1->SetDatField(QStringLiteral("FEC_INIC"));
        fg->addWidget(NuevoLabel(GrpFechasPago, QStringLiteral("FEC_INIC"), QStringLiteral("Inicio Pago")), 0,
                      0);
        fg->addWidget(EnLinea(GrpFechasPago, {ini, QsFecha1}), 0, 1);
        auto* fin = NuevoEdit(GrpFechasPago, QStringLiteral("FEC_FINA"), 11);
        QsFecha2 = new TQsFecha(GrpFechasPago, QStringLiteral("QsFecha2"));
        QsFecha2->SetDataSource(dtsFrm);
        QsFecha2->SetDatField(QStringLiteral("FEC_FINA"));
        fg->addWidget(NuevoLabel(GrpFechasPago, QStringLiteral("FEC_FINA"), QStringLiteral("Final Pago")), 1,
                      0);
        fg->addWidget(EnLinea(GrpFechasPago, {fin, QsFecha2}), 1, 1);
    }
    RGIND_ESTA =
        NuevoRadio(page, QStringLiteral("RGIND_ESTA"), QStringLiteral(" Estado "), QStringLiteral("IND_ESTA"),
                   {QStringLiteral("&Activo"), QStringLiteral("&Inactivo"), QStringLiteral("&Revocado")},
                   {QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("R")}, 1);
    GrpFechasEncargo =
        Grupo(page, QStringLiteral("GrpFechasEncargo"), QStringLiteral(" Fechas de la Cadena "));
    {
        // Here the labels are created before their edits, so Edt finds nothing yet and they stay
        // without a buddy until the closing pass in CrearComponentes. Disabling the group
        // afterwards also disables the two edits inside it, so neither one needs a read-only flag.
        auto* cg = Rejilla(GrpFechasEncargo);
        cg->addWidget(NuevoLabel(GrpFechasEncargo, QStringLiteral("FEC_IENC"), QStringLiteral("Inicial")), 0,
                      0);
        cg->addWidget(NuevoEdit(GrpFechasEncargo, QStringLiteral("FEC_IENC"), 11), 0, 1);
        cg->addWidget(NuevoLabel(GrpFechasEncargo, QStringLiteral("FEC_FENC"), QStringLiteral("Final")), 1,
                      0);
        cg->addWidget(NuevoEdit(GrpFechasEncargo, QStringLiteral("FEC_FENC"), 11), 1, 1);
        // The chain's dates come from the chain rules, not from the keyboard.
        GrpFechasEncargo->setEnabled(false);
    }
    // The columns do not follow the order of creation: RGIND_ESTA was made before GrpFechasEncargo
    // but stands to its right. Tab is not affected by this, because the disabled chain group takes
    // no focus.
    g->addWidget(GrpPorcentaje, row, 0);
    g->addWidget(GrpFechasPago, row, 1);
    g->addWidget(GrpFechasEncargo, row, 2);
    g->addWidget(RGIND_ESTA, row, 3);
    ++row;

    // Plan update, start and end flags, approval state.
    DBRGIND_PLAN = NuevoRadio(page, QStringLiteral("DBRGIND_PLAN"), QStringLiteral(" Planta "),
                              QStringLiteral("IND_PLAN"),
                              {QStringLiteral("Actualiza Planta"), QStringLiteral("No Actualiza Planta")},
                              {QStringLiteral("S"), QStringLiteral("N")}, 1);
    // Both flags are shown as Si/No groups over fields that store S or N. They are made read-only
    // rather than disabled, so the values keep their normal look but cannot be changed from this
    // page.
    DBRGIND_INIC = NuevoRadio(page, QStringLiteral("DBRGIND_INIC"), QStringLiteral(" Inició "),
                              QStringLiteral("IND_INIC"), {QStringLiteral("Si"), QStringLiteral("No")},
                              {QStringLiteral("S"), QStringLiteral("N")}, 2);
    DBRGIND_INIC->SetReadOnly(true);
    DBRGIND_FINA = NuevoRadio(page, QStringLiteral("DBRGIND_FINA"), QStringLiteral(" Finalizó "),
                              QStringLiteral("IND_FINA"), {QStringLiteral("Si"), QStringLiteral("No")},
                              {QStringLiteral("S"), QStringLiteral("N")}, 2);
    DBRGIND_FINA->SetReadOnly(true);
    // The codes have two letters here, and the capitals in each caption show which: PEndiente
    // stores PE, AProbado AP and REchazado RE. Any code that compares EST_APRO has to use the
    // two-letter form.
    RGEST_APRO = NuevoRadio(
        page, QStringLiteral("RGEST_APRO"), QStringLiteral(" Estado Solicitud "), QStringLiteral("EST_APRO"),
        {QStringLiteral("PEndiente"), QStringLiteral("AProbado"), QStringLiteral("REchazado")},
        {QStringLiteral("PE"), QStringLiteral("AP"), QStringLiteral("RE")}, 1);
    g->addWidget(DBRGIND_PLAN, row, 0);
    g->addWidget(EnLinea(page, {DBRGIND_INIC, DBRGIND_FINA}), row, 1);
    // The group covers rows 3 and 4, so its three stacked choices use the height of the letter
    // group in the next band and do not stretch the row of the flags.
    g->addWidget(RGEST_APRO, row, 3, 2, 1);

    // The four check boxes are stacked in a holder without a frame, so they take a single cell of
    // the page's grid. The holder spans rows 3 and 4 in column 2, beside the approval group that
    // does the same in column 3.
    auto* checks = new QWidget(page);
    {
        auto* cv = new QVBoxLayout(checks);
        cv->setContentsMargins(0, 0, 0, 0);
        DBCBNOV_EMRE =
            NuevoCheck(checks, QStringLiteral("NOV_EMRE"), QStringLiteral("Genera Nov. Empl. a Reemplazar"));
        DBCBENC_ATRA = NuevoCheck(checks, QStringLiteral("ENC_ATRA"), QStringLiteral("Encargo Atrasado"));
        DBCBENC_UNIC = NuevoCheck(checks, QStringLiteral("ENC_UNIC"),
                                  QStringLiteral("Registro Unico del Encargo Total"));
        DBCBPOR_DIEN = NuevoCheck(checks, QStringLiteral("POR_DIEN"),
                                  QStringLiteral("Porcentaje por Diferencia de Cargos"));
        for (QWidget* w : {DBCBNOV_EMRE, DBCBENC_ATRA, DBCBENC_UNIC, DBCBPOR_DIEN})
            cv->addWidget(w);
    }
    g->addWidget(checks, row, 2, 2, 1);
    ++row;

    // Official letter (or last payroll payment) and payroll date.
    GroupBox8 = Grupo(page, QStringLiteral("GroupBox8"), QStringLiteral(" Oficio "));
    {
        auto* og = Rejilla(GroupBox8);
        og->addWidget(NuevoLabel(GroupBox8, QStringLiteral("NUM_OFIC"), QStringLiteral("Número")), 0, 0);
        og->addWidget(NuevoEdit(GroupBox8, QStringLiteral("NUM_OFIC"), 30), 0, 1);
        og->addWidget(NuevoLabel(GroupBox8, QStringLiteral("FEC_OFIC"), QStringLiteral("Fecha")), 1, 0);
        og->addWidget(NuevoEdit(GroupBox8, QStringLiteral("FEC_OFIC"), 11), 1, 1);
    }
    // A plain holder carries the payroll date and the two record numbers. Its grid margins are set
    // to zero because the page's own grid already leaves space around the cell.
    auto* nomina = new QWidget(page);
    {
        auto* ng = Rejilla(nomina);
        ng->setContentsMargins(0, 0, 0, 0);
        auto* fecNomi = NuevoEdit(nomina, QStringLiteral("FEC_NOMI"), 11);
        ng->addWidget(NuevoLabel(nomina, QStringLiteral("FEC_NOMI"), QStringLiteral("Fecha Pago Nómina")), 0,
                      0);
        ng->addWidget(fecNomi, 0, 1);
        // The assignment's own numbers are kept by the rules; Label5 names the assignment.
        auto* rmtEnca = NuevoEdit(nomina, QStringLiteral("RMT_ENCA"), 9, true);
        // Label5 is built after rmtEnca and given its own object name, but it is still found in
        // FLabels under RMT_ENCA. The form keeps it in a member so that its caption can be reached
        // directly.
        Label5 = NuevoLabel(nomina, QStringLiteral("RMT_ENCA"), QStringLiteral("Consecutivo"),
                            QStringLiteral("Label5"));
        auto* rmtAnte = NuevoEdit(nomina, QStringLiteral("RMT_ANTE"), 9, true);
        auto* lblAnte = NuevoLabel(nomina, QStringLiteral("RMT_ANTE"), QStringLiteral("Anterior"));
        // The four widgets are placed in the grid and then hidden. A hidden widget takes no space
        // in a Qt layout, so rows 1 and 2 collapse. The edits stay bound to the record and
        // registered in FEdits, so they can be shown again without building anything.
        ng->addWidget(Label5, 1, 0);
        ng->addWidget(rmtEnca, 1, 1);
        ng->addWidget(lblAnte, 2, 0);
        ng->addWidget(rmtAnte, 2, 1);
        for (QWidget* w : QList<QWidget*>{Label5, rmtEnca, lblAnte, rmtAnte})
            w->hide();
    }
    // The group of hours is built in full and starts hidden, so row 5 takes no height until it is
    // shown. Inside it, both hours share one line: labels in columns 0 and 2, edits of four
    // characters in columns 1 and 3.
    GroupBox11 =
        Grupo(page, QStringLiteral("GroupBox11"), QStringLiteral("  Hora de Reemplazo (En 24 Horas)"));
    {
        auto* hg = Rejilla(GroupBox11);
        hg->addWidget(NuevoLabel(GroupBox11, QStringLiteral("HOR_INIC"), QStringLiteral("Hora Inicial")), 0,
                      0);
        hg->addWidget(NuevoEdit(GroupBox11, QStringLiteral("HOR_INIC"), 4), 0, 1);
        hg->addWidget(NuevoLabel(GroupBox11, QStringLiteral("HOR_FINA"), QStringLiteral("Hora Final")), 0, 2);
        hg->addWidget(NuevoEdit(GroupBox11, QStringLiteral("HOR_FINA"), 4), 0, 3);
        GroupBox11->hide();
    }
    g->addWidget(GroupBox8, row, 0);
    g->addWidget(nomina, row, 1);
    ++row;
    g->addWidget(GroupBox11, row, 0, 1, 2);
    ++row;

    // Start, end and extension of the assignment.
    PageControl2 = Pestanas(page, QStringLiteral("PageControl2"));
    // All three inner tabs follow one plan: labels in columns 0 and 2, edits in columns 1 and 3.
    // The edits of a row are created from left to right before their labels, which gives both the
    // Tab order and the buddies.
    TSInicio = Pagina(PageControl2, QStringLiteral("TSInicio"), QStringLiteral("&Inicio"));
    {
        auto* ig = Rejilla(TSInicio);
        auto* reso = NuevoEdit(TSInicio, QStringLiteral("COD_RESO"), 10);
        auto* fecReso = NuevoEdit(TSInicio, QStringLiteral("FEC_RESO"), 11);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("COD_RESO"), QStringLiteral("Resolución")), 0, 0);
        ig->addWidget(reso, 0, 1);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("FEC_RESO"), QStringLiteral("Fecha")), 0, 2);
        ig->addWidget(fecReso, 0, 3);
        auto* fecPose = NuevoEdit(TSInicio, QStringLiteral("FEC_POSE"), 11);
        auto* resPose = NuevoEdit(TSInicio, QStringLiteral("RES_POSE"), 10);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("FEC_POSE"), QStringLiteral("Fecha Posesión")), 1,
                      0);
        ig->addWidget(fecPose, 1, 1);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("RES_POSE"), QStringLiteral("Resolución Posesión")),
                      1, 2);
        ig->addWidget(resPose, 1, 3);
        auto* movi = NuevoEdit(TSInicio, QStringLiteral("COD_MOVI"), 5);
        QPFCod_Movi = NuevaLupa(TSInicio, QStringLiteral("QPFCod_Movi"));
        auto* nmbMovi = NuevoEdit(TSInicio, QStringLiteral("DtfNmbCodMovi"), 40, true);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("COD_MOVI"), QStringLiteral("Movimiento")), 2, 0);
        // The movement code, its lookup and its name share one holder across columns 1 to 3, so
        // the name of 40 characters can use the width of the whole row.
        ig->addWidget(EnLinea(TSInicio, {movi, QPFCod_Movi, nmbMovi}), 2, 1, 1, 3);
        auto* fecRmov = NuevoEdit(TSInicio, QStringLiteral("FEC_RMOV"), 11);
        auto* resMovi = NuevoEdit(TSInicio, QStringLiteral("RES_MOVI"), 10);
        ig->addWidget(NuevoLabel(TSInicio, QStringLiteral("FEC_RMOV"), QStringLiteral("Fecha Resolución")), 3,
                      0);
        ig->addWidget(fecRmov, 3, 1);
        ig->addWidget(
            NuevoLabel(TSInicio, QStringLiteral("RES_MOVI"), QStringLiteral("Resolución Movimiento")), 3, 2);
        ig->addWidget(resMovi, 3, 3);
        // Column 4 holds no widget. Giving it the only stretch makes it take the spare width, so
        // the four columns of labels and edits stay close together at the left.
        ig->setColumnStretch(4, 1);
    }
    // This tab repeats the plan of TSInicio with its own fields, so COD_MOVF, QPFCod_Movf and
    // DtfNmbCodMovf stand where COD_MOVI, QPFCod_Movi and DtfNmbCodMovi do. One row differs: in
    // row 3 the resolution comes first and the date second, the reverse of TSInicio.
    TSFinalizacion = Pagina(PageControl2, QStringLiteral("TSFinalizacion"), QStringLiteral("&Finalización"));
    {
        auto* fg = Rejilla(TSFinalizacion);
        auto* resNomf = NuevoEdit(TSFinalizacion, QStringLiteral("RES_NOMF"), 10);
        auto* fecNomf = NuevoEdit(TSFinalizacion, QStringLiteral("FEC_NOMF"), 11);
        fg->addWidget(
            NuevoLabel(TSFinalizacion, QStringLiteral("RES_NOMF"), QStringLiteral("Resolución Nomb.")), 0, 0);
        fg->addWidget(resNomf, 0, 1);
        fg->addWidget(NuevoLabel(TSFinalizacion, QStringLiteral("FEC_NOMF"), QStringLiteral("Fecha Nomb.")),
                      0, 2);
        fg->addWidget(fecNomf, 0, 3);
        auto* fecPosf = NuevoEdit(TSFinalizacion, QStringLiteral("FEC_POSF"), 11);
        auto* resPosf = NuevoEdit(TSFinalizacion, QStringLiteral("RES_POSF"), 10);
        fg->addWidget(
            NuevoLabel(TSFinalizacion, QStringLiteral("FEC_POSF"), QStringLiteral("Fecha Posesión")), 1, 0);
        fg->addWidget(fecPosf, 1, 1);
        fg->addWidget(
            NuevoLabel(TSFinalizacion, QStringLiteral("RES_POSF"), QStringLiteral("Resolución Posesión")), 1,
            2);
        fg->addWidget(resPosf, 1, 3);
        auto* movf = NuevoEdit(TSFinalizacion, QStringLiteral("COD_MOVF"), 5);
        QPFCod_Movf = NuevaLupa(TSFinalizacion, QStringLiteral("QPFCod_Movf"));
        auto* nmbMovf = NuevoEdit(TSFinalizacion, QStringLiteral("DtfNmbCodMovf"), 40, true);
        fg->addWidget(NuevoLabel(TSFinalizacion, QStringLiteral("COD_MOVF"), QStringLiteral("Movimiento")), 2,
                      0);
        fg->addWidget(EnLinea(TSFinalizacion, {movf, QPFCod_Movf, nmbMovf}), 2, 1, 1, 3);
        auto* resMovf = NuevoEdit(TSFinalizacion, QStringLiteral("RES_MOVF"), 10);
        auto* fecRmof = NuevoEdit(TSFinalizacion, QStringLiteral("FEC_RMOF"), 11);
        fg->addWidget(NuevoLabel(TSFinalizacion, QStringLiteral("RES_MOVF"), QStringLiteral("Resolución")), 3,
                      0);
        fg->addWidget(resMovf, 3, 1);
        fg->addWidget(
            NuevoLabel(TSFinalizacion, QStringLiteral("FEC_RMOF"), QStringLiteral("Fecha Resolución")), 3, 2);
        fg->addWidget(fecRmof, 3, 3);
        fg->setColumnStretch(4, 1);
    }
    TSProrroga = Pagina(PageControl2, QStringLiteral("TSProrroga"), QStringLiteral("Prorro&ga"));
    {
        auto* pg = Rejilla(TSProrroga);
        auto* resPror = NuevoEdit(TSProrroga, QStringLiteral("RES_PROR"), 10);
        auto* fecPror = NuevoEdit(TSProrroga, QStringLiteral("FEC_PROR"), 11);
        pg->addWidget(NuevoLabel(TSProrroga, QStringLiteral("RES_PROR"), QStringLiteral("Nro. Resolución")),
                      0, 0);
        pg->addWidget(resPror, 0, 1);
        pg->addWidget(NuevoLabel(TSProrroga, QStringLiteral("FEC_PROR"), QStringLiteral("Fecha Prorroga")), 0,
                      2);
        pg->addWidget(fecPror, 0, 3);
        pg->setColumnStretch(4, 1);
        // This tab has a single row of fields. The stretch on the empty row 1 keeps it at the top
        // of the page; without it the row would be centred in the height set by the taller tabs.
        pg->setRowStretch(1, 1);
    }
    // The inner tabs span all four columns. At this point `row` is 6, so the stretch goes to the
    // empty row 7 and gathers the spare height below the last band, while column 3 takes the spare
    // width.
    g->addWidget(PageControl2, row, 0, 1, 4);
    g->setColumnStretch(3, 1);
    g->setRowStretch(row + 1, 1);
}

// The page has two parts: a header with the person, contract and plan number, and below it
// PageControl3 with the data and classification tabs. Only PageControl3 is added with a stretch,
// so it takes the spare height and the header keeps its size. CrearPestanaReemplazo follows the
// same plan.
void TFrmNmEncar::CrearPestanaEmpleado(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);

    // Who takes the assignment.
    auto* cab = new QWidget(page);
    {
        auto* g = Rejilla(cab);
        g->setContentsMargins(0, 0, 0, 0);
        auto* empl = NuevoEdit(cab, QStringLiteral("COD_EMPL"), 13);
        // The last argument is the Tag of the button. QPFldReemplazo and QPFContratos on the next
        // page also pass 1, while the other lookups leave the default, so code that reads Tag can
        // tell the two kinds apart.
        QPField1 = NuevaLupa(cab, QStringLiteral("QPField1"), 1);
        // The notes button is tied to its person by the field name in Campo: COD_EMPL here and
        // COD_EMRE on the replacement page. It takes the same connection as the lookups, so it too
        // needs DCOMCnction to be set beforehand.
        QNotas1 = new TQNotas(cab, QStringLiteral("QNotas1"));
        QNotas1->TituloForma = QStringLiteral("Maestro de Encargos");
        QNotas1->Campo = QStringLiteral("COD_EMPL");
        QNotas1->SetServidor(DCOMCnction);
        LblCOD_EMPL = NuevoLabel(cab, QStringLiteral("COD_EMPL"), QStringLiteral("Identificación"),
                                 QStringLiteral("LblCOD_EMPL"));
        auto* nmb = NuevoEdit(cab, QStringLiteral("DtfNmbEmpleado"), 25, true);
        auto* ape = NuevoEdit(cab, QStringLiteral("DtfApeEmpleado"), 25, true);
        auto* inte = NuevoEdit(cab, QStringLiteral("DtfCodInte"), 6, true);
        g->addWidget(LblCOD_EMPL, 0, 0);
        g->addWidget(EnLinea(cab, {empl, QPField1, QNotas1, nmb, ape, inte}), 0, 1, 1, 3);
        auto* cont = NuevoEdit(cab, QStringLiteral("NRO_CONT"), 12);
        LblNRO_CONT = NuevoLabel(cab, QStringLiteral("NRO_CONT"), QStringLiteral("Nro. Contrato"),
                                 QStringLiteral("LblNRO_CONT"));
        auto* plan = NuevoEdit(cab, QStringLiteral("RMT_PLAN"), 9);
        g->addWidget(LblNRO_CONT, 1, 0);
        g->addWidget(cont, 1, 1);
        g->addWidget(NuevoLabel(cab, QStringLiteral("RMT_PLAN"), QStringLiteral("Secuencial Planta")), 1, 2);
        // Column 3 has the stretch and becomes wider than the edit, whose width is fixed. Qt
        // centres such a widget in its cell unless told otherwise, so the alignment is what keeps
        // it next to its label.
        g->addWidget(plan, 1, 3, Qt::AlignLeft);
        g->setColumnStretch(3, 1);
    }
    v->addWidget(cab);

    PageControl3 = Pestanas(page, QStringLiteral("PageControl3"));
    TSDatosEmpleado = Pagina(PageControl3, QStringLiteral("TSDatosEmpleado"), QStringLiteral("Datos"));
    {
        QWidget* p = TSDatosEmpleado;
        auto* g = Rejilla(p);
        // Salary and fixed concepts: 1 to 4 in the first column, 5 to 8 in the second.
        auto* sueldo = NuevoEdit(p, QStringLiteral("SUE_BASI"), 14);
        g->addWidget(NuevoLabel(p, QStringLiteral("SUE_BASI"), QStringLiteral("Sueldo Básico")), 0, 0);
        g->addWidget(sueldo, 0, 1);
        // Row 0 belongs to the salary, so concept n goes to row n while n is at most 4, and to row
        // n - 4 in the second pair of columns after that. Concept 4 lands in row 4, column 0,
        // concept 5 in row 1, column 2, and concept 8 in row 4, column 2.
        for (int n = 1; n <= 8; ++n) {
            const QString campo = QStringLiteral("CON_FIJ%1").arg(n);
            auto* e = NuevoEdit(p, campo, 14);
            auto* l = NuevoLabel(p, campo, QStringLiteral("Concepto Fijo %1").arg(n));
            // Concepts 4 to 8 are shown but start disabled, so on this tab only 1 to 3 can be
            // typed. Their edits are registered like the others, and code that needs one can
            // enable it through FEdits.
            if (n >= 4)
                e->setEnabled(false);
            const int r = n <= 4 ? n : n - 4;
            const int c = n <= 4 ? 0 : 2;
            g->addWidget(l, r, c);
            g->addWidget(e, r, c + 1);
        }

        GrpContratoE =
            Grupo(p, QStringLiteral("GrpContratoE"), QStringLiteral(" Estado del Cargo en el Contrato "));
        {
            auto* cg = Rejilla(GrpContratoE);
            // Each group sets the current position state above the new one. The current code is
            // read-only and has no lookup; the new code can be typed or picked with the button,
            // and the name beside it is read-only in both rows.
            auto* esca = NuevoEdit(GrpContratoE, QStringLiteral("COD_ESCA"), 5, true);
            auto* nEsca = NuevoEdit(GrpContratoE, QStringLiteral("DtfNmbEscar"), 30, true);
            cg->addWidget(NuevoLabel(GrpContratoE, QStringLiteral("COD_ESCA"), QStringLiteral("Actual")), 0,
                          0);
            cg->addWidget(EnLinea(GrpContratoE, {esca, nEsca}), 0, 1);
            auto* escr = NuevoEdit(GrpContratoE, QStringLiteral("COD_ESCR"), 5);
            QPFldCOD_ESCR = NuevaLupa(GrpContratoE, QStringLiteral("QPFldCOD_ESCR"));
            auto* nEscr = NuevoEdit(GrpContratoE, QStringLiteral("DTfNMbEscarR"), 30, true);
            cg->addWidget(NuevoLabel(GrpContratoE, QStringLiteral("COD_ESCR"), QStringLiteral("Nuevo")), 1,
                          0);
            cg->addWidget(EnLinea(GrpContratoE, {escr, QPFldCOD_ESCR, nEscr}), 1, 1);
            // The combo shows a text and stores a code, matched by position: the first text goes
            // with P and the second with T. Reordering one list without the other would change
            // what is stored for a text.
            DBCmbGAS_PERS = new TDBCmbCodigoBox(GrpContratoE, QStringLiteral("DBCmbGAS_PERS"));
            DBCmbGAS_PERS->SetDataSource(dtsFrm);
            DBCmbGAS_PERS->SetDataField(QStringLiteral("GAS_PERS"));
            DBCmbGAS_PERS->SetCodigos(QStringList{QStringLiteral("P"), QStringLiteral("T")});
            DBCmbGAS_PERS->SetItems({QStringLiteral("Público"), QStringLiteral("Oficial")});
            auto* lGas =
                new TLabel(GrpContratoE, QStringLiteral("LblGAS_PERS"), QStringLiteral("Gastos Personal"));
            // This label is made by hand because NuevoLabel only looks for an edit, and this field
            // has a combo. It is not entered in FLabels, so the buddy pass does not see it and the
            // buddy must be set here.
            lGas->setBuddy(DBCmbGAS_PERS);
            cg->addWidget(lGas, 2, 0);
            cg->addWidget(EnLinea(GrpContratoE, {DBCmbGAS_PERS}), 2, 1);
        }
        GrpPlantaE =
            Grupo(p, QStringLiteral("GrpPlantaE"), QStringLiteral(" Estado del Cargo en la Planta "));
        {
            auto* pg = Rejilla(GrpPlantaE);
            auto* ecpa = NuevoEdit(GrpPlantaE, QStringLiteral("COD_ECPA"), 5, true);
            auto* nEcpa = NuevoEdit(GrpPlantaE, QStringLiteral("DtfNmbEscarPA"), 30, true);
            pg->addWidget(NuevoLabel(GrpPlantaE, QStringLiteral("COD_ECPA"), QStringLiteral("Actual")), 0, 0);
            pg->addWidget(EnLinea(GrpPlantaE, {ecpa, nEcpa}), 0, 1);
            auto* ecpn = NuevoEdit(GrpPlantaE, QStringLiteral("COD_ECPN"), 5);
            QPFldCOD_ECPN = NuevaLupa(GrpPlantaE, QStringLiteral("QPFldCOD_ECPN"));
            auto* nEcpn = NuevoEdit(GrpPlantaE, QStringLiteral("DtfNmbEscarPN"), 30, true);
            pg->addWidget(NuevoLabel(GrpPlantaE, QStringLiteral("COD_ECPN"), QStringLiteral("Nuevo")), 1, 0);
            pg->addWidget(EnLinea(GrpPlantaE, {ecpn, QPFldCOD_ECPN, nEcpn}), 1, 1);
        }
        // Row 5 lies just below the last concept in row 4. The contract group takes columns 0 and
        // 1, under concepts 1 to 4, and the plan group columns 2 to 4, under concepts 5 to 8 and
        // the stretch column.
        g->addWidget(GrpContratoE, 5, 0, 1, 2);
        g->addWidget(GrpPlantaE, 5, 2, 1, 3);

        auto* carg = NuevoEdit(p, QStringLiteral("COD_CARG"), 6);
        QPFldCOD_CARG = NuevaLupa(p, QStringLiteral("QPFldCOD_CARG"));
        auto* nCarg = NuevoEdit(p, QStringLiteral("DtfNmbCargo"), 40, true);
        // This check box reports a state beside the position. It is read-only and out of the Tab
        // order as well, so it works as an indicator and not as an input.
        DBCBOCU_PADO = NuevoCheck(p, QStringLiteral("OCU_PADO"), QStringLiteral("Ocupado"));
        DBCBOCU_PADO->SetReadOnly(true);
        DBCBOCU_PADO->setFocusPolicy(Qt::NoFocus);
        LblCOD_CARG =
            NuevoLabel(p, QStringLiteral("COD_CARG"), QStringLiteral("Cargo"), QStringLiteral("LblCOD_CARG"));
        g->addWidget(LblCOD_CARG, 6, 0);
        g->addWidget(EnLinea(p, {carg, QPFldCOD_CARG, nCarg, DBCBOCU_PADO}), 6, 1, 1, 4);
        DBCBTOM_UBER = NuevoCheck(p, QStringLiteral("TOM_UBER"),
                                  QStringLiteral("Tomar Ubicación Empleado a Reemplazar"));
        g->addWidget(DBCBTOM_UBER, 7, 1, 1, 4);
        // Both the related position and its name are read-only on this page and have no lookup. On
        // the replacement page the matching field, CRG_REMR, can be typed and has QPFieldCrgRemr.
        auto* reml = NuevoEdit(p, QStringLiteral("CRG_REML"), 20, true);
        auto* nReml = NuevoEdit(p, QStringLiteral("DtfNmbCRGREML"), 40, true);
        LblCRGREML = NuevoLabel(p, QStringLiteral("CRG_REML"), QStringLiteral("Cargo Relacionado"),
                                QStringLiteral("LblCRGREML"));
        g->addWidget(LblCRGREML, 8, 0);
        g->addWidget(EnLinea(p, {reml, nReml}), 8, 1, 1, 4);
        g->setColumnStretch(4, 1);
        g->setRowStretch(9, 1);
    }
    TSClasificacionEmpleado =
        Pagina(PageControl3, QStringLiteral("TSClasificacionEmpleado"), QStringLiteral("Clasificación"));
    {
        QWidget* p = TSClasificacionEmpleado;
        auto* h = new QHBoxLayout(p);
        auto* izq = new QWidget(p);
        // The tab is split in two halves with equal stretch: `izq` with the codes and names at the
        // left, the tree at the right. Every edit in the left half is read-only.
        auto* g = Rejilla(izq);
        auto* arbo = NuevoEdit(izq, QStringLiteral("COD_ARBO"), 4, true);
        auto* nArbo = NuevoEdit(izq, QStringLiteral("DtfNmbArbolE"), 30, true);
        g->addWidget(NuevoLabel(izq, QStringLiteral("COD_ARBO"), QStringLiteral("Árbol")), 0, 0);
        g->addWidget(EnLinea(izq, {arbo, nArbo}), 0, 1);
        g->addWidget(NuevoLabel(izq, QStringLiteral("RMT_NIVE"), QStringLiteral("Secuencial Nivel")), 1, 0);
        g->addWidget(NuevoEdit(izq, QStringLiteral("RMT_NIVE"), 9, true), 1, 1);
        // Rows 0 and 1 are taken by the tree code and the level number, so level n goes to row n +
        // 1: level 1 in row 2 and level 7 in row 8. Row 9 is empty and takes the spare height. The
        // field names must match these patterns exactly, as COD_NIV3 with DtfNmbNiv3.
        for (int n = 1; n <= 7; ++n) {
            const QString campo = QStringLiteral("COD_NIV%1").arg(n);
            auto* e = NuevoEdit(izq, campo, 9, true);
            auto* nombre = NuevoEdit(izq, QStringLiteral("DtfNmbNiv%1").arg(n), 30, true);
            g->addWidget(NuevoLabel(izq, campo, QStringLiteral("Nivel %1").arg(n)), n + 1, 0);
            g->addWidget(EnLinea(izq, {e, nombre}), n + 1, 1);
        }
        g->setRowStretch(9, 1);
        h->addWidget(izq, 1);
        VirtualStringTree2 = NuevoArbol(p, QStringLiteral("VirtualStringTree2"));
        h->addWidget(VirtualStringTree2, 1);
    }
    v->addWidget(PageControl3, 1);
}

// This page mirrors CrearPestanaEmpleado for the person being replaced, with its own fields, often
// marked by an R, as SUE_BASR for SUE_BASI. A change to one page usually has a counterpart on the
// other, but the fixed concepts and the lookups of the header are laid out differently here.
void TFrmNmEncar::CrearPestanaReemplazo(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);

    auto* cab = new QWidget(page);
    {
        auto* g = Rejilla(cab);
        g->setContentsMargins(0, 0, 0, 0);
        auto* emre = NuevoEdit(cab, QStringLiteral("COD_EMRE"), 13);
        // One of the three lists is visible at a time, as the company's parameters say.
        QPFldReemplazo = NuevaLupa(cab, QStringLiteral("QPFldReemplazo"), 1);
        QPFNmEncar = NuevaLupa(cab, QStringLiteral("QPFNmEncar"));
        // This replaces the hint "Lupa" given by NuevaLupa, so the user can tell this button from
        // the other lookups in the same row.
        QPFNmEncar->SetHint(QStringLiteral("Lupa de Ayuda Encargos"));
        QPFContratos = NuevaLupa(cab, QStringLiteral("QPFContratos"), 1);
        // This is a plain speed button and not a lookup, so it has no connection or Tag to
        // receive. It must turn off keyboard focus itself, which NuevaLupa does for the others.
        SBVacantes = new TSpeedButton(cab, QStringLiteral("SBVacantes"));
        SBVacantes->SetCaption(QStringLiteral("Vacantes"));
        SBVacantes->SetHint(QStringLiteral("Buscar Vacantes"));
        SBVacantes->setFocusPolicy(Qt::NoFocus);
        QNotas2 = new TQNotas(cab, QStringLiteral("QNotas2"));
        QNotas2->TituloForma = QStringLiteral("Maestro de Encargos");
        QNotas2->Campo = QStringLiteral("COD_EMRE");
        QNotas2->SetServidor(DCOMCnction);
        LblCOD_EMRE = NuevoLabel(cab, QStringLiteral("COD_EMRE"), QStringLiteral("Identificación"),
                                 QStringLiteral("LblCOD_EMRE"));
        auto* nmb = NuevoEdit(cab, QStringLiteral("DtfNmbEmpleadoR"), 25, true);
        auto* ape = NuevoEdit(cab, QStringLiteral("DtfApeEmpleadoR"), 25, true);
        auto* inte = NuevoEdit(cab, QStringLiteral("DtfCodInteR"), 6, true);
        g->addWidget(LblCOD_EMRE, 0, 0);
        // All the buttons are added to the row, whichever are in use. The ones that are hidden
        // take no space, so the names move left and no gap shows when the visible list changes.
        g->addWidget(EnLinea(cab, {emre, QPFldReemplazo, QPFNmEncar, QPFContratos, SBVacantes, QNotas2, nmb,
                                   ape, inte}),
                     0, 1, 1, 3);
        auto* conr = NuevoEdit(cab, QStringLiteral("NRO_CONR"), 12);
        // The object name ends in CORE while the field is NRO_CONR. Look the label up in FLabels
        // by the field, not by a name derived from it.
        LblNRO_CORE = NuevoLabel(cab, QStringLiteral("NRO_CONR"), QStringLiteral("Nro. Contrato"),
                                 QStringLiteral("LblNRO_CORE"));
        auto* plar = NuevoEdit(cab, QStringLiteral("RMT_PLAR"), 9);
        g->addWidget(LblNRO_CORE, 1, 0);
        g->addWidget(conr, 1, 1);
        g->addWidget(NuevoLabel(cab, QStringLiteral("RMT_PLAR"), QStringLiteral("Secuencial Planta")), 1, 2);
        g->addWidget(plar, 1, 3, Qt::AlignLeft);
        g->setColumnStretch(3, 1);
    }
    v->addWidget(cab);

    PageControl4 = Pestanas(page, QStringLiteral("PageControl4"));
    TSDatosReemplazo = Pagina(PageControl4, QStringLiteral("TSDatosReemplazo"), QStringLiteral("Datos"));
    {
        QWidget* p = TSDatosReemplazo;
        auto* g = Rejilla(p);
        auto* carr = NuevoEdit(p, QStringLiteral("COD_CARR"), 6);
        QPFldCOD_CARR = NuevaLupa(p, QStringLiteral("QPFldCOD_CARR"));
        auto* nCarr = NuevoEdit(p, QStringLiteral("DtfNmbCargoR"), 40, true);
        LblCOD_CARR =
            NuevoLabel(p, QStringLiteral("COD_CARR"), QStringLiteral("Cargo"), QStringLiteral("LblCOD_CARR"));
        g->addWidget(LblCOD_CARR, 0, 0);
        g->addWidget(EnLinea(p, {carr, QPFldCOD_CARR, nCarr}), 0, 1, 1, 4);
        auto* remr = NuevoEdit(p, QStringLiteral("CRG_REMR"), 20);
        QPFieldCrgRemr = NuevaLupa(p, QStringLiteral("QPFieldCrgRemr"));
        auto* nRemr = NuevoEdit(p, QStringLiteral("DtfNmbCRGREMR"), 40, true);
        LblCRGREMR = NuevoLabel(p, QStringLiteral("CRG_REMR"), QStringLiteral("Cargo Relacionado"),
                                QStringLiteral("LblCRGREMR"));
        g->addWidget(LblCRGREMR, 1, 0);
        g->addWidget(EnLinea(p, {remr, QPFieldCrgRemr, nRemr}), 1, 1, 1, 4);

        auto* sueldo = NuevoEdit(p, QStringLiteral("SUE_BASR"), 14);
        g->addWidget(NuevoLabel(p, QStringLiteral("SUE_BASR"), QStringLiteral("Sueldo Básico")), 2, 0);
        g->addWidget(sueldo, 2, 1);
        // The number stands inside the field name here, so n = 1 gives CON_FI1R, unlike CON_FIJ1
        // for the employee. The salary is in row 2, which puts concepts 1 to 3 in rows 3 to 5.
        for (int n = 1; n <= 3; ++n) {
            const QString campo = QStringLiteral("CON_FI%1R").arg(n);
            auto* e = NuevoEdit(p, campo, 14);
            g->addWidget(NuevoLabel(p, campo, QStringLiteral("Concepto Fijo %1").arg(n)), 2 + n, 0);
            g->addWidget(e, 2 + n, 1);
        }

        // Fixed concepts 4 to 8 of the replaced employee, each with the period it is paid in.
        PageControl5 = Pestanas(p, QStringLiteral("PageControl5"));
        // The list holds the addresses of the five page members, so the loop can store each new
        // page in its own member. Entry n - 4 belongs to concept n: 4 uses entry 0 and 8 uses
        // entry 4. The order of the list must follow the numbers.
        QList<QWidget**> tabs{&TSConFij4, &TSConFij5, &TSConFij6, &TSConFij7, &TSConFij8};
        for (int n = 4; n <= 8; ++n) {
            // The & stands before the number, so Alt+4 to Alt+8 open the five tabs.
            QWidget* tab = Pagina(PageControl5, QStringLiteral("TSConFij%1").arg(n),
                                  QStringLiteral("Concepto Fijo &%1").arg(n));
            *tabs[n - 4] = tab;
            auto* tg = Rejilla(tab);
            const QString campo = QStringLiteral("CON_FI%1R").arg(n);
            auto* valor = NuevoEdit(tab, campo, 14);
            tg->addWidget(NuevoLabel(tab, campo, QStringLiteral("Concepto Fijo %1").arg(n)), 0, 0);
            tg->addWidget(valor, 0, 1);
            // The period fields carry the number at the end: concept 4 uses FEC_INI4 and FEC_FIN4.
            // They are separate from FEC_INIC and FEC_FINA, which hold the payment period of the
            // whole assignment on the general page.
            const QString ini = QStringLiteral("FEC_INI%1").arg(n), fin = QStringLiteral("FEC_FIN%1").arg(n);
            auto* eIni = NuevoEdit(tab, ini, 11);
            auto* bIni = new TQsFecha(tab, QStringLiteral("QsFechaIni%1").arg(n));
            bIni->SetDataSource(dtsFrm);
            bIni->SetDatField(ini);
            auto* eFin = NuevoEdit(tab, fin, 11);
            auto* bFin = new TQsFecha(tab, QStringLiteral("QsFechaFin%1").arg(n));
            bFin->SetDataSource(dtsFrm);
            bFin->SetDatField(fin);
            // The date buttons are appended in pairs, start before end. Beginning with an empty
            // list, concept n has its start button at 2 * (n - 4) and its end button right after:
            // concept 5 is at 2 and 3, and concept 8 at 8 and 9.
            QsFechasConceptos << bIni << bFin;
            tg->addWidget(NuevoLabel(tab, ini, QStringLiteral("Fecha Inicial")), 1, 0);
            tg->addWidget(EnLinea(tab, {eIni, bIni}), 1, 1);
            tg->addWidget(NuevoLabel(tab, fin, QStringLiteral("Fecha Final")), 2, 0);
            tg->addWidget(EnLinea(tab, {eFin, bFin}), 2, 1);
            tg->setColumnStretch(2, 1);
        }
        // The inner tabs cover rows 2 to 5 and columns 2 to 4, beside the salary and concepts 1 to
        // 3, so all eight concepts stand at the same height. Adding a row to the left block means
        // changing this span as well.
        g->addWidget(PageControl5, 2, 2, 4, 3);

        GrpContratoR =
            Grupo(p, QStringLiteral("GrpContratoR"), QStringLiteral(" Estado del Cargo en el Contrato "));
        {
            auto* cg = Rejilla(GrpContratoR);
            // Unlike the current state on the employee page, this read-only code has a lookup of
            // its own, QPFCOD_ECRA. The edit refuses typing, but the button stands ready beside
            // it.
            auto* ecra = NuevoEdit(GrpContratoR, QStringLiteral("COD_ECRA"), 5, true);
            QPFCOD_ECRA = NuevaLupa(GrpContratoR, QStringLiteral("QPFCOD_ECRA"));
            auto* nEcra = NuevoEdit(GrpContratoR, QStringLiteral("DtfNmbEscarRA"), 30, true);
            cg->addWidget(NuevoLabel(GrpContratoR, QStringLiteral("COD_ECRA"), QStringLiteral("Actual")), 0,
                          0);
            cg->addWidget(EnLinea(GrpContratoR, {ecra, QPFCOD_ECRA, nEcra}), 0, 1);
            auto* ecrn = NuevoEdit(GrpContratoR, QStringLiteral("COD_ECRN"), 5);
            QPFldCOD_ECRN = NuevaLupa(GrpContratoR, QStringLiteral("QPFldCOD_ECRN"));
            auto* nEcrn = NuevoEdit(GrpContratoR, QStringLiteral("DtfNmbEscarRN"), 30, true);
            cg->addWidget(NuevoLabel(GrpContratoR, QStringLiteral("COD_ECRN"), QStringLiteral("Nuevo")), 1,
                          0);
            cg->addWidget(EnLinea(GrpContratoR, {ecrn, QPFldCOD_ECRN, nEcrn}), 1, 1);
            DBCmbGAS_PERR = new TDBCmbCodigoBox(GrpContratoR, QStringLiteral("DBCmbGAS_PERR"));
            DBCmbGAS_PERR->SetDataSource(dtsFrm);
            DBCmbGAS_PERR->SetDataField(QStringLiteral("GAS_PERR"));
            DBCmbGAS_PERR->SetCodigos(QStringList{QStringLiteral("P"), QStringLiteral("T")});
            DBCmbGAS_PERR->SetItems({QStringLiteral("Público"), QStringLiteral("Oficial")});
            auto* lGas =
                new TLabel(GrpContratoR, QStringLiteral("LblGAS_PERR"), QStringLiteral("Gastos Personal"));
            // As with DBCmbGAS_PERS, the field has no edit, so the label and its buddy are made
            // here by hand and stay out of FLabels.
            lGas->setBuddy(DBCmbGAS_PERR);
            cg->addWidget(lGas, 2, 0);
            cg->addWidget(EnLinea(GrpContratoR, {DBCmbGAS_PERR}), 2, 1);
        }
        GrpPlantaR =
            Grupo(p, QStringLiteral("GrpPlantaR"), QStringLiteral(" Estado del Cargo en la Planta "));
        {
            auto* pg = Rejilla(GrpPlantaR);
            auto* epra = NuevoEdit(GrpPlantaR, QStringLiteral("COD_EPRA"), 5, true);
            auto* nEpra = NuevoEdit(GrpPlantaR, QStringLiteral("DtfNmbEscarRPA"), 30, true);
            pg->addWidget(NuevoLabel(GrpPlantaR, QStringLiteral("COD_EPRA"), QStringLiteral("Actual")), 0, 0);
            pg->addWidget(EnLinea(GrpPlantaR, {epra, nEpra}), 0, 1);
            auto* eprn = NuevoEdit(GrpPlantaR, QStringLiteral("COD_EPRN"), 5);
            QPFldCOD_EPRN = NuevaLupa(GrpPlantaR, QStringLiteral("QPFldCOD_EPRN"));
            auto* nEprn = NuevoEdit(GrpPlantaR, QStringLiteral("DtfNmbEscarRPN"), 30, true);
            pg->addWidget(NuevoLabel(GrpPlantaR, QStringLiteral("COD_EPRN"), QStringLiteral("Nuevo")), 1, 0);
            pg->addWidget(EnLinea(GrpPlantaR, {eprn, QPFldCOD_EPRN, nEprn}), 1, 1);
        }
        // Both groups go in row 6, just below the inner tabs that end in row 5. The empty row 7
        // takes the spare height and column 4 the spare width.
        g->addWidget(GrpContratoR, 6, 0, 1, 2);
        g->addWidget(GrpPlantaR, 6, 2, 1, 3);
        g->setColumnStretch(4, 1);
        g->setRowStretch(7, 1);
    }
    TSClasificacionReemplazo =
        Pagina(PageControl4, QStringLiteral("TSClasificacionReemplazo"), QStringLiteral("Clasificación"));
    {
        QWidget* p = TSClasificacionReemplazo;
        auto* h = new QHBoxLayout(p);
        auto* izq = new QWidget(p);
        auto* g = Rejilla(izq);
        // The level selector receives the connection object and the name of the provider. It is
        // disabled on this tab, where the codes and names beside it are all read-only; QNivel1 on
        // the destination page gets the same two settings and stays enabled.
        QNivel2 = new TQNivel(izq, QStringLiteral("QNivel2"));
        QNivel2->DataBaseName = DCOMCnction;
        QNivel2->ProviderName = QStringLiteral("DtsPTemporal");
        QNivel2->setEnabled(false);
        auto* arbr = NuevoEdit(izq, QStringLiteral("COD_ARBR"), 4, true);
        auto* nArbr = NuevoEdit(izq, QStringLiteral("DtfNmbArbolER"), 30, true);
        g->addWidget(NuevoLabel(izq, QStringLiteral("COD_ARBR"), QStringLiteral("Árbol")), 0, 0);
        g->addWidget(EnLinea(izq, {arbr, nArbr, QNivel2}), 0, 1);
        g->addWidget(NuevoLabel(izq, QStringLiteral("RMT_NIVR"), QStringLiteral("Secuencial Nivel")), 1, 0);
        g->addWidget(NuevoEdit(izq, QStringLiteral("RMT_NIVR"), 9, true), 1, 1);
        // The rows follow the rule of the employee's levels, n + 1, but the name patterns differ:
        // level 3 is COD_NI3R with DtfNmbNivRE3. The replaced person's number sits inside the code
        // and at the end of the name.
        for (int n = 1; n <= 7; ++n) {
            const QString campo = QStringLiteral("COD_NI%1R").arg(n);
            auto* e = NuevoEdit(izq, campo, 9, true);
            auto* nombre = NuevoEdit(izq, QStringLiteral("DtfNmbNivRE%1").arg(n), 30, true);
            g->addWidget(NuevoLabel(izq, campo, QStringLiteral("Nivel %1").arg(n)), n + 1, 0);
            g->addWidget(EnLinea(izq, {e, nombre}), n + 1, 1);
        }
        g->setRowStretch(9, 1);
        h->addWidget(izq, 1);
        VirtualStringTree3 = NuevoArbol(p, QStringLiteral("VirtualStringTree3"));
        h->addWidget(VirtualStringTree3, 1);
    }
    v->addWidget(PageControl4, 1);
}

void TFrmNmEncar::CrearPestanaAdicionales(QWidget* page) {
    auto* g = Rejilla(page);
    // Both persons on this page follow one pattern: a code to type, a lookup, and two read-only
    // names. The memo is created between them, so Tab goes from the first code to the remarks and
    // then to the second code.
    auto* parv = NuevoEdit(page, QStringLiteral("COD_PARV"), 13);
    QPFieldAutRevo = NuevaLupa(page, QStringLiteral("QPFieldAutRevo"));
    auto* nParv = NuevoEdit(page, QStringLiteral("DtfNmbParv"), 25, true);
    auto* aParv = NuevoEdit(page, QStringLiteral("DtfApeParv"), 40, true);
    g->addWidget(NuevoLabel(page, QStringLiteral("COD_PARV"), QStringLiteral("Persona que Revoca")), 0, 0);
    g->addWidget(EnLinea(page, {parv, QPFieldAutRevo, nParv, aParv}), 0, 1);
    DBMmOBS_REVO = new TDBMemo(page, QStringLiteral("DBMmOBS_REVO"));
    DBMmOBS_REVO->SetDataSource(dtsFrm);
    DBMmOBS_REVO->SetDataField(QStringLiteral("OBS_REVO"));
    // The height is fixed at four lines of text plus 12 pixels: a line spacing of 16 gives 76
    // pixels. Tab then leaves the memo for the next field and is not inserted in the text, so the
    // keyboard order of the page is kept.
    DBMmOBS_REVO->setFixedHeight(DBMmOBS_REVO->fontMetrics().lineSpacing() * 4 + 12);
    DBMmOBS_REVO->setTabChangesFocus(true);
    auto* lObs = new TLabel(page, QStringLiteral("LblOBS_REVO"), QStringLiteral("Observaciones Revocatoria"));
    lObs->setBuddy(DBMmOBS_REVO);
    // The memo is taller than the label, which would otherwise be centred against it. Aligned to
    // the top, the label stands beside the first line of text.
    g->addWidget(lObs, 1, 0, Qt::AlignTop);
    g->addWidget(DBMmOBS_REVO, 1, 1);
    auto* aute = NuevoEdit(page, QStringLiteral("COD_AUTE"), 13);
    QPField2 = NuevaLupa(page, QStringLiteral("QPField2"));
    auto* nAute = NuevoEdit(page, QStringLiteral("DtfNmbAute"), 40, true);
    auto* aAute = NuevoEdit(page, QStringLiteral("DtfApeAute"), 40, true);
    LblCodAute = NuevoLabel(page, QStringLiteral("COD_AUTE"), QStringLiteral("Persona que Autoriza"),
                            QStringLiteral("LblCodAute"));
    g->addWidget(LblCodAute, 2, 0);
    g->addWidget(EnLinea(page, {aute, QPField2, nAute, aAute}), 2, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
}

// This page has the same shape as the two classification tabs, codes at the left and tree at the
// right, but here the tree code and the level number can be typed. The seven level codes and their
// names are still read-only.
void TFrmNmEncar::CrearPestanaDestino(QWidget* page) {
    auto* h = new QHBoxLayout(page);
    auto* izq = new QWidget(page);
    auto* g = Rejilla(izq);
    QNivel1 = new TQNivel(izq, QStringLiteral("QNivel1"));
    QNivel1->DataBaseName = DCOMCnction;
    QNivel1->ProviderName = QStringLiteral("DtsPTemporal");
    auto* arbg = NuevoEdit(izq, QStringLiteral("COD_ARBG"), 4);
    // The combo and the edit `arbg` are bound to the same field, so the tree can be typed as a
    // code or chosen from the list. No codes or texts are given to the combo here. Its minimum
    // width makes room for about 30 characters.
    DBLCmbCOD_ARBG = new TDBCmbCodigoBox(izq, QStringLiteral("DBLCmbCOD_ARBG"));
    DBLCmbCOD_ARBG->SetDataSource(dtsFrm);
    DBLCmbCOD_ARBG->SetDataField(QStringLiteral("COD_ARBG"));
    DBLCmbCOD_ARBG->setMinimumWidth(AnchoCaracteres(DBLCmbCOD_ARBG, 30));
    g->addWidget(NuevoLabel(izq, QStringLiteral("COD_ARBG"), QStringLiteral("Árbol")), 0, 0);
    g->addWidget(EnLinea(izq, {arbg, DBLCmbCOD_ARBG, QNivel1}), 0, 1);
    DBErmt_nive = NuevoEdit(izq, QStringLiteral("RMT_NIVG"), 9);
    // The object name set by NuevoEdit, DBEdtRMT_NIVG, is replaced by the name of the member.
    // FEdits keeps the edit under RMT_NIVG, so a search by field still works, while a search by
    // the usual object name does not.
    DBErmt_nive->setObjectName(QStringLiteral("DBErmt_nive"));
    g->addWidget(NuevoLabel(izq, QStringLiteral("RMT_NIVG"), QStringLiteral("Secuencial Nivel")), 1, 0);
    g->addWidget(DBErmt_nive, 1, 1, Qt::AlignLeft);
    // The letter G ends both names here: level 3 is COD_NI3G with DtfNmbNivG3. Level n again goes
    // to row n + 1, below the tree code and the level number, and row 9 takes the spare height.
    for (int n = 1; n <= 7; ++n) {
        const QString campo = QStringLiteral("COD_NI%1G").arg(n);
        auto* e = NuevoEdit(izq, campo, 9, true);
        auto* nombre = NuevoEdit(izq, QStringLiteral("DtfNmbNivG%1").arg(n), 30, true);
        g->addWidget(NuevoLabel(izq, campo, QStringLiteral("Nivel %1").arg(n)), n + 1, 0);
        g->addWidget(EnLinea(izq, {e, nombre}), n + 1, 1);
    }
    g->setRowStretch(9, 1);
    h->addWidget(izq, 1);
    VirtualStringTree1 = NuevoArbol(page, QStringLiteral("VirtualStringTree1"));
    h->addWidget(VirtualStringTree1, 1);
}

// ---------------------------------------------------------------------------------------------
// Grid

void TFrmNmEncar::CrearColumnasGrilla() {
    // The order of this list is the order of the columns on screen, and the locking further down
    // relies on it too, since it works on a range of positions. The fixed part has 42 names; with
    // the three sets of levels and the names between them the list reaches 73.
    QStringList campos{
        QStringLiteral("TIP_ENCA"),        QStringLiteral("POR_ENCA"),       QStringLiteral("COD_EMPL"),
        QStringLiteral("NRO_CONT"),        QStringLiteral("DtfNmbEmpleado"), QStringLiteral("COD_CARG"),
        QStringLiteral("DtfNmbCargo"),     QStringLiteral("CRG_REML"),       QStringLiteral("DtfNmbCRGREML"),
        QStringLiteral("FEC_IENC"),        QStringLiteral("FEC_FENC"),       QStringLiteral("FEC_INIC"),
        QStringLiteral("FEC_FINA"),        QStringLiteral("SUE_BASI"),       QStringLiteral("CON_FIJ1"),
        QStringLiteral("CON_FIJ2"),        QStringLiteral("CON_FIJ3"),       QStringLiteral("RMT_PLAN"),
        QStringLiteral("COD_ESCA"),        QStringLiteral("DtfNmbEscar"),    QStringLiteral("COD_EMRE"),
        QStringLiteral("DtfNmbEmpleadoR"), QStringLiteral("NRO_CONR"),       QStringLiteral("COD_CARR"),
        QStringLiteral("DtfNmbCargoR"),    QStringLiteral("CRG_REMR"),       QStringLiteral("DtfNmbCRGREMR"),
        QStringLiteral("SUE_BASR"),        QStringLiteral("CON_FI1R"),       QStringLiteral("CON_FI2R"),
        QStringLiteral("CON_FI3R"),        QStringLiteral("RMT_PLAR"),       QStringLiteral("SEC_CADE"),
        QStringLiteral("DtfNmbCade"),      QStringLiteral("GAS_PERS"),       QStringLiteral("GAS_PERR"),
        QStringLiteral("VAL_ENCA"),        QStringLiteral("COD_AUTE"),       QStringLiteral("DtfNmbAute"),
        QStringLiteral("DtfApeAute"),      QStringLiteral("COD_ARBG"),       QStringLiteral("IDE_ARBG")};
    for (int n = 1; n <= 7; ++n)
        campos << QStringLiteral("COD_NI%1G").arg(n);
    campos << QStringLiteral("RMT_NIVG") << QStringLiteral("COD_ARBO") << QStringLiteral("DtfNmbArbolE")
           << QStringLiteral("IDE_ARBO");
    for (int n = 1; n <= 7; ++n)
        campos << QStringLiteral("COD_NIV%1").arg(n);
    campos << QStringLiteral("RMT_NIVE") << QStringLiteral("COD_ARBR") << QStringLiteral("DtfNmbArbolER")
           << QStringLiteral("IDE_ARBR");
    for (int n = 1; n <= 7; ++n)
        campos << QStringLiteral("COD_NI%1R").arg(n);
    campos << QStringLiteral("RMT_NIVR") << QStringLiteral("EST_APRO");

    // Every column takes its field's label (the calculated names' labels included).
    TDBGridModel* model = DBGFrm->GridModel();
    // The old columns are removed first, so running this again rebuilds the list and does not add
    // each column twice.
    model->ClearColumns();
    for (const QString& campo : campos)
        model->AddColumn(campo);
    model->ColumnsChanged();

    // Names of related positions, the chain dates and the placement of both employees are shown,
    // not typed; only the replaced employee's seventh level stays writable.
    QStringList bloqueadas{QStringLiteral("DtfNmbCRGREML"), QStringLiteral("FEC_IENC"),
                           QStringLiteral("FEC_FENC"), QStringLiteral("DtfNmbCRGREMR")};
    // With the list above, `desde` is 50 and `hasta` is 71, which covers the tree, level codes and
    // level number of both employees. A field inserted between the two names is locked as well.
    // Both names must stay in the list, in this order: indexOf gives -1 for a missing one, and the
    // loop would then use a wrong range.
    const int desde = int(campos.indexOf(QStringLiteral("COD_ARBO")));
    const int hasta = int(campos.indexOf(QStringLiteral("RMT_NIVR")));
    // The range holds 22 names and one is skipped, so 21 join the four already in the list and 25
    // columns are passed on.
    for (int i = desde; i <= hasta; ++i)
        if (campos[i] != QLatin1String("COD_NI7R"))
            bloqueadas << campos[i];
    ConfigurarColumnasGrilla(bloqueadas, ColorGrisClaro(), true);
    const int ni7r = BuscarColumnaGrilla(QStringLiteral("COD_NI7R"));
    // COD_NI7R was left out of the locked list, so only its colour is set: it looks like its
    // neighbours but keeps its own settings. The test covers a grid without that column, where the
    // search gives a negative index.
    if (ni7r >= 0) {
        model->Column(ni7r).Color = ColorGrisClaro();
        model->ColumnsChanged();
    }
    ConfigurarColumnasGrilla({QStringLiteral("GAS_PERS"), QStringLiteral("GAS_PERR")}, ColorGrisClaro(),
                             true);
    // The personnel-expense columns offer their two kinds.
    for (const QString& campo : {QStringLiteral("GAS_PERS"), QStringLiteral("GAS_PERR")})
        if (const int i = BuscarColumnaGrilla(campo); i >= 0)
            model->Column(i).PickList = {QStringLiteral("P-Permanente"), QStringLiteral("T-Transitorio")};
    // The pick lists are written straight into the column objects, so the model is told once,
    // after both are set.
    model->ColumnsChanged();
}
