/*
 * Supplies the fixed row tables behind the extra contract and employee filters, and the one dialog
 * factory that the buttons share. One table says which column a row filters and how it is matched;
 * a second table, in the same row order, says which string holds the typed value. Callers walk
 * both by row number, so the row number is the only link between a description and its value. The
 * checks for a filled block rely on the contract rows standing before the employee rows.
 */
#include "framework/qbe/IQbeCriteria.h"

namespace {

constexpr TQbeValueKind kText = TQbeValueKind::Text;
constexpr TQbeValueKind kNumber = TQbeValueKind::Number;
constexpr TQbeValueKind kDate = TQbeValueKind::Date;

// The position of a row matters: rows 0 to 19 must be the NM_CONTR ones and rows 20 to 27 the
// BI_EMPLE ones. The kind is read only for rows whose flag is false, because the others are
// matched as text with LIKE.
constexpr std::array<TQbeExtraFilter, kQbeExtraFilters> kFilters = {{
    {"FCodCarg", "NM_CONTR", "COD_CARG", "Cargo", true, kText},
    {"FCodCcos", "NM_CONTR", "COD_CCOS", "Centro de Costo", false, kNumber},
    {"FCodCenp", "NM_CONTR", "COD_CENP", "Centro de Trabajo", false, kNumber},
    {"FCodArea", "NM_CONTR", "COD_AREA", "Area de Riesgo", false, kNumber},
    {"FCodGpro", "NM_CONTR", "COD_GPRO", "Grupo de Prototipos", false, kNumber},
    {"FCodTnom", "NM_CONTR", "COD_TNOM", "Clase de Nómina", false, kNumber},
    {"FTipCont", "NM_CONTR", "TIP_CONT", "Tipo de Contrato", true, kText},
    {"FTipSala", "NM_CONTR", "TIP_SALA", "Tipo de Salario", true, kText},
    {"FForPago", "NM_CONTR", "FOR_PAGO", "Forma de Pago", true, kText},
    {"FCodArbo", "NM_CONTR", "COD_ARBO", "Arbol", false, kNumber},
    {"FIdeArbo", "NM_CONTR", "IDE_ARBO", "Identificador de Arbol", true, kText},
    {"FCodNiv1", "NM_CONTR", "COD_NIV1", "Código Nivel 1", false, kNumber},
    {"FCodNiv2", "NM_CONTR", "COD_NIV2", "Código Nivel 2", false, kNumber},
    {"FCodNiv3", "NM_CONTR", "COD_NIV3", "Código Nivel 3", false, kNumber},
    {"FCodNiv4", "NM_CONTR", "COD_NIV4", "Código Nivel 4", false, kNumber},
    {"FCodNiv5", "NM_CONTR", "COD_NIV5", "Código Nivel 5", false, kNumber},
    {"FCodNiv6", "NM_CONTR", "COD_NIV6", "Código Nivel 6", false, kNumber},
    {"FCodNiv7", "NM_CONTR", "COD_NIV7", "Código Nivel 7", false, kNumber},
    {"FRmtNive", "NM_CONTR", "RMT_NIVE", "Dependencia", false, kNumber},
    {"FFecCont", "NM_CONTR", "FEC_INGR", "Fecha de Contrato", false, kDate},
    {"FNomEmpl", "BI_EMPLE", "NOM_EMPL", "Nombres", true, kText},
    {"FApeEmpl", "BI_EMPLE", "APE_EMPL", "Apellidos", true, kText},
    {"FTipDocu", "BI_EMPLE", "TIP_DOCU", "Tipo de Documento", true, kText},
    {"FCodInte", "BI_EMPLE", "COD_INTE", "Código Interno", true, kText},
    {"FSexEmpl", "BI_EMPLE", "SEX_EMPL", "Sexo", true, kText},
    {"FNaciona", "BI_EMPLE", "NAC_IONA", "Nacionalidad", true, kText},
    {"FFecNaci", "BI_EMPLE", "FEC_NACI", "Fecha de Nacimiento", false, kDate},
    {"FEstCivi", "BI_EMPLE", "EST_CIVI", "Estado Civil", true, kText},
}};

using TMember = QString TQbeExtraValues::*;
// Entry i must point to the member that row i of kFilters names. All members are strings, so a
// swapped pair still compiles and would filter one column by the value typed for another.
constexpr std::array<TMember, kQbeExtraFilters> kMembers = {
    &TQbeExtraValues::FCodCarg, &TQbeExtraValues::FCodCcos, &TQbeExtraValues::FCodCenp,
    &TQbeExtraValues::FCodArea, &TQbeExtraValues::FCodGpro, &TQbeExtraValues::FCodTnom,
    &TQbeExtraValues::FTipCont, &TQbeExtraValues::FTipSala, &TQbeExtraValues::FForPago,
    &TQbeExtraValues::FCodArbo, &TQbeExtraValues::FIdeArbo, &TQbeExtraValues::FCodNiv1,
    &TQbeExtraValues::FCodNiv2, &TQbeExtraValues::FCodNiv3, &TQbeExtraValues::FCodNiv4,
    &TQbeExtraValues::FCodNiv5, &TQbeExtraValues::FCodNiv6, &TQbeExtraValues::FCodNiv7,
    &TQbeExtraValues::FRmtNive, &TQbeExtraValues::FFecCont, &TQbeExtraValues::FNomEmpl,
    &TQbeExtraValues::FApeEmpl, &TQbeExtraValues::FTipDocu, &TQbeExtraValues::FCodInte,
    &TQbeExtraValues::FSexEmpl, &TQbeExtraValues::FNaciona, &TQbeExtraValues::FFecNaci,
    &TQbeExtraValues::FEstCivi,
};

// Tests the half-open range from … to - 1. A value made only of spaces counts as blank.
bool AnyIn(const TQbeExtraValues& v, int from, int to) {
    for (int i = from; i < to; ++i)
        if (!v[i].trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

const std::array<TQbeExtraFilter, kQbeExtraFilters>& QbeExtraFilters() {
    return kFilters;
}

QString& TQbeExtraValues::operator[](int row) {
    // at() throws std::out_of_range for a bad row. A negative row becomes a huge unsigned number
    // in the cast, so it is refused too.
    return this->*kMembers.at(std::size_t(row));
}

const QString& TQbeExtraValues::operator[](int row) const {
    return this->*kMembers.at(std::size_t(row));
}

bool TQbeExtraValues::AnyContract() const {
    return AnyIn(*this, 0, kQbeContractFilters);
}

bool TQbeExtraValues::AnyEmployee() const {
    return AnyIn(*this, kQbeContractFilters, kQbeExtraFilters);
}

TQbeDialogFactory& QbeCriteriaDialogFactory() {
    // Built on the first call, so a unit may install its factory during static initialisation
    // whatever the order of the units. It starts empty, and callers must test it before use.
    static TQbeDialogFactory factory;
    return factory;
}
