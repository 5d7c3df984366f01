#pragma once

#include "module/DNmEncar.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/Form.h"

#include <QPointer>

class QPushButton;
class SDataSource;
class TPanel;
class TQSDBQbe;
class TTervixDBgrid;

// The vacancy picker: the positions of the staffing plan that may be covered in an assignment's
// period, listed in the data module's QryVacantes with the names of their level, position and cost
// centre; the query-by-example button narrows the list. One instance lives from the module's load
// to its unload.
class TFrmFunciones : public TForm {
    Q_OBJECT
public:
    explicit TFrmFunciones(QWidget* owner = nullptr, TDtmNmEncar* dtm = DtmNmEncar);
    ~TFrmFunciones() override;

    // ---- components
    TPanel* Panel1 = nullptr;
    TTervixDBgrid* DBGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Aceptar"
    TQSDBQbe* QSDBQbe1 = nullptr;   // "Selección"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"
    SDataSource* DtsFunciones = nullptr;

    // Lists the positions for the period and shows the form. When the user accepts a row, answers
    // true with its RMT_PLAN, COD_CARG, COD_ESCA and COD_EMPL; a cancel (or an empty list, where
    // Aceptar is off) answers false and leaves the four values as they were. QryVacantes stays open
    // on the chosen row.
    bool ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan, QString& pStCodCarg,
                     QString& pStCodEsca, double& pReCodEmpl);

    // ---- handlers
    void BitBtn2Click(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    // Binds the list's values again each time the query-by-example button rebuilds its query.
    void QSDBQbe1SetupParametros();

private:
    void CrearComponentes();
    void ActualizarAceptar();

    QPointer<TDtmNmEncar> FDtm;
    TDateTime gDtFecInic1, gDtFecFina1;
    TDtmNmEncar::TConsultaVacantes FConsulta;
};

// The module's picker, made at load (null until then and after unload).
extern TFrmFunciones* FrmFunciones;
