#pragma once

#include "platform/ui/Form.h"

class IAppServer;
class SClientDataSet;
class TBandReport;
class TBmFrxDBComponents;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TReportDatabase;
class TSpeedButton;

// Renames and redesigns the kept dynamic reports of a program; changes stay local until accepted.
class TFrmEditarDRepo : public TForm {
    Q_OBJECT
public:
    explicit TFrmEditarDRepo(QWidget* parent = nullptr);
    ~TFrmEditarDRepo() override;

    // Answers the dialog's modal result (mrOk when changes were applied).
    int EditarReporteDinamico(IAppServer* pDCServidor, TDataSet* pDataset, qint16 pSmCodiEmpr,
                              const QString& pStNombProg, const QString& pStCodiUsua,
                              const QString& pStTituloForma);

    void Diseno();
    void Aceptar();
    void Cancelar();

    SClientDataSet *QrDRepo = nullptr, *CdsGnEmpre = nullptr;
    TDataSource* DsDRepo = nullptr;
    TDBGrid* DbgReportes = nullptr;
    TDBEdit* EdtNombre = nullptr;
    TSpeedButton *BtnDiseno = nullptr, *BtnAceptar = nullptr, *BtnCancelar = nullptr;
    TBandReport* frxReport = nullptr;
    TBmFrxDBComponents* BmFrxDBComponents1 = nullptr;

private:
    void QrDRepoBeforePost();
    void ActualizarDiseno();

    IAppServer* FServidor = nullptr;
    TReportDatabase* FDatabase = nullptr;
    QString FUsuario, FTitulo;
};
