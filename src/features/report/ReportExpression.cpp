/*
 * Evaluates the expressions of a report and replaces bracketed expressions in memo texts. Expand()
 * cuts out the bracketed parts and passes them to EvaluateText(), which runs a TParser and turns
 * the result into text through ValueText(). The parser builds no tree: Comparison(), Sum(),
 * Product(), Unary() and Primary() call one another from weakest to strongest binding and compute
 * values on the way, asking the IReportScope for fields, variables and function results. Syntax
 * errors and unknown names end the evaluation with EReportExpression.
 */
#include "features/report/ReportExpression.h"

#include "features/report/ReportErrors.h"
#include "platform/core/SysUtils.h"

#include <cmath>

namespace {

// Recursive descent over the text; values are computed while parsing.
class TParser {
public:
    TParser(const QString& text, IReportScope& scope) : s(text), scope(scope) {}

    // The whole text must be used up: "1 2" yields the value 1 and then fails on the remaining
    // "2".
    Variant Run() {
        Skip();
        Variant v = Comparison();
        Skip();
        if (p < s.size())
            Fail(QStringLiteral("se esperaba el fin de la expresión en \"%1\"").arg(s.mid(p)));
        return v;
    }

    // Set when the whole expression was one field reference, with the field's display text.
    bool loneField = false;
    QString loneFieldText;

private:
    // Being noreturn lets callers such as Number() end in it without returning a value.
    [[noreturn]] void Fail(const QString& why) const {
        throw EReportExpression(QStringLiteral("Expresión de reporte inválida [%1]: %2.").arg(s, why));
    }
    void Skip() {
        while (p < s.size() && s[p].isSpace())
            ++p;
    }
    // Skips blanks even when the character is not found; otherwise the position stays put, so the
    // caller can try the next alternative.
    bool Eat(QChar c) {
        Skip();
        if (p < s.size() && s[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool EatOp(const char* op) {
        Skip();
        const QLatin1String o(op);
        // mid() gives a shorter or empty string near the end of the text, so no range check is
        // needed.
        if (s.mid(p, o.size()) == o) {
            p += int(o.size());
            return true;
        }
        return false;
    }
    void Operator() { loneField = false; }

    static bool Texty(const Variant& v) { return v.VarType() == TVarType::String; }

    // Operators of two characters are tried first; otherwise "<=" would be read as "<" with a
    // stray "=" after it. Comparisons chain from the left, the truth value of one being the left
    // side of the next.
    Variant Comparison() {
        Variant a = Sum();
        for (;;) {
            int cmp;
            if (EatOp("<>"))
                cmp = 0;
            else if (EatOp("<="))
                cmp = 1;
            else if (EatOp(">="))
                cmp = 2;
            else if (EatOp("="))
                cmp = 3;
            else if (EatOp("<"))
                cmp = 4;
            else if (EatOp(">"))
                cmp = 5;
            else
                return a;
            Operator();
            const Variant b = Sum();
            int order;
            // One text operand makes it a text comparison, by character code and case-sensitive:
            // '10' < '9' is true as text, while 10 < 9 is false as numbers.
            if (Texty(a) || Texty(b))
                order = QString::compare(a.AsString(), b.AsString());
            else {
                const double x = a.AsFloat(), y = b.AsFloat();
                order = x < y ? -1 : (x > y ? 1 : 0);
            }
            // The entries stand in the order of the cmp codes above. For 2 <= 3, cmp is 1 and
            // order is -1, so r[1] is true.
            const bool r[] = {order != 0, order <= 0, order >= 0, order == 0, order<0, order> 0};
            a = Variant(r[cmp]);
        }
    }

    // A text on either side of + joins the two, whereas - converts both to numbers: '2' + 3 gives
    // "23" and '2' - 3 gives -1. Equal operators group from the left, so 10 - 3 - 2 is 5.
    Variant Sum() {
        Variant a = Product();
        for (;;) {
            if (Eat('+')) {
                Operator();
                const Variant b = Product();
                if (Texty(a) || Texty(b))
                    a = Variant(ReportExpression::ValueText(a) + ReportExpression::ValueText(b));
                else
                    a = Variant(Number(a) + Number(b));
            } else if (Eat('-')) {
                Operator();
                a = Variant(Number(a) - Number(Product()));
            } else
                return a;
        }
    }

    // Its operands are complete before Sum() sees them, which makes 2 + 3 * 4 come out as 14.
    Variant Product() {
        Variant a = Unary();
        for (;;) {
            if (Eat('*')) {
                Operator();
                a = Variant(Number(a) * Number(Unary()));
            } else if (Eat('/')) {
                Operator();
                const double d = Number(Unary());
                // Number() turns an empty or null value into 0, so dividing by an empty field also
                // ends here.
                if (d == 0)
                    Fail(QStringLiteral("división por cero"));
                a = Variant(Number(a) / d);
            } else
                return a;
        }
    }

    // Calls itself, so signs may be repeated: --5 is 5. The sign binds tighter than * and /.
    Variant Unary() {
        if (Eat('-')) {
            Operator();
            return Variant(-Number(Unary()));
        }
        return Primary();
    }

    // Converts an operand for arithmetic. Empty and null count as 0, text must parse as a number,
    // and a date counts as its float value, so a date plus 1 is a plain number and no longer a
    // date.
    double Number(const Variant& v) const {
        if (v.IsEmptyOrNull())
            return 0;
        if (v.IsNumeric() || v.VarType() == TVarType::Boolean)
            return v.AsFloat();
        if (v.VarType() == TVarType::Date)
            return v.AsFloat();
        double d;
        if (TryStrToFloat(v.AsString(), d))
            return d;
        Fail(QStringLiteral("\"%1\" no es un número").arg(v.AsString()));
    }

    // May return an empty string without moving; the callers turn that into an error. The # is
    // allowed for system names such as PAGE#.
    QString Name() {
        const int start = p;
        while (p < s.size() &&
               (s[p].isLetterOrNumber() || s[p] == QLatin1Char('_') || s[p] == QLatin1Char('#')))
            ++p;
        return s.mid(start, p - start);
    }

    Variant Primary() {
        Skip();
        if (p >= s.size())
            Fail(QStringLiteral("falta un valor"));
        const QChar c = s[p];
        if (c == QLatin1Char('(')) {
            ++p;
            Variant v = Comparison();
            if (!Eat(')'))
                Fail(QStringLiteral("falta \")\""));
            // A field in parentheses counts as computed, so it is shown through ValueText() and
            // not with its display text.
            Operator();
            return v;
        }
        if (c == QLatin1Char('\'')) {
            ++p;
            QString out;
            for (;;) {
                if (p >= s.size())
                    Fail(QStringLiteral("texto sin cerrar"));
                if (s[p] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one inside a literal: 'it''s' gives it's.
                    if (p + 1 < s.size() && s[p + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out += s[p++];
            }
            return Variant(out);
        }
        if (c.isDigit()) {
            const int start = p;
            while (p < s.size() && (s[p].isDigit() || s[p] == QLatin1Char('.')))
                ++p;
            bool ok = false;
            const double d = s.mid(start, p - start).toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("número mal escrito"));
            // Whole numbers written without a point become int while they fit: 5 is an int, but
            // 5.0 and 3000000000 stay double. The bound lies below the largest 32-bit int, so the
            // cast cannot overflow.
            if (d == std::floor(d) && std::abs(d) < 2e9 &&
                !s.mid(start, p - start).contains(QLatin1Char('.')))
                return Variant(int(d));
            return Variant(d);
        }
        const QString name = Name();
        if (name.isEmpty())
            Fail(QStringLiteral("carácter inesperado \"%1\"").arg(c));
        Skip();
        if (p < s.size() && s[p] == QLatin1Char('.')) {
            ++p;
            Skip();
            QString field;
            // The quoted form takes whatever stands up to the next quote, so such a field name may
            // hold blanks and signs that Name() would stop at.
            if (p < s.size() && s[p] == QLatin1Char('"')) {
                const int end = s.indexOf(QLatin1Char('"'), p + 1);
                if (end < 0)
                    Fail(QStringLiteral("nombre de campo sin cerrar"));
                field = s.mid(p + 1, end - p - 1);
                p = end + 1;
            } else
                field = Name();
            if (field.isEmpty())
                Fail(QStringLiteral("falta el nombre del campo de %1").arg(name));
            Variant v;
            QString text;
            if (!scope.FieldValue(name, field, v, text))
                Fail(QStringLiteral("el campo %1.\"%2\" no existe").arg(name, field));
            loneField = true;
            loneFieldText = text;
            return v;
        }
        if (Eat('(')) {
            Operator();
            VariantList args;
            if (!Eat(')')) {
                // Arguments are computed before the function is called, so a function cannot skip
                // one: an error in an argument fails the whole expression.
                do
                    args.push_back(Comparison());
                while (Eat(','));
                if (!Eat(')'))
                    Fail(QStringLiteral("falta \")\" en la llamada a %1").arg(name));
            }
            Variant r;
            if (!scope.CallFunction(name, args, r))
                Fail(QStringLiteral("la función %1 no existe").arg(name));
            // Parsing the arguments may have raised the flag again, as in NAME(Ds.FIELD), so it is
            // lowered once more after the call.
            loneField = false;
            return r;
        }
        Variant v;
        if (!scope.VariableValue(name, v))
            Fail(QStringLiteral("el nombre %1 no existe").arg(name));
        return v;
    }

    // A reference and not a copy: the caller's string must outlive the parser.
    const QString& s;
    IReportScope& scope;
    int p = 0;
};

} // namespace

namespace ReportExpression {

Variant Evaluate(const QString& expression, IReportScope& scope) {
    return TParser(expression, scope).Run();
}

QString EvaluateText(const QString& expression, IReportScope& scope) {
    // Kept in a variable because the flag and the display text are read after Run().
    TParser parser(expression, scope);
    const Variant v = parser.Run();
    return parser.loneField ? parser.loneFieldText : ValueText(v);
}

QString Expand(const QString& text, IReportScope& scope) {
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        // "[[x]" becomes "[x]": the doubled bracket gives one, and a closing bracket outside an
        // expression is ordinary text.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            out += c;
            i += 2;
            continue;
        }
        // The expression ends at the matching "]": brackets inside quotes do not count.
        int depth = 1, j = i + 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            // A null quote means that the scan is outside quotes. A doubled quote inside a literal
            // closes and reopens at once, so the tracking stays right.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"'))
                quote = d;
            else if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= text.size())
            throw EReportExpression(QStringLiteral("Expresión de reporte sin cerrar en \"%1\".").arg(text));
        // The result goes straight to the output and the scan continues in the source text, so
        // brackets inside a field's value are not evaluated.
        out += EvaluateText(text.mid(i + 1, j - i - 1), scope);
        i = j + 1;
    }
    return out;
}

// Empty and null give an empty text. A date without a time part shows as a date alone, one without
// a date part as a time alone, and a value of zero as a date because the time is tested first.
QString ValueText(const Variant& v) {
    switch (v.VarType()) {
    case TVarType::Empty:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TVarType::Date: {
        const TDateTime d = v.AsDateTime();
        if (d.TimePart() == 0)
            return DateToStr(d);
        if (d.DatePart() == 0)
            return TimeToStr(d);
        return DateTimeToStr(d);
    }
    case TVarType::String:
        return v.AsString();
    case TVarType::Integer:
    case TVarType::Int64:
        // Whole numbers do not pass through double, which would lose digits beyond 2^53.
        return QString::number(v.AsInt64());
    default:
        if (v.IsNumeric())
            return FloatToStr(v.AsFloat());
        return v.AsString();
    }
}

} // namespace ReportExpression
