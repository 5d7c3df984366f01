#pragma once

#include "platform/ui/Form.h"

class IAppServer;
class QLineEdit;
class SClientDataSet;
class TLabel;
class TQsListCodigo;
class TSpeedButton;

// Renames a kept Word merge and points it to other files (the files themselves are not moved).
class TFrmEditarWord : public TForm {
    Q_OBJECT
public:
    TFrmEditarWord(QWidget* AOwner, IAppServer* pServidor);
    ~TFrmEditarWord() override;

    // Fills the list with the program's merges and lets edits enable "&Actualizar".
    void CargarCombinaciones(const QString& pStNombProg);
    // Loads the entry at `fila` of the list into the boxes.
    void QLCClick(int fila);
    void BtnActualizarClick(QObject* Sender);

    bool gBoEnabled = false;
    TLabel* LblTitulo = nullptr;
    TQsListCodigo* QLC = nullptr;
    QLineEdit *EdtNombre = nullptr, *EdtFileDatos = nullptr, *EdtFilePlantilla = nullptr;
    TLabel *LblDireDatos = nullptr, *LblDirePlantilla = nullptr;
    TSpeedButton *SBFileData = nullptr, *SBFilePlantilla = nullptr;
    TSpeedButton *BtnActualizar = nullptr, *BtnCancelar = nullptr;
    SClientDataSet* CdsCWord = nullptr;

private:
    void Cambio();
    IAppServer* FServidor = nullptr;
};
