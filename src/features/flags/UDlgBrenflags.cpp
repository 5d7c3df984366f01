/*
 * Shows a read-only grid with the flags whose codes the caller gave. The constructor wires two
 * datasets to the same provider and server, defines the grid's columns and leaves the reading to
 * the show event. CargarBrenflags then works in two steps, because the second query needs the
 * country found by the first: company record, then flags.
 */
#include "features/flags/UDlgBrenflags.h"

#include "framework/data/USClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

#include <QVBoxLayout>

TDlgBrenflags::TDlgBrenflags(QWidget* owner, const QStringList& codigos, IAppServer* pConexionDcom,
                             qint64 company)
    : TForm(owner, QStringLiteral("DlgBrenflags")), fArCodVari(codigos), fDcomConnection(pConexionDcom),
      FEmpresa(company < 0 ? Application().Tag : company) {
    SetCaption(QStringLiteral("Brenflags asociados al proceso"));
    QryTemporal = new SClientDataSet(this);
    QryTemporal->setObjectName(QStringLiteral("QryTemporal"));
    QryGnBrenf = new SClientDataSet(this);
    QryGnBrenf->setObjectName(QStringLiteral("QryGnBrenf"));
    // Both datasets share one provider name and send their own command text through it.
    for (SClientDataSet* ds : {QryTemporal, QryGnBrenf}) {
        ds->SetProviderName(QStringLiteral("DtsPTemporal"));
        ds->SetRemoteServer(pConexionDcom);
    }
    QryGnBrenf->SetReadOnly(true);
    QryGnBrenf->CreateField(QStringLiteral("COD_VARI"), TFieldType::ftFixedChar, 8)
        ->SetDisplayLabel(QStringLiteral("Código"));
    // The memo stays hidden; the grid shows its text through the calculated field DtfDesVari
    // instead.
    QryGnBrenf->CreateField(QStringLiteral("DES_VARI"), TFieldType::ftMemo)->SetVisible(false);
    QryGnBrenf->CreateField(QStringLiteral("DtfDesVari"), TFieldType::ftString, 4000, fkCalculated)
        ->SetDisplayLabel(QStringLiteral("Descripción"));
    QryGnBrenf->CreateField(QStringLiteral("VAL_VARI"), TFieldType::ftFixedChar, 20)
        ->SetDisplayLabel(QStringLiteral("Valor"));
    // The text is cut to 4000 characters, the size given to DtfDesVari above, so a longer
    // description is shown shortened.
    QryGnBrenf->OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("DtfDesVari"))
            ->SetAsString(ds->FieldByName(QStringLiteral("DES_VARI"))->AsString().left(4000));
    };
    DsGnBrenf = new TDataSource(this);
    DsGnBrenf->SetDataSet(QryGnBrenf);
    DbgBrenflags = new TDBGrid(this, QStringLiteral("DbgBrenflags"));
    DbgBrenflags->SetDataSource(DsGnBrenf);
    DbgBrenflags->SetReadOnly(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(DbgBrenflags);
    resize(640, 360);
    // Bound to the show event, so showing the dialog again reads the flags again.
    OnShow = [this](QObject*) { CargarBrenflags(); };
}

TDlgBrenflags::~TDlgBrenflags() = default;

// Both datasets are closed and their filters cleared first, so a repeated call starts from new
// command text and no earlier filter hides rows.
void TDlgBrenflags::CargarBrenflags() {
    for (SClientDataSet* ds : {QryTemporal, QryGnBrenf}) {
        ds->Close();
        ds->SetFiltered(false);
        ds->SetFilter(QString());
    }
    QryTemporal->SetCommandText(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR"));
    QryTemporal->ParamByName(QStringLiteral("CODEMPR"))->SetAsSmallInt(int(FEmpresa));
    QryTemporal->Open();
    // A company without a record gets country 1, so the flag query still has a value to bind.
    fSmPaiEmpr = QryTemporal->IsEmpty()
                     ? 1
                     : qint16(QryTemporal->FieldByName(QStringLiteral("PAI_EMPR"))->AsInteger());
    QryTemporal->Close();
    // An empty list has no flag to show; the codes are bound, one parameter each.
    if (fArCodVari.isEmpty())
        return;
    // Two codes give "(COD_VARI = :CODVARI0) OR (COD_VARI = :CODVARI1)". Just the index enters the
    // SQL text; the codes themselves travel as parameters.
    QStringList condiciones;
    for (int i = 0; i < fArCodVari.size(); ++i)
        condiciones << QStringLiteral("(COD_VARI = :CODVARI%1)").arg(i);
    // The parentheses around the joined codes are needed: AND binds tighter than OR, so without
    // them the second code onwards would escape the company and country conditions.
    QryGnBrenf->SetCommandText(
        QStringLiteral(" SELECT COD_VARI, DES_VARI, VAL_VARI  FROM GN_BRENF  WHERE ((EMP_VARI = :EMPVARI) OR "
                       "(EMP_VARI = 0)) AND        ((PAI_VARI = :PAIVARI) OR (PAI_VARI = 0))") +
        QStringLiteral(" AND (") + condiciones.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    QryGnBrenf->ParamByName(QStringLiteral("EMPVARI"))->SetAsSmallInt(int(FEmpresa));
    QryGnBrenf->ParamByName(QStringLiteral("PAIVARI"))->SetAsSmallInt(fSmPaiEmpr);
    // The numbering must match the one used to build the conditions, or a parameter name would not
    // be found.
    for (int i = 0; i < fArCodVari.size(); ++i)
        QryGnBrenf->ParamByName(QStringLiteral("CODVARI%1").arg(i))->SetAsString(fArCodVari[i]);
    QryGnBrenf->Open();
}
