/*
 * Reads and edits SQL by offsets rather than by rebuilding it: Tokenize cuts the text into tokens
 * with a position, a length and a parenthesis depth, ParseFull picks the top-level clause keywords
 * out of them, and the helpers cut or splice the original string at those offsets. Offsets hold
 * just for the exact string they were computed from, so the functions keep no parse between calls
 * and read the text again. The two functions that edit a statement, InsertCondition and
 * SetOrderBy, first refuse text this reader could misread, then compound statements, and then cut.
 * Text inside quotes and comments must be skipped alike by each scanner here, so a change to one
 * usually concerns the others.
 */
#include "framework/data/SqlText.h"

#include "platform/core/Exceptions.h"

#include <QSet>

namespace SqlClauses {

namespace {

// Digits are left out, so "1e" starts as a number and ":1" is not taken for a parameter.
bool IsWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// "$" and "#" count after the first character, so "a$b" stays one word; Problema uses the same
// test to tell such a "$" from one that opens a dollar quote.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The end of a quoted run that starts at `i` with `open`; a doubled closing character stays
// inside (except for brackets). An unterminated run ends with the text.
int QuotedEnd(const QString& s, int i, QChar close, bool doubling) {
    // The result is the offset just past the closing character. For 'a''b' from 0, the pair at 2
    // and 3 is jumped over, the quote at 5 closes, and 6 is returned.
    const int n = int(s.size());
    int j = i + 1;
    while (j < n) {
        if (s[j] == close) {
            if (doubling && j + 1 < n && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

bool IsPunct(const TToken& t, const char* text) {
    return t.kind == TTokenKind::Punct && t.upper == QLatin1String(text);
}

// A keyword of the level the caller looks at: a word outside parentheses, not a column after a
// qualifier ("E.ORDER").
bool IsKeyword(const QList<TToken>& tk, int k, const char* word) {
    const TToken& t = tk[k];
    return t.kind == TTokenKind::Word && t.depth == 0 && t.upper == QLatin1String(word) &&
           !(k > 0 && IsPunct(tk[k - 1], "."));
}

// The bound is tested first because IsKeyword indexes the list unchecked. The pair is matched by
// neighbouring tokens, so any blanks or comments between ORDER and BY do not matter.
bool IsKeywordPair(const QList<TToken>& tk, int k, const char* first, const char* second) {
    return k + 1 < tk.size() && IsKeyword(tk, k, first) && IsKeyword(tk, k + 1, second);
}

void SetClause(TClause& c, const TToken& keyword, const TToken& last) {
    // The first keyword found wins. In "LIMIT 10 OFFSET 5" both words belong to the tail, which
    // must keep starting at LIMIT.
    if (c.Present())
        return;
    c.keyword = keyword.pos;
    c.body = last.pos + last.len;
}

// Where the body of `clause` ends: at the next clause keyword after it, else at the end of the
// statement (or at the UNION of a compound).
int ClauseEnd(const TClauses& c, const TClause& clause, int compoundAt) {
    int stop = compoundAt >= 0 ? compoundAt : c.end;
    // The nearest keyword at or after the body is chosen by offset, whatever the order of this
    // list. In "SELECT a FROM t WHERE x" the SELECT body starts at 6; FROM at 9 lowers the stop
    // from 23 to 9, and WHERE at 16 is no longer below it.
    for (const TClause* other :
         {&c.select, &c.from, &c.where, &c.groupBy, &c.having, &c.window, &c.orderBy, &c.tail})
        if (other->Present() && other->keyword >= clause.body && other->keyword < stop)
            stop = other->keyword;
    return stop;
}

struct TParsedText {
    TClauses clauses;
    // Offset of the UNION, INTERSECT or EXCEPT word, or -1. TClauses carries just a flag, so
    // ClauseEnd gets this value separately to stop the first branch's last clause there.
    int compoundAt = -1;
};

TParsedText ParseFull(const QString& sql) {
    TParsedText out;
    TClauses& c = out.clauses;
    const QList<TToken> tk = Tokenize(sql);
    // The statement ends at the first ";" of the top level.
    int last = int(tk.size());
    for (int k = 0; k < tk.size(); ++k)
        if (tk[k].depth == 0 && IsPunct(tk[k], ";")) {
            last = k;
            break;
        }
    // Measured from the last token before the ";", which leaves trailing blanks and comments
    // outside the statement. It is 0 when no token comes before that point.
    c.end = last > 0 ? tk[last - 1].pos + tk[last - 1].len : 0;

    int k = 0;
    // Starting at the first top-level SELECT passes over whatever stands before it, such as a WITH
    // list, whose sub-selects are at a greater depth. Without a SELECT, k stays 0 and the whole
    // text is scanned, so the WHERE of an UPDATE is still found.
    for (int i = 0; i < last; ++i)
        if (IsKeyword(tk, i, "SELECT")) {
            SetClause(c.select, tk[i], tk[i]);
            k = i + 1;
            break;
        }
    for (; k < last; ++k) {
        if (tk[k].depth != 0 || tk[k].kind != TTokenKind::Word)
            continue;
        // The scan ends here, so the clauses describe the first branch alone, and an ORDER BY
        // after the last branch is not recorded. c.end still covers the whole compound.
        if (IsKeyword(tk, k, "UNION") || IsKeyword(tk, k, "INTERSECT") || IsKeyword(tk, k, "EXCEPT")) {
            c.compound = true;
            out.compoundAt = tk[k].pos;
            break;
        }
        if (IsKeyword(tk, k, "FROM"))
            SetClause(c.from, tk[k], tk[k]);
        else if (IsKeyword(tk, k, "WHERE"))
            SetClause(c.where, tk[k], tk[k]);
        else if (IsKeywordPair(tk, k, "GROUP", "BY"))
            SetClause(c.groupBy, tk[k], tk[k + 1]);
        else if (IsKeyword(tk, k, "HAVING"))
            SetClause(c.having, tk[k], tk[k]);
        else if (IsKeyword(tk, k, "WINDOW"))
            SetClause(c.window, tk[k], tk[k]);
        else if (IsKeywordPair(tk, k, "ORDER", "BY"))
            SetClause(c.orderBy, tk[k], tk[k + 1]);
        else if (IsKeyword(tk, k, "LIMIT") || IsKeyword(tk, k, "OFFSET") || IsKeyword(tk, k, "FETCH") ||
                 IsKeyword(tk, k, "FOR"))
            SetClause(c.tail, tk[k], tk[k]);
    }
    return out;
}

// The clause must come from parsing this same text. The text is parsed again because the end of
// the body depends on the other clauses and on compoundAt. A comment that stands before the next
// clause keyword is returned as part of the body.
QString Body(const QString& sql, const TClause& clause) {
    if (!clause.Present())
        return {};
    const TParsedText p = ParseFull(sql);
    const int end = ClauseEnd(p.clauses, clause, p.compoundAt);
    return sql.mid(clause.body, end - clause.body).trimmed();
}

void RefuseCompound(const TClauses& c) {
    if (c.compound)
        throw Exception(
            QStringLiteral("No se puede filtrar una consulta compuesta (UNION, INTERSECT o EXCEPT)."));
}

// The first clause keyword that a WHERE must stand before.
int AfterWhere(const TClauses& c) {
    // The list follows the order in which SQL writes these clauses; the first one present is
    // returned without comparing offsets, so that order has to be kept.
    for (const TClause* cl : {&c.groupBy, &c.having, &c.window, &c.orderBy, &c.tail})
        if (cl->Present())
            return cl->keyword;
    return c.end;
}

// The end of the last token before `at`: blanks and comments between it and `at` stay on the
// right, so a line comment can never swallow what is put after the token.
int TokenEndBefore(const QList<TToken>& tk, int at) {
    // For "FROM t -- x", a line break and "GROUP BY a", with `at` at 12, the result is 6, just
    // after "t". It stays 0 when no token comes before `at`.
    int end = 0;
    for (const TToken& t : tk) {
        if (t.pos >= at)
            break;
        end = t.pos + t.len;
    }
    return end;
}

// Why a text cannot be edited safely, or an empty text: every quoted run and block comment must
// be closed and the parentheses must balance, or the clauses found would not be the ones the
// database reads. Escape strings (E'...') and dollar quotes read backslashes and "$" in ways
// this reader does not follow, so they are refused too.
QString Problema(const QString& s) {
    const int n = int(s.size());
    // This scan is separate from Tokenize because Tokenize accepts unclosed runs and extra
    // parentheses without reporting them. Quoted runs and comments are jumped over whole, so
    // parentheses inside them do not change the depth.
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (e < 0)
                return QStringLiteral("un comentario sin cerrar");
            if (s.mid(i + 2, e - i - 2).contains(QLatin1String("/*")))
                return QStringLiteral("un comentario dentro de otro");
            i = e + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            // The E must stand alone to mark an escape string: E'a' is refused, but DATE'...'
            // passes because the T before its E is a word character.
            if (c == QLatin1Char('\'') && i > 0 &&
                (s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e')) &&
                (i < 2 || !IsWordChar(s[i - 2])))
                return QStringLiteral("un texto con secuencias de escape");
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            bool closed = false;
            // Follows the doubling rule of QuotedEnd but also records whether the run was closed,
            // which QuotedEnd cannot tell when it returns the text's length. On leaving a closed
            // run, j is already past the closing character.
            while (j < n && !closed) {
                if (s[j] == close && c != QLatin1Char('[') && j + 1 < n && s[j + 1] == close)
                    j += 2;
                else
                    closed = s[j++] == close;
            }
            if (!closed)
                return QStringLiteral("un texto entre comillas sin cerrar");
            i = j;
            continue;
        }
        // A "$" is refused unless a word character precedes it, so "$1" is refused as well while
        // "a$b" passes.
        if (c == QLatin1Char('$') && (i == 0 || !IsWordChar(s[i - 1])))
            return QStringLiteral("un texto entre signos $");
        // The depth is checked at each closing parenthesis and not just at the end, so ")(" is
        // refused although its counts match.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return QStringLiteral("un paréntesis que cierra sin abrir");
        ++i;
    }
    if (depth > 0)
        return QStringLiteral("un paréntesis sin cerrar");
    return {};
}

// Runs before anything is cut, since clause offsets mean little on text the reader cannot follow.
// The statement may hold comments, but the added text may not: more SQL can follow it on the same
// line, and a "--" would swallow it. SetOrderBy passes its list through the same check, with the
// same message.
void RefuseUnsafe(const QString& sql, const QString& condition) {
    QString why = Problema(sql);
    if (!why.isEmpty())
        throw Exception(QStringLiteral("No se puede modificar la consulta: contiene %1.").arg(why));
    why = Problema(condition);
    if (why.isEmpty() && HasComment(condition))
        why = QStringLiteral("un comentario");
    if (!why.isEmpty())
        throw Exception(
            QStringLiteral("No se puede agregar la condición a la consulta: contiene %1.").arg(why));
}

} // namespace

// Does not fail on malformed input: an unclosed quote or block comment runs to the end of the
// text. Blanks and comments give no token, and each token is at least one character long, so the
// loop always advances.
QList<TToken> Tokenize(const QString& s) {
    QList<TToken> out;
    const int n = int(s.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            continue;
        }
        TToken t;
        t.pos = i;
        // Taken before the parenthesis branches change the depth, so "(" gets the outer value.
        t.depth = depth;
        if (c == QLatin1Char('\'')) {
            t.kind = TTokenKind::String;
            t.len = QuotedEnd(s, i, c, true) - i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            t.kind = TTokenKind::QuotedName;
            t.len = QuotedEnd(s, i, c, true) - i;
        } else if (c == QLatin1Char('[')) {
            t.kind = TTokenKind::QuotedName;
            t.len = QuotedEnd(s, i, QLatin1Char(']'), false) - i;
        } else if (c == QLatin1Char(':') && i + 1 < n && s[i + 1] == QLatin1Char(':')) {
            // The "::" cast is tested before parameters; otherwise "x::int" would yield a
            // parameter named INT.
            t.len = 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsWordStart(s[i + 1])) {
            int j = i + 1;
            while (j < n && IsWordChar(s[j]))
                ++j;
            t.kind = TTokenKind::Param;
            t.len = j - i;
            // The stored name lacks the colon and is in upper case, while pos and len still cover
            // the colon: ":Cod" has length 4 and the name "COD".
            t.upper = s.mid(i + 1, j - i - 1).toUpper();
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            // An exponent is taken only when a digit follows it. "1e-5" is one number, but "1em"
            // gives the number 1 and the word "em", because j moves only after a digit is found.
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = TTokenKind::Number;
            t.len = j - i;
        } else if (IsWordStart(c)) {
            int j = i;
            while (j < n && IsWordChar(s[j]))
                ++j;
            t.kind = TTokenKind::Word;
            t.len = j - i;
            t.upper = s.mid(i, t.len).toUpper();
        } else if (c == QLatin1Char('(')) {
            t.len = 1;
            ++depth;
        } else if (c == QLatin1Char(')')) {
            t.len = 1;
            // An extra ")" leaves the depth at 0, so the tokens after it still count as top level.
            if (depth > 0)
                --depth;
            // Set again after the decrement so that both parentheses carry the same depth: "(a)"
            // gives 0, 1, 0. Parenthesize and FromTables rely on this.
            t.depth = depth;
        } else {
            static const QStringList kPairs = {QStringLiteral("<>"), QStringLiteral("<="),
                                               QStringLiteral(">="), QStringLiteral("!="),
                                               QStringLiteral("||")};
            // At the last character mid gives a single character, which matches no pair, so the
            // length is 1.
            t.len = kPairs.contains(s.mid(i, 2)) ? 2 : 1;
        }
        if (t.kind == TTokenKind::Punct)
            t.upper = s.mid(i, t.len);
        else if (t.kind != TTokenKind::Word && t.kind != TTokenKind::Param)
            t.upper = s.mid(i, t.len);
        out.append(t);
        i += t.len;
    }
    return out;
}

TClauses Parse(const QString& sql) {
    return ParseFull(sql).clauses;
}

// A leading DISTINCT or ALL stays in the result; SelectItemExpression removes it from an item.
QString SelectList(const QString& sql) {
    return Body(sql, Parse(sql).select);
}

QString FromClause(const QString& sql) {
    return Body(sql, Parse(sql).from);
}

QString WhereCondition(const QString& sql) {
    return Body(sql, Parse(sql).where);
}

// The list stops before LIMIT and its like: "ORDER BY a LIMIT 5" gives "a".
QString OrderByList(const QString& sql) {
    return Body(sql, Parse(sql).orderBy);
}

QString InsertCondition(const QString& sql, const QString& condition) {
    QString cond = condition.trimmed();
    if (cond.isEmpty())
        return sql;
    // The checks come before Parse, and the condition is tested already trimmed and not yet
    // wrapped, so its own unbalanced parentheses cannot be hidden by the pair added below.
    RefuseUnsafe(sql, cond);
    const TClauses c = Parse(sql);
    RefuseCompound(c);
    // AND binds tighter than OR: adding "a OR b" bare after "x" would read as "(x AND a) OR b" and
    // let in rows that x excludes.
    if (HasTopLevelOr(cond))
        cond = QLatin1Char('(') + cond + QLatin1Char(')');

    const int at = AfterWhere(c);
    // The condition goes right after the last token before `at`; any comment between the two moves
    // into the gap behind it.
    const int leftEnd = TokenEndBefore(Tokenize(sql), at);
    QString gap, right = sql.mid(at);
    // When a clause follows, the gap keeps the original blanks and comments, or becomes one blank
    // if the keyword touches the previous token, as in "(1)GROUP". When none follows, the right
    // part is what trails the statement, such as ";", and is dropped if blank.
    if (at < c.end)
        gap = leftEnd < at ? sql.mid(leftEnd, at - leftEnd) : QStringLiteral(" ");
    else if (right.trimmed().isEmpty())
        right.clear();

    if (c.where.Present()) {
        const QString existing = sql.mid(c.where.body, leftEnd - c.where.body).trimmed();
        // A WHERE keyword with nothing after it gets the condition as its body, without an AND.
        if (existing.isEmpty())
            return sql.left(c.where.body) + QLatin1Char(' ') + cond + gap + right;
        // The existing condition needs the same protection: "WHERE a OR b" with "c" added becomes
        // "WHERE (a OR b) AND c".
        if (HasTopLevelOr(existing))
            return sql.left(c.where.body) + QStringLiteral(" (") + existing + QStringLiteral(") AND ") +
                   cond + gap + right;
        return sql.left(leftEnd) + QStringLiteral(" AND ") + cond + gap + right;
    }
    return sql.left(leftEnd) + QStringLiteral(" WHERE ") + cond + gap + right;
}

QString SetOrderBy(const QString& sql, const QString& orderBy) {
    RefuseUnsafe(sql, orderBy);
    const TClauses c = Parse(sql);
    RefuseCompound(c);
    // The text from headEnd to restAt is dropped: the old ORDER BY with its list, and any comment
    // lying there. For "FROM t ORDER BY a LIMIT 5" and the list "b", the head ends after "t", the
    // rest starts at LIMIT, and the result is "FROM t ORDER BY b LIMIT 5".
    const int restAt = c.tail.Present() ? c.tail.keyword : c.end;
    const int headEnd = TokenEndBefore(Tokenize(sql), c.orderBy.Present() ? c.orderBy.keyword : restAt);
    QString rest = sql.mid(restAt);
    // The head and the new list both end without a blank, so one is added to keep LIMIT from
    // joining the word before it.
    if (c.tail.Present())
        rest.prepend(QLatin1Char(' '));
    else if (rest.trimmed().isEmpty())
        rest.clear();
    const QString list = orderBy.trimmed();
    return sql.left(headEnd) + (list.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + list) + rest;
}

// "a, f(b, c), 'x,y'" gives three items: the comma inside f is at depth 1 and the quoted one lies
// within a string token.
QStringList SplitList(const QString& text) {
    QStringList out;
    if (text.trimmed().isEmpty())
        return out;
    int start = 0;
    for (const TToken& t : Tokenize(text))
        if (t.depth == 0 && IsPunct(t, ",")) {
            out.append(text.mid(start, t.pos - start).trimmed());
            start = t.pos + 1;
        }
    // The last item has no comma after it, so it is added here. A text ending in a comma therefore
    // gives an empty last item.
    out.append(text.mid(start).trimmed());
    return out;
}

// Scans the characters itself because Tokenize drops comments without a trace. Quoted runs are
// skipped, so '--' inside a string is no comment.
bool HasComment(const QString& text) {
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if ((c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')))
            return true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            i = QuotedEnd(text, i, c == QLatin1Char('[') ? QLatin1Char(']') : c, c != QLatin1Char('['));
            continue;
        }
        ++i;
    }
    return false;
}

QString StripComments(const QString& text) {
    QString out;
    const int n = int(text.size());
    // The result cannot outgrow the text, since each comment takes at least two characters and
    // leaves one blank.
    out.reserve(n);
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int e = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            const int e =
                QuotedEnd(text, i, c == QLatin1Char('[') ? QLatin1Char(']') : c, c != QLatin1Char('['));
            out += text.mid(i, e - i);
            i = e;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString SafetyProblem(const QString& text) {
    return Problema(text);
}

bool HasTopLevelOr(const QString& condition) {
    const QList<TToken> tk = Tokenize(condition);
    for (int k = 0; k < tk.size(); ++k)
        if (IsKeyword(tk, k, "OR"))
            return true;
    return false;
}

QString Parenthesize(const QString& condition) {
    const QString c = condition.trimmed();
    const QList<TToken> tk = Tokenize(c);
    if (!tk.isEmpty() && IsPunct(tk.first(), "(") && IsPunct(tk.last(), ")")) {
        // Enclosed when the first parenthesis closes only with the last token.
        bool closesEarly = false;
        // In "(a) AND (b)" the first ")" is at depth 0 before the last token, so the outer
        // characters are not one pair and the text is wrapped. In "(a AND b)" all the inner tokens
        // are at depth 1 and it is returned as is.
        for (int k = 1; k + 1 < tk.size(); ++k)
            if (tk[k].depth == 0) {
                closesEarly = true;
                break;
            }
        if (!closesEarly)
            return c;
    }
    return QLatin1Char('(') + c + QLatin1Char(')');
}

QList<TTableRef> FromTables(const QString& sql) {
    // Words that can follow a table directly without being its alias; in "empl LEFT JOIN dep",
    // LEFT must not become the alias of empl.
    static const QSet<QString> kNotAlias = {
        QStringLiteral("JOIN"),   QStringLiteral("INNER"),   QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("FULL"),    QStringLiteral("CROSS"),
        QStringLiteral("OUTER"),  QStringLiteral("NATURAL"), QStringLiteral("ON"),
        QStringLiteral("USING"),  QStringLiteral("WHERE"),   QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),  QStringLiteral("HAVING"),  QStringLiteral("LIMIT"),
        QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"),
        QStringLiteral("WINDOW"), QStringLiteral("OFFSET"),  QStringLiteral("FETCH"),
        QStringLiteral("FOR"),    QStringLiteral("WITH")};
    QList<TTableRef> refs;
    const TParsedText p = ParseFull(sql);
    const TClauses& c = p.clauses;
    if (!c.from.Present())
        return refs;
    const int end = ClauseEnd(c, c.from, p.compoundAt);
    QList<TToken> tk;
    // The whole statement is tokenized and then filtered, instead of tokenizing the clause body,
    // so that positions remain offsets into sql and can be used to cut names from it.
    for (const TToken& t : Tokenize(sql))
        if (t.pos >= c.from.body && t.pos < end)
            tk.append(t);

    // Two states drive the loop: a table is expected at the start and after a comma or JOIN, and
    // an alias may follow right after a table. Names elsewhere, such as those in an ON condition,
    // are ignored. "empl e JOIN dep ON e.id = dep.id" gives empl with alias e, and dep without
    // one.
    bool expectTable = true, awaitingAlias = false;
    for (int k = 0; k < tk.size(); ++k) {
        const TToken& t = tk[k];
        if (t.depth > 0)
            continue; // inside a sub-select or the parentheses of an ON condition
        const bool isName = t.kind == TTokenKind::Word || t.kind == TTokenKind::QuotedName;
        if (expectTable) {
            if (IsPunct(t, "(")) {
                // A sub-select gets an entry with no name. Its contents are skipped by depth and
                // its ")" is passed over below, so the alias after it still reaches this entry.
                refs.append(TTableRef{});
                expectTable = false;
                awaitingAlias = true;
            } else if (t.kind == TTokenKind::Word &&
                       (t.upper == QLatin1String("LATERAL") || t.upper == QLatin1String("ONLY"))) {
                continue;
            } else if (isName) {
                QString name = sql.mid(t.pos, t.len);
                // Joins the parts of a qualified name without the blanks between them, so "dbo .
                // empl" gives "dbo.empl"; k ends on the last part.
                while (k + 2 < tk.size() && IsPunct(tk[k + 1], ".") &&
                       (tk[k + 2].kind == TTokenKind::Word || tk[k + 2].kind == TTokenKind::QuotedName)) {
                    name += QLatin1Char('.') + sql.mid(tk[k + 2].pos, tk[k + 2].len);
                    k += 2;
                }
                refs.append(TTableRef{name, {}});
                expectTable = false;
                awaitingAlias = true;
            }
            continue;
        }
        if (IsPunct(t, ")"))
            continue;
        if (awaitingAlias) {
            if (t.kind == TTokenKind::Word && t.upper == QLatin1String("AS"))
                continue;
            // Only the first token after the table, apart from AS and ")", may be the alias. If it
            // is not one, control goes on to the test below, so a comma or JOIN right after a
            // table is still seen.
            awaitingAlias = false;
            if (t.kind == TTokenKind::QuotedName ||
                (t.kind == TTokenKind::Word && !kNotAlias.contains(t.upper))) {
                refs.last().alias = sql.mid(t.pos, t.len);
                continue;
            }
        }
        if (IsPunct(t, ",") || (t.kind == TTokenKind::Word && t.upper == QLatin1String("JOIN")))
            expectTable = true;
    }
    return refs;
}

QString SelectItemExpression(const QString& item) {
    // Words that leave an expression unfinished, so they are neither an alias nor the end of an
    // operand. END is not listed because an alias may follow it, as in "CASE ... END x"; it is
    // excluded only as an alias.
    static const QSet<QString> kOperators = {
        QStringLiteral("AND"),     QStringLiteral("OR"),     QStringLiteral("NOT"),
        QStringLiteral("IS"),      QStringLiteral("LIKE"),   QStringLiteral("IN"),
        QStringLiteral("BETWEEN"), QStringLiteral("THEN"),   QStringLiteral("ELSE"),
        QStringLiteral("WHEN"),    QStringLiteral("CASE"),   QStringLiteral("DISTINCT"),
        QStringLiteral("ALL"),     QStringLiteral("ESCAPE"), QStringLiteral("COLLATE")};
    const QList<TToken> tk = Tokenize(item);
    int start = 0;
    while (start < tk.size() && tk[start].depth == 0 && tk[start].kind == TTokenKind::Word &&
           (tk[start].upper == QLatin1String("DISTINCT") || tk[start].upper == QLatin1String("ALL")))
        ++start;
    // An item of just DISTINCT or ALL has no expression and gives an empty text; one without
    // tokens is returned trimmed.
    if (start >= tk.size())
        return start > 0 ? QString() : item.trimmed();
    const int from = tk[start].pos;
    // Only a top-level AS introduces the alias; the one in "CAST(a AS int)" is at depth 1 and is
    // passed over.
    for (int k = start + 1; k < tk.size(); ++k)
        if (IsKeyword(tk, k, "AS"))
            return item.mid(from, tk[k].pos - from).trimmed();
    const int last = int(tk.size()) - 1;
    if (last > start && tk[last].depth == 0) {
        const TToken& a = tk[last];
        const TToken& b = tk[last - 1];
        const bool aliasLike = a.kind == TTokenKind::QuotedName ||
                               (a.kind == TTokenKind::Word && a.upper != QLatin1String("END") &&
                                a.upper != QLatin1String("NULL") && !kOperators.contains(a.upper));
        const bool operandEnd = b.kind == TTokenKind::QuotedName || b.kind == TTokenKind::Number ||
                                b.kind == TTokenKind::String || IsPunct(b, ")") ||
                                (b.kind == TTokenKind::Word && !kOperators.contains(b.upper));
        // An alias without AS needs a finished operand before it. "f(a) total" gives "f(a)", while
        // "a + b" stays whole because "+" ends no operand, and "t.b" because of the dot.
        if (aliasLike && operandEnd && !IsPunct(b, "."))
            return item.mid(from, a.pos - from).trimmed();
    }
    return item.mid(from).trimmed();
}

TCriteriaText SplitCriteria(const QString& text) {
    TCriteriaText out;
    const QList<TToken> tk = Tokenize(text);
    int bodyStart = 0, k0 = 0;
    // Only one leading word is removed. For " WHERE x ORDER BY y" the body starts at 6, ORDER
    // stands at 9, and the results are "x" and "y".
    if (!tk.isEmpty() && (IsKeyword(tk, 0, "WHERE") || IsKeyword(tk, 0, "AND"))) {
        bodyStart = tk[0].pos + tk[0].len;
        k0 = 1;
    }
    for (int k = k0; k < tk.size(); ++k)
        if (IsKeywordPair(tk, k, "ORDER", "BY")) {
            out.condition = text.mid(bodyStart, tk[k].pos - bodyStart).trimmed();
            // Everything after the first top-level ORDER BY goes to the list, including a LIMIT if
            // there is one.
            out.orderBy = text.mid(tk[k + 1].pos + tk[k + 1].len).trimmed();
            return out;
        }
    out.condition = text.mid(bodyStart).trimmed();
    return out;
}

} // namespace SqlClauses
