// A new assignment, the start of an edit, a cancel and the assignment type: the defaults of a new
// record and the checks before one is created.

#include "module/DNmEncar.h"

#include "module/DNmEncar_Catalogo.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"
#include "platform/ui/DialogService.h"

namespace {

void Texto(TDataSet* ds, const char* campo, const QString& valor) {
    ds->FieldByName(QString::fromLatin1(campo))->SetAsString(valor);
}

} // namespace

bool TieneConsulta(TClientDataSet* DataSet, const VariantList& Values) {
    if (!DataSet->Active() || DataSet->State() != dsBrowse || DataSet->ChangeCount() > 0 ||
        DataSet->Params().Count() < Values.size())
        return false;
    for (int i = 0; i < Values.size(); ++i)
        if (!DataSet->Params()[i]->Value().SameAs(Values[i]))
            return false;
    if (!DataSet->IsEmpty())
        DataSet->First();
    return true;
}

void TDtmNmEncar::ReConsultarDs(TClientDataSet* DataSet, const VariantList& Values, bool Force) {
    if (DtmGnLibre) {
        DtmGnLibre->ReConsultar(DataSet, Values, Force);
        return;
    }
    // Without the general library (a data module used on its own) the re-run is done here the
    // same way: positional values, always read again.
    DataSet->Close();
    for (int i = 0; i < Values.size() && i < DataSet->Params().Count(); ++i)
        if (!Values[i].IsEmptyOrNull())
            TDtmGnLibre::AsignarParametro(DataSet->Params()[i], Values[i]);
    DataSet->Open();
    if (!DataSet->IsEmpty())
        DataSet->First();
}

TDateTime TDtmNmEncar::FechaServidor() const {
    if (!FRemoteServer)
        throw EDatabaseError(
            QStringLiteral("%1: no hay conexión con el servidor de aplicaciones").arg(objectName()));
    // The session's server answers from its last reading of the clock (TWriteCountingAppServer):
    // the rows of a save take the server's time without a request each.
    const TCallResult r = FRemoteServer->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
    if (!r.error.isEmpty())
        throw Exception(r.error);
    return r.result.AsDateTime();
}

void TDtmNmEncar::QryNmEncarBeforeInsert(TDataSet* DataSet) {
    gVrStateEncar = DataSet->State();
    if (!QryNmParen->Active() || QryNmParen->IsEmpty())
        throw Exception(QStringLiteral("No se han definido Parámetros de Encargos."));
}

void TDtmNmEncar::QryNmEncarNewRecord(TDataSet* DataSet) {
    const qint16 empresa = Empresa();
    // The company's plan and parameters are read once per company, not for every new record.
    if (!TieneConsulta(QryPlanta, {empresa}))
        ReConsultarDs(QryPlanta, {empresa}, true);
    gBoEdit = false;

    DataSet->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(empresa);
    Texto(DataSet, "ACT_USUA", Vista().CodUsua());
    DataSet->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
    Texto(DataSet, "ACT_ESTA", QStringLiteral("A"));
    Texto(DataSet, "IND_ESTA", QStringLiteral("A"));
    Texto(DataSet, "IND_PLAN", QStringLiteral("N"));
    const bool brenf224 = gStBrenf224 == QLatin1String("S");
    Texto(DataSet, "IND_INIC", brenf224 ? QStringLiteral("S") : QStringLiteral("N"));
    for (const char* campo : {"IND_FINA", "ENC_ATRA", "ENC_UNIC", "OCU_PADO"})
        Texto(DataSet, campo, QStringLiteral("N"));
    Texto(DataSet, "TIP_ENCA", QStringLiteral("D"));

    if (!TieneConsulta(QryNmParen, {empresa})) {
        QryNmParen->Close();
        TDtmGnLibre::AsignarParametro(QryNmParen->Params()[0], empresa);
        QryNmParen->Open();
    }
    const bool tomUber = ParametroEncargo(QStringLiteral("TOM_UBER")).AsString() == QLatin1String("S");
    Texto(DataSet, "TOM_UBER", tomUber ? QStringLiteral("S") : QStringLiteral("N"));

    if (DataSet->State() == dsInsert)
        Vista().HabilitarEmpleado(true);

    Texto(DataSet, "POR_DIEN", QStringLiteral("N"));
    for (const char* campo : {"IDE_ARBG", "IDE_ARBO", "IDE_ARBR"})
        Texto(DataSet, campo, QStringLiteral("BI"));

    if (brenf224) {
        Vista().HabilitarNivelReemplazo(true);
        DataSet->FieldByName(QStringLiteral("COD_ARBR"))->SetValue(BuscarArbolActivo());
    }

    ReConsultarDs(QryConsecutivo, {empresa}, true);
    const Variant conse = QryConsecutivo->IsEmpty() ? Variant::Null() : QryConsecutivo->FieldValue("CONSE");
    DataSet->FieldByName(QStringLiteral("RMT_ENCA"))
        ->SetAsInteger(conse.IsEmptyOrNull() ? 1 : conse.AsInteger() + 1);

    Texto(DataSet, "EST_APRO", QStringLiteral("AP"));
}

void TDtmNmEncar::QryNmEncarAfterEdit(TDataSet* DataSet) {
    Texto(DataSet, "ACT_USUA", Vista().CodUsua());
    DataSet->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
    Texto(DataSet, "ACT_ESTA", QStringLiteral("M"));
    gBoEdit = true;
    Texto(DataSet, "IND_ESTA", QStringLiteral("A"));
    Texto(DataSet, "IND_FINA", QStringLiteral("N"));
    if (gStBrenf224 == QLatin1String("S"))
        Vista().HabilitarNivelReemplazo(true);
}

void TDtmNmEncar::QryNmEncarAfterCancel(TDataSet* DataSet) {
    (void)DataSet;
    Vista().LimpiarArboles();
}

void TDtmNmEncar::QryNmEncarTIP_ENCAValidate(TField* Sender) {
    const QString valor = Sender->AsString().trimmed();
    if (!valor.isEmpty()) {
        QString aceptados = QStringLiteral("ACDFOPST");
        if (ParametroEncargo(QStringLiteral("VAL_TIEM")).AsString() == QLatin1String("S"))
            aceptados += u'L';
        if (!aceptados.contains(valor.at(0)))
            throw Exception(QStringLiteral("Tipo de Encargo No Válido."));
    }
    // Changing the type of a saved assignment is confirmed before the value is taken: No keeps
    // the previous type and every other change of the edit (the entry ends silently).
    // Writing back the saved type asks nothing.
    if (Sender->DataSet()->State() == dsEdit && Sender->OldValue().AsString().trimmed() != valor) {
        if (Dialogs().MessageDlg(QStringLiteral("Desea Cambiar El Tipo de Encargo ?"),
                                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            Abort();
    }
}

void TDtmNmEncar::QryNmEncarTIP_ENCAChange(TField* Sender) {
    // The question belongs to the validation (above), so that a No loses nothing; the main form
    // applies the field enabling of the new type itself.
    (void)Sender;
}
