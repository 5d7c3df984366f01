#pragma once

#include "platform/core/Variant.h"

class TClientDataSet;

// Whether a per-company dataset the save does not write (the company's plan, its parameters,
// the position states) already holds the rows of these positional parameter values: open, not
// being edited, nothing pending, the same values. Such a dataset is read once per company and
// values, not again for every new record or save; its cursor goes back to the first row.
bool TieneConsulta(TClientDataSet* DataSet, const VariantList& Values);
