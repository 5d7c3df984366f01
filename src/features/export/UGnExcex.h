#pragma once

#include "framework/controls/QsLsCod.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TscExcelExport;
class TQAccessExport;

// The export field chooser: the user moves the fields of the dataset to export from
// "Datos Disponibles" to "Datos Seleccionados", puts them in order and accepts; the chosen
// fields then go to the Excel or the Access export.
class TFrmExcelex : public TForm {
    Q_OBJECT
public:
    explicit TFrmExcelex(QWidget* parent = nullptr, const QString& name = QStringLiteral("FrmExcelex"));
    ~TFrmExcelex() override;

    // The Excel export of the chosen fields (caption "Tervix HCM - Exportar Excel").
    void PStGn_CamposExp(TDataSet* FDataset, const QString& pStTipoUsuario);
    // The Access export of the chosen fields (caption "Tervix HCM - Exportar MS Access").
    void AccessExport(TDataSet* FDataset, const QString& pStTipoUsuario);

    // Fills "Datos Disponibles" with the fields the user may export, in the dataset's order.
    void LlenarDisponibles(TDataSet* ds, bool paraAccess);

    void SpdBttnAsociaUnoClick(QObject* Sender);
    void SpdBttnAsociaTodoClick(QObject* Sender);
    void SpdBttnDisponerUnoClick(QObject* Sender);
    void SpdBttnDisponerTodoClick(QObject* Sender);

    QString FUsuario;
    TLabel* LblDatos = nullptr;
    TLabel* LblSeleccion = nullptr;
    TQsListCodigo* LstCdgDatos = nullptr;
    TQsListCodigo* LstCdgSeleccion = nullptr;
    TSpeedButton* SpdBttnAsociaUno = nullptr;
    TSpeedButton* SpdBttnAsociaTodo = nullptr;
    TSpeedButton* SpdBttnDisponerUno = nullptr;
    TSpeedButton* SpdBttnDisponerTodo = nullptr;
    TSpeedButton* BtnAceptar = nullptr;
    TSpeedButton* BtnCerrar = nullptr;
    TscExcelExport* scExcelExport1 = nullptr;
    TQAccessExport* QAccessExport1 = nullptr;

    // Moves the selected lines (or all) of `de` to the end of `a`, in list order, text and code
    // together (shared with the other field choosers).
    static void Mover(TQsListCodigo* de, TQsListCodigo* a, bool todos);
};
