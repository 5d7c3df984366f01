#pragma once

#include "platform/data/Params.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QWidget;

// What the query-by-example button and its criteria dialog exchange: the field list, the extra
// contract and employee filters, the criteria the dialog returns, and the dialog itself behind an
// interface so that forms and tests can supply it.

// One entry of the field list shown in the criteria dialog.
struct TArCampos {
    QString lStNombCampo; // the column as written in SQL (qualified when the query has an alias)
    QString lStDescCampo; // the field's display label
    QString lStTipoCampo; // "S" text, "D" date, "M" memo, "I" anything else
    QString lStValoCampo; // the user's last expression for this field
};

// How the value typed for an extra filter or a criterion is read.
enum class TQbeValueKind : quint8 { Text, Number, Date };

// One row of the extra filters over the contract (NM_CONTR) and employee (BI_EMPLE) tables.
struct TQbeExtraFilter {
    const char* field;   // the button's field that holds the value ("FCodCarg")
    const char* table;   // "NM_CONTR" or "BI_EMPLE"
    const char* column;  // "COD_CARG"
    const char* caption; // the dialog's row text, UTF-8 ("Cargo")
    bool upperLike;      // matched with UPPER(column) LIKE UPPER(value); else by value
    TQbeValueKind kind;  // type of the value for the rows matched by value
};

constexpr int kQbeContractFilters = 20;
constexpr int kQbeEmployeeFilters = 8;
constexpr int kQbeExtraFilters = kQbeContractFilters + kQbeEmployeeFilters;

// The 28 rows in the dialog's order: the 20 contract rows, then the 8 employee rows.
const std::array<TQbeExtraFilter, kQbeExtraFilters>& QbeExtraFilters();

// The values typed for the extra filters, one per row of QbeExtraFilters().
struct TQbeExtraValues {
    QString FCodCarg, FCodCcos, FCodCenp, FCodArea, FCodGpro, FCodTnom, FTipCont, FTipSala, FForPago,
        FCodArbo, FIdeArbo, FCodNiv1, FCodNiv2, FCodNiv3, FCodNiv4, FCodNiv5, FCodNiv6, FCodNiv7, FRmtNive,
        FFecCont;
    QString FNomEmpl, FApeEmpl, FTipDocu, FCodInte, FSexEmpl, FNaciona, FFecNaci, FEstCivi;

    // By row of QbeExtraFilters() (0 … 27).
    QString& operator[](int row);
    const QString& operator[](int row) const;
    // Some contract (employee) value is not blank.
    bool AnyContract() const;
    bool AnyEmployee() const;
    bool operator==(const TQbeExtraValues&) const = default;
};

// The criteria the dialog returns. Every value the user typed is a bound parameter: the dialog
// names its parameters QBE_<n> (the button's own extra filters use QBEF_<n>).
struct TQbeCriteria {
    QString Condition; // the conditions, without a leading WHERE or AND ("" when none)
    TParams Params;    // the values of the parameters that Condition names
    QString OrderBy;   // the order list without "ORDER BY" ("E.COD_EMPL ASC, E.NOM_EMPL DESC")
};

// What the button hands to the dialog (in) and takes back from it (in/out).
struct TQbeDialogState {
    // in
    bool FBoBiEmple = false;    // the query already names BI_EMPLE
    bool FBoNmContr = false;    // the query already names NM_CONTR
    bool PermiteFiltro = false; // offer the "Consultas" page
    bool PregTodo = false;
    bool Restingir = false;
    // The query the criteria go into has no WHERE and gets no company condition. The button
    // places the conditions itself, so the dialog never writes WHERE or AND.
    bool ClausulaWhere = false;
    QString FStTabla; // table or alias found in the query's FROM
    // in/out: the date format of the dates typed in the dialog (empty: the session's)
    QString FormatoFecha;
    // in/out
    QList<TArCampos> Campos;   // the dialog writes back each entry's expression
    QString FStValorIndicador; // employee status letters among "A", "I", "P", "J", "B"
    bool FBoFiltroAdicionalContr = false;
    bool FBoFiltroAdicionalEmple = false;
    TQbeExtraValues Valores;
};

// The criteria dialog. FboGn_LlamarQBE shows it modally; true when the user accepted, with the
// criteria in `criteria`. The state is written back whether or not the user accepted.
class IQbeCriteriaDialog {
public:
    virtual ~IQbeCriteriaDialog() = default;
    virtual bool FboGn_LlamarQBE(TQbeDialogState& state, TQbeCriteria& criteria) = 0;
};

// Makes the dialog for one click, owned by `owner` (the form of the button).
using TQbeDialogFactory = std::function<std::unique_ptr<IQbeCriteriaDialog>(QWidget* owner)>;

// The factory every button uses unless it has its own; the dialog's unit installs it.
TQbeDialogFactory& QbeCriteriaDialogFactory();
