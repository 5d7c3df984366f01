#pragma once

#include "framework/qbe/IQbeCriteria.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Params.h"

#include <QString>

// Conditions of the query by example built from what the user typed, with every value bound as
// a parameter: the column comes from the program, the operator from a fixed set, and the values
// only ever reach the database as parameters.

// Names and keeps the parameters of the conditions being built: PREFIX_1, PREFIX_2, …
class TQbeParamSink {
public:
    TQbeParamSink(TParams& params, QString prefix) : FParams(params), FPrefix(std::move(prefix)) {}
    // Adds a parameter holding `value` and answers its reference in the text (":PREFIX_n").
    QString Add(const Variant& value, TFieldType type);

private:
    TParams& FParams;
    QString FPrefix;
    int FNext = 0;
};

// The condition on `column` for a value expression:
//   a value                          column = :p
//   = <> != > >= < <= and a value     column op :p
//   IN (v, …) / NOT IN (v, …)         column IN (:p1, …)
//   BETWEEN a AND b / NOT BETWEEN     column BETWEEN :p1 AND :p2
//   LIKE v / NOT LIKE v (texts)       column LIKE :p
//   IS NULL / IS NOT NULL             column IS NULL
// A value is a text in single quotes (a quote inside doubled) or written bare; numbers are read
// with the session's decimal separator or a point, dates with `fs`. An empty expression gives
// an empty text. Raises EConvertError naming `caption` when the expression does not read.
QString QbeValueCondition(const QString& column, TQbeValueKind kind, const QString& expression,
                          TQbeParamSink& params, const TFormatSettings& fs, const QString& caption);
