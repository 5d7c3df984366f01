#pragma once

class TDtmNmEncar;

// What an earlier save of the same assignment left in the payroll tables, removed before it is
// saved again so that the server writes it anew (the record check calls them inside the save
// unit). The values of the assignment come from the data module's captured state (gDoCodEmpl,
// gStNroCont, gStCodMovi, gStResMovi, gDtFecRmov, gDtFecInic); each step raises its own message.

// Contract kind: the curriculum row of the start movement, the salary histories of the payment
// start, the contract's salary from the remaining history, and the module's novelties.
void BorradoActualizaContratos(TDtmNmEncar& dtm);
// Novelty kind: the curriculum row of the start movement and the module's novelties.
void BorradoActualizaNovedades(TDtmNmEncar& dtm);

// Writes the organisational placement (AC_UBILA) of the current assignment; its number RMT_UBIL,
// highest plus one for the employee, is drawn by the server in the statement itself. A refusal
// raises "Error Insertando Ubicación Laboral: " and the server's text.
void InsertUbila(TDtmNmEncar& dtm);
