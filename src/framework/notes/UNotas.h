#pragma once

#include "framework/data/USClientDataSet.h"
#include "platform/ui/Form.h"

#include <QString>

class QPushButton;
class QStatusBar;
class QTabWidget;
class QLineEdit;
class QCheckBox;
class TDataSource;
class TDBGrid;
class TDBEdit;
class TDBMemo;
class TDBCheckBox;
class TDBRadioGroup;
class TDBNavigator;
class TQNavegador;
class TDBCmbCodigoBox;
class TQsFecha;
class TDCOMConnection;
class IAppServer;
class QLabel;
class TSpeedButton;

// The notes form: lists, adds, edits, deletes and prints the notes of a form, of one field or of
// one value of that field, and the files attached to each note. Used once and freed.
class TFrmNotas : public TForm {
    Q_OBJECT
public:
    explicit TFrmNotas(QWidget* owner = nullptr, const QString& name = QStringLiteral("FrmNotas"));
    ~TFrmNotas() override;

    void PGenerarNotas(QWidget* pOwner, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                       const QString& pNombreForma, const QString& pTituloForma, const QString& pNombreCampo,
                       const QString& pTituloCampo, const QString& pTemaCampo);
    bool PExistenNotas(QWidget* pOwner, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                       const QString& pNombreForma, const QString& pNombreCampo, const QString& pTemaCampo,
                       const QString& pAliasName);
    void PGenerarNotaUnica(QWidget* pOwner, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                           const QString& pNombreForma, const QString& pTituloForma,
                           const QString& pNombreCampo, const QString& pTituloCampo,
                           const QString& pTemaCampo, int pRmtNota);
    QString PVerNota(QWidget* pOwner, TDCOMConnection* pDCServidor, const QString& pCodUsua,
                     const QString& pStForNota, int pInRmtNota);

    // ---- what the mail sender reads
    const QString& Usuario() const { return FUsuario; }
    const QString& TituloForma() const { return FTituloForma; }
    // The text of the chosen priority ("Alta", "Media", "Baja"), empty when none is chosen.
    QString TextoPrioridad() const;
    bool Modificado() const { return FModificado; }

    // ---- components
    SClientDataSet* QryGnNotas;
    SClientDataSet* QryGnNfile;
    SClientDataSet* QryExiste;
    SClientDataSet* QryTemporal;
    SClientDataSet* QryGnUsuar;
    TDataSource* DtsGnNotas;
    TDataSource* DtsGnNfile;
    TDataSource* DtsGnUsuar;
    TDBEdit* DBEdtTema;
    TDBNavigator* DBNvgNotas;
    TSpeedButton* SpdBttnGrilla;
    TSpeedButton* SpdBttnImprimir;
    TDBGrid* DBGrdNotas;
    QTabWidget* PgCtrlNotas;
    TDBRadioGroup* DBRdGrpTipo;
    TDBCmbCodigoBox* DBCCBUsuAlterno;
    TDBEdit* DBEdtNota[5];
    TDBCheckBox* DBChkAlertas;
    TDBEdit* DBEdtFechaAlerta;
    TQsFecha* QsFchCumplir;
    TDBCheckBox* DBChkCumplida;
    TDBCheckBox* DBChkMostrar;
    TDBCheckBox* DBChkCorreo;
    TDBCmbCodigoBox* DBCCBPrio;
    TDBMemo* DBMemTexto;
    TDBGrid* DBGrdArchivos;
    TQNavegador* QNavegador2;
    QPushButton* BtnAbrir;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel[3];

    // ---- handlers (public so that tests and descendants can drive them as the controls do)
    void DBChkAlertasClick();
    void SpdBttnGrillaClick();
    void SpdBttnImprimirClick();
    // Chooses the file of the current file row (the ellipsis button of its path column).
    void ElegirArchivo();
    // Opens the current file row's file with the desktop.
    void AbrirArchivo();

private:
    void AsignarServidor(TDCOMConnection* servidor);
    IAppServer* Servidor() const;
    void GuardarDatos(const QString& usuario, const QString& forma, const QString& campo, const QString& tema,
                      const QString& titulo);
    void Mostrar();
    QString ConsultaNotas() const;
    void CargarArchivos();
    TDateTime FechaServidor() const;
    void EnviarCorreo();
    void CrearComponentes();
    void CrearCampos();

    // notes dataset events
    void NotasNewRecord(TDataSet*);
    void NotasBeforePost(TDataSet*);
    void NotasAfterEdit(TDataSet*);
    void NotasAfterPost(TDataSet*);
    void NotasBeforeDelete(TDataSet*);
    void NotasAfterDelete(TDataSet*);
    void NotasAfterScroll(TDataSet*);
    void AleNotaChange(TField*);
    // file dataset events
    void NfileNewRecord(TDataSet*);
    void NfileAfterEdit(TDataSet*);
    void NfileAfterPost(TDataSet*);
    void NfileAfterDelete(TDataSet*);

    TDCOMConnection* FServidor = nullptr;
    QString FUsuario;
    QString FForma;
    QString FCampo;
    QString FTemaCampo;
    QString FAliasName;
    QString FTituloForma;
    bool FModificado = false;
};
