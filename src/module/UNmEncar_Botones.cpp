// The assignment form's vacancy button: the replaced side of the record from a vacancy of the
// staffing plan chosen in the vacancy picker; every value goes in through the field's rules.

#include "module/UNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"

void TFrmNmEncar::SBVacantesClick(QObject* Sender) {
    (void)Sender;
    if (!FDtm)
        return;
    SClientDataSet* q = FDtm->QryNmEncar;
    if (q->State() != dsEdit && q->State() != dsInsert)
        return;
    auto campo = [&](const char* nombre) { return q->FieldByName(QString::fromLatin1(nombre)); };
    try {
        qint32 rmtPlan = 0;
        QString codCarg, codEsca;
        double codEmpl = 0;
        // A cancelled picker leaves the record as it was.
        if (!Vista()->ListaPlanta(campo("FEC_IENC")->AsDateTime(), campo("FEC_FENC")->AsDateTime(), rmtPlan,
                                  codCarg, codEsca, codEmpl))
            return;
        if (FDtm->gStBrenf224 == QLatin1String("S")) {
            TDataSet* v = FDtm->QryVacantes;
            campo("NRO_CONR")->SetAsString(QStringLiteral("0"));
            campo("RMT_PLAR")->SetAsInteger(0);
            campo("COD_ARBR")->SetValue(v->FieldValue(QStringLiteral("COD_ARBO")));
            campo("IDE_ARBR")->SetValue(v->FieldValue(QStringLiteral("IDE_ARBO")));
            campo("RMT_NIVR")->SetValue(v->FieldValue(QStringLiteral("RMT_NIVE")));
            for (int n = 1; n <= 7; ++n)
                q->FieldByName(QStringLiteral("COD_NI%1R").arg(n))
                    ->SetValue(v->FieldValue(QStringLiteral("COD_NIV%1").arg(n)));
        } else {
            campo("RMT_PLAR")->SetAsInteger(rmtPlan);
            campo("COD_CARR")->SetAsString(codCarg);
        }
        campo("COD_EMRE")->SetAsFloat(0);
        campo("COD_EPRA")->SetAsString(codEsca);
        campo("COD_EPRN")->SetAsString(codEsca);
        if (Vista()->VarBrenf() != QLatin1String("S") && FDtm->gStBrenf224 != QLatin1String("S"))
            campo("COD_EMRE")->SetAsFloat(codEmpl);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Consultando Vacantes ") + e.Message());
    }
}
