/*
 * Lets the user build a column report from the fields of a dataset, then preview it, redesign it
 * and keep it as a numbered row per program. IniciarReporteDinamico comes first: it supplies the
 * server, the user, the program and the dataset that the other steps read, and CargarCampos then
 * offers the fields. Generar copies the skeleton held in frxRptInicial into frxRptDesign and adds
 * the chosen columns. Preview, designer and GuardarReporte all work on frxRptDesign. Saving
 * serialises it into QrDRepo, and AbrirReporteDinamico loads such a row back and shows it.
 */
#include "features/dynrep/UDReport.h"

#include "features/MontoEscrito.h"
#include "features/report/BandReport.h"
#include "features/report/ReportDesigner.h"
#include "features/report/ReportQuery.h"
#include "framework/controls/QsLsCod.h"
#include "framework/data/USClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double mm = kReportUnitsPerMm;
// Generar refuses more than this. Its message spells out the 13, so the two have to change
// together.
constexpr int kMaxCampos = 13;

// The name declared here is the one frxRptDesignUserFunction compares with, so a rename has to be
// made in both places.
const QString kFuncion = QStringLiteral("Function ValorEscrito(pExValor:Extended):string;");
const QString kCategoria = QStringLiteral("Funciones Tervix");
const QString kDescripcion = QStringLiteral("Convierte un valor numérico a Letras");

// Position and size are given in millimetres and converted here to report units; the font size
// stays in points.
TReportObject Memo(const QString& name, double l, double t, double w, double h, const QString& text,
                   double pt, bool bold) {
    TReportObject o;
    o.name = name;
    o.left = l * mm;
    o.top = t * mm;
    o.width = w * mm;
    o.height = h * mm;
    o.text = text;
    o.font.sizePt = pt;
    o.font.bold = bold;
    return o;
}

// The width is taken from the page as it is at this moment. Generar may turn the page later and
// therefore sets the header and data band widths again.
TReportBand Banda(TReportBandType type, const char* name, double heightMm, const TReportPage& page) {
    TReportBand b;
    b.type = type;
    b.name = QLatin1String(name);
    b.height = heightMm * mm;
    b.width = page.PrintableWidth();
    return b;
}

TSpeedButton* Boton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new TSpeedButton(parent, QLatin1String(name));
    b->SetCaption(caption);
    return b;
}

} // namespace

namespace DynRep {

// Company 0 selects the row marked as default (EMP_DEFA='S') with a query text; any other code
// goes to the provider as the parameter PSM_COD_EMPR. The dataset is closed first because the same
// one is opened again on each call.
void AbrirEmpresa(SClientDataSet& cds, IAppServer* server, qint16 company) {
    cds.Close();
    cds.SetRemoteServer(server);
    cds.SetProviderName(QStringLiteral("DtsGnEmpre"));
    if (company == 0)
        cds.SetCommandText(
            QStringLiteral(" SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR  FROM "
                           "GN_EMPRE  WHERE (EMP_DEFA='S')"));
    else {
        cds.SetCommandText(QString());
        cds.Params().Clear();
        cds.Params()
            .CreateParam(TFieldType::ftSmallint, QStringLiteral("PSM_COD_EMPR"))
            ->SetAsSmallInt(company);
    }
    cds.Open();
}

// Opens the kept reports of one program. FORDREP is filled after both branches, so each must leave
// a parameter of that name: the first through the text of kSqlDRepo, the second by creating it.
void AbrirDRepo(SClientDataSet& ds, IAppServer* server, const QString& provider, const QString& program) {
    ds.Close();
    ds.SetRemoteServer(server);
    ds.SetProviderName(provider);
    // The generic provider runs the client's text; the kept-reports provider has it as its own.
    if (provider == QLatin1String("DtsPTemporal"))
        ds.SetCommandText(kSqlDRepo);
    else {
        ds.SetCommandText(QString());
        ds.Params().Clear();
        ds.Params().CreateParam(TFieldType::ftString, QStringLiteral("FORDREP"));
    }
    ds.ParamByName(QStringLiteral("FORDREP"))->SetAsString(program);
    ds.Open();
}

// Uses the server's clock, so the saved times do not depend on the workstation. An error text in
// the reply becomes an exception instead of a wrong date.
Variant FechaServidor(IAppServer* server) {
    const TCallResult r = server->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
    if (!r.error.isEmpty())
        throw Exception(r.error);
    return Variant(r.result.AsDateTime());
}

bool Pregunta(const QString& text, const QString& title) {
    return Dialogs().MessageBox(text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace DynRep

TFrmUDRepor::TFrmUDRepor(QWidget* parent) : TForm(parent, QStringLiteral("FrmUDRepor")) {
    QrDRepo = new SClientDataSet(this);
    QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
    QrTemporal = new SClientDataSet(this);
    QrTemporal->setObjectName(QStringLiteral("QrTemporal"));
    CdsGnEmpre = new SClientDataSet(this);
    CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
    // frxRptInicial keeps the bare skeleton and is only copied from; frxRptDesign is the working
    // report that gets columns, edits and stored layouts.
    frxRptInicial = new TBandReport(this, QStringLiteral("frxRptInicial"));
    frxRptDesign = new TBandReport(this, QStringLiteral("frxRptDesign"));
    BmFrxDBComponents1 = new TBmFrxDBComponents(this);
    BmFrxDBComponents1->setObjectName(QStringLiteral("BmFrxDBComponents1"));
    frxRptInicial->Assign(Esqueleto());
    for (TBandReport* r : {frxRptInicial, frxRptDesign})
        r->AddFunction(kFuncion, kCategoria, kDescripcion);
    // Only the working report gets the handlers, as it is the only one prepared here.
    frxRptDesign->OnGetValue = [this](const QString& n, Variant& v) { return frxRptDesignGetValue(n, v); };
    frxRptDesign->OnUserFunction = [this](const QString& n, const VariantList& a, Variant& r) {
        return frxRptDesignUserFunction(n, a, r);
    };

    QLCDisp = new TQsListCodigo(this, QStringLiteral("QLCDisp"));
    QLCSele = new TQsListCodigo(this, QStringLiteral("QLCSele"));
    for (TQsListCodigo* l : {QLCDisp, QLCSele})
        l->SetMultiSelect(true);
    EdtNomRepo = new QLineEdit(this);
    EdtNomRepo->setObjectName(QStringLiteral("EdtNomRepo"));
    EdtNomRepo->setMaxLength(50);
    BtnSeleccionar = Boton(this, "BtnSeleccionar", QStringLiteral(">"));
    BtnSeleccionarTodos = Boton(this, "BtnSeleccionarTodos", QStringLiteral(">>"));
    BtnDisponer = Boton(this, "BtnDisponer", QStringLiteral("<"));
    BtnDisponerTodos = Boton(this, "BtnDisponerTodos", QStringLiteral("<<"));
    BtnGenerar = Boton(this, "BtnGenerar", QStringLiteral("&Generar"));
    BtnPreview = Boton(this, "BtnPreview", QStringLiteral("&Preview"));
    BtnDiseno = Boton(this, "BtnDiseno", QStringLiteral("&Diseño"));
    BtnGuardar = Boton(this, "BtnGuardar", QStringLiteral("&Guardar"));
    BtnCerrar = Boton(this, "BtnCerrar", QStringLiteral("&Cerrar"));
    BtnSeleccionar->OnClick = [this](QObject*) { SeleccionarCampo(false); };
    BtnSeleccionarTodos->OnClick = [this](QObject*) { SeleccionarCampo(true); };
    BtnDisponer->OnClick = [this](QObject*) { DisponerCampo(false); };
    BtnDisponerTodos->OnClick = [this](QObject*) { DisponerCampo(true); };
    BtnGenerar->OnClick = [this](QObject*) { Generar(); };
    BtnPreview->OnClick = [this](QObject*) { Preview(); };
    BtnDiseno->OnClick = [this](QObject*) { FormaQuickDesigner(); };
    BtnGuardar->OnClick = [this](QObject*) { GuardarReporte(); };
    BtnCerrar->OnClick = [this](QObject*) { SetModalResult(mrCancel); };
    // Double-clicking takes the same path as the single arrows, so it moves whatever is
    // highlighted in that list.
    connect(QLCDisp, &QListWidget::itemDoubleClicked, this, [this] { SeleccionarCampo(false); });
    connect(QLCSele, &QListWidget::itemDoubleClicked, this, [this] { DisponerCampo(false); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), this), 0, 2);
    grid->addWidget(QLCDisp, 1, 0);
    auto* arrows = new QVBoxLayout;
    for (TSpeedButton* b : {BtnSeleccionar, BtnSeleccionarTodos, BtnDisponer, BtnDisponerTodos})
        arrows->addWidget(b);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(QLCSele, 1, 2);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Nombre :"), this));
    name->addWidget(EdtNomRepo, 1);
    auto* buttons = new QHBoxLayout;
    for (TSpeedButton* b : {BtnGenerar, BtnPreview, BtnDiseno, BtnGuardar})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BtnCerrar);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid, 1);
    lay->addLayout(name);
    lay->addLayout(buttons);
    // Preview, design and save stay off until Generar has produced a layout.
    HabilitarBotones(false);
    OnShow = [this](QObject*) { NombrePorDefecto(); };
}

TFrmUDRepor::~TFrmUDRepor() = default;

// Builds the fixed part of the report: company heading, grey title strip, empty data band and
// footer. Its names are a contract with the rest of the class: the datasets are bound as
// QryGnEmpre and QryDatos, Generar looks up Header1 and MasterData1, and frxRptDesignGetValue
// answers the variables printed in the memos.
TReportDefinition TFrmUDRepor::Esqueleto() {
    TReportDefinition d;
    d.dataSets = {QStringLiteral("QryGnEmpre"), QStringLiteral("QryDatos")};
    const QString globales = QStringLiteral(" Globales"), reporte = QStringLiteral(" Reporte");
    for (const char* v : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
        d.variables.push_back({QLatin1String(v), globales, {}});
    for (const char* v : {"gSmCodEmpr", "gStTitulo", "gStDefinicion"})
        d.variables.push_back({QLatin1String(v), reporte, {}});

    TReportBand ph = Banda(TReportBandType::PageHeader, "PageHeader1", 25, d.page);
    ph.stretch = true;
    TReportObject logo;
    logo.type = TReportObjectType::Picture;
    logo.name = QStringLiteral("Picture1");
    logo.width = 40 * mm;
    logo.height = 25 * mm;
    logo.center = true;
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    ph.objects.push_back(logo);
    TReportObject o =
        Memo(QStringLiteral("Memo1"), 40, 3, 120, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 10, true);
    o.stretch = TReportStretch::MaxHeight;
    ph.objects.push_back(o);
    o = Memo(QStringLiteral("Memo2"), 110, 8, 50, 4, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 8,
             true);
    o.shift = TReportShift::WhenOverlapped;
    ph.objects.push_back(o);
    // The title and the definition below it take the height of their text. The shift moves a memo
    // down when the one above grows into it, so a title of two lines does not print over the
    // definition.
    o = Memo(QStringLiteral("Memo3"), 40, 11.97, 120, 4, QStringLiteral("[gStTitulo]"), 8, true);
    o.stretch = TReportStretch::Actual;
    o.shift = TReportShift::WhenOverlapped;
    ph.objects.push_back(o);
    o = Memo(QStringLiteral("Memo4"), 40, 15.97, 120, 4, QStringLiteral("[gStDefinicion]"), 8, true);
    o.stretch = TReportStretch::Actual;
    o.shift = TReportShift::WhenOverlapped;
    ph.objects.push_back(o);
    const char* right[][2] = {
        {"Memo5", "Página: [PAGE#]"}, {"Memo6", "Fecha: [DATE]"}, {"Memo7", "Hora: [TIME]"}};
    // Three lines of 4 mm stacked at the right: tops at 8, 12 and 16 mm.
    for (int i = 0; i < 3; ++i) {
        o = Memo(QLatin1String(right[i][0]), 170, 8 + 4 * i, 26, 4, QString::fromUtf8(right[i][1]), 6, true);
        o.vAlign = TReportVAlign::Center;
        ph.objects.push_back(o);
    }
    d.bands.push_back(ph);

    TReportBand hd = Banda(TReportBandType::Header, "Header1", 4, d.page);
    // Repeats the column titles on each new page of data.
    hd.reprintOnNewPage = true;
    o = Memo(QStringLiteral("Memo8"), 0, 0, 195.9, 4.23, QString(), 10, false);
    o.fill = QColor(0xC0, 0xC0, 0xC0);
    hd.objects.push_back(o);
    d.bands.push_back(hd);

    // Left without dataset and objects; Generar supplies both.
    d.bands.push_back(Banda(TReportBandType::MasterData, "MasterData1", 4, d.page));

    TReportBand pf = Banda(TReportBandType::PageFooter, "PageFooter1", 4, d.page);
    o = Memo(QStringLiteral("Memo9"), 0, 0, 40, 4, QStringLiteral("Tervix: [gStNomProg]"), 8, false);
    o.hAlign = TReportHAlign::Right;
    pf.objects.push_back(o);
    o = Memo(QStringLiteral("Memo10"), 60, 0, 50, 4, QStringLiteral("Usuario: [gStCodUsua]"), 8, false);
    pf.objects.push_back(o);
    d.bands.push_back(pf);
    return d;
}

// Sets up the session and may be called again for another program: the previous FDatabase is
// deleted and both result flags return to false. pDataset is kept as a plain pointer and bound
// again by Generar and AbrirReporteDinamico, so it has to outlive their use.
void TFrmUDRepor::IniciarReporteDinamico(IAppServer* pDCServidor, qint16 pSmCodiEmpr,
                                         const QString& pStNombProg, const QString& pStCodiUsua,
                                         const QString& pStTituloForma, bool pBoUsuaAudi,
                                         TDataSet* pDataset) {
    FServidor = pDCServidor;
    for (SClientDataSet* ds : {QrDRepo, QrTemporal})
        ds->SetRemoteServer(pDCServidor);
    QrDRepo->SetProviderName(QStringLiteral("DtsPTemporal"));
    QrTemporal->SetProviderName(QStringLiteral("DtsPTemporal"));
    delete FDatabase;
    FDatabase = new TReportDatabase(pDCServidor, this, QStringLiteral("DCServidor"));
    BmFrxDBComponents1->SetDefaultDatabase(FDatabase);
    FDatos = pDataset;
    gStNombProg = pStNombProg;
    gStCodiUsua = pStCodiUsua;
    gStTituloForma = pStTituloForma;
    gSmCodiEmpr = pSmCodiEmpr;
    gBoUsuaAudi = pBoUsuaAudi;
    gBoGeneroReporte = false;
    gBoCreoReporte = false;
    // Opened before the reports are bound, so the heading has the company's name, tax number and
    // logo at hand.
    DynRep::AbrirEmpresa(*CdsGnEmpre, pDCServidor, pSmCodiEmpr);
    for (TBandReport* r : {frxRptInicial, frxRptDesign}) {
        r->SetDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
        r->SetDataSet(QStringLiteral("QryDatos"), pDataset);
    }
    SetCaption(QStringLiteral("Tervix - ") + pStTituloForma);
}

// Offers the dataset's fields and forgets any earlier selection. It reads gBoUsuaAudi, so it
// belongs after IniciarReporteDinamico. A null dataset leaves both lists empty.
void TFrmUDRepor::CargarCampos(TDataSet* pDataset) {
    QLCDisp->Clear();
    QLCSele->Clear();
    FOrdenCampos.clear();
    if (!pDataset)
        return;
    static const QStringList audit = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                      QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
    const TFields& fs = pDataset->Fields();
    for (int i = 0; i < fs.Count(); ++i) {
        TField* f = fs[i];
        // The trimmed upper-case name serves only for the comparisons below; the list keeps the
        // field's own name as its code. Hidden fields and CAS_CONT are never offered, and the four
        // audit columns only when gBoUsuaAudi is set.
        const QString n = f->FieldName().trimmed().toUpper();
        if (!f->Visible() || n == QLatin1String("CAS_CONT") || (!gBoUsuaAudi && audit.contains(n)))
            continue;
        QLCDisp->AddItem(f->DisplayLabel(), f->FieldName());
        // Remembers the dataset's order, which moving items between the lists loses;
        // DevolverCampos sorts by it.
        FOrdenCampos << f->FieldName();
    }
}

void TFrmUDRepor::DevolverCampos() {
    struct Campo {
        qsizetype orden;
        QString texto, codigo;
    };
    // Gathers both lists and sorts by position in FOrdenCampos. With fields A, B, C and B
    // selected, the gathered order A, C, B has positions 0, 2, 1 and becomes A, B, C. An unknown
    // name has position -1, which as an unsigned number is the largest value and so sorts last.
    QList<Campo> campos;
    for (TQsListCodigo* l : {QLCDisp, QLCSele})
        for (int i = 0; i < l->Count(); ++i)
            campos.append({FOrdenCampos.indexOf(l->Codigo(i)), l->item(i)->text(), l->Codigo(i)});
    // A name the dataset did not offer (none should be) stays, after the others.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const Campo& a, const Campo& b) { return quint64(a.orden) < quint64(b.orden); });
    QLCDisp->Clear();
    QLCSele->Clear();
    for (const Campo& c : campos)
        QLCDisp->AddItem(c.texto, c.codigo);
}

namespace {
// Moves the highlighted items (or all) of one list to the end of the other, in list order.
void Mover(TQsListCodigo* from, TQsListCodigo* to, bool todos) {
    // The rows are noted before anything moves, because deleting items changes both the indexes
    // and the highlighting.
    QList<int> rows;
    for (int i = 0; i < from->Count(); ++i)
        if (todos || from->Selected(i))
            rows << i;
    for (int i : rows)
        to->AddItem(from->item(i)->text(), from->Codigo(i));
    // Deletes from the bottom up so the remaining indexes stay valid: for rows 1 and 3, removing 1
    // first would turn row 3 into row 2.
    for (int k = int(rows.size()) - 1; k >= 0; --k)
        from->DeleteItem(rows[k]);
}
} // namespace

// Items are added at the end of QLCSele, so the order of selection becomes the left-to-right order
// of the columns in Generar.
void TFrmUDRepor::SeleccionarCampo(bool todos) {
    Mover(QLCDisp, QLCSele, todos);
}

void TFrmUDRepor::DisponerCampo(bool todos) {
    Mover(QLCSele, QLCDisp, todos);
}

void TFrmUDRepor::NombrePorDefecto() {
    if (!FServidor)
        return;
    DynRep::AbrirDRepo(*QrDRepo, FServidor, QStringLiteral("DtsPTemporal"), gStNombProg);
    QSet<qint64> usados;
    TField* rmt = QrDRepo->FieldByName(QStringLiteral("RMT_DREP"));
    for (int r = 0; r < QrDRepo->RowCount(); ++r)
        usados.insert(QrDRepo->RecordValue(r, rmt).AsInt64());
    // Starts at the row count plus one and skips numbers in use: with reports 1, 2 and 4 it starts
    // at 4, finds it taken and proposes 5. This number is only part of the suggested text; the
    // stored RMT_DREP comes from MaximoForma.
    qint64 n = QrDRepo->RowCount() + 1;
    while (usados.contains(n))
        ++n;
    EdtNomRepo->setText(QStringLiteral("Reporte Dinámico %1").arg(n));
}

// Gives the next report number of a program, comparing names without regard to case. The number is
// not reserved, so another user can take it before the row is posted; GuardarReporte handles that.
int TFrmUDRepor::MaximoForma(const QString& pStForma) {
    QrTemporal->Close();
    QrTemporal->SetCommandText(QStringLiteral(
        "SELECT MAX(RMT_DREP) AS MAXIMO FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) "));
    QrTemporal->ParamByName(QStringLiteral("FORDREP"))->SetAsString(pStForma);
    QrTemporal->Open();
    const TField* f = QrTemporal->Fields()[0];
    // MAX over no rows still returns one row, holding null, so the first report gets 1; a maximum
    // of 4 gives 5.
    const int n = f->IsNull() ? 1 : f->AsInteger() + 1;
    QrTemporal->Close();
    return n;
}

void TFrmUDRepor::HabilitarBotones(bool on) {
    for (TSpeedButton* b : {BtnPreview, BtnDiseno, BtnGuardar})
        b->SetEnabled(on);
}

// Rebuilds the working report from the skeleton, with one title and one value cell of equal width
// per selected field. Both count checks come before the first change, so a refused selection
// leaves the previous layout as it was.
void TFrmUDRepor::Generar() {
    TWaitCursor wait;
    const int n = QLCSele->Count();
    if (n == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningún Campo."));
    if (n > kMaxCampos)
        throw Exception(QStringLiteral(
            "Para un correcto diseño automático del reporte, solo se permite seleccionar un máximo de 13 "
            "campos. "
            "Durante el diseño del mismo podrá modificar la presentación y cantidad de campos."));
    // Copying through bytes replaces the whole definition, so columns from an earlier run or from
    // the designer do not pile up.
    frxRptDesign->LoadFromBytes(frxRptInicial->SaveToBytes());
    frxRptDesign->SetDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
    frxRptDesign->SetDataSet(QStringLiteral("QryDatos"), FDatos);
    TReportDefinition& d = frxRptDesign->Definition();
    // Up to 9 fields stay portrait, 10 to 13 go landscape. This comes before the width is
    // computed, so that the columns are divided over the page as turned.
    d.page.orientation = n > 9 ? TReportOrientation::Landscape : TReportOrientation::Portrait;
    // Both bands come from Esqueleto, so renaming one there needs the same change here.
    TReportBand* header = d.FindBand(QStringLiteral("Header1"));
    TReportBand* master = d.FindBand(QStringLiteral("MasterData1"));
    header->stretch = master->stretch = true;
    master->dataSet = QStringLiteral("QryDatos");
    // Paper width less the side margins, in report units. On 210 mm paper with margins of 10 mm,
    // 190 mm remain, and 5 fields get 38 mm each.
    const double W = (d.page.PaperWidthMm() - d.page.leftMm - d.page.rightMm) * kReportUnitsPerMm;
    header->width = master->width = W;
    const double w = W / n;
    for (int i = 0; i < n; ++i) {
        TReportObject t;
        // The skeleton already uses Memo1 to Memo10, so a free name has to be asked for.
        t.name = d.UniqueName(QStringLiteral("Memo"));
        t.text = QLCSele->item(i)->text();
        t.font.sizePt = 8;
        t.font.bold = true;
        t.hAlign = TReportHAlign::Center;
        t.vAlign = TReportVAlign::Center;
        t.stretch = TReportStretch::MaxHeight;
        t.left = w * i;
        t.width = w;
        // Already in report units, unlike the millimetres that Memo takes.
        t.height = 15.12;
        header->objects.push_back(t);
        // Starting from a copy of the title gives the value the same left edge and width, which
        // keeps the column aligned under its heading.
        TReportObject v = t;
        // Asked for only after the title is in its band, so that the title's name counts as taken.
        v.name = d.UniqueName(QStringLiteral("Memo"));
        v.dataSet = QStringLiteral("QryDatos");
        v.dataField = QLCSele->Codigo(i).toUpper();
        v.text = QStringLiteral("[QryDatos.\"%1\"]").arg(v.dataField);
        v.font.bold = false;
        v.hAlign = TReportHAlign::Justify;
        master->objects.push_back(v);
    }
    frxRptDesign->PrepareReport();
    // Reached only when preparing succeeded; an exception above leaves the buttons as they were.
    HabilitarBotones(true);
    gBoGeneroReporte = true;
}

void TFrmUDRepor::PreviewHandler(QDialog* preview) const {
    // Replaces all window flags, which leaves no minimise or maximise button. Qt hides a visible
    // widget when its flags change, so this has to run before the preview is shown.
    preview->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    preview->setWindowTitle(Application().Title());
}

void TFrmUDRepor::Preview() {
    frxRptDesign->OnPreview = [this](QDialog* p) { PreviewHandler(p); };
    // Shows the pages already prepared, so each change to the layout needs a PrepareReport before
    // this.
    frxRptDesign->ShowPreparedReport(this);
}

void TFrmUDRepor::FormaQuickDesigner() {
    TReportDesigner designer(*frxRptDesign, this);
    designer.ShowModalDesigner();
    // The designer edits frxRptDesign itself; preparing again makes the next preview show those
    // edits.
    frxRptDesign->PrepareReport();
}

// Adds one row to QrDRepo, which AbrirDRepo must have opened. On an exception the row can remain
// in insert state, and GuardarReporte cancels it.
void TFrmUDRepor::AgregarFila(int rmt, const QByteArray& plan) {
    // Asked for before Append, so a failed server call does not leave a half-filled row behind.
    const Variant hora = DynRep::FechaServidor(FServidor);
    QrDRepo->Append();
    QrDRepo->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(gStCodiUsua);
    QrDRepo->FieldByName(QStringLiteral("ACT_HORA"))->SetValue(hora);
    QrDRepo->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
    // Upper-cased so that the case-folded numbering and the key agree.
    QrDRepo->FieldByName(QStringLiteral("FOR_DREP"))->SetAsString(gStNombProg.toUpper());
    QrDRepo->FieldByName(QStringLiteral("RMT_DREP"))->SetAsInteger(rmt);
    QrDRepo->FieldByName(QStringLiteral("NOM_DREP"))->SetAsString(EdtNomRepo->text());
    QrDRepo->FieldByName(QStringLiteral("RUT_DREP"))->SetAsString(DynRep::kRutDrep);
    QrDRepo->FieldByName(QStringLiteral("REP_PLAN"))->SetAsBytes(plan);
    QrDRepo->Post();
}

// Saves the layout after a confirmation. Answering no skips the saving but still returns the
// fields and turns the buttons off. An error leaves through the exception before that point, so
// the selection and the layout stay for another attempt.
void TFrmUDRepor::GuardarReporte() {
    if (DynRep::Pregunta(QStringLiteral("Desea Guardar Este Diseño de Reporte?"), gStTituloForma)) {
        try {
            // Serialised once, before the database work, so the second attempt stores exactly the
            // same layout.
            const QByteArray plan = frxRptDesign->SaveToBytes();
            DynRep::AbrirDRepo(*QrDRepo, FServidor, QStringLiteral("DtsPTemporal"), gStNombProg);
            try {
                AgregarFila(MaximoForma(gStNombProg), plan);
            } catch (const Exception& e) {
                // Another user took the number meanwhile: one more try with a fresh number.
                if (!e.Message().contains(QStringLiteral("ya existe")))
                    throw;
                // The refused row is still being inserted and has to go before a new one is
                // appended. Only a message containing "ya existe" leads here, so the retry depends
                // on that wording. A second failure passes to the outer handlers.
                QrDRepo->Cancel();
                AgregarFila(MaximoForma(gStNombProg), plan);
            }
        } catch (const EAbort&) {
            // EAbort has its own handler ahead of the general one, so a silent cancellation goes
            // on unchanged instead of turning into an error message.
            if (QrDRepo->State() == dsInsert)
                QrDRepo->Cancel();
            throw;
        } catch (const Exception& e) {
            // Opening the dataset may itself have failed, so it is checked for being active before
            // its state is looked at.
            if (QrDRepo->Active() && QrDRepo->State() == dsInsert)
                QrDRepo->Cancel();
            throw Exception(QStringLiteral("Error al guardar el Reporte Dinámico: ") + e.Message());
        }
        // Set only after the row was posted, so it tells a saved report from one merely generated,
        // which gBoGeneroReporte marks.
        gBoCreoReporte = true;
        Dialogs().MessageBox(
            QStringLiteral("El Reporte Dinámico \"%1\" quedó guardado.").arg(EdtNomRepo->text()),
            gStTituloForma, MB_OK | MB_ICONINFORMATION);
    }
    // The choice starts over: every field is offered again for the next report.
    DevolverCampos();
    HabilitarBotones(false);
}

// Shows a kept report by its number within the current program. An unknown number or a row without
// a layout ends quietly with no preview. IniciarReporteDinamico must have run, since the server,
// the program name and the data come from it.
void TFrmUDRepor::AbrirReporteDinamico(int pInRmt) {
    DynRep::AbrirDRepo(*QrDRepo, FServidor, QStringLiteral("DtsPTemporal"), gStNombProg);
    if (!QrDRepo->Locate(QStringLiteral("RMT_DREP"), Variant(pInRmt)))
        return;
    TField* plan = QrDRepo->FieldByName(QStringLiteral("REP_PLAN"));
    if (plan->IsNull())
        return;
    frxRptDesign->LoadFromBytes(plan->AsBytes());
    // The stored layout refers to its datasets by name; binding them here makes it print the
    // current company and data.
    frxRptDesign->SetDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
    frxRptDesign->SetDataSet(QStringLiteral("QryDatos"), FDatos);
    frxRptDesign->PrepareReport();
    Preview();
}

// Supplies the skeleton's variables while the report is prepared, ignoring case; false means the
// name was not answered here. The report's gStNomProg is spelled differently from the member
// gStNombProg, and stored layouts contain the report's spelling. For the title, a form called
// "Clientes" gives "Reporte Dinámico Clientes".
bool TFrmUDRepor::frxRptDesignGetValue(const QString& name, Variant& value) const {
    if (name.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
        value = Variant(gStCodiUsua);
    else if (name.compare(QLatin1String("gStNomProg"), Qt::CaseInsensitive) == 0)
        value = Variant(gStNombProg);
    else if (name.compare(QLatin1String("gStTitulo"), Qt::CaseInsensitive) == 0)
        value = Variant(QStringLiteral("Reporte Dinámico ") + gStTituloForma);
    else if (name.compare(QLatin1String("gStDefinicion"), Qt::CaseInsensitive) == 0)
        value = Variant(QString());
    else
        return false;
    return true;
}

bool TFrmUDRepor::frxRptDesignUserFunction(const QString& name, const VariantList& args,
                                           Variant& result) const {
    // Compared in upper case, so a report may write the function name in any case.
    if (name.toUpper() != QLatin1String("VALORESCRITO"))
        return false;
    // A call without arguments is treated as zero; arguments after the first are ignored.
    result = Variant(ValorEscrito(args.isEmpty() ? 0.0L : static_cast<long double>(args[0].AsFloat())));
    return true;
}
