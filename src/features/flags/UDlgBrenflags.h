#pragma once

#include "platform/ui/Form.h"

#include <QStringList>

class IAppServer;
class SClientDataSet;
class TDataSource;
class TDBGrid;

// The configuration flags a program consults, with their descriptions and the values that apply
// to the current company (company 0 and country 0 stand for all).
class TDlgBrenflags : public TForm {
    Q_OBJECT
public:
    // `company`: the running module's company (the application's Tag when negative).
    TDlgBrenflags(QWidget* owner, const QStringList& codigos, IAppServer* pConexionDcom, qint64 company = -1);
    ~TDlgBrenflags() override;

    // Reads the company's country and the flags (done when the dialog shows).
    void CargarBrenflags();
    qint16 PaisEmpresa() const { return fSmPaiEmpr; }

    SClientDataSet *QryGnBrenf = nullptr, *QryTemporal = nullptr;
    TDataSource* DsGnBrenf = nullptr;
    TDBGrid* DbgBrenflags = nullptr;

private:
    QStringList fArCodVari;
    IAppServer* fDcomConnection;
    qint64 FEmpresa;
    qint16 fSmPaiEmpr = 1;
};
