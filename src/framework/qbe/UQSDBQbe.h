#pragma once

#include "framework/qbe/IQbeCriteria.h"
#include "framework/qbe/QbeConditions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class TClientDataSet;

// The query-by-example button placed next to a dataset. A click shows the criteria dialog over
// the dataset's fields; when the user accepts, the dataset's query is rebuilt from the text saved
// at initialisation, the company condition and the criteria, and opened again. With status,
// contract or employee filters the rows are further restricted to employees whose contract
// (NM_CONTR) or personal data (BI_EMPLE) match.
//
// Every condition goes into the WHERE of the saved query before its GROUP BY or ORDER BY; the
// company code is checked as a whole number; the criteria stand in parentheses after the company
// condition; every value the user typed reaches the server as a bound parameter.
class TQSDBQbe : public TSpeedButton {
    Q_OBJECT
public:
    explicit TQSDBQbe(QWidget* parent = nullptr, const QString& name = {});
    ~TQSDBQbe() override;

    // ---- properties, in their published order
    bool PermiteFiltro() const { return FPermiteFiltro; }
    void SetPermiteFiltro(bool v) { FPermiteFiltro = v; }
    const QString& FormatoFecha() const { return FFormatoFecha; }
    void SetFormatoFecha(const QString& v) { FFormatoFecha = v; }
    TDataSet* Dataset() const { return FDataset.data(); }
    void SetDataset(TDataSet* ds);
    // Parse the query again at every re-query instead of once; also offers COD_EMPR as a criterion.
    bool Refrescar() const { return FRefrescar; }
    void SetRefrescar(bool v) { FRefrescar = v; }
    bool Restingir() const { return FRestingir; }
    void SetRestingir(bool v) { FRestingir = v; }
    bool PregTodo() const { return FPregTodo; }
    void SetPregTodo(bool v) { FPregTodo = v; }
    // Read by the master form, not by the button.
    bool SQLUpperCase() const { return FSQLUpperCase; }
    void SetSQLUpperCase(bool v) { FSQLUpperCase = v; }
    // Fields never offered as criteria.
    const QStringList& ExcluirCampos() const { return FExcluirCampos; }
    void SetExcluirCampos(const QStringList& v) { FExcluirCampos = v; }
    // Runs after the company condition is in the query and before the criteria, so the owner
    // can give the query's own parameters their values.
    std::function<void()> OnSetupParametros;

    // The company of the company condition (written by the master form at every company change);
    // empty or "0": every company.
    QString FCodEmpr;
    // The text of the last failed re-query.
    QString FMensajeError;

    // ---- operations
    // Saves the dataset's query and reads it; `Auditor` offers the audit columns as criteria.
    void Inicializar(bool Auditor);
    // The owner's OnClick, then the criteria dialog and the re-query.
    void Click() override;
    // Re-queries with the saved text, the company condition and `pStConsulta`: conditions as the
    // forms append them (" AND 1=0", " WHERE 1=0", " where … order by …", or empty).
    void Qquery(const QString& pStConsulta);
    void Qquery(const TQbeCriteria& criteria);
    // The same, restricted through the contract and employee filters and the status letters.
    void QqueryJoin(const QString& pStConsulta);
    void QqueryJoin(const TQbeCriteria& criteria);

    // Reads the dataset's query: the table or alias of the FROM, whether it joins tables, has an
    // alias, names NM_CONTR or BI_EMPLE, and (for joins) the columns of the select list.
    void AnalizarConsulta();
    // Builds the field list shown in the dialog, keeping the previous expressions by field name.
    void GenerarListaCampos();

    // ---- state, for the forms that place the button and for the dialog's tests
    const QString& SQLOrig() const { return FSQLOrig; }
    bool Inicializo() const { return FInicializo; }
    bool Auditor() const { return FAuditor; }
    const QString& TablaEmpresa() const { return GStTabEmpr; }        // table or alias of the FROM
    const QString& TablaPrincipal() const { return FTablaPrincipal; } // the first table's name
    bool ExJoin() const { return FExJoin; }
    bool ExAlias() const { return FExAlias; }
    bool BoNmContr() const { return FBoNmContr; }
    bool BoBiEmple() const { return FBoBiEmple; }
    const QStringList& Campos() const { return FCampos; }
    QList<TArCampos>& ListaCampos() { return gArCampos; }
    qint16 CantCampos() const { return gSiCantCampos; }
    QString& StValorIndicador() { return FStValorIndicador; }
    bool& BoFiltroAdicionalContr() { return FBoFiltroAdicionalContr; }
    bool& BoFiltroAdicionalEmple() { return FBoFiltroAdicionalEmple; }
    TQbeExtraValues& ValoresAdicionales() { return FValores; }
    const QString& StDriver() const { return gStDriver; }

    // The dialog of this button (tests, special forms); without one QbeCriteriaDialogFactory().
    void SetDialogFactory(TQbeDialogFactory factory) { FDialogFactory = std::move(factory); }

    // The company condition for `qualifier` ("" for every company); raises Exception when the
    // company code is not a whole number.
    QString CondicionEmpresa(const QString& qualifier) const;
    // One extra-filter condition over table.column of `row` ("" for a blank value).
    QString AgregarCondicion(const TQbeExtraFilter& row, const QString& value, TQbeParamSink& params,
                             const TFormatSettings& fs) const;

private:
    TClientDataSet* ClientDataSet() const;
    bool CompanyIsSet() const;
    void SaveQuery();
    // Saves the query once, when neither Inicializar nor a click did.
    void EnsureSaved();
    // The query with the criteria in parentheses and their order, their values in the dataset.
    void ApplyCriteria(TClientDataSet* cds, const TQbeCriteria& criteria);
    // Opens the dataset; a database error becomes FMensajeError and a general error.
    void OpenDataset();
    // The session's formats, with the date format the dialog used for its dates.
    TFormatSettings DateSettings() const;

    bool FPermiteFiltro = false;
    QString FFormatoFecha;
    QPointer<TDataSet> FDataset;
    bool FRefrescar = false;
    bool FRestingir = false;
    bool FPregTodo = false;
    bool FSQLUpperCase = false;
    QStringList FExcluirCampos;

    QString FSQLOrig;
    bool FInicializo = false;
    bool FAuditor = false;
    QString GStTabEmpr;
    QString FTablaPrincipal;
    bool FExJoin = false;
    bool FExAlias = false;
    bool FBoNmContr = false;
    bool FBoBiEmple = false;
    QStringList FCampos;
    QList<TArCampos> gArCampos;
    qint16 gSiCantCampos = 0;
    QString FStTabla;
    QString FStValorIndicador;
    bool FBoFiltroAdicionalContr = false;
    bool FBoFiltroAdicionalEmple = false;
    TQbeExtraValues FValores;
    QString gStDriver;
    QString FFormatoDialogo;
    TQbeDialogFactory FDialogFactory;
};
