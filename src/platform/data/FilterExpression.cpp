/*
 * Compiles a filter text into a tree and tests records against it. Parse splits the text into
 * tokens, then descends from OR through AND, NOT and comparisons to operands, turning each field
 * name into a TField pointer of the given dataset. Matches walks the tree with FilterEval, which
 * gets field values from the caller's function and compares them through CompareValues. Logic is
 * three-valued, and only a true result accepts a record. The tree does not own the fields it
 * points to, so they must outlive the expression.
 */
#include "platform/data/FilterExpression.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSet.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {
// Booleans count as numbers, so a boolean and a number are compared through AsFloat rather than as
// text.
bool IsNumberType(TVarType t) {
    return t == TVarType::Integer || t == TVarType::Int64 || t == TVarType::Double ||
           t == TVarType::Currency || t == TVarType::Boolean;
}

QString RightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}
} // namespace

// Returns a negative number, zero or a positive number for a before, equal to or after b. The
// branches go from exact type pairs to mixed ones and end in plain text. Null gets no special rank
// here, which is why the filter sorts out nulls before calling.
int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive) {
    const TVarType ta = a.VarType();
    const TVarType tb = b.VarType();
    if (ta == TVarType::String && tb == TVarType::String)
        return std::get<QString>(a.Raw()).compare(std::get<QString>(b.Raw()),
                                                  caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Whole numbers are compared as 64-bit integers because a double cannot tell all of them
    // apart: 9007199254740993 and 9007199254740992 would look equal in the branch below.
    if ((ta == TVarType::Integer || ta == TVarType::Int64) &&
        (tb == TVarType::Integer || tb == TVarType::Int64)) {
        const qint64 x = a.AsInt64(), y = b.AsInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    auto cmpDouble = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if ((IsNumberType(ta) || ta == TVarType::Date) && (IsNumberType(tb) || tb == TVarType::Date))
        return cmpDouble(a.AsFloat(), b.AsFloat());
    if (ta == TVarType::String || tb == TVarType::String) {
        // The text is always put on the left for the work below, and the sign is turned back at
        // the end if it was the second operand. For 9 against "10", the text gives 10 > 9, so r is
        // 1 and the result is -1.
        const bool textFirst = ta == TVarType::String;
        const Variant& text = textFirst ? a : b;
        const Variant& other = textFirst ? b : a;
        const QString s = std::get<QString>(text.Raw());
        // Stays empty when the text cannot be read as the other side's type. The pair is then
        // compared as text instead of raising, so "abc" against 5 still has an order.
        std::optional<double> num;
        if (other.VarType() == TVarType::Date) {
            TDateTime d;
            if (TryStrToDateTime(s, d))
                num = d.Val();
        } else if (IsNumberType(other.VarType())) {
            double f = 0;
            if (TryStrToFloat(s, f))
                num = f;
        }
        // Reading the text as a number matters for the order: "10" against 9 is greater as a
        // number but smaller as text.
        if (num) {
            const int r = cmpDouble(*num, other.AsFloat());
            return textFirst ? r : -r;
        }
        const int r = s.compare(other.AsString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return textFirst ? r : -r;
    }
    if (ta == TVarType::Bytes && tb == TVarType::Bytes) {
        const QByteArray& x = std::get<QByteArray>(a.Raw());
        const QByteArray& y = std::get<QByteArray>(b.Raw());
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Reached by pairs without text on either side that share no other rule, such as bytes against
    // a number.
    return a.AsString().compare(b.AsString());
}

struct FilterExpression::Node {
    // The kind decides which members count: op is used by Compare, field by Field and literal by
    // Literal. Not, IsNull and IsNotNull fill only left.
    enum Kind { Or, And, Not, Compare, IsNull, IsNotNull, Like, NotLike, Field, Literal } kind = Literal;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    std::unique_ptr<Node> left, right;
    const TField* field = nullptr;
    Variant literal;
};

// Tokens and a recursive descent over them.
struct FilterParser {
    enum TokKind { End, Ident, Text, Number, Symbol };
    struct Token {
        TokKind kind = End;
        QString text;
        int pos = 0;
    };
    using Node = FilterExpression::Node;

    // Held by reference, so the text must stay alive as long as the parser. Lex has to run before
    // Peek or a Parse method, since toks is empty until then.
    const QString& src;
    const TDataSet* ds;
    std::vector<Token> toks;
    std::size_t at = 0;

    FilterParser(const QString& s, const TDataSet* d) : src(s), ds(d) {}

    // Positions are 0-based inside the parser and shown 1-based, so an error on the first
    // character reads "position 1".
    [[noreturn]] void Fail(const QString& what, int pos) const {
        throw EDatabaseError(
            QStringLiteral("Filter expression incorrectly formatted: %1 at position %2 in \"%3\"")
                .arg(what)
                .arg(pos + 1)
                .arg(src));
    }

    void Lex() {
        const qsizetype n = src.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = src[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = int(i);
            if (c == QLatin1Char('\'')) {
                QString s;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (src[i] == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one quote in the text, so 'O''Neil' gives
                        // O'Neil. The look-ahead is needed because a single quote ends the text.
                        if (i + 1 < n && src[i + 1] == QLatin1Char('\'')) {
                            s += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    s += src[i++];
                }
                if (!closed)
                    Fail(QStringLiteral("unterminated text"), t.pos);
                t.kind = Text;
                t.text = s;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && src[i + 1].isDigit())) {
                qsizetype j = i;
                // Takes digits and dots without checking their arrangement: "1.2.3" becomes one
                // token and is refused later, when ParseOperand converts it. A minus sign is not
                // included; it is a symbol of its own.
                while (j < n && (src[j].isDigit() || src[j] == QLatin1Char('.')))
                    ++j;
                t.kind = Number;
                t.text = src.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                qsizetype j = i;
                // The characters # and $ may appear inside a name but cannot start one. Names with
                // blanks or other signs need square brackets.
                while (j < n && (src[j].isLetterOrNumber() || src[j] == QLatin1Char('_') ||
                                 src[j] == QLatin1Char('#') || src[j] == QLatin1Char('$')))
                    ++j;
                t.kind = Ident;
                t.text = src.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('[')) {
                const qsizetype j = src.indexOf(QLatin1Char(']'), i + 1);
                if (j < 0)
                    Fail(QStringLiteral("unterminated field name"), t.pos);
                t.kind = Ident;
                t.text = src.mid(i + 1, j - i - 1);
                // The negative number keeps the offset as well as the mark: offset 5 is stored as
                // -6, and -1 - (-6) gives 5 again. The extra -1 makes offset 0 negative too.
                t.pos = -1 - int(i); // bracketed: never a keyword
                i = j + 1;
            } else {
                static const QStringList two{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                             QStringLiteral("!=")};
                // Two-character operators are tried first, since "<=" would otherwise fall apart
                // into "<" and "=". "!=" is stored as "<>", so the parser has one spelling to deal
                // with.
                const QString pair = src.mid(i, 2);
                t.kind = Symbol;
                if (two.contains(pair)) {
                    t.text = pair == QLatin1String("!=") ? QStringLiteral("<>") : pair;
                    i += 2;
                } else if (QStringLiteral("=<>()-").contains(c)) {
                    t.text = c;
                    ++i;
                } else {
                    Fail(QStringLiteral("unexpected '%1'").arg(c), t.pos);
                }
            }
            toks.push_back(t);
        }
        // The closing End token lets Peek work after the last real token: no Accept method or
        // operand branch moves past it. Its position is the text's length, so errors there point
        // just behind the end.
        Token end;
        end.pos = int(n);
        toks.push_back(end);
    }

    const Token& Peek() const { return toks[at]; }
    bool IsKeyword(const Token& t, const char* kw) const {
        // Bracketed names have a negative position and so fail this test, which lets a column
        // called [Order], [Not] or [Like] be used in a filter.
        return t.kind == Ident && t.pos >= 0 && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool AcceptKeyword(const char* kw) {
        if (IsKeyword(Peek(), kw)) {
            ++at;
            return true;
        }
        return false;
    }
    bool AcceptSymbol(const char* s) {
        if (Peek().kind == Symbol && Peek().text == QLatin1String(s)) {
            ++at;
            return true;
        }
        return false;
    }

    // The weakest operator comes first. Each operand is a complete AND chain, so A = 1 OR B = 2
    // AND C = 3 becomes A = 1 OR (B = 2 AND C = 3). Repeated ORs group from the left.
    std::unique_ptr<Node> ParseOr() {
        auto left = ParseAnd();
        while (AcceptKeyword("OR")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->left = std::move(left);
            n->right = ParseAnd();
            left = std::move(n);
        }
        return left;
    }
    std::unique_ptr<Node> ParseAnd() {
        auto left = ParseNot();
        while (AcceptKeyword("AND")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->left = std::move(left);
            n->right = ParseNot();
            left = std::move(n);
        }
        return left;
    }
    // NOT binds tighter than AND but looser than a comparison: NOT A = 1 AND B = 2 means (NOT (A =
    // 1)) AND B = 2. The call to itself allows NOT NOT.
    std::unique_ptr<Node> ParseNot() {
        if (AcceptKeyword("NOT")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->left = ParseNot();
            return n;
        }
        return ParseComparison();
    }
    // Takes at most one operator. In A < B < C the second "<" stays unread and Parse refuses it.
    // An operand without an operator is valid and serves as a condition by itself, such as a
    // boolean field.
    std::unique_ptr<Node> ParseComparison() {
        auto left = ParseOperand();
        if (AcceptKeyword("IS")) {
            const bool negate = AcceptKeyword("NOT");
            if (!AcceptKeyword("NULL"))
                Fail(QStringLiteral("NULL expected"), Peek().pos);
            auto n = std::make_unique<Node>();
            n->kind = negate ? Node::IsNotNull : Node::IsNull;
            n->left = std::move(left);
            return n;
        }
        bool notLike = false;
        // Both words are checked before either is consumed. A NOT that LIKE does not follow stays
        // in place, so the error is reported at that word.
        if (IsKeyword(Peek(), "NOT") && at + 1 < toks.size() && IsKeyword(toks[at + 1], "LIKE")) {
            at += 2;
            notLike = true;
        }
        if (notLike || AcceptKeyword("LIKE")) {
            auto n = std::make_unique<Node>();
            n->kind = notLike ? Node::NotLike : Node::Like;
            n->left = std::move(left);
            n->right = ParseOperand();
            return n;
        }
        static const struct {
            const char* sym;
            Node::Op op;
        } ops[] = {{"=", Node::Eq},  {"<>", Node::Ne}, {"<=", Node::Le},
                   {">=", Node::Ge}, {"<", Node::Lt},  {">", Node::Gt}};
        // AcceptSymbol compares the whole token, so "<" does not match "<=" and the order of the
        // table does not matter.
        for (const auto& o : ops)
            if (AcceptSymbol(o.sym)) {
                auto n = std::make_unique<Node>();
                n->kind = Node::Compare;
                n->op = o.op;
                n->left = std::move(left);
                n->right = ParseOperand();
                return n;
            }
        return left;
    }
    std::unique_ptr<Node> ParseOperand() {
        const Token t = Peek();
        if (AcceptSymbol("(")) {
            // Restarts at the lowest level, so parentheses may hold a complete condition and that
            // condition may itself be compared, as in (A = 1) = TRUE.
            auto inner = ParseOr();
            if (!AcceptSymbol(")"))
                Fail(QStringLiteral("')' expected"), Peek().pos);
            return inner;
        }
        auto n = std::make_unique<Node>();
        bool negative = false;
        // The minus sign only forms negative number literals. There is no arithmetic: -A is
        // refused, and in A = 5-3 the "-3" remains and Parse rejects it.
        if (t.kind == Symbol && t.text == QLatin1String("-")) {
            ++at;
            negative = true;
            if (Peek().kind != Number)
                Fail(QStringLiteral("number expected"), Peek().pos);
        }
        const Token v = Peek();
        switch (v.kind) {
        case Text:
            ++at;
            n->kind = Node::Literal;
            n->literal = v.text;
            return n;
        case Number: {
            ++at;
            n->kind = Node::Literal;
            bool ok = false;
            // Without a dot the number stays a 64-bit integer and compares exactly with integer
            // fields. One that does not fit, such as 9223372036854775808, falls through and
            // becomes a double. The decimal sign is a dot whatever the session formats say.
            if (!v.text.contains(QLatin1Char('.'))) {
                const qint64 i = v.text.toLongLong(&ok);
                if (ok) {
                    n->literal = negative ? -i : i;
                    return n;
                }
            }
            const double f = v.text.toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("bad number"), v.pos);
            n->literal = negative ? -f : f;
            return n;
        }
        case Ident:
            ++at;
            // Constants are recognised only without brackets, so [NULL] or [True] is looked up as
            // a field. Any other word is taken as a field name.
            if (v.pos >= 0 && v.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                n->kind = Node::Literal;
                n->literal = Variant::Null();
                return n;
            }
            if (v.pos >= 0 && v.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                n->kind = Node::Literal;
                n->literal = true;
                return n;
            }
            if (v.pos >= 0 && v.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                n->kind = Node::Literal;
                n->literal = false;
                return n;
            }
            n->kind = Node::Field;
            // Names are resolved once, while parsing. A misspelt field therefore raises here and
            // not on the first record, and evaluation needs no lookup.
            n->field = ds->FindField(v.text);
            if (!n->field)
                throw EDatabaseError(DataMessages::FieldNotFound(v.text));
            return n;
        default:
            Fail(QStringLiteral("operand expected"), v.pos);
        }
    }
};

namespace {
// Three-valued result: a comparison with null is unknown, and only true accepts a record.
enum class Tri { False, True, Unknown };
// Unknown stays unknown. When A is null, neither A = 1 nor NOT A = 1 accepts the record.
Tri Not(Tri t) {
    return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True);
}

// Translates the pattern into a regular expression covering the whole text: "A_C%" becomes
// \AA.C.*\z, which matches "ABC" and "ABCDE" but not "AC". Other characters are escaped, so a dot
// or bracket in the pattern stands for itself.
bool LikeMatch(const QString& text, const QString& pattern, bool ci) {
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    rx += QLatin1String("\\A");
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // \z is the absolute end of the text, whereas $ would also match before a final line break.
    // The dot option below lets the wildcards cross line breaks in memo texts.
    rx += QLatin1String("\\z");
    QRegularExpression re(rx, ci ? QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption
                                 : QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}
} // namespace

struct FilterEval {
    // The evaluator borrows the tree and the value function and owns neither, so it must not
    // outlive the Matches call that creates it.
    const FilterExpression::Node* root;
    const std::function<Variant(const TField*)>& value;
    bool ci;
    bool partial;
    using Node = FilterExpression::Node;

    // A field's value for comparison: fixed text without its trailing blanks.
    Variant Operand(const Node* n) const {
        if (n->kind == Node::Field) {
            Variant v = value(n->field);
            if (v.VarType() == TVarType::String && n->field->DataType() == TFieldType::ftFixedChar)
                v = RightTrimmed(v.AsString());
            return v;
        }
        if (n->kind == Node::Literal)
            return n->literal;
        // A nested condition used as an operand becomes a plain true or false, with unknown
        // counted as false.
        return Eval(n) == Tri::True ? Variant(true) : Variant(false);
    }

    // A literal compared with a field takes the field's type (a date text in the session format).
    static Variant Coerce(const Variant& lit, const Node* other, const Variant& otherValue) {
        if (other->kind != Node::Field || lit.VarType() != TVarType::String)
            return lit;
        const TFieldType t = other->field->DataType();
        // Conversion follows the field's own rule, so a date field compared with a text holding
        // both date and time looks at the day alone, just as a value written to that field would.
        if (t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime) {
            try {
                return other->field->ConvertValue(lit);
            } catch (const Exception&) {
                // Unreadable date text is passed on unchanged, so the filter does not raise in the
                // middle of a record scan. CompareValues then falls back to a text comparison if
                // it cannot read it either.
                return lit;
            }
        }
        // Operand has already removed the blanks from the field's value, so they must go here as
        // well; otherwise 'AB  ' would not equal a stored "AB".
        if (t == TFieldType::ftFixedChar)
            return RightTrimmed(lit.AsString());
        (void)otherValue;
        return lit;
    }

    Tri Eval(const Node* n) const {
        switch (n->kind) {
        case Node::Or: {
            const Tri a = Eval(n->left.get());
            // True settles an OR whatever the other side is, so the right side is not evaluated.
            // An unknown left side does not settle it, since unknown OR true is true.
            if (a == Tri::True)
                return a;
            const Tri b = Eval(n->right.get());
            if (b == Tri::True)
                return b;
            return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::False;
        }
        case Node::And: {
            const Tri a = Eval(n->left.get());
            // The mirror image of OR: false settles the result even against unknown, and unknown
            // remains only if neither side is false.
            if (a == Tri::False)
                return a;
            const Tri b = Eval(n->right.get());
            if (b == Tri::False)
                return b;
            return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::True;
        }
        case Node::Not:
            return Not(Eval(n->left.get()));
        case Node::IsNull:
        case Node::IsNotNull: {
            const bool isNull = Operand(n->left.get()).IsEmptyOrNull();
            // One comparison serves both kinds: for a null value IS NULL gives true == true and IS
            // NOT NULL gives true == false. The result is never unknown, which makes this the way
            // to select null values.
            return (isNull == (n->kind == Node::IsNull)) ? Tri::True : Tri::False;
        }
        case Node::Like:
        case Node::NotLike: {
            const Variant a = Operand(n->left.get());
            const Variant b = Operand(n->right.get());
            // A null on either side gives unknown for NOT LIKE too, so records with a null field
            // are not picked up by the negated form.
            if (a.IsEmptyOrNull() || b.IsEmptyOrNull())
                return Tri::Unknown;
            const bool m = LikeMatch(a.AsString(), b.AsString(), ci);
            return (m == (n->kind == Node::Like)) ? Tri::True : Tri::False;
        }
        case Node::Compare: {
            Variant a = Operand(n->left.get());
            Variant b = Operand(n->right.get());
            // Tested before coercion and comparison. It also means A = NULL and A <> NULL accept
            // nothing; IS NULL has to be used.
            if (a.IsEmptyOrNull() || b.IsEmptyOrNull())
                return Tri::Unknown;
            // Each value is coerced against the node on the other side, so '...' = Field works
            // like Field = '...'.
            a = Coerce(a, n->right.get(), b);
            b = Coerce(b, n->left.get(), a);
            // 'AB*' against a text field: a prefix, unless partial compare is off.
            if (partial && (n->op == Node::Eq || n->op == Node::Ne) && n->right->kind == Node::Literal &&
                b.VarType() == TVarType::String && a.VarType() == TVarType::String) {
                const QString pat = b.AsString();
                // Only a star at the very end is special. 'AB*' accepts "ABC" and "AB", and '*'
                // alone accepts any non-null text. <> turns the result round, while < and the
                // other ordering operators treat the star as an ordinary character.
                if (pat.endsWith(QLatin1Char('*'))) {
                    const bool m =
                        a.AsString().startsWith(pat.chopped(1), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                    return (m == (n->op == Node::Eq)) ? Tri::True : Tri::False;
                }
            }
            const int c = CompareValues(a, b, ci);
            bool r = false;
            switch (n->op) {
            case Node::Eq:
                r = c == 0;
                break;
            case Node::Ne:
                r = c != 0;
                break;
            case Node::Lt:
                r = c < 0;
                break;
            case Node::Gt:
                r = c > 0;
                break;
            case Node::Le:
                r = c <= 0;
                break;
            case Node::Ge:
                r = c >= 0;
                break;
            }
            return r ? Tri::True : Tri::False;
        }
        case Node::Field:
        case Node::Literal: {
            const Variant v = Operand(n);
            if (v.IsEmptyOrNull())
                return Tri::Unknown;
            // A value standing alone as a condition must read as a boolean. If it cannot, the
            // result is unknown and the record is left out, instead of an exception ending the
            // scan.
            try {
                return v.AsBoolean() ? Tri::True : Tri::False;
            } catch (const Exception&) {
                return Tri::Unknown;
            }
        }
        }
        return Tri::Unknown;
    }
};

std::shared_ptr<FilterExpression> FilterExpression::Parse(const QString& text, const TDataSet* ds,
                                                          bool caseInsensitive, bool partialCompare) {
    FilterParser p(text, ds);
    p.Lex();
    std::shared_ptr<FilterExpression> e(new FilterExpression());
    e->FCaseInsensitive = caseInsensitive;
    e->FPartial = partialCompare;
    // Blank text gives the same result, since Lex drops white space and leaves just the End token.
    if (p.Peek().kind == FilterParser::End)
        return e; // an empty text accepts every record
    e->FRoot = p.ParseOr();
    // ParseOr stops at the first token it cannot use, so leftovers such as B in "A = 1 B" have to
    // be caught here or they would be ignored. A bracketed name's negative position is turned back
    // into its offset for the message.
    if (p.Peek().kind != FilterParser::End)
        p.Fail(QStringLiteral("unexpected '%1'").arg(p.Peek().text),
               p.Peek().pos < 0 ? -1 - p.Peek().pos : p.Peek().pos);
    return e;
}

// Defaulted here and not in the header because Node is complete only in this file, and deleting
// nodes through std::unique_ptr needs the complete type.
FilterExpression::~FilterExpression() = default;

// The value function may be called more than once for a field that occurs repeatedly, or not at
// all when AND or OR is settled early, so it should not rely on being called for each field.
bool FilterExpression::Matches(const std::function<Variant(const TField*)>& value) const {
    if (!FRoot)
        return true;
    FilterEval ev{FRoot.get(), value, FCaseInsensitive, FPartial};
    // Unknown is treated like false only at this last step. Doing so deeper in the tree would let
    // NOT turn a comparison with null into a match.
    return ev.Eval(FRoot.get()) == Tri::True;
}
