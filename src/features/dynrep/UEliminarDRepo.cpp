/*
 * Lists the stored reports of one program in a multi-select grid and deletes the rows picked.
 * EliminarReporteDinamico opens the dataset, runs the dialog and hands FElimino back to its
 * caller; Aceptar sets that flag once the user confirms. Seleccionar makes the same grid selection
 * from code, so Aceptar works alike after either.
 */
#include "features/dynrep/UEliminarDRepo.h"

#include "features/dynrep/UDReport.h"
#include "framework/data/USClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

// Shows only the report names of a GN_DREPO dataset.
static void SoloNombre(SClientDataSet& ds) {
    // The other fields are hidden but stay in the dataset, because Aceptar reads RMT_DREP from it.
    const TFields& fs = ds.Fields();
    for (int i = 0; i < fs.Count(); ++i)
        fs[i]->SetVisible(fs[i]->FieldName().compare(QLatin1String("NOM_DREP"), Qt::CaseInsensitive) == 0);
}

TFrmEliminarDRepo::TFrmEliminarDRepo(QWidget* parent) : TForm(parent, QStringLiteral("FrmEliminarDRepo")) {
    QrDRepo = new SClientDataSet(this);
    QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
    DsDRepo = new TDataSource(this);
    DsDRepo->SetDataSet(QrDRepo);
    DbgReportes = new TDBGrid(this, QStringLiteral("DbgReportes"));
    DbgReportes->SetDataSource(DsDRepo);
    DbgReportes->SetReadOnly(true);
    DbgReportes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each click toggles a whole row, so selectedRows() in Aceptar yields one index per report
    // picked.
    DbgReportes->setSelectionMode(QAbstractItemView::MultiSelection);
    BtnAceptar = new TSpeedButton(this, QStringLiteral("BtnAceptar"));
    BtnAceptar->SetCaption(QStringLiteral("&Aceptar"));
    BtnCancelar = new TSpeedButton(this, QStringLiteral("BtnCancelar"));
    BtnCancelar->SetCaption(QStringLiteral("&Cancelar"));
    BtnAceptar->OnClick = [this](QObject*) { Aceptar(); };
    BtnCancelar->OnClick = [this](QObject*) { SetModalResult(mrCancel); };
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Seleccione los Reportes a Eliminar :"), this));
    lay->addWidget(DbgReportes, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BtnAceptar);
    b->addWidget(BtnCancelar);
    lay->addLayout(b);
}

TFrmEliminarDRepo::~TFrmEliminarDRepo() = default;

void TFrmEliminarDRepo::EliminarReporteDinamico(IAppServer* pDCServidor, const QString& pStNombProg,
                                                const QString& pStTituloForma, bool& pBoEliminoReporte) {
    // Both flags are cleared before anything can fail, so an error while opening leaves the caller
    // with false and a second run does not inherit the first one's answer.
    pBoEliminoReporte = false;
    FElimino = false;
    FTitulo = pStTituloForma;
    // Closes the dataset on every way out, exceptions included.
    struct TCierre {
        SClientDataSet* ds;
        ~TCierre() { ds->Close(); }
    } cierre{QrDRepo};
    DynRep::AbrirDRepo(*QrDRepo, pDCServidor, QStringLiteral("DtsPTemporal"), pStNombProg);
    SoloNombre(*QrDRepo);
    ShowModal();
    pBoEliminoReporte = FElimino;
}

void TFrmEliminarDRepo::Seleccionar(const QStringList& nombres) {
    TField* nom = QrDRepo->FieldByName(QStringLiteral("NOM_DREP"));
    QItemSelectionModel* sel = DbgReportes->selectionModel();
    // Adds to the current selection without clearing it. Stored names are trimmed before
    // comparing, the given ones are not; a name held by several rows selects them all, and an
    // unknown one selects nothing.
    for (int r = 0; r < QrDRepo->RowCount(); ++r)
        if (nombres.contains(QrDRepo->RecordValue(r, nom).AsString().trimmed()))
            sel->select(DbgReportes->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFrmEliminarDRepo::Aceptar() {
    // The keys are gathered before the first deletion because row numbers shift: with rows 1 and 3
    // picked, deleting row 1 turns row 3 into row 2.
    QList<Variant> elegidos;
    TField* rmt = QrDRepo->FieldByName(QStringLiteral("RMT_DREP"));
    for (const QModelIndex& i : DbgReportes->selectionModel()->selectedRows())
        elegidos << QrDRepo->RecordValue(i.row(), rmt);
    if (!elegidos.isEmpty() &&
        DynRep::Pregunta(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
                         FTitulo)) {
        // Set before deleting, so it reports that the user confirmed, even if a deletion then
        // fails.
        FElimino = true;
        try {
            for (const Variant& n : elegidos)
                if (QrDRepo->Locate(QStringLiteral("RMT_DREP"), n))
                    QrDRepo->Delete();
        } catch (...) {
            // Lets the dialog close even though the error travels on; rows deleted before it are
            // not restored here.
            SetModalResult(mrOk);
            throw;
        }
    }
    SetModalResult(mrOk);
}
