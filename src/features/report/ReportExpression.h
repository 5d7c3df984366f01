#pragma once

#include "platform/core/Variant.h"

#include <QString>

// What an expression can reach: fields of the report's datasets, variables (the report's own and
// the host's), the page and line numbers, and functions.
class IReportScope {
public:
    virtual ~IReportScope() = default;
    // The field's value and its display text; false when the dataset or the field is not known.
    virtual bool FieldValue(const QString& dataSet, const QString& field, Variant& value, QString& text) = 0;
    // A variable or one of the system names (PAGE#, LINE#, DATE, TIME); false when not known.
    virtual bool VariableValue(const QString& name, Variant& value) = 0;
    // A function call; false when no function of that name exists.
    virtual bool CallFunction(const QString& name, const VariantList& args, Variant& result) = 0;
};

// Expressions of memo texts and parameters: literals ('text', numbers), DataSet."FIELD" (or
// DataSet.FIELD), names, + - * / with text joined by +, comparisons (= <> < > <= >=) giving a
// truth value, parentheses and calls NAME(arg, ...). Raises EReportExpression on bad syntax or
// an unknown name.
namespace ReportExpression {

Variant Evaluate(const QString& expression, IReportScope& scope);
// The value as a memo shows it; a lone field reference shows the field's display text.
QString EvaluateText(const QString& expression, IReportScope& scope);
// The text with every [expression] replaced by its shown value ("[[" stands for a "[").
QString Expand(const QString& text, IReportScope& scope);
// The value written out (numbers and dates in the session's formats).
QString ValueText(const Variant& v);

} // namespace ReportExpression
