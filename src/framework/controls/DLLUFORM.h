#pragma once

#include "platform/core/Strings.h"
#include "platform/data/Params.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QString>

class IAppServer;
class QLineEdit;
class QPushButton;
class SClientDataSet;
class SDataSource;
class TDataSet;
class TDataSource;
class TField;
class TLabel;
class TPanel;
class TQNavegador;
class TQPField;
class TQSDBQbe;
class TQsCmbCodigo;
class TSpeedButton;
class TTervixDBgrid;

// The shared search and capture dialog behind every lookup button: one instance, Captura, lives
// from the module's load to its unload and is set up again by every lookup. It runs the button's
// query through the generic provider, lists the rows with incremental search and query by
// example, and on acceptance copies the chosen row's columns into the fields of the button's
// dataset.
class TCaptura : public TForm {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* owner = nullptr, const QString& name = QStringLiteral("Captura"));
    ~TCaptura() override;

    // ---- components
    TQsCmbCodigo* CmbCampos = nullptr; // column titles, with the column names as codes
    QLineEdit* edtBusqueda = nullptr;  // incremental search
    QLineEdit* edtValor = nullptr;     // value search, run by SpeedButton1
    TSpeedButton* SpeedButton1 = nullptr;
    TQNavegador* DBNavigator1 = nullptr;
    TTervixDBgrid* DBGrid1 = nullptr;
    SDataSource* Datos1 = nullptr;
    SClientDataSet* CdsTmp = nullptr; // provider "DtsPTemporal"
    TQSDBQbe* QSDBQbe1 = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    QPushButton* BitBtnAyuda = nullptr;
    TPanel* PnlInformacion = nullptr;
    TLabel* LblVersion = nullptr;

    // ---- lookups
    // Runs the lookup of `button`: all rows at once when its Tag is 0, the criteria dialog first
    // otherwise. Answers 1 when the user accepted a row, 0 otherwise.
    int LlamarCaptura(TQPField* button);
    // Runs a lookup: the query `sql` (its :NAME parameters bound from `params`) through the
    // generic provider of `server`; the chosen row's columns `variables` go into the fields
    // `destination` of `dataSet`'s current record when it is being edited or inserted. Answers 1
    // when the user accepted a row, 0 otherwise; `values` then holds the values taken. A query the
    // server refuses raises before the dialog is shown.
    int EjecutarCaptura(IAppServer* server, TDataSet* dataSet, const TStringList& sql, const QString& title,
                        const TStringList& titles, TStringList& values, const TStringList& destination,
                        const TStringList& variables, const TParams& params = TParams());

    // ---- handlers
    void FormShow(QObject* Sender);
    void CdsTmpAfterOpen(TDataSet* DataSet);
    void Datos1DataChange(TDataSource* Sender, TField* Field);
    void DBGrid1DblClick(QObject* Sender);
    void CmbCamposClick(QObject* Sender);
    void edtBusquedaKeyPress(QObject* Sender);
    void edtBusquedaChange(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    // Takes the chosen row's values and writes them. Answers whether every value was taken; after
    // a message about the button's lists nothing was written and the dialog stays open.
    bool BitBtnAceptarClick(QObject* Sender);

    // ---- state of the lookup in progress
    TStringList FVariables, FValores, FDestino;
    QPointer<TDataSet> FDataSet;
    bool FBoAbrir = true; // list every row when shown
    QPointer<TQPField> gQPFieldActivo;
    TStringList gSlTitulosCaptura;
    QString gStUltimaBusqueda;
    bool gBoAceptadoDobleClic = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CrearComponentes();
    // The bound values of the lookup in progress into the query's parameters.
    void AsignarParametros();
    void ActualizarAceptar();

    TParams FParams;
    bool FRestaurando = false;
};

// The dialog of the module, made at load (null until then and after unload).
extern TCaptura* Captura;

// "Versión " + the year in two figures + ".0 " + the year in four figures.
QString TextoVersionCaptura(int year);
