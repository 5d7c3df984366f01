#pragma once

#include "platform/ui/Form.h"

class IAppServer;
class SClientDataSet;
class TDataSource;
class TDBGrid;
class TSpeedButton;

// Deletes kept dynamic reports of a program: a multi-select list of their names.
class TFrmEliminarDRepo : public TForm {
    Q_OBJECT
public:
    explicit TFrmEliminarDRepo(QWidget* parent = nullptr);
    ~TFrmEliminarDRepo() override;

    // Shows the program's reports and deletes the chosen ones; pBoEliminoReporte comes back true
    // when a deletion was confirmed.
    void EliminarReporteDinamico(IAppServer* pDCServidor, const QString& pStNombProg,
                                 const QString& pStTituloForma, bool& pBoEliminoReporte);

    // The "&Aceptar" button.
    void Aceptar();
    // Highlights the rows of the given report names (as the user's clicks do).
    void Seleccionar(const QStringList& nombres);

    SClientDataSet* QrDRepo = nullptr;
    TDataSource* DsDRepo = nullptr;
    TDBGrid* DbgReportes = nullptr;
    TSpeedButton *BtnAceptar = nullptr, *BtnCancelar = nullptr;

private:
    QString FTitulo;
    bool FElimino = false;
};
