#pragma once

#include "platform/ui/Form.h"

class IAppServer;
class SClientDataSet;
class TLabel;
class TQsListCodigo;
class TSpeedButton;

// Lists a program's Word merges for deletion. "&Aceptar" asks for confirmation and sets
// gBoEliminoPlantilla on Yes; the caller then runs EliminarSeleccionadas.
class TFrmEliminarWord : public TForm {
    Q_OBJECT
public:
    TFrmEliminarWord(QWidget* AOwner, IAppServer* pServidor);
    ~TFrmEliminarWord() override;

    // Fills the list with the program's merges.
    void CargarCombinaciones(const QString& pStNombProg);
    // Deletes the selected merges: their rows, and their template and data files when these lie
    // in the user's own merge folder. Files elsewhere (paths kept by another user or machine)
    // are never deleted; they are listed in one warning instead. Answers whether a row went.
    bool EliminarSeleccionadas();

    void BtnAceptarClick(QObject* Sender);
    void BtnCancelarClick(QObject* Sender);

    bool gBoEliminoPlantilla = false;
    TLabel* LblTitulo = nullptr;
    TQsListCodigo* QLC = nullptr;
    TSpeedButton *BtnAceptar = nullptr, *BtnCancelar = nullptr;
    SClientDataSet* CdsCWord = nullptr;

private:
    IAppServer* FServidor = nullptr;
    QString FPrograma;
};
