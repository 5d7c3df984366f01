#pragma once

#include "platform/core/Variant.h"

#include <QString>

#include <functional>
#include <memory>

class TField;
class TDataSet;

// Orders two non-null values: numbers by value, dates by value, texts exactly (or ignoring case);
// a text against a number or a date is converted when it can be. <0, 0, >0.
int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive = false);

// A parsed filter text of a dataset (the small grammar the datasets accept): comparisons of
// fields, texts in single quotes, numbers and NULL; IS [NOT] NULL; LIKE with % and _; AND, OR,
// NOT and parentheses. A comparison with a null value is not true.
class FilterExpression {
public:
    struct Node;
    // Field names are resolved in `ds`; a bad text raises EDatabaseError naming the problem.
    static std::shared_ptr<FilterExpression> Parse(const QString& text, const TDataSet* ds,
                                                   bool caseInsensitive, bool partialCompare);
    ~FilterExpression();
    // Reads field values through `value` (the dataset's record being filtered).
    bool Matches(const std::function<Variant(const TField*)>& value) const;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> FRoot;
    bool FCaseInsensitive = false;
    bool FPartial = true;
    friend struct FilterParser;
};
