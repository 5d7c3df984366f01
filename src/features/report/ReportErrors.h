#pragma once

#include "platform/core/Exceptions.h"

// A definition that is not one of ours, or is damaged.
ZEL_DECLARE_EXCEPTION(EReportFormat, Exception)
// An expression of a report that cannot be evaluated (unknown name, bad syntax, wrong call).
ZEL_DECLARE_EXCEPTION(EReportExpression, Exception)
