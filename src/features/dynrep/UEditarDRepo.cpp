/*
 * Lets the user rename and redesign the stored reports of one program, with the edits held in a
 * client dataset until they are accepted. EditarReporteDinamico opens the rows, binds the company
 * row and the caller's dataset to the report, and runs the dialog. The name box and Diseno both
 * change the current row of QrDRepo, and their posts pass through QrDRepoBeforePost, which checks
 * the name and stamps the row. Aceptar then sends the collected changes to the server, while
 * Cancelar can discard them.
 */
#include "features/dynrep/UEditarDRepo.h"

#include "features/dynrep/UDReport.h"
#include "features/report/BandReport.h"
#include "features/report/ReportDesigner.h"
#include "features/report/ReportQuery.h"
#include "framework/data/USClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFrmEditarDRepo::TFrmEditarDRepo(QWidget* parent) : TForm(parent, QStringLiteral("FrmEditarDRepo")) {
    QrDRepo = new SClientDataSet(this);
    QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
    // Posted rows stay in the local change log, which is what Aceptar counts and applies and what
    // Cancelar can still undo.
    QrDRepo->SetAutoApply(false);
    QrDRepo->BeforePost = [this](TDataSet*) { QrDRepoBeforePost(); };
    // The design button depends on the current row, so its state is worked out again on each move.
    QrDRepo->AfterScroll = [this](TDataSet*) { ActualizarDiseno(); };
    // A refused row stays pending; the error is reported after the apply.
    QrDRepo->OnReconcileError = [](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction& a) {
        a = raAbort;
    };
    CdsGnEmpre = new SClientDataSet(this);
    CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
    DsDRepo = new TDataSource(this);
    DsDRepo->SetDataSet(QrDRepo);
    frxReport = new TBandReport(this, QStringLiteral("frxReport"));
    BmFrxDBComponents1 = new TBmFrxDBComponents(this);
    BmFrxDBComponents1->setObjectName(QStringLiteral("BmFrxDBComponents1"));

    DbgReportes = new TDBGrid(this, QStringLiteral("DbgReportes"));
    DbgReportes->SetDataSource(DsDRepo);
    // The grid just picks the row. The name is typed in EdtNombre, which shares the data source
    // and so follows the selection.
    DbgReportes->SetReadOnly(true);
    EdtNombre = new TDBEdit(this, QStringLiteral("EdtNombre"));
    EdtNombre->SetDataSource(DsDRepo);
    EdtNombre->SetDataField(QStringLiteral("NOM_DREP"));
    BtnDiseno = new TSpeedButton(this, QStringLiteral("BtnDiseno"));
    BtnDiseno->SetCaption(QStringLiteral("&Diseño"));
    BtnAceptar = new TSpeedButton(this, QStringLiteral("BtnAceptar"));
    BtnAceptar->SetCaption(QStringLiteral("&Aceptar"));
    BtnCancelar = new TSpeedButton(this, QStringLiteral("BtnCancelar"));
    BtnCancelar->SetCaption(QStringLiteral("&Cancelar"));
    BtnDiseno->OnClick = [this](QObject*) { Diseno(); };
    BtnAceptar->OnClick = [this](QObject*) { Aceptar(); };
    BtnCancelar->OnClick = [this](QObject*) { Cancelar(); };

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Seleccione el Reporte a Editar :"), this));
    lay->addWidget(DbgReportes, 1);
    lay->addWidget(new QLabel(QStringLiteral("Nuevo Nombre Reporte"), this));
    lay->addWidget(EdtNombre);
    auto* b = new QHBoxLayout;
    b->addWidget(BtnDiseno);
    b->addStretch();
    b->addWidget(BtnAceptar);
    b->addWidget(BtnCancelar);
    lay->addLayout(b);
}

TFrmEditarDRepo::~TFrmEditarDRepo() = default;

int TFrmEditarDRepo::EditarReporteDinamico(IAppServer* pDCServidor, TDataSet* pDataset, qint16 pSmCodiEmpr,
                                           const QString& pStNombProg, const QString& pStCodiUsua,
                                           const QString& pStTituloForma) {
    FServidor = pDCServidor;
    FUsuario = pStCodiUsua;
    FTitulo = pStTituloForma;
    SetCaption(QStringLiteral("Tervix - ") + pStTituloForma);
    // A repeated call replaces the database left by the previous one, and the default is pointed
    // at the new object straight away.
    delete FDatabase;
    FDatabase = new TReportDatabase(pDCServidor, this, QStringLiteral("DCServidor"));
    BmFrxDBComponents1->SetDefaultDatabase(FDatabase);
    // Closes both datasets on every way out, including an exception while opening or during the
    // dialog. The guard is declared before the first open for that reason.
    struct TCierre {
        SClientDataSet *a, *b;
        ~TCierre() {
            a->Close();
            b->Close();
        }
    } cierre{QrDRepo, CdsGnEmpre};
    // If the first provider cannot be opened, the rows are read through DtsPTemporal and the
    // design button is hidden, which leaves renaming as the one edit offered.
    try {
        DynRep::AbrirDRepo(*QrDRepo, pDCServidor, QStringLiteral("DtsPDRepo"), pStNombProg);
        BtnDiseno->setVisible(true);
    } catch (const Exception&) {
        DynRep::AbrirDRepo(*QrDRepo, pDCServidor, QStringLiteral("DtsPTemporal"), pStNombProg);
        BtnDiseno->setVisible(false);
    }
    const TFields& fs = QrDRepo->Fields();
    // The other fields are hidden, not removed: REP_PLAN and the ACT_ fields are still read and
    // written by name.
    for (int i = 0; i < fs.Count(); ++i)
        fs[i]->SetVisible(fs[i]->FieldName().compare(QLatin1String("NOM_DREP"), Qt::CaseInsensitive) == 0);
    DynRep::AbrirEmpresa(*CdsGnEmpre, pDCServidor, pSmCodiEmpr);
    frxReport->SetDataSet(QStringLiteral("QryGnEmpre"), CdsGnEmpre);
    frxReport->SetDataSet(QStringLiteral("QryDatos"), pDataset);
    // Sets the button for the first row without relying on a scroll event.
    ActualizarDiseno();
    return ShowModal();
}

void TFrmEditarDRepo::ActualizarDiseno() {
    // The order of the tests matters: the field is looked up after the dataset is known to be open
    // and to hold a row.
    BtnDiseno->SetEnabled(QrDRepo->Active() && !QrDRepo->IsEmpty() &&
                          !QrDRepo->FieldByName(QStringLiteral("REP_PLAN"))->IsNull());
}

void TFrmEditarDRepo::QrDRepoBeforePost() {
    // Throwing here stops the post, so a null name or one of blanks alone does not reach the
    // change log, whether the post came from Diseno or Aceptar.
    TField* nom = QrDRepo->FieldByName(QStringLiteral("NOM_DREP"));
    if (nom->IsNull() || nom->AsString().trimmed().isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    // Edited rows are marked M with the user and the server's time, so the stamp does not depend
    // on the workstation clock.
    if (QrDRepo->State() == dsEdit) {
        QrDRepo->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("M"));
        QrDRepo->FieldByName(QStringLiteral("ACT_HORA"))->SetValue(DynRep::FechaServidor(FServidor));
        QrDRepo->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(FUsuario);
    }
}

void TFrmEditarDRepo::Diseno() {
    TField* plan = QrDRepo->FieldByName(QStringLiteral("REP_PLAN"));
    if (plan->IsNull())
        return;
    // The layout is reloaded from the row each time, so a design abandoned earlier does not carry
    // over into this one.
    frxReport->LoadFromBytes(plan->AsBytes());
    TReportDesigner designer(*frxReport, this);
    if (!designer.ShowModalDesigner())
        return;
    // A row whose name is being typed is already in edit state. The post below then stores the new
    // name and the new layout together.
    if (QrDRepo->State() == dsBrowse)
        QrDRepo->Edit();
    plan->SetAsBytes(frxReport->SaveToBytes());
    QrDRepo->Post();
}

void TFrmEditarDRepo::Aceptar() {
    // A name still being typed is posted first, otherwise ChangeCount would miss it.
    if (QrDRepo->State() == dsEdit || QrDRepo->State() == dsInsert)
        QrDRepo->Post();
    if (QrDRepo->ChangeCount() == 0) {
        SetModalResult(mrCancel);
        return;
    }
    // Answering No leaves the dialog open with the changes still pending.
    if (!DynRep::Pregunta(
            QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.") +
                QLatin1Char('\r') +
                QStringLiteral("Los cambios realizados al diseño serán irreversibles y solo podrán "
                               "modificarse mediante la opción de Edición."),
            FTitulo))
        return;
    QString error;
    try {
        // A result above zero means refused rows. The first recorded message is reported, or a
        // general text when there is none.
        if (QrDRepo->ApplyUpdates(0) > 0)
            error = QrDRepo->LastApplyErrors().isEmpty() ? QStringLiteral("cambio rechazado por el servidor")
                                                         : QrDRepo->LastApplyErrors().first().message;
    } catch (const EAbort&) {
        // An abort passes through unchanged, without the error text added below.
        throw;
    } catch (const Exception& e) {
        error = e.Message();
    }
    // Throwing before the modal result is set keeps the dialog open, so the user can correct the
    // row or cancel.
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Error durante la edición de reportes dinámicos: ") + error);
    SetModalResult(mrOk);
}

void TFrmEditarDRepo::Cancelar() {
    // This drops just the unposted edit. Rows posted earlier remain in the change log, and the
    // question below is asked when there are some.
    if (QrDRepo->State() == dsEdit || QrDRepo->State() == dsInsert)
        QrDRepo->Cancel();
    if (QrDRepo->ChangeCount() > 0 &&
        DynRep::Pregunta(
            QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e "
                           "incluso las modificaciones realizadas a los diseños se perderán.") +
                QLatin1Char('\r') + QStringLiteral("Desea continuar?."),
            FTitulo))
        QrDRepo->CancelUpdates();
    SetModalResult(mrCancel);
}
