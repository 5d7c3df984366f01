#pragma once

#include "framework/qbe/IQbeCriteria.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTabWidget;

// A string grid of the criteria dialog: the in-place editor it has open can be committed before
// the cells are read, and its text extended by the operator menu.
class TQbeStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TQbeStringGrid(QWidget* parent, const QString& name);
    // The open in-place editor, if any.
    QLineEdit* Editor() const { return FEditor.data(); }
    void SetEditor(QLineEdit* editor) { FEditor = editor; }
    // An in-place editor is open.
    bool Editing() const { return FEditor && state() == EditingState; }
    // Writes the open editor's text into its cell.
    void CommitEdit();
    // The text of a cell ("" for a cell without an item).
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);

private:
    QPointer<QLineEdit> FEditor;
};

// The criteria dialog of the query-by-example button: one row per offered field, where the user
// types a condition, helped by the operator list and menu and a date pop-up; the order list; the
// saved queries of the form; and, on its second page, the employee status and the contract and
// employee ("Biodata") filters.
//
// What the user types becomes conditions with bound parameters (UQbeDialogSql.h); a row that does
// not read keeps the dialog open on that row with the reason.
class TQQBE : public TForm, public IQbeCriteriaDialog {
    Q_OBJECT
public:
    explicit TQQBE(QWidget* owner = nullptr);
    ~TQQBE() override;

    // Operators offered by the combo and by the first items of the pop-up menu, in their order.
    struct TOperador {
        const char* formula;
        const char* nombre;
        const char* codigo;
    };
    static const std::array<TOperador, 14>& Operadores();
    // The date formats of the "Formato Fecha" sub-menu.
    static const QStringList& FormatosFecha();

    // IQbeCriteriaDialog
    bool FboGn_LlamarQBE(TQbeDialogState& state, TQbeCriteria& criteria) override;

    // The criteria of the grid's rows, writing each row's expression into `nombres1`; raises
    // EQbeCriterio for a row that does not read.
    TQbeCriteria AsignarSQL(QList<TArCampos>& nombres1);
    QString FormatoFechaQBE() const { return FStFormatoFecha; }
    // The placeholder shown in empty date rows.
    const QString& FormatoSesion() const { return FStFormatoSesion; }
    // The qualifier put before columns written without one.
    const QString& Prefijo() const { return gStTabla; }
    const QString& NameOwner() const { return FNameOwner; }
    bool PreguntaTodos() const { return FPreguntaTodos; }

    // ---- components ("General" page)
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSGeneral = nullptr;
    QWidget* TSConsulta = nullptr;
    TQbeStringGrid* StringGrid1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* QsCmbCodigo1 = nullptr;
    TSpeedButton *SpdBttnAceptar = nullptr, *SpdBttnCancelar = nullptr, *SpdBttnLimpiar = nullptr;
    TSpeedButton *SpdBtnCriterio = nullptr, *SpBttnAyuda = nullptr;
    TPopupMenu* PppMnExpresiones = nullptr;
    TMenuItem* MnuFormatoFecha = nullptr;
    QListWidget* ListBoxO = nullptr;
    QGroupBox* RdGrpOrden = nullptr;
    QRadioButton *RdBttnAsc = nullptr, *RdBttnDesc = nullptr;
    TSpeedButton *SpbArriba = nullptr, *SpbAbajo = nullptr, *SpdBttnBorrado = nullptr;
    QListWidget* LstVwConsulta = nullptr;
    TSpeedButton *SpdBttnAnterior = nullptr, *SpdBttnSiguiente = nullptr, *SpdBttnBorraConsulta = nullptr,
                 *SpdBttnNueva = nullptr;
    TLabel *QBE = nullptr, *Label1 = nullptr, *Label2 = nullptr, *LblNada = nullptr, *ImgTervix = nullptr;
    // ---- components ("Consultas" page)
    TLabel *Label3 = nullptr, *Label4 = nullptr;
    QGroupBox* GBIndi = nullptr;
    QCheckBox *CBIndActiA = nullptr, *CBIndActiI = nullptr, *CBIndActiP = nullptr, *CBIndActiJ = nullptr,
              *CBIndActiB = nullptr;
    QTabWidget* PCFiltros = nullptr;
    QWidget *TSContratos = nullptr, *TbsEmpleado = nullptr;
    QCheckBox *CBAdicContr = nullptr, *CBAdicEmple = nullptr;
    TQbeStringGrid *SGAdicContr = nullptr, *SGAdicEmple = nullptr;
    TSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

    // ---- handlers
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    // Enter anywhere in the dialog: close with OK (the checks of the close apply).
    void FormKeyPress();
    void Edit1Change(const QString& text);
    void QsCmbCodigo1Change(int index);
    // The operator item at `position` of the pop-up menu.
    void PruebaToken1Click(int position);
    void SetupFechaQBEClick(const QString& caption);
    void StringGrid1DblClick(TQbeStringGrid* grid, int row, int column);
    // The date chosen in the date pop-up goes into the selected row.
    void QsFchQBEClick(TDateTime chosen);
    void SpdBttnAceptarClick();
    void SpdBttnCancelarClick();
    void SpdBttnLimpiarClick();

    // ---- order list, saved queries and extra filters
    // Order entries as shown ("COD_EMPL - ASC").
    QStringList Ordenamiento() const;
    void SpdBtnCriterioClick();
    void RdGrpOrdenClick();
    void SpbArribaClick();
    void SpbAbajoClick();
    void SpdBttnBorradoClick();
    // Lists the saved queries of the form.
    void SetupConsultas();
    void VisualizaConsulta(const QString& pStFileName);
    // Writes the criteria and the order list of the grid (the whole query).
    void GuardarExpresion(const QString& pStFileName);
    void GuardarOrdenamiento(const QString& pStFileName);
    bool BorraConsulta(const QString& pStFileName);
    void LstVwConsultaClick(QListWidgetItem* item);
    void LstVwConsultaEdited(QListWidgetItem* item);
    void SpdBttnNuevaClick();
    // Both "Anterior Consulta" and "Siguiente Consulta" (told apart by the sender).
    void SpdBttnAnteriorClick(QObject* Sender);
    void SpdBttnBorraConsultaClick();
    void CBAdicContrClick();
    void CBAdicEmpleClick();
    int Consultas() const { return FConsultas; }

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildGeneralPage();
    void BuildConsultasPage();
    void BuildMenu();
    // The grid an operator goes into: the focused one, the one whose editor is focused, else the
    // criteria grid.
    TQbeStringGrid* GridActivo() const;
    void FillGrid();
    // The field list with the grid's current expressions.
    QList<TArCampos> CamposDeLaGrilla() const;
    void MostrarExpresiones(const QList<TArCampos>& campos);
    bool TodoVacio() const;
    void AbrirCalendario();
    // The "Consultas" page from the state handed in, and what the user chose there.
    void PrepararConsultas();
    // The extra filter values read; false (with the message shown) on the first that does not.
    bool ConsultasValidas();
    void RecogerConsultas();
    void SetFiltroHabilitado(TQbeStringGrid* grid, bool on);
    void MarcarConsulta(QListWidgetItem* focused);
    void ShowError(const QString& text);

    // State handed in by the button and given back.
    TQbeDialogState FState;
    QString FStFormatoFecha;
    QString FStFormatoSesion;
    QString gStTabla;
    QString FNameOwner;
    bool FRestringido = false;
    bool FPreguntaTodos = true;
    int FConsultas = 0;
    int FCierre = 0;
    bool FAceptado = false;
    TQbeCriteria FCriteria;
    QStringList FGuardadas; // names of the listed queries, as their files have them
};

// Makes TQQBE the criteria dialog of every query-by-example button without a dialog of its own.
// The module calls it once at load.
void InstallQbeDialog();
